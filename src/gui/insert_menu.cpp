/*
 * Builds the insert popup, its toolbar button and the actions that put pictures, links, lists,
 * titles and other markup into the day text. Each action runs through insert_handler, which passes
 * the selected text to an on_insert_ method and puts the returned string or Wrap in place of the
 * selection. The methods themselves never touch the editor; those with a dialog run it to its end
 * before they return. The picture and link dialogs are completed on first use, with width_entry_
 * and link_creator_ready_ recording that this was done.
 */
#include "gui/insert_menu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/toolbar_menu_button.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/urls.h"

namespace dayleaf {

namespace {

// The menu's items; the titles sit in a submenu.
const char* const kItemsBeforeTitles[] = {"Picture", "File", "Link", "BulletList", "NumberedList"};
// Like the other item lists, these are action names and have to match the entries in the
// constructor.
const char* const kItemsAfterTitles[] = {"Line", "Date", "LineBreak"};
// The popup items that carry a picture, named after the action in lower case.
const char* const kItemsWithImages[] = {"Picture", "BulletList", "NumberedList", "Line",
                                        "Date",    "LineBreak",  "Link"};

std::string items_ui() {
    std::string ui;
    for (const char* item : kItemsBeforeTitles) {
        ui += std::string("<menuitem action='") + item + "'/>";
    }
    ui += "<menu action='TitleMenu'>";
    for (int level = 1; level <= 5; ++level) {
        ui += "<menuitem action='Title" + std::to_string(level) + "'/>";
    }
    ui += "</menu>";
    for (const char* item : kItemsAfterTitles) {
        ui += std::string("<menuitem action='") + item + "'/>";
    }
    return ui;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The lines of the text without their terminators ("\n", "\r\n" or "\r");
// a terminator at the very end starts no further line.
std::vector<std::string> split_lines(const std::string& text) {
    // "a\r\nb\n\nc" gives "a", "b", "" and "c": the pair "\r\n" counts as one terminator, and an
    // empty line in the middle is kept.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// An integer written in decimal with an optional sign, blanks around it
// allowed; nothing for any other text.
std::optional<long long> parse_integer(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    std::size_t end = text.find_last_not_of(" \t\n\r\f\v") + 1;
    std::string number = text.substr(begin, end - begin);
    std::size_t digits = (number[0] == '+' || number[0] == '-') ? 1 : 0;
    // Rejects a lone sign as well as any character that is no digit, so strtoll below always gets
    // a complete number: " +12 " gives 12, while "-" and "12px" give nothing.
    if (digits == number.size() ||
        !std::all_of(number.begin() + static_cast<long>(digits), number.end(),
                     [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    // strtoll reports overflow only through errno and does not reset it on success, so an older
    // ERANGE would otherwise be taken for an overflow here.
    errno = 0;
    long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

std::string current_folder(GtkFileChooser* chooser) {
    // The chooser returns an allocated string, or null when it has no local folder; callers see
    // null as "" and then keep the folder they remembered before.
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    std::string result = folder ? folder : "";
    g_free(folder);
    return result;
}

// Makes a plain C callback out of a member function given as template argument, so that the action
// table can name the on_insert_ methods directly. The action's user data has to be the InsertMenu.
template <InsertMenu::Result (InsertMenu::*handler)(const std::string&)>
void call(GtkAction*, gpointer self) {
    auto* menu = static_cast<InsertMenu*>(self);
    menu->insert_handler(
        [menu](const std::string& selection) { return (menu->*handler)(selection); });
}

void on_title_action(GtkAction* action, gpointer self) {
    // The digit at index 5 is the level, so "Title3" gives 3. This relies on the names made in the
    // constructor and on levels of one digit.
    auto* menu = static_cast<InsertMenu*>(self);
    // "Title1" to "Title5".
    int level = gtk_action_get_name(action)[5] - '0';
    menu->insert_handler([menu, level](const std::string& selection) {
        return menu->on_insert_title(selection, level);
    });
}

}  // namespace

std::string make_list(const std::string& text, const std::string& marker) {
    // Without a selection a sample list is returned: two items, an item indented by two spaces,
    // and the blank lines that end the list. Only the visible words are translated; the markers
    // and line breaks are fixed.
    if (text.empty()) {
        const std::string item = marker + " ";
        return "\n" + item + _("First Item") + "\n" + item + _("Second Item") + "\n  " + item +
               _("Indented Item") + " (" + _("Two blank lines close the list") + ")\n\n\n";
    }
    std::string list;
    // Prefixes each line and joins the results without a final newline: "a\nb\n" with "-" gives "-
    // a\n- b". An empty line becomes an item with nothing after the marker.
    for (const std::string& line : split_lines(text)) {
        if (!list.empty()) {
            list += "\n";
        }
        list += marker + " " + line;
    }
    return list;
}

std::pair<std::string, std::string> split_extension(const std::string& path) {
    std::size_t name_start = path.find_last_of('/');
    name_start = name_start == std::string::npos ? 0 : name_start + 1;
    std::size_t dot = path.find_last_of('.');
    // A dot in a directory name is no extension: in "/a.b/c" the last dot lies before the name's
    // start, so the whole path is the stem.
    if (dot == std::string::npos || dot < name_start) {
        return {path, ""};
    }
    // Leading dots belong to the name (".profile" has no extension).
    std::size_t first_other = path.find_first_not_of('.', name_start);
    if (first_other == std::string::npos || dot < first_other) {
        return {path, ""};
    }
    // Splits at the last dot and leaves it with the extension: "archive.tar.gz" gives
    // "archive.tar" and ".gz". Joining both parts always restores the path.
    return {path.substr(0, dot), path.substr(dot)};
}

InsertMenu::InsertMenu(MainWindow& main_window) : main_window_(main_window) {
    // Every menu accelerator of the window works through this group.
    gtk_window_add_accel_group(main_window_.main_frame,
                               gtk_ui_manager_get_accel_group(main_window_.uimanager));

    // Labels and tooltips are translated by the group's text domain.
    const GtkActionEntry entries[] = {
        {"Picture", nullptr, N_("Picture"), nullptr, N_("Insert an image from the harddisk"),
         G_CALLBACK(&call<&InsertMenu::on_insert_pic>)},
        {"File", nullptr, N_("File"), nullptr, N_("Insert a link to a file"),
         G_CALLBACK(&call<&InsertMenu::on_insert_file>)},
        {"Link", nullptr, N_("_Link"), "<Control>L", N_("Insert a link to a website"),
         G_CALLBACK(&call<&InsertMenu::on_insert_link>)},
        {"BulletList", nullptr, N_("Bullet List"), nullptr, nullptr,
         G_CALLBACK(&call<&InsertMenu::on_insert_bullet_list>)},
        {"NumberedList", nullptr, N_("Numbered List"), nullptr, nullptr,
         G_CALLBACK(&call<&InsertMenu::on_insert_numbered_list>)},
        {"TitleMenu", nullptr, N_("Title"), nullptr, nullptr, nullptr},
        {"Line", nullptr, N_("Line"), nullptr, N_("Insert a separator line"),
         G_CALLBACK(&call<&InsertMenu::on_insert_line>)},
        {"Date", nullptr, N_("Date/Time"), "<Ctrl>D",
         N_("Insert the current date and time (edit format in preferences)"),
         G_CALLBACK(&call<&InsertMenu::on_insert_date_time>)},
        {"LineBreak", nullptr, N_("Line Break"), "<Ctrl>Return", N_("Insert a manual line break"),
         G_CALLBACK(&call<&InsertMenu::on_insert_line_break>)},
        {"InsertMenuBar", nullptr, N_("_Insert"), nullptr, nullptr, nullptr},
    };
    GtkActionGroup* group = gtk_action_group_new("InsertActionGroup");
    gtk_action_group_set_translation_domain(group, TEXT_DOMAIN);
    // Passes this as user data to the callbacks in the table, as the title actions do below.
    // Entries without a callback, such as "TitleMenu", only label a menu.
    gtk_action_group_add_actions(group, entries, G_N_ELEMENTS(entries), this);
    // The titles' labels are put together, so they are translated here.
    for (int level = 1; level <= 5; ++level) {
        // The name has to agree with items_ui, which refers to "Title1" to "Title5", and with
        // on_title_action, which reads the level from it.
        const std::string name = "Title" + std::to_string(level);
        const std::string label = std::string(_("Level")) + " " + std::to_string(level);
        GtkAction* action = gtk_action_new(name.c_str(), label.c_str(), nullptr, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(&on_title_action), this);
        const std::string accelerator = "<Control>" + std::to_string(level);
        gtk_action_group_add_action_with_accel(group, action, accelerator.c_str());
        // The group took its own reference when the action was added, so the one from
        // gtk_action_new is dropped.
        g_object_unref(action);
    }
    gtk_ui_manager_insert_action_group(main_window_.uimanager, group, 0);
    g_object_unref(group);
    main_window_.insert_actiongroup = group;

    const std::string ui = "<ui><popup action='InsertMenu'>" + items_ui() + "</popup></ui>";
    GError* error = nullptr;
    if (!gtk_ui_manager_add_ui_from_string(main_window_.uimanager, ui.c_str(), -1, &error)) {
        log::error(std::string("The insert menu could not be built: ") +
                   (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    // Looks up the popup's items by path, so it has to run after the UI string was added, as does
    // popup_menu() below.
    set_images();

    button_ = std::make_unique<ToolbarMenuButton>("list-add", popup_menu(), _("Insert"));
    button_->set_tooltip(_("Insert images, files, links and other content"));
    gtk_toolbar_insert(main_window_.get_object<GtkToolbar>("edit_toolbar"), button_->widget(), -1);
    main_window_.insert_button = button_.get();
}

// Clears the window's pointer while button_ still exists, and leaves it alone if the window points
// to another button by now.
InsertMenu::~InsertMenu() {
    if (main_window_.insert_button == button_.get()) {
        main_window_.insert_button = nullptr;
    }
}

std::string InsertMenu::get_menu_bar_ui() const {
    return items_ui();
}

GtkMenu* InsertMenu::popup_menu() const {
    GtkWidget* menu = gtk_ui_manager_get_widget(main_window_.uimanager, "/InsertMenu");
    return menu ? GTK_MENU(menu) : nullptr;
}

void InsertMenu::set_images() {
    for (const char* item : kItemsWithImages) {
        const std::string path = std::string("/InsertMenu/") + item;
        GtkWidget* menu_item = gtk_ui_manager_get_widget(main_window_.uimanager, path.c_str());
        // An item may be absent if the UI could not be built; it then goes without a picture, and
        // the others are still handled.
        if (!menu_item || !GTK_IS_IMAGE_MENU_ITEM(menu_item)) {
            continue;
        }
        // The file name comes from the action name, so "BulletList" needs "bulletlist.png" in the
        // image directory.
        const std::string file =
            path_join(main_window_.journal.dirs().image_dir, lower(item) + ".png");
        GtkImageMenuItem* image_item = GTK_IMAGE_MENU_ITEM(menu_item);
        gtk_image_menu_item_set_image(image_item, gtk_image_new_from_file(file.c_str()));
        // Shown whatever the desktop's menu-image setting says.
        gtk_image_menu_item_set_always_show_image(image_item, TRUE);
    }
}

// Run by on_insert_pic as long as width_entry_ is null. Setting that member also marks the chooser
// as complete, so the filter and the width row are not added a second time.
void InsertMenu::setup_picture_chooser() {
    auto* chooser = main_window_.get_object<GtkFileChooser>("picture_chooser");
    if (!chooser) {
        return;
    }
    gtk_window_set_transient_for(GTK_WINDOW(chooser), main_window_.main_frame);
    // One filter, added once: the chooser lives as long as the window.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, _("Images"));
    for (const char* type : {"image/bmp", "image/gif", "image/jpeg", "image/png"}) {
        gtk_file_filter_add_mime_type(filter, type);
    }
    // A file is listed if it matches any one of the filter's rules, so this pattern adds to the
    // MIME types above and does not narrow them.
    gtk_file_filter_add_pattern(filter, "*.svg");
    gtk_file_chooser_add_filter(chooser, filter);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(_("Width (optional):")), FALSE, FALSE, 0);
    width_entry_ = GTK_ENTRY(gtk_entry_new());
    gtk_entry_set_max_length(width_entry_, 6);
    gtk_entry_set_width_chars(width_entry_, 6);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(width_entry_), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(_("pixels")), FALSE, FALSE, 0);
    gtk_widget_show_all(row);
    gtk_file_chooser_set_extra_widget(chooser, row);
}

void InsertMenu::setup_link_creator() {
    auto* dialog = main_window_.get_object<GtkDialog>("link_creator");
    auto* location = main_window_.get_object<GtkEntry>("link_location_entry");
    auto* name = main_window_.get_object<GtkEntry>("link_name_entry");
    if (!dialog || !location || !name) {
        return;
    }
    // Set only once all three widgets were found. on_insert_link checks it so that the signals
    // below are connected a single time; a second connection would answer the dialog twice on
    // Enter.
    link_creator_ready_ = true;
    gtk_window_set_transient_for(GTK_WINDOW(dialog), main_window_.main_frame);
    // Runs on each change of the location entry and keeps the OK button disabled while that entry
    // is empty.
    auto update = +[](GtkEditable* editable, gpointer dialog) {
        bool filled = gtk_entry_get_text_length(GTK_ENTRY(editable)) > 0;
        gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, filled);
    };
    g_signal_connect(location, "changed", G_CALLBACK(update), dialog);
    // Enter in either entry answers OK, once there is a location.
    struct Enter {
        static void activate(GtkEntry*, gpointer data) {
            auto* menu = static_cast<InsertMenu*>(data);
            auto* location = menu->main_window_.get_object<GtkEntry>("link_location_entry");
            if (gtk_entry_get_text_length(location) > 0) {
                gtk_dialog_response(menu->main_window_.get_object<GtkDialog>("link_creator"),
                                    GTK_RESPONSE_OK);
            }
        }
    };
    g_signal_connect(location, "activate", G_CALLBACK(&Enter::activate), this);
    g_signal_connect(name, "activate", G_CALLBACK(&Enter::activate), this);
}

void InsertMenu::show_error(const std::string& message) {
    main_window_.journal.show_message(message, "", true);
}

void InsertMenu::insert_handler(const Handler& handler) {
    if (!main_window_.day_text_field) {
        return;
    }
    Editor& editor = *main_window_.day_text_field;
    // A dialog's entries take over the primary selection, which clears the
    // text's selection: it is put back before the result replaces it, and a
    // dialog that inserts nothing leaves it as it was.
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(editor.day_text_buffer());
    // Iterators become invalid when the buffer changes, and a dialog's main loop leaves time for
    // that, so the bounds are kept as marks. The start mark has left gravity and the end mark
    // right gravity, so text inserted at either edge stays inside the range.
    auto [start, end] = editor.get_selection_bounds();
    GtkTextMark* start_mark = gtk_text_buffer_create_mark(buffer, nullptr, &start, TRUE);
    GtkTextMark* end_mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
    // The selected text is read before the handler opens a dialog, so the handler gets it even if
    // the selection is lost meanwhile.
    Result result = handler(editor.get_selected_text());
    // The marks belong to the buffer they were made in, so the selection is restored only if the
    // editor still uses that one.
    if (editor.day_text_buffer() == GTK_SOURCE_BUFFER(buffer)) {
        GtkTextIter from;
        GtkTextIter to;
        gtk_text_buffer_get_iter_at_mark(buffer, &from, start_mark);
        gtk_text_buffer_get_iter_at_mark(buffer, &to, end_mark);
        gtk_text_buffer_select_range(buffer, &to, &from);
    }
    gtk_text_buffer_delete_mark(buffer, start_mark);
    gtk_text_buffer_delete_mark(buffer, end_mark);
    // A string replaces the selection as it is, while a Wrap keeps prefix, middle and suffix apart
    // for the editor to highlight. A result that holds neither changes no text.
    if (const auto* text = std::get_if<std::string>(&result)) {
        editor.replace_selection(*text);
    } else if (const auto* wrap = std::get_if<Wrap>(&result)) {
        editor.replace_selection_and_highlight(wrap->prefix, wrap->middle, wrap->suffix);
    }
}

InsertMenu::Result InsertMenu::on_insert_pic(const std::string& selection) {
    auto* dialog = main_window_.get_object<GtkDialog>("picture_chooser");
    if (!dialog) {
        return {};
    }
    // The chooser is built when first asked for (not with the window).
    if (!width_entry_) {
        setup_picture_chooser();
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // A reference, so the folder stored below goes into the journal's own directories and is the
    // starting point next time.
    Filenames& dirs = main_window_.journal.dirs();
    if (!dirs.last_pic_dir.empty()) {
        gtk_file_chooser_set_current_folder(chooser, dirs.last_pic_dir.c_str());
    }
    // With a caption there is one picture to give it to.
    gtk_file_chooser_set_select_multiple(chooser, selection.empty());
    int response = gtk_dialog_run(dialog);
    gtk_widget_hide(GTK_WIDGET(dialog));
    if (response != GTK_RESPONSE_OK) {
        return {};
    }
    std::string folder = current_folder(chooser);
    if (!folder.empty()) {
        dirs.last_pic_dir = folder;
    }

    std::string width;
    const std::string width_text = width_entry_ ? gtk_entry_get_text(width_entry_) : "";
    if (!width_text.empty()) {
        // The width is checked only after the dialog has closed. Bad input shows an error and
        // inserts no picture, though the folder has already been remembered.
        std::optional<long long> value = parse_integer(width_text);
        if (!value) {
            show_error(_("Width must be an integer."));
            return {};
        }
        // Written from the parsed number and not from the typed text, so "0300" becomes "?300".
        width = "?" + std::to_string(*value);
    }
    const std::string caption = selection.empty() ? "" : selection + " ";

    std::string lines;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* file = files; file; file = file->next) {
        auto [stem, extension] = split_extension(static_cast<const char*>(file->data));
        if (!lines.empty()) {
            lines += "\n";
        }
        // The extension and the width follow the closing quotes. For "cat.png" with the caption
        // "Cat" and the width 300 this gives [Cat ""URL"".png?300], where URL is what
        // get_local_url makes of the path without ".png". Several pictures go on a line each.
        lines += "[" + caption + "\"\"" + get_local_url(stem) + "\"\"" + extension + width + "]";
    }
    // The caller owns both the list and the names in it, so both are freed; the loop has copied
    // what it needs.
    g_slist_free_full(files, g_free);
    if (lines.empty()) {
        return {};
    }
    return lines;
}

InsertMenu::Result InsertMenu::on_insert_file(const std::string& selection) {
    auto* dialog = main_window_.get_object<GtkDialog>("file_chooser");
    if (!dialog) {
        return {};
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    Filenames& dirs = main_window_.journal.dirs();
    if (!dirs.last_file_dir.empty()) {
        gtk_file_chooser_set_current_folder(chooser, dirs.last_file_dir.c_str());
    }
    int response = gtk_dialog_run(dialog);
    gtk_widget_hide(GTK_WIDGET(dialog));
    if (response != GTK_RESPONSE_OK) {
        return {};
    }
    std::string folder = current_folder(chooser);
    if (!folder.empty()) {
        dirs.last_file_dir = folder;
    }
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    if (!chosen) {
        return {};
    }
    std::string path = chosen;
    g_free(chosen);
    std::string name = selection;
    // Without a selection the file's own name becomes the link text: "/docs/plan.pdf" is shown as
    // "plan.pdf". Unlike a picture's, the extension stays inside the quoted address.
    if (name.empty()) {
        gchar* base = g_path_get_basename(path.c_str());
        name = base;
        g_free(base);
    }
    return "[" + name + " \"\"" + get_local_url(path) + "\"\"]";
}

InsertMenu::Result InsertMenu::on_insert_link(const std::string& selection) {
    auto* dialog = main_window_.get_object<GtkDialog>("link_creator");
    auto* location_entry = main_window_.get_object<GtkEntry>("link_location_entry");
    auto* name_entry = main_window_.get_object<GtkEntry>("link_name_entry");
    if (!dialog || !location_entry || !name_entry) {
        return {};
    }
    // The dialog is built when first asked for (not with the window).
    if (!link_creator_ready_) {
        setup_link_creator();
    }
    // The selection stays in the text while the dialog is open: the link
    // replaces it on OK, and a cancelled dialog leaves the text as it was.
    gtk_entry_set_text(location_entry, "http://");
    gtk_entry_set_text(name_entry, selection.c_str());
    gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_OK, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(location_entry));
    int response = gtk_dialog_run(dialog);
    gtk_widget_hide(GTK_WIDGET(dialog));
    if (response != GTK_RESPONSE_OK) {
        return {};
    }
    const std::string location = gtk_entry_get_text(location_entry);
    const std::string name = gtk_entry_get_text(name_entry);
    if (location.empty()) {
        show_error(_("No link location has been entered"));
        return {};
    }
    // A link without a name is inserted as the bare address; with the name "Home" it becomes [Home
    // ""address""].
    if (name.empty()) {
        return location;
    }
    return "[" + name + " \"\"" + location + "\"\"]";
}

InsertMenu::Result InsertMenu::on_insert_bullet_list(const std::string& selection) {
    return make_list(selection, "-");
}

InsertMenu::Result InsertMenu::on_insert_numbered_list(const std::string& selection) {
    return make_list(selection, "+");
}

// Level 2 with the selection "Trip" gives "== ", "Trip" and " ==". An empty selection leaves the
// middle empty between the markers. The level must not be negative, since it is used as a string
// length.
InsertMenu::Result InsertMenu::on_insert_title(const std::string& selection, int level) {
    const std::string markers(static_cast<std::size_t>(level), '=');
    return Wrap{markers + " ", selection, " " + markers};
}

InsertMenu::Result InsertMenu::on_insert_line(const std::string&) {
    return "\n" + std::string(20, '=') + "\n";
}

InsertMenu::Result InsertMenu::on_insert_date_time(const std::string&) {
    // The format is read from the configuration on each call, so a changed setting counts from the
    // next insertion on.
    return format_date(main_window_.journal.config().read("dateTimeString").as_string());
}

InsertMenu::Result InsertMenu::on_insert_line_break(const std::string&) {
    // After C++ escaping this is two backslashes and a newline.
    return std::string("\\\\\n");
}

}  // namespace dayleaf
