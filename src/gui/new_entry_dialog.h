// The dialog that adds a category, and optionally an entry under it, to the
// tag pane of the shown day.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "gui/custom_combo_box_entry.h"

namespace dayleaf {

class CategoriesTreeView;
class Journal;
class MainWindow;

class NewEntryDialog {
  public:
    // The dialog (new_entry_dialog and its two combo boxes of the window's
    // description) is fetched and set up when it is first needed.
    explicit NewEntryDialog(MainWindow& main_window);
    NewEntryDialog(const NewEntryDialog&) = delete;
    NewEntryDialog& operator=(const NewEntryDialog&) = delete;

    // Set by the main window once the tag pane exists.
    CategoriesTreeView* categories_tree_view = nullptr;

    // Runs the dialog modally; on OK adds the entry to the tag pane. Without a
    // category the last one used is offered.
    void show_dialog(const std::string& category = "");
    void on_category_changed();

    GtkDialog* dialog() {
        build();
        return dialog_;
    }
    CustomComboBoxEntry& category_combo_box() {
        build();
        return *categories_;
    }
    CustomComboBoxEntry& entry_combo_box() {
        build();
        return *entries_;
    }

  private:
    void build();
    void respond();

    MainWindow& main_window_;
    Journal& journal_;
    GtkDialog* dialog_ = nullptr;
    std::unique_ptr<CustomComboBoxEntry> categories_;
    std::unique_ptr<CustomComboBoxEntry> entries_;
};

}  // namespace dayleaf
