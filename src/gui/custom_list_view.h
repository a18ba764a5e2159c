// A list of rows built from (column header, value type) pairs: one model
// column and one sortable view column per pair, each cell rendered as Pango
// markup (so cell texts must be markup-safe). Type-ahead search uses the
// second column where there is one.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/gtk_helpers.h"

namespace dayleaf {

class CustomListView {
  public:
    explicit CustomListView(const std::vector<std::pair<std::string, GType>>& columns);
    virtual ~CustomListView() = default;
    CustomListView(const CustomListView&) = delete;
    CustomListView& operator=(const CustomListView&) = delete;

    GtkTreeView* widget() const { return GTK_TREE_VIEW(view_.get()); }
    GtkListStore* list_store() const { return store_.get(); }
    // Appends a row of texts, one per column.
    void append(const std::vector<std::string>& texts);
    void clear() { gtk_list_store_clear(store_.get()); }

  private:
    GRef<GtkWidget> view_;
    GRef<GtkListStore> store_;
};

}  // namespace dayleaf
