#include "gui/stand_ins.h"

#include <algorithm>

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/new_entry_dialog.h"
#include "journal/day.h"
#include "util/i18n.h"

namespace dayleaf {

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
