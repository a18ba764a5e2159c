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

// Templates: no templates yet, so an empty menu.
class TemplateManager {
  public:
    explicit TemplateManager(MainWindow&) {}
    void make_empty_template_files() {}
    GtkMenu* get_menu();
    void set_template_menu_sensitive(bool) {}
};

}  // namespace dayleaf
