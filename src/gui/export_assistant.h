// The export assistant: five pages that choose the format, the days, the
// contents, the file and confirm a summary, then write the export (see
// app/exports.h for the document and the file).
//
// The main window creates one at start-up and keeps it; `run` shows it
// again. Between runs the pages keep the user's choices and the last path;
// `run` resets the calendars to today and refills the tag lists.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/exports.h"
#include "gui/assistant.h"
#include "gui/calendar.h"

namespace dayleaf {

class CustomListView;
class MainWindow;

// Page 2: all days, the visible day, the selected text or a date range.
class DatePage : public AssistantPage {
  public:
    DatePage(Journal& journal, MainWindow& main_window);

    bool export_all_days() const;
    bool export_selected_text() const;
    // With a time range: the "From:" and "To:" dates as chosen (not
    // reordered); otherwise the journal's current date twice.
    std::pair<Date, Date> get_date_range() const;
    // Both calendars to today.
    void refresh_dates();
    // Takes the editor's selection; the selected-text choice is offered only
    // with a selection in edit mode.
    void prepare();

    GtkToggleButton* all_days_button;
    GtkToggleButton* one_day_button;
    GtkToggleButton* selected_text_button;
    GtkToggleButton* sel_days_button;
    Calendar calendar1;
    Calendar calendar2;
    bool select_days = false;
    std::string selected_text;

  private:
    Journal& journal_;
    MainWindow& main_window_;
};

// Page 3: text, tags or both, and the filter by tags.
class ContentsPage : public AssistantPage {
  public:
    ContentsPage(Journal& journal, Assistant& assistant);
    ~ContentsPage() override;

    bool is_text_included() const;
    bool is_tags_included() const;
    bool is_filtered() const;
    // Filtered: the "Selected tags" rows in list order; otherwise all the
    // journal's tag names.
    std::vector<std::string> get_categories() const;
    // Filtering without a selected tag shows an error and keeps the
    // assistant on this page.
    void check_selection();
    // Every tag name available, none selected.
    void refresh_categories_list();
    // A single day cannot be filtered.
    void prepare(bool export_all_days, const Date& start, const Date& end);
    void on_select_clicked();
    void on_deselect_clicked();

    GtkToggleButton* text_and_tags_button;
    GtkToggleButton* text_only_button;
    GtkToggleButton* tags_only_button;
    GtkToggleButton* filter_tags_button;
    std::unique_ptr<CustomListView> available_categories;
    std::unique_ptr<CustomListView> selected_categories;
    GtkWidget* select_button;
    GtkWidget* deselect_button;
    GtkLabel* error_label;

  private:
    Journal& journal_;
    Assistant& assistant_;
};

// Page 5: one line per setting.
class SummaryPage : public AssistantPage {
  public:
    // The header, and no setting lines.
    void prepare();
    // A line "name: value", the name in bold.
    void add_setting(const std::string& name, const std::string& value);

    std::vector<GtkWidget*> settings;
};

class ExportAssistant : public Assistant {
  public:
    explicit ExportAssistant(MainWindow& main_window);

    // Resets the calendars to today, refills the tag lists and shows the
    // assistant at its first page.
    void run();
    // The document of the current choices, converted to `target`.
    // The document for `target` written to `path`, as it is made.
    void write_export(const std::string& target);
    // Writes the document to `path` and reports in the window: an error in
    // the message bar when the file could not be written.
    void export_();
    static std::string yes_no(bool flag);

    RadioButtonPage<Exporter> page1;
    DatePage page2;
    ContentsPage page3;
    PathChooserPage page4;
    SummaryPage page5;
    std::vector<std::unique_ptr<Exporter>> exporters;
    const Exporter* exporter = nullptr;
    std::string path;
    bool export_all_days = true;
    bool export_selected_text = false;
    bool is_filtered = false;
    std::vector<std::string> exported_categories;

  protected:
    void on_close() override;
    void on_prepare(GtkWidget* page) override;

  private:
    void prepare_summary();
    static gint forward(gint current, gpointer self);

    MainWindow& main_window_;
};

}  // namespace dayleaf
