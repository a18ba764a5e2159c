// A window for benchmarks that drive a Journal: it shows nothing and hands
// the shown day back exactly as it received it, so the journal stays as
// loaded.
#pragma once

#include "app/journal_window.h"
#include "journal/day.h"

namespace dayleaf::bench {

// Stands in for the real window by remembering two things from the last set_date(): the day's text
// and the rest of its content. set_day_text() replaces the text and leaves that content alone, and
// the getters return both as they are. Calls that would show something do nothing, and the
// remaining queries give fixed answers: no preview and empty colours.
class QuietWindow : public JournalWindow {
  public:
    void set_date(Month&, const Date&, Day& day) override {
        text_ = day.text();
        pane_ = day.content();
        // The text is kept in text_ alone, so get_day_content() returns a DayContent whose text is
        // empty; the text itself has to come from get_day_text().
        pane_.text.clear();
    }
    std::string get_day_text() override { return text_; }
    void set_day_text(const std::string& text) override { text_ = text; }
    void show_message(const std::string&, const std::string&, MessageType) override {}
    void show_error_dialog(const std::string&, const std::string&) override {}
    void show_save_error_dialog(bool) override {}
    void set_title(const std::string&) override {}
    void add_values_to_config() override {}
    DayContent get_day_content(RowEdit) override { return pane_; }
    void set_categories(const std::vector<std::string>&) override {}
    void set_day_edited(int, bool) override {}
    void update_cloud(bool) override {}
    void clear_search_entries() override {}
    void set_search_entries(const std::vector<std::string>&) override {}
    void add_search_entry(const std::string&) override {}
    void update_search_results() override {}
    void clear_buffers() override {}
    std::pair<std::string, std::string> get_text_view_colors() override { return {}; }
    bool preview_mode() const override { return false; }
    bool internal_preview() const override { return false; }
    void show_day_in_preview(Day&) override {}
    void month_reloaded(Month&) override {}

  private:
    std::string text_;
    DayContent pane_;
};

}  // namespace dayleaf::bench
