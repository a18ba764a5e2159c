#include "gui/stand_ins.h"

#include <algorithm>

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/new_entry_dialog.h"
#include "journal/day.h"
#include "util/i18n.h"

namespace dayleaf {

// --- CategoriesTreeView ---

CategoriesTreeView::CategoriesTreeView(GtkTreeView* tree_view, MainWindow& main_window)
    : tree_view_(tree_view),
      main_window_(main_window),
      store_(gtk_tree_store_new(1, G_TYPE_STRING)) {
    gtk_tree_view_set_model(tree_view_, GTK_TREE_MODEL(store_.get()));
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    g_object_set(renderer, "wrap-mode", PANGO_WRAP_WORD, "wrap-width", 200, nullptr);
    gtk_tree_view_insert_column_with_attributes(tree_view_, -1, _("Tags"), renderer, "text", 0,
                                                nullptr);
}

void CategoriesTreeView::clear() {
    content_ = DayContent();
    gtk_tree_store_clear(store_.get());
}

void CategoriesTreeView::set_day_content(const Day& day) {
    content_ = day.content();
    content_.text.clear();
    refill();
}

void CategoriesTreeView::refill() {
    gtk_tree_store_clear(store_.get());
    for (const auto& [category, entries] : content_.categories) {
        GtkTreeIter parent;
        gtk_tree_store_insert_with_values(store_.get(), &parent, nullptr, -1, 0, category.c_str(),
                                          -1);
        if (entries) {
            for (const auto& entry : *entries) {
                gtk_tree_store_insert_with_values(store_.get(), nullptr, &parent, -1, 0,
                                                  entry.c_str(), -1);
            }
        }
    }
    gtk_tree_view_expand_all(tree_view_);
}

void CategoriesTreeView::add_category(const std::string& category) {
    if (category.empty()) {
        return;
    }
    last_category = category;
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) {
        categories.push_back(category);
    }
}

bool CategoriesTreeView::check_category(const std::string& category) {
    if (category == "text") {
        main_window_.journal.show_message("\"text\" is a reserved keyword", "", true);
        return false;
    }
    return true;
}

void CategoriesTreeView::add_entry(const std::string& category, const std::string& entry) {
    add_category(category);
    if (entry.empty()) {
        if (!content_.has(category)) {
            content_.set(category, std::nullopt);
        }
    } else {
        content_.add_entry(category, entry);
    }
    refill();
}

void CategoriesTreeView::_on_add_entry_clicked() {
    if (main_window_.new_entry_dialog) {
        main_window_.new_entry_dialog->show_dialog();
    }
}

// --- MainMenuBar ---

namespace {

constexpr const char* kMenuUi =
    "<ui><menubar name='MainMenuBar'>"
    "<menu action='Journal'><menuitem action='Save'/><separator/><menuitem action='Quit'/></menu>"
    "<menu action='Edit'><menuitem action='Undo'/><menuitem action='Redo'/><separator/>"
    "<menuitem action='Cut'/><menuitem action='Copy'/><menuitem action='Paste'/><separator/>"
    "<menuitem action='CheckSpelling'/></menu>"
    "<menu action='View'><menuitem action='FullScreen'/></menu>"
    "</menubar></ui>";

MainWindow* window_of(gpointer data) {
    return static_cast<MainWindow*>(data);
}

void emit_on_view(MainWindow* window, const char* signal) {
    g_signal_emit_by_name(window->day_text_field->day_text_view(), signal);
}

}  // namespace

MainMenuBar::MainMenuBar(MainWindow& main_window) : main_window_(main_window) {
    GtkActionGroup* group = gtk_action_group_new("MainMenuActionGroup");
    gtk_action_group_set_translation_domain(group, TEXT_DOMAIN);
    const GtkActionEntry entries[] = {
        {"Journal", nullptr, "_Journal", nullptr, nullptr, nullptr},
        {"Save", "document-save", "_Save", "<Control>S", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) { window_of(w)->journal.save_to_disk(); })},
        {"Quit", "application-exit", "_Quit", "<Control>Q", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) { window_of(w)->on_quit_activate(); })},
        {"Edit", nullptr, "_Edit", nullptr, nullptr, nullptr},
        {"Undo", "edit-undo", "_Undo", "<Control>Z", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) {
             GtkSourceBuffer* buffer = window_of(w)->day_text_field->day_text_buffer();
             if (gtk_source_buffer_can_undo(buffer)) {
                 gtk_source_buffer_undo(buffer);
             }
         })},
        {"Redo", "edit-redo", "_Redo", "<Control>Y", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) {
             GtkSourceBuffer* buffer = window_of(w)->day_text_field->day_text_buffer();
             if (gtk_source_buffer_can_redo(buffer)) {
                 gtk_source_buffer_redo(buffer);
             }
         })},
        {"Cut", "edit-cut", "Cu_t", "<Control>X", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) { emit_on_view(window_of(w), "cut-clipboard"); })},
        {"Copy", "edit-copy", "_Copy", "<Control>C", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) { emit_on_view(window_of(w), "copy-clipboard"); })},
        {"Paste", "edit-paste", "_Paste", "<Control>V", nullptr,
         G_CALLBACK(
             +[](GtkAction*, gpointer w) { emit_on_view(window_of(w), "paste-clipboard"); })},
        {"View", nullptr, "_View", nullptr, nullptr, nullptr},
        {"FullScreen", "view-fullscreen", "_Fullscreen", "F11", nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer w) { window_of(w)->toggle_fullscreen(); })},
    };
    gtk_action_group_add_actions(group, entries, G_N_ELEMENTS(entries), &main_window_);
    const GtkToggleActionEntry toggles[] = {
        {"CheckSpelling", nullptr, "Check _Spelling", "F7", nullptr,
         G_CALLBACK(+[](GtkToggleAction* action, gpointer w) {
             bool on = gtk_toggle_action_get_active(action);
             window_of(w)->day_text_field->enable_spell_check(on);
         }),
         FALSE},
    };
    gtk_action_group_add_toggle_actions(group, toggles, G_N_ELEMENTS(toggles), &main_window_);
    gtk_ui_manager_insert_action_group(main_window_.uimanager, group, 0);
    g_object_unref(group);
    gtk_ui_manager_add_ui_from_string(main_window_.uimanager, kMenuUi, -1, nullptr);
    gtk_window_add_accel_group(main_window_.main_frame,
                               gtk_ui_manager_get_accel_group(main_window_.uimanager));
    menubar_ = gtk_ui_manager_get_widget(main_window_.uimanager, "/MainMenuBar");
}

// --- TemplateManager ---

GtkMenu* TemplateManager::get_menu() {
    return GTK_MENU(gtk_menu_new());
}

}  // namespace dayleaf
