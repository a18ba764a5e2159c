/*
 * Builds the format popup and its toolbar button, and applies a chosen format to the selected
 * tag-pane row or to the editor. An activated format action reaches on_format_action, which turns
 * the action's name into a format string, and on_format then picks the target. The clear item goes
 * to on_clear_format instead, which passes the editor's selection through strip_format. The
 * constructor leaves pointers to the action group and the button in the window, so the window and
 * its UI manager must exist first.
 */
#include "gui/format_menu.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "gui/categories_tree_view.h"
#include "gui/main_window.h"
#include "gui/toolbar_menu_button.h"
#include "util/i18n.h"
#include "util/log.h"

namespace dayleaf {

namespace {

// The markup around a tag-pane row per format.
const std::pair<std::string, std::string> kRowMarkup[] = {
    {"bold", "**"},      {"italic", "//"},        {"monospace", "``"},
    {"underline", "__"}, {"strikethrough", "--"},
};

// These are action names, not labels: each has to match an entry of the constructor's table, and
// the five formats in lower case have to match the names in kRowMarkup.
const char* const kItems[] = {"Bold", "Italic", N_("Monospace"), "Underline", N_("Strikethrough"),
                              "Clear"};

std::string items_ui() {
    std::string ui;
    for (const char* item : kItems) {
        ui += std::string("<menuitem action='") + item + "'/>";
    }
    return ui;
}

// One callback serves the five formats because the action's name carries the choice:
// "Strikethrough" reaches on_format as "strikethrough".
void on_format_action(GtkAction* action, gpointer self) {
    std::string format = gtk_action_get_name(action);
    std::transform(format.begin(), format.end(), format.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static_cast<FormatMenu*>(self)->on_format(format);
}

// Whether text[0, colon) ends in a URL scheme: a letter followed by letters,
// digits, "+", "-" or ".".
bool ends_in_scheme(const std::string& text, std::size_t colon) {
    std::size_t start = colon;
    auto scheme_char = [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    };
    while (start > 0 && scheme_char(static_cast<unsigned char>(text[start - 1]))) {
        --start;
    }
    // A scheme starts with a letter, so digits and signs at the front are skipped. For "1http:"
    // start stops at the "h"; for "12:" it runs up to the colon and the result is false.
    while (start < colon && !std::isalpha(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return start < colon;
}

// Scans from left to right without overlap, so "***" loses its first two stars and keeps the
// third. The markup must not be empty, or pos would never move on.
std::string remove_all(const std::string& text, const std::string& markup) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(markup, pos);
        if (hit == std::string::npos) {
            out.append(text, pos, std::string::npos);
            return out;
        }
        out.append(text, pos, hit - pos);
        bool address =
            markup == "//" && hit > 0 && text[hit - 1] == ':' && ends_in_scheme(text, hit - 1);
        if (address) {
            out += markup;
        }
        pos = hit + markup.size();
    }
}

}  // namespace

std::string strip_format(const std::string& text) {
    std::string out = text;
    // Each pass works on the result of the one before, so the order counts: "_**_" becomes "__" in
    // the first pass and is emptied by the later "__" pass.
    for (const char* markup : {"**", "//", "``", "__", "--", "=== ", " ==="}) {
        out = remove_all(out, markup);
    }
    return out;
}

FormatMenu::FormatMenu(MainWindow& main_window) : main_window_(main_window) {
    // Labels and tooltips are translated by the group's text domain.
    const GtkActionEntry entries[] = {
        {"Bold", nullptr, N_("Bold"), "<Control>B", nullptr, G_CALLBACK(&on_format_action)},
        {"Italic", nullptr, N_("Italic"), "<Control>I", nullptr, G_CALLBACK(&on_format_action)},
        {"Monospace", nullptr, N_("Monospace"), "<Control>M", nullptr,
         G_CALLBACK(&on_format_action)},
        {"Underline", nullptr, N_("Underline"), "<Control>U", nullptr,
         G_CALLBACK(&on_format_action)},
        {"Strikethrough", nullptr, N_("Strikethrough"), "<Control>K", nullptr,
         G_CALLBACK(&on_format_action)},
        {"Clear", nullptr, N_("Clear Format"), "<Control>R", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer self) {
             static_cast<FormatMenu*>(self)->on_clear_format();
         })},
        {"FormatMenuBar", nullptr, N_("_Format"), nullptr, nullptr, nullptr},
    };
    GtkActionGroup* group = gtk_action_group_new("FormatActionGroup");
    gtk_action_group_set_translation_domain(group, TEXT_DOMAIN);
    gtk_action_group_add_actions(group, entries, G_N_ELEMENTS(entries), this);
    gtk_ui_manager_insert_action_group(main_window_.uimanager, group, 0);
    // The UI manager holds its own reference by now, so the pointer stored in the window below is
    // a borrowed one.
    g_object_unref(group);
    main_window_.format_actiongroup = group;

    const std::string ui = "<ui><popup action='FormatMenu'>" + items_ui() + "</popup></ui>";
    GError* error = nullptr;
    if (!gtk_ui_manager_add_ui_from_string(main_window_.uimanager, ui.c_str(), -1, &error)) {
        log::error(std::string("The format menu could not be built: ") +
                   (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }

    // popup_menu() finds the popup by its path, so the UI string has to be added before the button
    // is made.
    button_ = std::make_unique<ToolbarMenuButton>("format-text-bold", popup_menu(), _("Format"));
    button_->set_tooltip(_("Format the selected text or tag"));
    gtk_toolbar_insert(main_window_.get_object<GtkToolbar>("edit_toolbar"), button_->widget(), -1);
    main_window_.format_button = button_.get();
}

FormatMenu::~FormatMenu() {
    // The member button_ is destroyed after this body, so the window's pointer is cleared first,
    // but only if it still points to this button.
    if (main_window_.format_button == button_.get()) {
        main_window_.format_button = nullptr;
    }
}

std::string FormatMenu::get_menu_bar_ui() const {
    return items_ui();
}

GtkMenu* FormatMenu::popup_menu() const {
    GtkWidget* menu = gtk_ui_manager_get_widget(main_window_.uimanager, "/FormatMenu");
    return menu ? GTK_MENU(menu) : nullptr;
}

void FormatMenu::on_format(const std::string& format) {
    // A selected tag-pane row wins, even while the editor has the focus.
    if (CategoriesTreeView* tags = main_window_.categories_tree_view.get()) {
        if (std::optional<GtkTreeIter> row = tags->get_selected_node()) {
            // At most one name matches: "bold" turns the row "work" into "**work**". The return
            // after the loop keeps the editor's text unchanged whenever a row is selected.
            for (const auto& [name, markup] : kRowMarkup) {
                if (format == name) {
                    tags->set_iter_value(*row, markup + tags->get_iter_value(*row) + markup);
                }
            }
            return;
        }
    }
    if (main_window_.day_text_field) {
        main_window_.day_text_field->apply_format(format);
    }
}

void FormatMenu::on_clear_format() {
    if (!main_window_.day_text_field) {
        return;
    }
    Editor& editor = *main_window_.day_text_field;
    std::string selection = editor.get_selected_text();
    if (selection.empty()) {
        return;
    }
    editor.replace_selection(strip_format(selection));
}

}  // namespace dayleaf
