// Stand-ins for window components that are not built yet. Each carries the
// name and the operations of the component it stands for, accepts every call
// the window makes, and never changes journal data. A class here goes when its
// real component lands; the window keeps calling it by the same name.
#pragma once

#include <gtk/gtk.h>
#include <gtksourceview/gtksource.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/gtk_helpers.h"
#include "journal/day_content.h"
#include "util/date.h"

namespace dayleaf {

class Day;
class Journal;
class MainWindow;

// Null objects of the components the menus call; none touches any data.
class Statistics {
  public:
    explicit Statistics(Journal&) {}
    void show_dialog(GtkDialog*) {}
};

// The word cloud; absent until it lands (the null object).
class Cloud {
  public:
    void update(bool = false) {}
    // Re-reads the lists of words to leave out and to let in.
    void update_lists() {}
};

// The search column.
class SearchComboBox {
  public:
    // The search entry, which takes the focus on Find; none yet.
    GtkEntry* entry() const { return nullptr; }
    void clear() {}
    void set_entries(const std::vector<std::string>&) {}
    void add_entry(const std::string&) {}
    void update_search_results() {}
};

// Templates: no templates yet, so an empty menu.
class TemplateManager {
  public:
    explicit TemplateManager(MainWindow&) {}
    void make_empty_template_files() {}
    GtkMenu* get_menu();
    void set_template_menu_sensitive(bool) {}
};

}  // namespace dayleaf
