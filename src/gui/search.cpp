/*
 * Runs the searches typed into the combo box entry, lists the hits and offers to replace the
 * searched text throughout the journal. A search goes through SearchComboBox::search, which
 * highlights the text, schedules a scroll to it and hands the parsed query to
 * SearchTreeView::update_data. That method shows either the cloud or the list, and fills the list
 * in two stages: a first batch at once, the rest from an idle callback. The replace box is updated
 * only afterwards, because it depends on whether the list has rows. The idle callbacks hold a
 * plain `this`, so the destructors remove those still waiting.
 */
#include "gui/search.h"

#include "app/journal.h"
#include "gui/cloud.h"
#include "gui/main_window.h"
#include "journal/search.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/i18n.h"
#include "util/log.h"

namespace dayleaf {

// --- SearchTreeView ---

SearchTreeView::SearchTreeView(MainWindow& main_window, bool always_show_results)
    : CustomListView({{_("Date"), G_TYPE_STRING}, {_("Text"), G_TYPE_STRING}}),
      always_show_results(always_show_results),
      main_window_(main_window) {
    // Snippets wrap at the width the list is given, so the hit in bold always
    // shows however narrow the left column is. (The list's own width never
    // holds the column wide: its scrolled window does not pass it on.)
    text_column_ = gtk_tree_view_get_column(widget(), 1);
    // The list is ours to free, the renderers in it belong to the column; text_cell_ therefore
    // stays valid after g_list_free.
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(text_column_));
    if (cells) {
        text_cell_ = GTK_CELL_RENDERER(cells->data);
        g_object_set(text_cell_, "wrap-mode", PANGO_WRAP_WORD_CHAR, nullptr);
    }
    g_list_free(cells);
    gtk_tree_view_column_set_expand(text_column_, TRUE);
    // The date beside the first line of its snippet.
    cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(widget(), 0)));
    if (cells)
        g_object_set(cells->data, "yalign", 0.0f, nullptr);
    g_list_free(cells);
    connect<void(GtkWidget*, GtkAllocation*)>(
        widget(), "size-allocate",
        [this](GtkWidget*, GtkAllocation* allocation) { follow_width(allocation->width); });
    // Kept as a Connection so that clearing and filling can block it. Otherwise a cursor moved by
    // changing rows could reach on_cursor_changed and switch the journal to another day.
    cursor_changed_ = Connection(
        widget(), connect<void(GtkTreeView*)>(widget(), "cursor-changed",
                                              [this](GtkTreeView*) { on_cursor_changed(); }));
}

SearchTreeView::~SearchTreeView() {
    stop_filling();
}

// Besides removing the idle source this drops the results it was still to list. The id goes back
// to 0, so a second call finds nothing to remove.
void SearchTreeView::stop_filling() {
    if (fill_idle_)
        g_source_remove(fill_idle_);
    fill_idle_ = 0;
    pending_.clear();
    next_ = 0;
}

void SearchTreeView::follow_width(int list_width) {
    if (!text_cell_)
        return;
    gint xpad = 0;
    gint wrap_width = 0;
    gint separator = 0;
    g_object_get(text_cell_, "xpad", &xpad, "wrap-width", &wrap_width, nullptr);
    gtk_widget_style_get(GTK_WIDGET(widget()), "horizontal-separator", &separator, nullptr);
    // With a list 300 wide, a date column of 90, an xpad of 2 and a separator of 2, the snippets
    // get 300 - 90 - 4 - 2 = 204 pixels.
    int width = list_width - gtk_tree_view_column_get_width(gtk_tree_view_get_column(widget(), 0)) -
                2 * xpad - separator;
    // Setting the width and announcing the rows below can lead to another size-allocate; the
    // unchanged width ends that circle. A list no wider than its date column keeps the former wrap
    // width.
    if (width <= 0 || width == wrap_width)
        return;
    g_object_set(text_cell_, "wrap-width", width, nullptr);
    // Rows keep the heights measured at the old width until they change.
    gtk_tree_model_foreach(
        GTK_TREE_MODEL(list_store()),
        [](GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* row, gpointer) -> gboolean {
            gtk_tree_model_row_changed(model, path, row);
            // FALSE carries the walk on to the next row; TRUE would end it.
            return FALSE;
        },
        nullptr);
    gtk_tree_view_column_queue_resize(text_column_);
}

// Right as soon as update_data returns, although rows may still be waiting: the first batch is
// added before it returns, and results without snippets do not count towards that batch.
bool SearchTreeView::has_results() const {
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(list_store()), nullptr) > 0;
}

void SearchTreeView::clear_search_results() {
    // Has to come along with the clearing: a callback still waiting would append rows of the old
    // search to the emptied list.
    stop_filling();
    BlockGuard blocked(cursor_changed_);
    clear();
}

void SearchTreeView::fill(GtkListStore* store, const std::vector<SearchResult>& results,
                          std::size_t* next, std::size_t rows) {
    std::size_t added = 0;
    // The limit is checked between results, so the snippets of one day stay together and a batch
    // may run over. With `rows` at 200 and 199 added, a day with 5 snippets brings the batch to
    // 204.
    for (; *next < results.size() && added < rows; ++*next) {
        const auto& [date, snippets] = results[*next];
        for (const std::string& snippet : snippets) {
            gtk_list_store_insert_with_values(store, nullptr, -1, 0, date.c_str(), 1,
                                              snippet_markup(snippet).c_str(), -1);
            ++added;
        }
    }
}

void SearchTreeView::add_rows(std::size_t rows) {
    BlockGuard blocked(cursor_changed_);
    fill(list_store(), pending_, &next_, rows);
    // An emptied pending_ is the sign that everything is listed; update_data and the idle callback
    // both go by it.
    if (next_ >= pending_.size()) {
        pending_.clear();
        next_ = 0;
    }
}

void SearchTreeView::update_data(const std::string& query, const std::vector<std::string>& tags) {
    clear_search_results();
    GtkWidget* scroll = main_window_.search_scroll;
    if (!always_show_results && tags.empty() && query.empty()) {
        if (main_window_.cloud)
            main_window_.cloud->show();
        gtk_widget_hide(scroll);
        return;
    }
    if (main_window_.cloud)
        main_window_.cloud->hide();
    gtk_widget_show(scroll);

    pending_ = main_window_.journal.search(query, tags);
    next_ = 0;
    // Added right away, so that the first hits are visible at once and has_results can be asked
    // straight after the search.
    add_rows(FIRST_ROWS);
    if (pending_.empty())
        return;
    fill_idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<SearchTreeView*>(data);
            self->add_rows(ROWS_PER_BATCH);
            if (!self->pending_.empty())
                return G_SOURCE_CONTINUE;
            // The source ends through the return value, so its id is forgotten here; stop_filling
            // would otherwise remove a source that no longer exists.
            self->fill_idle_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

void SearchTreeView::on_cursor_changed() {
    GtkTreeSelection* selection = gtk_tree_view_get_selection(widget());
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // The cursor can change without a selected row, for instance in an empty list; the journal
    // then stays on its day.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter))
        return;
    // gtk_tree_model_get hands out a copy of the string, which has to be freed. A null text is
    // read as "", and a text that yields no date leaves the day as it is.
    gchar* date_text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &date_text, -1);
    std::optional<Date> date = get_date_from_date_string(date_text ? date_text : "");
    g_free(date_text);
    if (date)
        main_window_.journal.change_date(*date);
}

// --- ReplaceBox ---

ReplaceBox::ReplaceBox(MainWindow& main_window)
    : main_window_(main_window),
      box_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      entry_(GTK_ENTRY(gtk_entry_new())) {
    gtk_entry_set_placeholder_text(entry_, _("Replace"));
    gtk_entry_set_icon_from_icon_name(entry_, GTK_ENTRY_ICON_PRIMARY, "edit-find-replace-symbolic");
    gtk_widget_set_tooltip_text(GTK_WIDGET(entry_),
                                _("Press Enter to replace the search text in every day"));
    gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(entry_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(entry_));
    connect<void(GtkEntry*)>(entry_, "activate", [this](GtkEntry*) { on_entry_activated(); });
}

void ReplaceBox::on_entry_activated() {
    std::string replacement = gtk_entry_get_text(entry_);
    // Equal texts would change nothing. After clear() both are empty, so Enter does nothing then
    // either.
    if (replacement == old_data)
        return;
    main_window_.journal.replace_all(old_data, replacement);
}

void ReplaceBox::clear() {
    gtk_entry_set_text(entry_, "");
    old_data.clear();
}

// --- SearchComboBox ---

SearchComboBox::SearchComboBox(GtkComboBox* combo_box, MainWindow& main_window)
    : CustomComboBoxEntry(combo_box), main_window_(main_window) {
    gtk_entry_set_icon_from_icon_name(entry(), GTK_ENTRY_ICON_PRIMARY, "edit-find-symbolic");
    gtk_entry_set_icon_from_icon_name(entry(), GTK_ENTRY_ICON_SECONDARY, "edit-clear-symbolic");
    gtk_entry_set_icon_tooltip_text(entry(), GTK_ENTRY_ICON_SECONDARY, _("Clear"));
    connect<void(GtkEntry*, GtkEntryIconPosition, GdkEvent*)>(
        entry(), "icon-press",
        [this](GtkEntry*, GtkEntryIconPosition, GdkEvent*) { set_active_text(""); });
    connect<void(GtkEditable*)>(entry(), "changed", [this](GtkEditable*) { on_entry_changed(); });
    connect<void(GtkEntry*)>(entry(), "activate", [this](GtkEntry*) { on_entry_activated(); });
}

SearchComboBox::~SearchComboBox() {
    if (scroll_idle_)
        g_source_remove(scroll_idle_);
}

// Order matters in one place: the focus is taken last, once the list has been updated. The scroll
// is only scheduled here and happens after this method has returned.
void SearchComboBox::search(const std::string& text) {
    main_window_.highlight_text(text);
    if (!text.empty()) {
        // After this event: the editor's buffer and marks are in place then.
        scroll_text_ = text;
        // One source serves several searches. If "a", "ab" and "abc" are searched before the
        // program is idle, the callback runs once and scrolls to "abc", since it reads
        // scroll_text_ only when it runs.
        if (!scroll_idle_) {
            scroll_idle_ = g_idle_add(
                [](gpointer data) -> gboolean {
                    auto* self = static_cast<SearchComboBox*>(data);
                    self->scroll_idle_ = 0;
                    self->main_window_.day_text_field->scroll_to_text(self->scroll_text_);
                    return G_SOURCE_REMOVE;
                },
                this);
        }
    }
    SearchQuery query = parse_search_query(text);
    main_window_.search_tree_view->update_data(query.text, query.tags);
    // An empty search (the journal emptying the box) leaves the focus where
    // it is: the editor keeps it when a journal opens.
    if (!text.empty() && !gtk_widget_has_focus(GTK_WIDGET(entry()))) {
        // Focusing selects the whole text; the next key press would replace it.
        gtk_widget_grab_focus(GTK_WIDGET(entry()));
        gtk_editable_set_position(GTK_EDITABLE(entry()), -1);
    }
}

void SearchComboBox::update_search_results() {
    search(get_active_text());
}

void SearchComboBox::on_entry_changed() {
    std::string text = get_active_text();
    // With instantSearch at 0 a text waits for Enter. An emptied entry is searched regardless,
    // which takes the old highlighting and results away.
    if (main_window_.journal.config().read("instantSearch").as_int() != 0 || text.empty())
        search(text);
    ReplaceBox& replace_box = *main_window_.replace_box;
    if (!text.empty() && main_window_.search_tree_view->has_results()) {
        replace_box.old_data = text;
        gtk_widget_show(replace_box.widget());
    } else {
        gtk_widget_hide(replace_box.widget());
        // Goes with the hiding, so that no outdated search text stays in old_data for a later
        // replace.
        replace_box.clear();
    }
}

// Enter searches whatever instantSearch says, and only here does a query enter the history.
void SearchComboBox::on_entry_activated() {
    std::string text = get_active_text();
    add_entry(text);
    search(text);
}

}  // namespace dayleaf
