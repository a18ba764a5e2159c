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

// --- InsertMenu, FormatMenu ---

namespace {

GtkActionGroup* add_menu_group(MainWindow& main_window, const char* group_name,
                               const GtkActionEntry& menu) {
    GtkActionGroup* group = gtk_action_group_new(group_name);
    gtk_action_group_set_translation_domain(group, TEXT_DOMAIN);
    gtk_action_group_add_actions(group, &menu, 1, nullptr);
    gtk_ui_manager_insert_action_group(main_window.uimanager, group, 0);
    g_object_unref(group);
    return group;
}

}  // namespace

InsertMenu::InsertMenu(MainWindow& main_window) {
    // Every menu accelerator of the window works through this group.
    gtk_window_add_accel_group(main_window.main_frame,
                               gtk_ui_manager_get_accel_group(main_window.uimanager));
    const GtkActionEntry menu = {"InsertMenuBar", nullptr, "_Insert", nullptr, nullptr, nullptr};
    main_window.insert_actiongroup = add_menu_group(main_window, "InsertActionGroup", menu);
}

FormatMenu::FormatMenu(MainWindow& main_window) {
    const GtkActionEntry menu = {"FormatMenuBar", nullptr, "_Format", nullptr, nullptr, nullptr};
    main_window.format_actiongroup = add_menu_group(main_window, "FormatActionGroup", menu);
}

// --- TemplateManager ---

GtkMenu* TemplateManager::get_menu() {
    return GTK_MENU(gtk_menu_new());
}

}  // namespace dayleaf
