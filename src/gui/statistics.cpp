/*
 * Fills the window's two statistics lists from the journal and runs the dialog that shows them.
 * Each list is emptied before it is filled, so opening the dialog again does not double its rows.
 */
#include "gui/statistics.h"

#include "app/journal.h"
#include "gui/custom_list_view.h"
#include "gui/main_window.h"
#include "journal/statistics.h"

namespace dayleaf {

namespace {

void fill(CustomListView& list, const StatisticsRows& rows) {
    list.clear();
    for (const auto& [label, value] : rows)
        list.append({label, value});
}

}  // namespace

void Statistics::fill_lists() {
    Journal& journal = main_window_.journal;
    // Taking the days stores the shown day's edits first.
    std::vector<Day*> days = journal.days();
    const JournalCounts& counts = journal.word_counts(days);
    fill(*main_window_.day_list, JournalStatistics::day_pairs(journal.day()));
    fill(*main_window_.overall_list, JournalStatistics(days, counts).overall_pairs());
}

void Statistics::show_dialog(GtkDialog* dialog) {
    gtk_widget_show_all(GTK_WIDGET(dialog));
    fill_lists();
    // Blocks until the user answers, so the lists must be filled before. The dialog is then
    // hidden, not destroyed, and can be shown again.
    gtk_dialog_run(dialog);
    gtk_widget_hide(GTK_WIDGET(dialog));
}

}  // namespace dayleaf
