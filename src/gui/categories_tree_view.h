// CategoriesTreeView: the tag pane. A tree over the UI object
// categories_tree_view whose top-level rows are the shown day's categories
// and whose children are their entries; the working copy of the day's
// categories while the day is on screen.
//
// Rows are shown as Pango markup and kept as the Quillmark text they came
// with: reading the pane back gives every row the user did not edit exactly
// as the day record had it, whatever the Pango conversion would make of it.
//
// The context menu is the popup "ContextMenu" of the window's UI manager,
// carried by the action group "ContextMenuActionGroup". Delete removes the
// selected row, F2 edits it. Main thread only; lives as long as the window.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "app/journal_window.h"
#include "gui/gtk_helpers.h"
#include "journal/day_content.h"

namespace dayleaf {

class Day;
class MainWindow;

class CategoriesTreeView {
  public:
    // The window's UI manager must exist: the context menu goes there.
    CategoriesTreeView(GtkTreeView* tree_view, MainWindow& main_window);
    CategoriesTreeView(const CategoriesTreeView&) = delete;
    CategoriesTreeView& operator=(const CategoriesTreeView&) = delete;
    ~CategoriesTreeView();

    void clear();
    // Every category of the day, then its entries, each level in
    // case-insensitive order; all rows expanded.
    void set_day_content(const Day& day);
    // The rows as a content map without "text": top-level rows in display
    // order, each with its children as entries or null without children.
    // Rows with the same text become one key holding the entries of all. A
    // row still being edited is taken with its new text (the edit ends), or
    // with kKeep as it was before the edit (the edit goes on).
    DayContent get_day_content(RowEdit edit = RowEdit::kFinish);
    // Whether the row (default: the whole pane) has no children.
    bool empty(const GtkTreeIter* row = nullptr) const;

    // A non-empty name becomes last_category and joins categories when new.
    void add_category(const std::string& category);
    // False, with an error message, for the reserved name "text".
    bool check_category(const std::string& category);
    // Files the entry under the first category row that matches the name
    // ignoring case (appended when there is none); an entry that shows as
    // nothing only makes sure the category exists.
    void add_entry(const std::string& category, const std::string& entry);

    std::optional<GtkTreeIter> get_selected_node() const;
    // The row's Quillmark text.
    std::string get_iter_value(const GtkTreeIter& row) const;
    // Gives the row a new Quillmark text, shown converted to Pango markup.
    void set_iter_value(const GtkTreeIter& row, const std::string& text);
    void delete_node(const std::optional<GtkTreeIter>& row);
    void delete_selected_node();
    bool node_on_top_level(const GtkTreeIter& row) const;
    bool node_on_top_level(const std::string& path) const;
    // Starts editing the selected row; nothing without one.
    void edit_selected_node();
    // The new-entry dialog, with the category of the selected row if any.
    void _on_add_entry_clicked();

    // Known category names, for the new-entry dialog; set by Journal when a
    // journal is opened.
    std::vector<std::string> categories;
    // The category added or edited last; the new-entry dialog's default.
    std::string last_category;

    GtkTreeView* tree_view() const { return tree_view_; }
    GtkTreeModel* model() const { return GTK_TREE_MODEL(store_.get()); }
    GtkCellRendererText* renderer() const { return renderer_; }
    GtkMenu* context_menu() const;

  private:
    // Columns of the store.
    enum { kMarkup, kText, kEmptyMap, kColumns };

    void setup_context_menu();
    void append_row(GtkTreeIter* row, GtkTreeIter* parent, const std::string& text);
    void on_editing_started(GtkCellEditable* editable, const char* path);
    // Ends an edit in progress as if the user pressed Enter.
    void finish_editing();
    void on_edited(const char* path, const char* new_text);
    bool on_key_press(GdkEventKey* event);
    bool on_button_press(GdkEventButton* event);
    bool on_popup_menu();
    void set_row_actions_sensitive(bool sensitive);
    void on_size_allocate(GtkAllocation* allocation);
    void update_cloud();

    GtkTreeView* tree_view_;
    MainWindow& main_window_;
    GRef<GtkTreeStore> store_;
    GtkTreeViewColumn* column_ = nullptr;
    GtkCellRendererText* renderer_ = nullptr;
    GRef<GtkActionGroup> action_group_;
    guint ui_merge_id_ = 0;
    // The edit field while a row is edited (a weak pointer).
    GtkCellEditable* editable_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace dayleaf
