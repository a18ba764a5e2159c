// What the open journal needs of the main window and its parts: exactly the
// calls that Journal makes on them. MainWindow implements it; journal tests
// use a small fake, so the open-journal logic runs without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/backup.h"
#include "journal/day_content.h"
#include "util/date.h"

namespace dayleaf {

class Day;
class Month;

// Information goes to the status bar for a while; a warning (something the
// user must know, nothing failed) and an error stay in the message bar.
enum class MessageType { kInfo, kWarning, kError };

// The answers of the new-version dialog: Yes (visit the downloads page), No
// or closed, "Do not ask again".
enum class VersionAnswer { kVisit, kDismiss, kDoNotAskAgain };

// What reading the shown day does to a tag-pane row the user is editing in
// place. kFinish ends the edit and takes its new text (the day changes, the
// journal is saved). kKeep leaves the edit, its field and the focus alone and
// takes the row as it was before the edit: for work the program starts on its
// own, such as rebuilding the word cloud, which must not interrupt typing.
enum class RowEdit { kFinish, kKeep };

class JournalWindow {
  public:
    virtual ~JournalWindow() = default;

    // Shows a day: calendar, day text, tag pane, preview.
    virtual void set_date(Month& month, const Date& date, Day& day) = 0;
    // The shown day's own text in the editor (never a template's text).
    virtual std::string get_day_text() = 0;
    virtual void set_day_text(const std::string& text) = 0;
    // title may be empty (no title).
    virtual void show_message(const std::string& title, const std::string& message,
                              MessageType type) = 0;
    // Shows an error in a modal dialog over the window and returns once the
    // user closed it.
    virtual void show_error_dialog(const std::string& title, const std::string& message) = 0;
    // Asks what to do after a failed save; may veto an imminent exit through
    // Journal::set_allowed_to_exit(false).
    virtual void show_save_error_dialog(bool exit_imminent) = 0;
    // The toplevel window's title.
    virtual void set_title(const std::string& title) = 0;
    // Shows the toplevel window and brings it to the front.
    virtual void present() {}
    // Stores geometry and divider positions in the configuration before exit.
    virtual void add_values_to_config() = 0;

    // Tag pane: the shown day's categories and entries ("text" left empty).
    virtual DayContent get_day_content(RowEdit edit) = 0;
    // Tag pane: every category of the journal, for completion.
    virtual void set_categories(const std::vector<std::string>& categories) = 0;

    // Calendar: whether a day number of the shown month holds content.
    virtual void set_day_edited(int day_number, bool edited) = 0;

    // Word cloud.
    virtual void update_cloud(bool force_update) = 0;

    // Search box: remembered searches, and running the current search again.
    virtual void clear_search_entries() = 0;
    virtual void set_search_entries(const std::vector<std::string>& entries) = 0;
    virtual void add_search_entry(const std::string& entry) = 0;
    virtual void update_search_results() = 0;

    // Day editor: drop every kept buffer.
    virtual void clear_buffers() = 0;
    // Background and foreground colour of the day text view ("rgb(...)").
    virtual std::pair<std::string, std::string> get_text_view_colors() = 0;

    // Another program changed the month's file and the journal took the new
    // version into `month` (the same object as before): when the shown day
    // lies in it, show the calendar marks, the day's text (the cursor kept
    // where the text around it stayed the same), its categories and the
    // preview anew; keep no buffer that holds an older text of its days.
    virtual void month_reloaded(Month& month) = 0;

    // Preview.
    virtual bool preview_mode() const = 0;
    virtual bool internal_preview() const = 0;
    virtual void show_day_in_preview(Day& day) = 0;

    // Backups: the reminder after `age` days without a backup, answering
    // BACKUP_NOW, ASK_NEXT_TIME or NEVER_ASK_AGAIN (journal/backup.h); the
    // archive's path from the backup file chooser, opened in `folder` with
    // `proposed_name` filled in, or nothing when the user cancels.
    virtual int ask_backup_reminder(long /*age*/) { return ASK_NEXT_TIME; }
    virtual std::optional<std::string> choose_backup_file(const std::string& /*folder*/,
                                                          const std::string& /*proposed_name*/) {
        return std::nullopt;
    }
    // The new-version dialog; `startup` adds the "Do not ask again" button.
    virtual VersionAnswer ask_new_version(const std::string& /*current*/,
                                          const std::string& /*newest*/, bool /*startup*/) {
        return VersionAnswer::kDismiss;
    }
    // Runs `callback` once the window has drawn its first frame (at once
    // when it has, and when there is no window to draw): work that would
    // only slow the window down waits for it.
    virtual void after_first_frame(std::function<void()> callback) { callback(); }
};

}  // namespace dayleaf
