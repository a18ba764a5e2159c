// The search column of the main window: the search box with its history, the
// replace box (shown only while a search has results) and the result list.
// The result list and the word cloud share the column's space: an empty
// search shows the cloud, any other the results.
//
// All three live as long as the main window, which owns them and must
// outlive them. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gui/custom_combo_box_entry.h"
#include "gui/custom_list_view.h"
#include "gui/gtk_helpers.h"
#include "journal/day.h"

namespace dayleaf {

class MainWindow;

// The found days: date and snippet (the hit in bold), newest day first until
// a column header is clicked. Choosing a row shows its day.
class SearchTreeView : public CustomListView {
  public:
    // `always_show_results`: there is no cloud, so the list stays visible
    // even for an empty search.
    SearchTreeView(MainWindow& main_window, bool always_show_results);
    ~SearchTreeView() override;

    bool has_results() const;
    // Empties the list without moving the journal.
    void clear_search_results();
    // Searches the journal for `query` within the escaped `tags` and lists
    // the results; with neither, shows the cloud instead (unless results are
    // always shown).
    void update_data(const std::string& query, const std::vector<std::string>& tags);
    void on_cursor_changed();

    // Appends a row per snippet of `results` to a list store of two text
    // columns, from the result `*next` on, until `rows` rows were added or
    // the results end; `*next` moves past the results used.
    static void fill(GtkListStore* store, const std::vector<SearchResult>& results,
                     std::size_t* next, std::size_t rows);

    // Rows listed at once; the rest follow in batches while the program is
    // idle, so that a search that finds every day does not hold up typing.
    static constexpr std::size_t FIRST_ROWS = 200;
    static constexpr std::size_t ROWS_PER_BATCH = 1000;

    const bool always_show_results;

  private:
    void add_rows(std::size_t rows);
    void stop_filling();
    // Wraps the snippets at what the list's width leaves beside the dates.
    void follow_width(int list_width);

    MainWindow& main_window_;
    GtkTreeViewColumn* text_column_ = nullptr;
    GtkCellRenderer* text_cell_ = nullptr;
    Connection cursor_changed_;
    std::vector<SearchResult> pending_;
    std::size_t next_ = 0;
    guint fill_idle_ = 0;
};

// The replace entry: Enter replaces `old_data` by the entry's text in every
// day of the journal.
class ReplaceBox {
  public:
    explicit ReplaceBox(MainWindow& main_window);
    ReplaceBox(const ReplaceBox&) = delete;
    ReplaceBox& operator=(const ReplaceBox&) = delete;

    GtkWidget* widget() const { return box_; }
    GtkEntry* entry() const { return entry_; }
    void on_entry_activated();
    // Empties the entry and `old_data`.
    void clear();

    // The text a replace looks for: the search text while there are results.
    std::string old_data;

  private:
    MainWindow& main_window_;
    GtkWidget* box_;
    GtkEntry* entry_;
};

// The search entry with its history: the journal's tags and the queries
// confirmed with Enter.
class SearchComboBox : public CustomComboBoxEntry {
  public:
    SearchComboBox(GtkComboBox* combo_box, MainWindow& main_window);
    ~SearchComboBox() override;

    // Marks the text in the editor and the preview and lists what the
    // journal holds of it (see parse_search_query).
    void search(const std::string& text);
    // Runs the current search again (after a replace).
    void update_search_results();
    void on_entry_changed();
    void on_entry_activated();

  private:
    MainWindow& main_window_;
    // The pending scroll to the first hit, and its text.
    guint scroll_idle_ = 0;
    std::string scroll_text_;
};

}  // namespace dayleaf
