// Journal: the running application and the open journal.
//
// It owns all journal data (the months with their days, the shown date), the
// user's configuration and the directory table, and it reaches the main window
// only through JournalWindow. The GTK application (single instance, command
// line, main loop) is composed in as `app`; the data logic needs no display.
//
// Start-up and exit live in journal_startup.cpp; the open journal (opening,
// navigation, saving, journal-wide queries) in journal.cpp.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/archiver.h"
#include "app/journal_window.h"
#include "app/version_check.h"
#include "journal/disk.h"
#include "journal/month.h"
#include "util/date.h"

namespace dayleaf {

class Application;
class Config;
class Filenames;
class Disk;
class JournalCounts;
class JournalMonitor;
struct ConflictCopy;
class MonthLoader;

// The parsed command line.
struct CommandLine {
    std::optional<std::string> journal;     // optional journal directory
    std::optional<std::string> start_date;  // --date value, not yet parsed
};

class Journal {
  public:
    // Makes the main window once the application starts; tests pass a fake.
    using WindowFactory = std::function<std::unique_ptr<JournalWindow>(Journal&)>;

    Journal(Config& default_config, Filenames& dirs, CommandLine args, WindowFactory factory);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // --- start-up and exit (journal_startup.cpp) ---
    // Runs the application with the process's arguments; returns its exit status.
    int run(int argc, char** argv);
    void do_startup();
    void do_activate();
    int do_command_line();
    void exit();
    // Ends the program with `status` (a start-up failure): the main loop
    // stops and run() returns it.
    void stop(int status);
    int exit_status() const { return exit_status_; }
    // The GTK application; the main window attaches its toplevel to it.
    Application& application() { return *app_; }
    // The save-error dialog clears it to veto an imminent exit.
    void set_allowed_to_exit(bool allowed) { is_allowed_to_exit_ = allowed; }
    bool is_allowed_to_exit() const { return is_allowed_to_exit_; }

    // --- the open journal (journal.cpp) ---
    // False when a month file could not be read or parsed (logged); the
    // program cannot go on with that journal and ends with status 1.
    bool open_journal(const std::string& directory);
    bool save_to_disk(bool exit_imminent = false, bool changing_journal = false,
                      bool saveas = false);
    // Whether the last save_to_disk could not write everything (the
    // directory could not be made or a month file not written).
    bool last_save_failed() const { return last_save_failed_; }
    // Stores the shown day's text and tag pane into its record; `edit` says
    // what happens to a tag-pane row being edited (see RowEdit).
    void save_old_day(RowEdit edit = RowEdit::kFinish);
    void load_day(const Date& date);
    void change_date(const Date& date);
    void go_to_next_day();
    void go_to_prev_day();
    Month& get_month(const Date& date);
    Day& get_day(const Date& date);
    Day& day();
    void set_frame_title();
    void show_message(const std::string& message, const std::string& title = "",
                      bool error = false);
    // A message that stays in the message bar until closed, though nothing
    // failed; logged as a warning. The texts are plain (not markup).
    void show_warning(const std::string& message, const std::string& title);
    // Every non-empty day, sorted by date, after save_old_day(edit).
    std::vector<Day*> days(RowEdit edit = RowEdit::kFinish);
    std::vector<std::string> categories();
    std::vector<std::string> get_escaped_tags();
    std::vector<std::string> get_entries(const std::string& category);
    std::vector<Day*> get_days_with_tags(const std::vector<std::string>& tags);
    // (date text, result texts) per day, newest day first.
    std::vector<std::pair<std::string, std::vector<std::string>>> search(
        const std::string& text, const std::vector<std::string>& tags);
    void replace_all(const std::string& old_text, const std::string& new_text);
    // Word to count, in order of first appearance.
    std::vector<std::pair<std::string, long>> get_word_count_dict();
    // The word and tag counts brought up to date for `days` (the result of
    // days()); only days edited since the last call are counted again.
    const JournalCounts& word_counts(const std::vector<Day*>& days);
    std::vector<Day*> get_days_in_date_range(std::optional<Date> start, std::optional<Date> end);
    void add_instruction_content();
    // Takes in what other programs did to the month files since the journal
    // read or wrote them (journal_outside.cpp): a new month file and a changed
    // one whose month holds no unsaved edit are loaded and shown at once; a
    // month with unsaved edits is left to the next save, which keeps the
    // other version as a conflict copy and says so; a file that cannot be
    // read is reported once and left alone. Called by the directory monitor
    // and when the window gets the focus. False when the journal could not
    // look now (it is saving, opening a journal or still loading months in
    // the background): call again later.
    bool check_outside_changes();
    // Converts a text to "html", "tex" or "txt" with the preview font (and the
    // editor's theme colours when use_gtk_theme); `options` is extended in place.
    std::string convert(const std::string& text, const std::string& target,
                        const std::vector<std::string>& headers,
                        std::map<std::string, std::string>& options, bool use_gtk_theme = false);

    // --- fields ---
    JournalWindow* frame() { return frame_.get(); }
    Config& config() { return *config_; }
    Filenames& dirs() { return dirs_; }
    const std::string& title() const { return title_; }
    const std::optional<Date>& date() const { return date_; }
    Month* month() { return month_; }
    bool is_first_start() const { return is_first_start_; }
    const Date& actual_date() const { return actual_date_; }
    void set_actual_date(const Date& d) { actual_date_ = d; }
    const CommandLine& command_line() const { return args_; }
    // Every month, once a journal that loads in the background is in whole.
    const MonthMap& months();
    // Whether months are still loading in the background (a journal of many
    // month files opens with the shown month and loads the others while the
    // window is up). Everything that needs the whole journal (saving, the
    // journal-wide queries, another month) first waits for them.
    bool loading() const { return loader_ != nullptr; }
    // Waits for the months loading in the background and takes them in.
    // False when one of them could not be read: the user is told which, the
    // program then ends with status 1 and never saves the half-loaded journal.
    bool finish_loading();
    // Month files are read and written through this (the real disk unless a
    // test injects failures); the background loading calls it from other
    // threads.
    void set_disk(Disk& disk);
    Disk& disk();
    // The backup maker and reminder; made at start-up once a journal is open.
    Archiver* archiver() { return archiver_.get(); }
    // The new-version check; made when first needed.
    VersionChecker& version_checker();

  private:
    // Marks the journal busy while it lives: other programs' changes wait
    // until a save or an opening is done.
    class BusyGuard {
      public:
        explicit BusyGuard(int& busy) : busy_(busy) { ++busy_; }
        ~BusyGuard() { --busy_; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

      private:
        int& busy_;
    };

    // Shows a message whose texts are plain (not markup) and logs it at the
    // level of its type.
    void show_plain_message(const std::string& message, const std::string& title, MessageType type);
    // Tells the user which months were written over another program's change
    // and where that program's version is kept.
    void report_conflict_copies(const std::vector<ConflictCopy>& copies);

    // After the background loading: the tag lists and the cloud of the whole journal.
    void on_months_loaded();
    // The journal directory to open at start-up; none (after logging why)
    // when the command line names no directory.
    std::optional<std::string> journal_path();
    // Logs why the journal cannot be opened, shows it in a modal dialog and
    // ends the program with status 1.
    void refuse_journal(const std::string& what, const std::string& reason);
    // The same for what reading the journal in `directory` threw: the month
    // file at fault, or the directory.
    void refuse_unreadable_journal(const std::exception& e, const std::string& directory);

    Config& default_config_;
    Filenames& dirs_;
    CommandLine args_;
    WindowFactory factory_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<JournalWindow> frame_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<Archiver> archiver_;
    std::unique_ptr<VersionChecker> version_checker_;

    // Month key "YYYY-MM" to month, ordered by key.
    MonthMap months_;
    std::unique_ptr<MonthLoader> loader_;
    unsigned loader_timer_ = 0;
    unsigned load_generation_ = 0;  // which opening a deferred start belongs to
    bool load_failed_ = false;
    Month* month_ = nullptr;
    std::optional<Date> date_;
    std::string title_;
    bool is_first_start_ = false;
    Date actual_date_ = Date::today();
    bool is_allowed_to_exit_ = true;
    bool last_save_failed_ = false;
    int exit_status_ = 0;
    unsigned save_timer_ = 0;
    Disk* disk_ = nullptr;
    // Kept across journals: days of a journal that was closed are dropped
    // at the next count.
    std::unique_ptr<JournalCounts> counts_;
    // Watches the open journal's directory for other programs' changes.
    std::unique_ptr<JournalMonitor> monitor_;
    // Month files changed outside that were reported (they cannot be read)
    // or left for the next save (their month has unsaved edits), by month
    // key, as they were then: dealt with once, not again until they change.
    std::map<std::string, FileInfo> noticed_;
    // Saving or opening is under way: the month files are the journal's own
    // business until it is done.
    int busy_ = 0;
};

}  // namespace dayleaf
