/*
 * Lets the user pick, create and edit templates in the day editor and insert them into the day.
 * get_menu builds the popup from the template files; its template items lead to
 * enter_template_mode, which notes the title, the day's selection and the template's buffer and
 * locks navigation. From there on_save writes the buffer to its file, on_save_insert also puts the
 * text in place of the noted selection, and on_close leaves without saving. Both ways out bring
 * the day back into the editor before exit_template_mode drops the noted state and unlocks
 * navigation.
 */
#include "gui/template_manager.h"

#include <algorithm>
#include <set>

#include "app/journal.h"
#include "gui/main_calendar.h"
#include "gui/main_window.h"
#include "gui/toolbar_menu_button.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"
#include "util/urls.h"

namespace dayleaf {

namespace {

// A menu label shows the title as it is: an underscore is no mnemonic.
std::string literal_label(const std::string& title) {
    // GTK shows a doubled underscore as a single one: "my_notes" goes in as "my__notes" and reads
    // "my_notes" in the menu.
    return unicode::replace_all(title, "_", "__");
}

// The character offset of a position.
int offset(const GtkTextIter& iter) {
    // Offsets are kept instead of iterators because a GtkTextIter becomes invalid when its buffer
    // changes.
    return gtk_text_iter_get_offset(&iter);
}

std::string buffer_text(GtkTextBuffer* buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // TRUE includes text that is hidden by a tag; without it such text would be missing from the
    // saved template.
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, TRUE));
    return to_string(text);
}

}  // namespace

// --- TemplateInfo ---

TemplateInfo::TemplateInfo() : bar_(GTK_INFO_BAR(gtk_info_bar_new())) {
    gtk_info_bar_set_message_type(bar_, GTK_MESSAGE_INFO);
    GtkWidget* content = gtk_info_bar_get_content_area(bar_);
    GtkWidget* icon = gtk_image_new_from_icon_name("edit-paste", GTK_ICON_SIZE_DIALOG);
    gtk_box_pack_start(GTK_BOX(content), icon, FALSE, FALSE, 0);

    GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
    GtkWidget* title = gtk_label_new(nullptr);
    // The translation is escaped, so that a "&" or "<" in it cannot break the markup.
    GCharPtr bold(g_markup_printf_escaped("<b>%s</b>", _("Template mode")));
    gtk_label_set_markup(GTK_LABEL(title), bold.get());
    GtkWidget* text = gtk_label_new(_("You are currently editing a template."));
    for (GtkWidget* label : {title, text}) {
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);
    }
    gtk_widget_set_valign(vbox, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(content), vbox, TRUE, TRUE, 0);
    // The content is made visible here because the flag set next lets gtk_widget_show_all skip the
    // bar and everything in it. Showing the bar later then takes a plain gtk_widget_show.
    gtk_widget_show_all(content);
    gtk_widget_set_no_show_all(GTK_WIDGET(bar_), TRUE);
    gtk_widget_hide(GTK_WIDGET(bar_));
}

// --- TemplateBar ---

TemplateBar::TemplateBar()
    : save_insert_button(GTK_BUTTON(gtk_button_new_with_mnemonic(_("Save and i_nsert")))),
      save_button(GTK_BUTTON(gtk_button_new_with_mnemonic(_("_Save")))),
      close_button(GTK_BUTTON(gtk_button_new_with_mnemonic(_("_Close")))),
      box_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2)) {
    gtk_style_context_add_class(gtk_widget_get_style_context(box_), "dayleaf-template-bar");
    // In line with the heading above the text.
    gtk_widget_set_margin_start(box_, 16);
    gtk_widget_set_margin_end(box_, 16);
    gtk_widget_set_margin_top(box_, 6);
    gtk_widget_set_margin_bottom(box_, 6);
    GtkWidget* label = gtk_label_new(nullptr);
    GCharPtr markup(g_markup_printf_escaped("<b>%s</b>:", _("Template")));
    gtk_label_set_markup(GTK_LABEL(label), markup.get());
    gtk_widget_set_margin_end(label, 6);
    gtk_box_pack_start(GTK_BOX(box_), label, FALSE, FALSE, 0);
    gtk_button_set_image(save_insert_button,
                         gtk_image_new_from_icon_name("edit-paste", GTK_ICON_SIZE_BUTTON));
    gtk_button_set_always_show_image(save_insert_button, TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(save_insert_button)),
                                GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_widget_set_tooltip_text(GTK_WIDGET(save_insert_button),
                                _("Save the template and insert it into the day"));
    gtk_widget_set_tooltip_text(GTK_WIDGET(save_button), _("Save the template"));
    gtk_widget_set_tooltip_text(GTK_WIDGET(close_button),
                                _("Return to the day without saving the template"));
    for (GtkButton* button : {save_insert_button, save_button, close_button}) {
        gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(button), FALSE, FALSE, 0);
    }
    // Has to come before the flag below: once that is set, gtk_widget_show_all on the box does
    // nothing and the buttons would stay hidden.
    gtk_widget_show_all(box_);
    gtk_widget_set_no_show_all(box_, TRUE);
    gtk_widget_hide(box_);
}

// --- TemplateManager ---

TemplateManager::TemplateManager(MainWindow& main_window)
    : main_window_(main_window),
      files_(main_window.journal.dirs().template_dir(), main_window.journal.disk()),
      info_(std::make_unique<TemplateInfo>()) {
    // The window must have its template bar and text_vbox by now; the manager connects the bar's
    // buttons but does not create them.
    TemplateBar& bar = *main_window_.template_bar;
    connect<void(GtkButton*)>(bar.save_insert_button, "clicked",
                              [this](GtkButton*) { on_save_insert(); });
    connect<void(GtkButton*)>(bar.save_button, "clicked", [this](GtkButton*) { on_save(); });
    connect<void(GtkButton*)>(bar.close_button, "clicked", [this](GtkButton*) { on_close(); });

    // Above the template bar.
    gtk_box_pack_start(main_window_.text_vbox, info_->widget(), FALSE, FALSE, 0);
    // Positions count from 0, so the info bar becomes the second child of the box.
    gtk_box_reorder_child(main_window_.text_vbox, info_->widget(), 1);
}

TemplateManager::~TemplateManager() {
    if (dialog_ != nullptr) {
        gtk_widget_destroy(GTK_WIDGET(dialog_));
    }
    if (actiongroup_ != nullptr) {
        // The UI manager holds a reference of its own to the group, so removing the group there
        // and dropping ours are both needed.
        gtk_ui_manager_remove_action_group(main_window_.uimanager, actiongroup_);
        g_object_unref(actiongroup_);
    }
}

void TemplateManager::make_empty_template_files() {
    std::vector<std::string> failures =
        files_.make_empty_template_files(main_window_.journal.is_first_start());
    // Of several failures, only the first appears in the message.
    if (!failures.empty()) {
        main_window_.journal.show_message(failures.front(),
                                          _("The default templates could not be written"), true);
    }
}

// Builds the menu anew from the files at each call, so added or deleted templates show up. The
// returned menu belongs to the UI manager and is not the caller's to destroy; it is null if the
// manager has no such popup.
GtkMenu* TemplateManager::get_menu() {
    GtkUIManager* ui = main_window_.uimanager;
    std::vector<std::string> titles = files_.titles();

    // The old group goes out before its successor, or actions of deleted templates would stay
    // registered.
    if (actiongroup_ != nullptr) {
        gtk_ui_manager_remove_action_group(ui, actiongroup_);
        g_object_unref(actiongroup_);
    }
    actiongroup_ = gtk_action_group_new("TemplateActionGroup");

    auto add = [this](const std::string& name, const std::string& label,
                      std::function<void()> handler) {
        GtkAction* action = gtk_action_new(name.c_str(), label.c_str(), nullptr, nullptr);
        connect<void(GtkAction*)>(action, "activate",
                                  [handler = std::move(handler)](GtkAction*) { handler(); });
        gtk_action_group_add_action(actiongroup_, action);
        // The group has taken its own reference, so it alone keeps the action alive from here on.
        g_object_unref(action);
    };

    // Two titles may lose their differences with the stripped characters
    // ("a<b" and "ab"), and one may meet the fixed actions ("Weekday"):
    // such a name gets a number, so that every template keeps its item.
    std::set<std::string> used = {"EditWeekday", "NewTemplate", "OpenTemplateDirectory"};
    std::string items;
    for (const std::string& title : titles) {
        std::string name = template_action_name(title);
        // If three titles give the same name X, they become X, X_2 and X_3. The loop goes on while
        // a name is taken, because another title may already have produced X_2 by itself.
        for (int n = 2; used.count(name) != 0; ++n) {
            name = template_action_name(title) + "_" + std::to_string(n);
        }
        used.insert(name);
        add(name, literal_label(title), [this, title] { edit(title); });
        // Weekday templates get an action but no item of their own; the menu reaches them through
        // EditWeekday.
        if (!is_weekday_title(title)) {
            // The name lands in an XML attribute, where an unescaped special character would make
            // the whole description unreadable.
            GCharPtr escaped(g_markup_escape_text(name.c_str(), -1));
            items += std::string("<menuitem action=\"") + escaped.get() + "\"/>";
        }
    }
    add("EditWeekday", _("This Weekday's Template"), [this] {
        // Looked up when the item is chosen, not when the menu is built, so it follows the day on
        // screen. For a Wednesday, ISO weekday 3, the template titled "3" opens; without a date,
        // today decides.
        const std::optional<Date>& date = main_window_.journal.date();
        edit(std::to_string(date ? date->iso_weekday() : Date::today().iso_weekday()));
    });
    add("NewTemplate", _("Create New Template"), [this] { on_new_template(); });
    add("OpenTemplateDirectory", _("Open Template Directory"),
        [this] { on_open_template_directory(); });

    // An id of 0 means that nothing is merged. The old items have to go first, or they would be
    // merged with the new ones.
    if (merge_id_ != 0) {
        gtk_ui_manager_remove_ui(ui, merge_id_);
        merge_id_ = 0;
    }
    // Last among the groups: actions named after files never shadow the
    // program's own actions.
    gtk_ui_manager_insert_action_group(ui, actiongroup_, -1);
    // A new group starts out sensitive and has to take over the state of the one it replaces.
    gtk_action_group_set_sensitive(actiongroup_, menu_wanted_sensitive_ && !in_template_mode());
    const std::string description =
        "<ui><popup action='TemplateMenu'>"
        "<menuitem action='EditWeekday'/><separator/>" +
        items +
        "<separator/><menuitem action='NewTemplate'/>"
        "<menuitem action='OpenTemplateDirectory'/>"
        "</popup></ui>";
    GError* error = nullptr;
    merge_id_ = gtk_ui_manager_add_ui_from_string(ui, description.c_str(), -1, &error);
    if (merge_id_ == 0) {
        log::error(std::string("The template menu could not be built: ") +
                   (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    // The UI manager otherwise applies changes only when idle, and the lookup below could miss the
    // new popup.
    gtk_ui_manager_ensure_update(ui);
    GtkWidget* menu = gtk_ui_manager_get_widget(ui, "/TemplateMenu");
    return menu ? GTK_MENU(menu) : nullptr;
}

void TemplateManager::edit(const std::string& title) {
    // The selection is read while the day is still in the editor; once the template is shown, it
    // would be a selection in the template.
    auto [start, end] = main_window_.day_text_field->get_selection_bounds();
    enter_template_mode(title, {offset(start), offset(end)});
}

std::string TemplateManager::heading(const std::string& title) const {
    std::string name = title;
    if (is_weekday_title(title)) {
        // The digit character gives the number: '3' - '0' is 3.
        name = weekday_name(title[0] - '0');
    }
    // Translators: the heading above the text while a template is edited.
    return unicode::replace_all(_("Template: %s"), "%s", name);
}

void TemplateManager::enter_template_mode(const std::string& title, std::pair<int, int> selection) {
    // Checked before anything is changed, so a refused title leaves the editor and the window as
    // they were.
    if (auto refused = check_template_title(title)) {
        main_window_.journal.show_message(*refused, _("This template name cannot be used"), true);
        return;
    }
    tmp_title_ = title;
    selection_to_replace_ = selection;
    gtk_widget_show(main_window_.template_bar->widget());
    main_window_.day_text_field->show_template(title, files_.get_text(title));
    // Taken only after show_template has put the template's buffer in place. The reference keeps
    // the buffer alive even if the editor switches to another one, so the text can still be saved
    // or shown again.
    template_buffer_ = GRef<GtkSourceBuffer>::ref(main_window_.day_text_field->day_text_buffer());
    // Noted before it is overwritten, so that exit_template_mode can put it back.
    day_heading_ = gtk_label_get_text(main_window_.day_heading_label());
    gtk_label_set_text(main_window_.day_heading_label(), heading(title).c_str());
    gtk_widget_show(info_->widget());
    // Comes after the title is noted, because set_template_menu_sensitive asks whether template
    // mode is on.
    set_navigation_sensitive(false);
    main_window_.update_undo_redo_buttons();
}

// Only resets the state and the widgets around the editor. Callers must have put the day back into
// the editor first, since the template's buffer is released here.
void TemplateManager::exit_template_mode() {
    // Dropped before set_navigation_sensitive is called below: while template mode counts as on,
    // the template menu would stay insensitive.
    tmp_title_.reset();
    selection_to_replace_.reset();
    template_buffer_ = {};
    gtk_widget_hide(main_window_.template_bar->widget());
    if (main_window_.preview_mode()) {
        main_window_.change_mode(false);
    }
    gtk_widget_grab_focus(GTK_WIDGET(main_window_.day_text_field->day_text_view()));
    gtk_widget_hide(info_->widget());
    if (!day_heading_.empty()) {
        gtk_label_set_text(main_window_.day_heading_label(), day_heading_.c_str());
    }
    set_navigation_sensitive(true);
    main_window_.update_undo_redo_buttons();
}

void TemplateManager::set_navigation_sensitive(bool sensitive) {
    MainWindow& w = main_window_;
    gtk_widget_set_sensitive(GTK_WIDGET(w.calendar->widget()), sensitive);
    // The actions, not only their items: their shortcuts go with them.
    if (GtkWidget* item = gtk_ui_manager_get_widget(w.uimanager, "/MainMenuBar/Journal")) {
        if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
            for (GList* l = children; l; l = l->next) {
                GtkWidget* child = GTK_WIDGET(l->data);
                GtkAction* action = GTK_IS_ACTIVATABLE(child)
                                        ? gtk_activatable_get_related_action(GTK_ACTIVATABLE(child))
                                        : nullptr;
                if (action != nullptr) {
                    gtk_action_set_sensitive(action, sensitive);
                } else if (!GTK_IS_SEPARATOR_MENU_ITEM(child)) {
                    gtk_widget_set_sensitive(child, sensitive);
                }
            }
            // Frees only the list; the items belong to the menu.
            g_list_free(children);
        }
    }
    set_template_menu_sensitive(sensitive);
    for (GtkButton* button : {w.back_one_day_button, w.today_button, w.forward_one_day_button}) {
        gtk_widget_set_sensitive(GTK_WIDGET(button), sensitive);
    }
    w.set_search_sensitive(sensitive);
    if (GtkAction* find = gtk_ui_manager_get_action(w.uimanager, "/MainMenuBar/Edit/Find")) {
        gtk_action_set_sensitive(find, sensitive);
    }
}

void TemplateManager::set_template_menu_sensitive(bool sensitive) {
    // Only a wish made outside template mode is remembered. Entering the mode calls this with
    // false, which switches the menu off but leaves menu_wanted_sensitive_ alone; a call with true
    // during the mode has no visible effect. On leaving, the state is already reset, so the true
    // passed then is both remembered and applied.
    if (!in_template_mode()) {
        menu_wanted_sensitive_ = sensitive;
    }
    const bool now = sensitive && !in_template_mode();
    if (actiongroup_ != nullptr) {
        gtk_action_group_set_sensitive(actiongroup_, now);
    }
    if (main_window_.template_button) {
        gtk_widget_set_sensitive(GTK_WIDGET(main_window_.template_button->widget()), now);
    }
}

std::string TemplateManager::template_text() const {
    return template_buffer_ ? buffer_text(GTK_TEXT_BUFFER(template_buffer_.get())) : std::string();
}

void TemplateManager::show_template_again() {
    if (!in_template_mode() || !template_buffer_) {
        return;
    }
    DayEditor& editor = *main_window_.day_text_field;
    // Another buffer in the editor means that a day was shown meanwhile. Its heading is on the
    // label now and replaces the noted one, so leaving template mode later restores the heading of
    // the right day.
    if (editor.day_text_buffer() != template_buffer_.get()) {
        day_heading_ = gtk_label_get_text(main_window_.day_heading_label());
        editor.replace_buffer(template_buffer_.get());
        gtk_label_set_text(main_window_.day_heading_label(), heading(*tmp_title_).c_str());
    }
}

// Answers true only when the file was written; on_save_insert relies on this to decide whether to
// go on. Template mode stays on either way.
bool TemplateManager::on_save() {
    if (!in_template_mode()) {
        return false;
    }
    // The click handler is called from GTK's C code, which an exception must not pass through.
    try {
        files_.write(*tmp_title_, template_text());
        return true;
    } catch (const std::exception& e) {
        log::error(std::string("Cannot save the template: ") + e.what());
        main_window_.journal.show_message(e.what(), _("The template could not be saved"), true);
        return false;
    }
}

void TemplateManager::on_save_insert() {
    if (!in_template_mode() || !on_save()) {
        // Not saved: template mode goes on and the text stays for another try.
        return;
    }
    // Macros are replaced only in the text for the day. The file was written before this by
    // on_save and keeps them, so the next use gets the date and time of that moment.
    const std::string text = replace_template_macros(
        template_text(), main_window_.journal.config().read("dateTimeString").as_string(),
        DateTime::now());
    const std::pair<int, int> selection = *selection_to_replace_;

    // The day has to be back before day_buffer() is edited and the noted offsets are applied, as
    // they count characters in the day's text.
    main_window_.day_text_field->show_day(main_window_.journal.day());
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(main_window_.day_text_field->day_buffer());
    // The day may have been read anew from the disk meanwhile.
    const int length = gtk_text_buffer_get_char_count(buffer);
    GtkTextIter start, end;
    // Clamping keeps both ends within the text: a selection from 40 to 60 in a day that now has 50
    // characters becomes 40 to 50. With an empty selection both ends are equal and the text is
    // simply inserted.
    gtk_text_buffer_get_iter_at_offset(buffer, &start, std::clamp(selection.first, 0, length));
    gtk_text_buffer_get_iter_at_offset(buffer, &end, std::clamp(selection.second, 0, length));
    // Groups the deletion and the insertion, so that a single undo takes back both.
    gtk_text_buffer_begin_user_action(buffer);
    gtk_text_buffer_select_range(buffer, &start, &end);
    // Deleting sets both iterators to the place where the text was, so `start` can be used for the
    // insertion. The length passed there counts bytes, not characters.
    gtk_text_buffer_delete(buffer, &start, &end);
    gtk_text_buffer_insert(buffer, &start, text.data(), static_cast<int>(text.size()));
    gtk_text_buffer_end_user_action(buffer);
    exit_template_mode();
}

// What was typed since the last save is dropped; the file is not touched.
void TemplateManager::on_close() {
    if (!in_template_mode()) {
        return;
    }
    main_window_.day_text_field->show_day(main_window_.journal.day());
    exit_template_mode();
}

GtkDialog* TemplateManager::new_template_dialog() {
    // Built once and kept: new_template_dialog hands out the same dialog at later calls, so its
    // fields have to be reset by the caller.
    if (dialog_ != nullptr) {
        return dialog_;
    }
    dialog_ = GTK_DIALOG(gtk_dialog_new_with_buttons(
        _("Choose Template Name"), main_window_.main_frame,
        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), _("_Cancel"),
        GTK_RESPONSE_CANCEL, _("_OK"), GTK_RESPONSE_OK, nullptr));
    gtk_dialog_set_default_response(dialog_, GTK_RESPONSE_OK);
    ok_button_ = gtk_dialog_get_widget_for_response(dialog_, GTK_RESPONSE_OK);

    GtkWidget* content = gtk_dialog_get_content_area(dialog_);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 6);
    GtkWidget* prompt = gtk_label_new(
        _("A new template starts with an example. An existing name opens that template."));
    gtk_label_set_xalign(GTK_LABEL(prompt), 0);
    gtk_label_set_line_wrap(GTK_LABEL(prompt), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(prompt), 40);
    gtk_box_pack_start(GTK_BOX(content), prompt, FALSE, FALSE, 0);

    GtkWidget* combo = gtk_combo_box_new_with_entry();
    name_entry_ = std::make_unique<CustomComboBoxEntry>(GTK_COMBO_BOX(combo));
    GtkEntry* entry = name_entry_->entry();
    gtk_entry_set_placeholder_text(entry, _("Template name"));
    // Together with the default response above, this makes Enter in the entry answer OK.
    gtk_entry_set_activates_default(entry, TRUE);
    gtk_widget_set_size_request(combo, 300, -1);
    gtk_box_pack_start(GTK_BOX(content), combo, FALSE, FALSE, 0);

    name_error_ = GTK_LABEL(gtk_label_new(nullptr));
    gtk_label_set_xalign(name_error_, 0);
    gtk_label_set_line_wrap(name_error_, TRUE);
    gtk_label_set_max_width_chars(name_error_, 40);
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(name_error_)), "dim-label");
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(name_error_), FALSE, FALSE, 0);
    gtk_widget_show_all(content);
    // Set after the show_all above, so that a later one cannot bring up the empty label; from here
    // update_name_check decides when it shows.
    gtk_widget_set_no_show_all(GTK_WIDGET(name_error_), TRUE);

    // Connected last, because update_name_check uses the OK button, the entry and the error label.
    connect<void(GtkEditable*)>(entry, "changed", [this](GtkEditable*) { update_name_check(); });
    return dialog_;
}

void TemplateManager::update_name_check() {
    const std::string name = name_entry_->get_active_text();
    std::optional<std::string> refused = check_template_title(name);
    // Runs at each change of the name, so OK can be clicked only while the name would be accepted.
    gtk_widget_set_sensitive(ok_button_, !refused);
    // An empty name needs no explanation; a refused one does.
    gtk_widget_set_visible(GTK_WIDGET(name_error_), refused && !name.empty());
    gtk_label_set_text(name_error_, refused && !name.empty() ? refused->c_str() : "");
}

void TemplateManager::on_new_template() {
    GtkDialog* dialog = new_template_dialog();
    std::vector<std::string> named;
    for (const std::string& title : files_.titles()) {
        // Weekday templates are left out of the suggestions; they have a menu item of their own.
        if (!is_weekday_title(title)) {
            named.push_back(title);
        }
    }
    name_entry_->set_entries(named);
    name_entry_->set_active_text("");
    // Called by hand as well: emptying an entry that is already empty need not emit "changed", and
    // OK would then keep the state it had.
    update_name_check();
    gtk_widget_grab_focus(GTK_WIDGET(name_entry_->entry()));

    const int response = gtk_dialog_run(dialog);
    // The dialog is only hidden, so the name can still be read from its entry below.
    gtk_widget_hide(GTK_WIDGET(dialog));
    // Cancelling and closing the dialog both end here, with no file written.
    if (response != GTK_RESPONSE_OK) {
        return;
    }
    const std::string title = name_entry_->get_active_text();
    // Enter in the entry answers OK even while the button is insensitive.
    if (auto refused = check_template_title(title)) {
        main_window_.journal.show_message(*refused, _("This template name cannot be used"), true);
        return;
    }
    // Read before enter_template_mode replaces the day in the editor.
    auto [start, end] = main_window_.day_text_field->get_selection_bounds();
    std::pair<int, int> selection{offset(start), offset(end)};
    try {
        // An existing template is opened as it is; only a new one starts with the example text.
        if (!files_.exists(title)) {
            files_.write(title, template_texts::example());
        }
    } catch (const std::exception& e) {
        log::error(std::string("Cannot create the template: ") + e.what());
        main_window_.journal.show_message(e.what(), _("The template could not be created"), true);
        // Template mode is not entered for a template whose file could not be created.
        return;
    }
    enter_template_mode(title, selection);
}

void TemplateManager::on_open_template_directory() {
    const std::string& dir = files_.directory();
    // The folder goes to the callable in open_folder if one is set, otherwise it is opened through
    // its local URL.
    if (open_folder) {
        open_folder(dir);
    } else {
        open_url(get_local_url(dir));
    }
}

}  // namespace dayleaf
