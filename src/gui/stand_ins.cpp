/*
 * Answers each request for the template menu with a newly created menu without items.
 */
#include "gui/stand_ins.h"

#include <algorithm>

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/new_entry_dialog.h"
#include "journal/day.h"
#include "util/i18n.h"

namespace dayleaf {

// --- TemplateManager ---

GtkMenu* TemplateManager::get_menu() {
    return GTK_MENU(gtk_menu_new());
}

}  // namespace dayleaf
