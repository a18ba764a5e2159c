// A window for Journal's tests: it shows nothing, keeps what Journal handed
// it (the shown day's text and categories come back exactly as received, as
// from a window the user did not touch) and records every call.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/journal.h"
#include "app/journal_window.h"
#include "journal/day.h"

namespace dayleaf::testing {

class FakeWindow : public JournalWindow {
  public:
    explicit FakeWindow(Journal& journal) : journal_(journal) {}

    // What the user sees and may change.
    std::optional<Date> shown;
    std::string text;
    DayContent pane;

    struct Message {
        std::string title;
        std::string message;
        MessageType type;
    };
    std::vector<Message> messages;
    int save_error_dialogs = 0;
    // Title and message of every error dialog.
    std::vector<std::pair<std::string, std::string>> error_dialogs;
    bool last_exit_imminent = false;
    bool veto_exit = false;  // the save-error dialog's answer before an exit
    std::string title;
    int cloud_updates = 0;
    std::vector<std::string> search_entries;
    int search_updates = 0;
    int buffer_clears = 0;
    std::map<int, bool> marks;
    std::vector<std::string> categories;
    bool preview = false;
    bool internal = true;
    int previews_shown = 0;
    int text_reads = 0;
    int geometry_stores = 0;
    // Backups: the reminder's answer and the chooser's (nothing: Cancel),
    // and what each was shown.
    int reminder_answer = ASK_NEXT_TIME;
    std::vector<long> reminders;
    std::optional<std::string> backup_file;
    std::vector<std::pair<std::string, std::string>> backup_choosers;
    // The new-version dialog's answer, and the (current, newest, startup)
    // of each one shown.
    VersionAnswer version_answer = VersionAnswer::kDismiss;
    std::vector<std::tuple<std::string, std::string, bool>> version_dialogs;

    void set_date(Month&, const Date& date, Day& day) override {
        shown = date;
        text = day.text();
        pane = day.content();
        pane.text.clear();
    }
    std::string get_day_text() override {
        ++text_reads;
        return text;
    }
    void set_day_text(const std::string& t) override { text = t; }
    void show_message(const std::string& t, const std::string& m, MessageType type) override {
        messages.push_back({t, m, type});
    }
    void show_error_dialog(const std::string& t, const std::string& m) override {
        error_dialogs.emplace_back(t, m);
    }
    void show_save_error_dialog(bool exit_imminent) override {
        ++save_error_dialogs;
        last_exit_imminent = exit_imminent;
        if (exit_imminent && veto_exit)
            journal_.set_allowed_to_exit(false);
    }
    void set_title(const std::string& t) override { title = t; }
    void add_values_to_config() override { ++geometry_stores; }
    DayContent get_day_content(RowEdit) override { return pane; }
    void set_categories(const std::vector<std::string>& c) override { categories = c; }
    void set_day_edited(int day_number, bool edited) override { marks[day_number] = edited; }
    void update_cloud(bool force) override { cloud_updates += force; }
    void clear_search_entries() override { search_entries.clear(); }
    void set_search_entries(const std::vector<std::string>& e) override { search_entries = e; }
    void add_search_entry(const std::string& e) override { search_entries.push_back(e); }
    void update_search_results() override { ++search_updates; }
    void clear_buffers() override { ++buffer_clears; }
    std::pair<std::string, std::string> get_text_view_colors() override {
        return {"rgb(255,255,255)", "rgb(0,0,0)"};
    }
    bool preview_mode() const override { return preview; }
    bool internal_preview() const override { return internal; }
    void show_day_in_preview(Day&) override { ++previews_shown; }
    int ask_backup_reminder(long age) override {
        reminders.push_back(age);
        return reminder_answer;
    }
    std::optional<std::string> choose_backup_file(const std::string& folder,
                                                  const std::string& name) override {
        backup_choosers.emplace_back(folder, name);
        return backup_file;
    }
    VersionAnswer ask_new_version(const std::string& current, const std::string& newest,
                                  bool startup) override {
        version_dialogs.emplace_back(current, newest, startup);
        return version_answer;
    }
    // As the window does: the shown day comes back with the month's new text.
    void month_reloaded(Month& month) override {
        reloaded.push_back(month.key());
        if (shown && journal_.month() == &month) {
            Day& day = journal_.day();
            text = day.text();
            pane = day.content();
            pane.text.clear();
            for (const auto& [number, d] : month.days())
                marks[number] = !d->empty();
        }
    }
    std::vector<std::string> reloaded;
    // With hold_first_frame, the work waiting for the first frame waits
    // until the test calls draw_first_frame().
    void after_first_frame(std::function<void()> callback) override {
        if (hold_first_frame) {
            held.push_back(std::move(callback));
        } else {
            callback();
        }
    }
    void draw_first_frame() {
        hold_first_frame = false;
        for (auto& callback : std::exchange(held, {}))
            callback();
    }
    bool hold_first_frame = false;
    std::vector<std::function<void()>> held;

    const Message& last_message() const {
        static const Message none{};
        return messages.empty() ? none : messages.back();
    }

  private:
    Journal& journal_;
};

}  // namespace dayleaf::testing
