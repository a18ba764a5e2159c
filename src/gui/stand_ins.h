// Stand-ins for window components that are not built yet. Each carries the
// name and the operations of the component it stands for, accepts every call
// the window makes, and never changes journal data: the tag pane hands back
// exactly the categories of the day it was given. A class here goes when its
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

// The tag pane: lists the shown day's categories and entries, read-only, and
// hands them back unchanged. Entries added through the new-entry dialog are
// kept and listed as well.
class CategoriesTreeView {
  public:
    CategoriesTreeView(GtkTreeView* tree_view, MainWindow& main_window);
    CategoriesTreeView(const CategoriesTreeView&) = delete;
    CategoriesTreeView& operator=(const CategoriesTreeView&) = delete;

    void clear();
    void set_day_content(const Day& day);
    // The day's categories ("text" left empty).
    DayContent get_day_content() const { return content_; }
    bool empty() const { return content_.categories.empty(); }
    void add_category(const std::string& category);
    bool check_category(const std::string& category);
    void add_entry(const std::string& category, const std::string& entry);
    void _on_add_entry_clicked();

    std::vector<std::string> categories;
    std::string last_category;

  private:
    void refill();

    GtkTreeView* tree_view_;
    MainWindow& main_window_;
    GRef<GtkTreeStore> store_;
    DayContent content_;
};

// The main menu: until the real one lands, the undo, redo and clipboard
// actions of the Edit menu, with their accelerators, under the menu paths the
// window looks up.
class MainMenuBar {
  public:
    explicit MainMenuBar(MainWindow& main_window);
    GtkWidget* get_menu_bar() const { return menubar_; }
    // The save-as flow; nothing until journals can be chosen from the menu.
    void on_save_as_menu_item_activate(GtkWidget*) {}

  private:
    MainWindow& main_window_;
    GtkWidget* menubar_ = nullptr;
};

class InsertMenu {
  public:
    explicit InsertMenu(MainWindow&) {}
};

class FormatMenu {
  public:
    explicit FormatMenu(MainWindow&) {}
};

// The word cloud; absent until it lands (the null object).
class Cloud {
  public:
    void update(bool = false) {}
};

// The search column.
class SearchComboBox {
  public:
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
