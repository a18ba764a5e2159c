// A plain, empty toplevel window that stands in for the main window until it
// exists: it keeps the application running, hands back the shown day's text
// and categories exactly as it received them (so saving never changes a day),
// and closing it calls Journal::exit.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/journal.h"
#include "app/journal_window.h"

namespace dayleaf {

class StandInWindow : public JournalWindow {
  public:
    explicit StandInWindow(Journal& journal);
    ~StandInWindow() override;
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    GtkWindow* window() const { return window_; }

    void set_date(Month& month, const Date& date, Day& day) override;
    std::string get_day_text() override { return text_; }
    void set_day_text(const std::string& text) override { text_ = text; }
    void show_message(const std::string& title, const std::string& message,
                      MessageType type) override;
    // Without a dialog to ask, a failed save before exit keeps the program
    // running with its data in memory.
    void show_save_error_dialog(bool exit_imminent) override;
    void set_title(const std::string& title) override;
    void present() override;
    void add_values_to_config() override {}
    DayContent get_day_content() override { return categories_; }
    void set_categories(const std::vector<std::string>&) override {}
    void set_day_edited(int, bool) override {}
    void update_cloud(bool) override {}
    void clear_search_entries() override {}
    void set_search_entries(const std::vector<std::string>&) override {}
    void add_search_entry(const std::string&) override {}
    void update_search_results() override {}
    void clear_buffers() override {}
    std::pair<std::string, std::string> get_text_view_colors() override;
    bool preview_mode() const override { return false; }
    bool internal_preview() const override { return false; }
    void show_day_in_preview(Day&) override {}

    // The date last shown, if any.
    const std::optional<Date>& shown_date() const { return date_; }

  private:
    Journal& journal_;
    GtkWindow* window_;
    std::optional<Date> date_;
    std::string text_;
    DayContent categories_;  // its text stays empty
};

}  // namespace dayleaf
