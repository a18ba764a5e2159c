/*
 * Builds a tree view and its list store from the column pairs, with the same column numbers in
 * both, so that each header shows and sorts the model column at its own position.
 */
#include "gui/custom_list_view.h"

namespace dayleaf {

// A new view has only a floating reference; sinking it makes this object an owner even before the
// view is put into a window.
CustomListView::CustomListView(const std::vector<std::pair<std::string, GType>>& columns)
    : view_(GRef<GtkWidget>::ref_sink(gtk_tree_view_new())) {
    std::vector<GType> types;
    for (const auto& column : columns) {
        types.push_back(column.second);
    }
    store_ = GRef<GtkListStore>(gtk_list_store_newv(int(types.size()), types.data()));
    gtk_tree_view_set_model(widget(), GTK_TREE_MODEL(store_.get()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
            columns[i].first.c_str(), renderer, "markup", int(i), nullptr);
        gtk_tree_view_column_set_sort_column_id(column, int(i));
        gtk_tree_view_append_column(widget(), column);
    }
    if (columns.size() > 1) {
        gtk_tree_view_set_search_column(widget(), 1);
    }
}

// Each text is stored as a string, so its column must have a string type, and there may be no more
// texts than columns.
void CustomListView::append(const std::vector<std::string>& texts) {
    GtkTreeIter iter;
    gtk_list_store_append(store_.get(), &iter);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        gtk_list_store_set(store_.get(), &iter, int(i), texts[i].c_str(), -1);
    }
}

}  // namespace dayleaf
