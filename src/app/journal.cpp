// The open journal: opening, the shown day, navigation, saving and the
// journal-wide queries.
#include "app/journal.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <unordered_set>

#include "app/journal_monitor.h"
#include "journal/day.h"
#include "journal/disk.h"
#include "journal/example_content.h"
#include "journal/hashtag.h"
#include "journal/month.h"
#include "journal/month_files.h"
#include "journal/month_loader.h"
#include "journal/search.h"
#include "journal/text_case.h"
#include "journal/word_counts.h"
#include "markup/markup.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"
#include "util/utils.h"

namespace dayleaf {

namespace {

constexpr Date kFirstSupportedDate{1900, 1, 1};

// A journal of more month files than this opens with its shown month and
// loads the others in the background; a smaller one loads in a moment.
constexpr std::size_t kBackgroundLoadFiles = 36;

std::string replace_placeholder(std::string text, std::string_view placeholder,
                                std::string_view value) {
    std::size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

void Journal::set_disk(Disk& disk) {
    disk_ = &disk;
}

Disk& Journal::disk() {
    return disk_ ? *disk_ : real_disk();
}

bool Journal::open_journal(const std::string& directory) {
    if (!is_directory(directory)) {
        log::warning("The dir " + directory + " does not exist. Select a different dir.");
        return true;
    }
    // Opening another journal drops this one: one still loading is taken in
    // whole first, and saved below like any other.
    if (!finish_loading())
        return false;
    BusyGuard busy(busy_);
    if (!months_.empty()) {
        save_to_disk(false, true);
        // Opening drops the months in memory: edits that could not be saved
        // would be lost with them. The open journal stays.
        if (last_save_failed_) {
            log::warning("Not opening " + directory + ": the open journal could not be saved");
            return true;
        }
    }
    log::info("Opening journal at '" + directory + "'");

    dirs_.data_dir = directory;
    monitor_.reset();
    noticed_.clear();
    month_ = nullptr;
    date_.reset();
    months_.clear();
    if (frame_) {
        frame_->clear_search_entries();
        frame_->clear_buffers();
    }
    // Watching starts before the files are read: a change made while they
    // are read is seen.
    monitor_ =
        std::make_unique<JournalMonitor>(directory, [this] { return check_outside_changes(); });
    // A journal that cannot be read whole ends the program: going on
    // without a month could later write an empty month over it. The user,
    // who may have started the program from a menu, is told which file is
    // at fault before it ends.
    load_failed_ = false;
    try {
        std::vector<JournalFile> files = get_journal_files(directory, disk());
        if (files.size() <= kBackgroundLoadFiles) {
            months_ = load_all_months_from_disk(directory, disk());
        } else {
            // The shown month now, so that the window shows its day and
            // nothing can be edited before it is in; the others on every core
            // while the window comes up.
            log::debug("Starting to load files in dir \"" + directory + "\"");
            std::string shown = format_year_and_month(actual_date_.year, actual_date_.month);
            auto it = std::find_if(files.begin(), files.end(), [&](const JournalFile& f) {
                return format_year_and_month(f.year, f.month) == shown;
            });
            if (it != files.end()) {
                months_[shown] = read_month_file(*it, disk());
                files.erase(it);
            }
            loader_ = std::make_unique<MonthLoader>(std::move(files), disk());
            // The threads begin once the window has drawn its first frame:
            // started with it, they slow it down on a busy machine. Anything
            // that needs the months before takes them in itself.
            unsigned generation = ++load_generation_;
            auto start = [this, generation] {
                if (!loader_ || generation != load_generation_)
                    return;
                loader_->start();
                loader_timer_ = g_timeout_add(
                    10,
                    [](gpointer journal) -> gboolean {
                        auto* self = static_cast<Journal*>(journal);
                        if (self->loader_ && !self->loader_->done())
                            return G_SOURCE_CONTINUE;
                        self->loader_timer_ = 0;
                        self->on_months_loaded();
                        return G_SOURCE_REMOVE;
                    },
                    this);
            };
            if (frame_) {
                frame_->after_first_frame(start);
            } else {
                start();
            }
        }
    } catch (const std::exception& e) {
        refuse_unreadable_journal(e, directory);
        return false;
    }

    load_day(actual_date_);
    if (is_first_start_ && disk().list_directory(directory).empty() && days().empty()) {
        add_instruction_content();
    }
    if (frame_ && !loader_) {
        frame_->update_cloud(true);
        frame_->set_categories(categories());
        frame_->set_search_entries(get_escaped_tags());
    }
    title_ = get_journal_title(directory);
    set_frame_title();
    if (config_) {
        config_->set("dataDir",
                     dirs_.portable ? get_relative_path(dirs_.app_dir, directory) : directory);
    }
    return true;
}

void Journal::refuse_journal(const std::string& what, const std::string& reason) {
    std::string message =
        what + "\n" + reason + "\n\n" + _("Nothing has been changed. Dayleaf will close now.");
    log::error("The journal cannot be opened: " + what + " " + reason);
    if (frame_)
        frame_->show_error_dialog(_("The journal cannot be opened"), message);
    stop(1);
}

void Journal::refuse_unreadable_journal(const std::exception& e, const std::string& directory) {
    // The loader logged what is wrong with which file.
    if (const auto* month_error = dynamic_cast<const MonthFileError*>(&e)) {
        std::string reason = month_error->reason();
        if (month_error->line() > 0) {
            reason = replace_placeholder(_("Line %d:"), "%d", std::to_string(month_error->line())) +
                     " " + reason;
        }
        refuse_journal(
            replace_placeholder(_("The month file %s cannot be read."), "%s", month_error->path()),
            reason);
        return;
    }
    std::string reason = e.what();
    if (const auto* disk_error = dynamic_cast<const DiskError*>(&e))
        reason = disk_error->reason();
    log::error("The journal directory " + directory + " could not be read: " + e.what());
    refuse_journal(
        replace_placeholder(_("The journal directory %s cannot be read."), "%s", directory),
        reason);
}

bool Journal::finish_loading() {
    if (!loader_)
        return !load_failed_;
    std::unique_ptr<MonthLoader> loader = std::move(loader_);
    try {
        // The shown month, and any month made in memory meanwhile (one
        // without a file), stay as they are.
        for (auto& [key, month] : loader->take())
            months_.emplace(key, std::move(month));
    } catch (const std::exception& e) {
        // The months loaded so far are dropped with the loader's; the user
        // is told which file is at fault, and nothing is saved.
        load_failed_ = true;
        refuse_unreadable_journal(e, dirs_.data_dir);
        return false;
    }
    log::debug("Finished loading files in dir \"" + dirs_.data_dir + "\"");
    // The tag lists and the cloud of the whole journal follow from the main
    // loop, also when the months were taken in before the threads began.
    if (loader_timer_ == 0) {
        loader_timer_ = g_idle_add(
            [](gpointer journal) -> gboolean {
                auto* self = static_cast<Journal*>(journal);
                self->loader_timer_ = 0;
                self->on_months_loaded();
                return G_SOURCE_REMOVE;
            },
            this);
    }
    return true;
}

void Journal::on_months_loaded() {
    if (!finish_loading() || !frame_)
        return;
    frame_->update_cloud(true);
    frame_->set_categories(categories());
    frame_->set_search_entries(get_escaped_tags());
}

const MonthMap& Journal::months() {
    finish_loading();
    return months_;
}

bool Journal::save_to_disk(bool exit_imminent, bool changing_journal, bool saveas) {
    if (!finish_loading()) {
        log::error("Not saving: the journal could not be loaded whole");
        return false;
    }
    BusyGuard busy(busy_);
    save_old_day();
    // The journal directory was there when the journal was opened (or chosen
    // to save into). Gone now (moved, renamed, unmounted), it is not made
    // anew: a new directory holding only the edited months would pass for
    // the journal. Everything stays in memory, and the save-error dialog
    // offers another place.
    if (!is_directory(dirs_.data_dir)) {
        log::error("The journal directory " + dirs_.data_dir + " is gone; nothing was saved");
        show_message(replace_placeholder(_("The journal directory %s is gone (moved, renamed or "
                                           "unmounted). Your entries are kept in memory."),
                                         "%s", dirs_.data_dir),
                     "", true);
        if (frame_)
            frame_->show_save_error_dialog(exit_imminent);
        // After the dialog, whose save as saves (elsewhere) on its own.
        last_save_failed_ = true;
        return true;
    }

    bool saved = false;
    bool failed = false;
    std::vector<ConflictCopy> conflicts;
    try {
        saved = save_months_to_disk(months_, dirs_.data_dir, saveas, disk(), &conflicts);
    } catch (const std::exception& e) {
        // Every month not yet written keeps its mark and its data in memory;
        // the next save tries again.
        log::error(std::string("Saving month files failed: ") + e.what());
        if (frame_)
            frame_->show_save_error_dialog(exit_imminent);
        failed = true;
    }
    last_save_failed_ = failed;

    if (failed) {
        show_message(_("The journal could not be saved"));
    } else if (saved) {
        show_message(
            replace_placeholder(_("The content has been saved to %s"), "%s", dirs_.data_dir));
        log::info("The content has been saved to '" + dirs_.data_dir + "'");
    } else {
        show_message(_("Nothing to save"));
    }

    // After the status line: the message bar keeps this until it is closed.
    report_conflict_copies(conflicts);

    if (config_ && !config_->save_to_disk()) {
        // The previous configuration is still whole; the change is kept in
        // memory and written with the next save.
        show_message(config_->disk_full() ? _("The settings could not be saved: the disk is full.")
                                          : _("The settings could not be saved."),
                     "", true);
    }

    if (saved && !failed && !exit_imminent && !changing_journal && frame_) {
        frame_->update_cloud(true);
        for (const std::string& tag : get_escaped_tags())
            frame_->add_search_entry(tag);
    }
    return true;
}

void Journal::save_old_day(RowEdit edit) {
    if (!frame_ || !month_ || !date_)
        return;
    Day& shown = day();
    DayContent before = shown.content();
    DayContent now = frame_->get_day_content(edit);
    // "text" names the day's text in a month file; a category of that name
    // cannot be stored and gives way to the text.
    now.erase("text");
    now.text = frame_->get_day_text();
    keep_unedited(now, before);
    // An unchanged day keeps its revision, so kept word counts stay valid.
    if (!(before == now)) {
        shown.set_content(std::move(now));
        month_->set_edited(true);
    }
    frame_->set_day_edited(shown.day_number(), !shown.empty());
}

void Journal::load_day(const Date& date) {
    std::optional<Date> previous = date_;
    date_ = date;
    if (!month_ || !same_month(previous, date))
        month_ = &get_month(date);
    if (frame_)
        frame_->set_date(*month_, date, day());
    set_frame_title();
}

void Journal::change_date(const Date& date) {
    if (date < kFirstSupportedDate) {
        show_message("Only dates after 1900 are supported.", "Too Early", true);
        return;
    }
    if (date_ && *date_ == date)
        return;
    save_old_day();
    load_day(date);
}

void Journal::go_to_next_day() {
    if (!date_ || *date_ >= kMaxDate)
        return;
    Date candidate = date_->add_days(1);
    std::vector<Day*> later = get_days_in_date_range(candidate, std::nullopt);
    if (!later.empty())
        candidate = later.front()->date();
    change_date(candidate);
}

void Journal::go_to_prev_day() {
    if (!date_ || *date_ <= kMinDate)
        return;
    Date candidate = date_->add_days(-1);
    std::vector<Day*> earlier = get_days_in_date_range(std::nullopt, candidate);
    if (!earlier.empty())
        candidate = earlier.back()->date();
    change_date(candidate);
}

Month& Journal::get_month(const Date& date) {
    std::string key = format_year_and_month(date.year, date.month);
    auto it = months_.find(key);
    if (it == months_.end() && loader_ && loader_->has(key)) {
        finish_loading();
        it = months_.find(key);
    }
    if (it == months_.end()) {
        it = months_.emplace(key, std::make_unique<Month>(date.year, date.month)).first;
    }
    return *it->second;
}

Day& Journal::get_day(const Date& date) {
    return get_month(date).get_day(date.day);
}

Day& Journal::day() {
    return month_->get_day(date_->day);
}

void Journal::set_frame_title() {
    if (!frame_ || !date_)
        return;
    std::vector<std::string> parts{"Dayleaf"};
    if (title_ != "data")
        parts.push_back(title_);
    std::string format = config_ ? config_->read("exportDateFormat").str() : "%A, %x";
    parts.push_back(format_date(format, *date_));
    frame_->set_title(unicode::join(parts, " - "));
}

void Journal::show_message(const std::string& message, const std::string& title, bool error) {
    std::string shown_title = title;
    if (error && shown_title.empty())
        shown_title = _("Error");
    if (frame_)
        frame_->show_message(shown_title, message,
                             error ? MessageType::kError : MessageType::kInfo);
    std::string line = shown_title.empty() ? message : shown_title + ". " + message;
    if (error) {
        log::error(line);
    } else {
        log::info(line);
    }
}

void Journal::show_warning(const std::string& message, const std::string& title) {
    show_plain_message(message, title, MessageType::kWarning);
}

void Journal::show_plain_message(const std::string& message, const std::string& title,
                                 MessageType type) {
    if (frame_) {
        // The window reads markup; file names and reasons are shown as they are.
        auto escaped = [](const std::string& text) {
            gchar* markup = g_markup_escape_text(text.c_str(), -1);
            std::string out(markup);
            g_free(markup);
            return out;
        };
        frame_->show_message(escaped(title), escaped(message), type);
    }
    std::string line = title.empty() ? message : title + ". " + message;
    if (type == MessageType::kError) {
        log::error(line);
    } else if (type == MessageType::kWarning) {
        log::warning(line);
    } else {
        log::info(line);
    }
}

std::vector<Day*> Journal::days(RowEdit edit) {
    finish_loading();
    if (frame_)
        save_old_day(edit);
    // Month keys (YYYY-MM) and day numbers both sort by date, so the walk is in
    // date order already.
    std::vector<Day*> out;
    for (const auto& [key, month] : months_) {
        for (const auto& [number, day] : month->days()) {
            if (!day->empty())
                out.push_back(day.get());
        }
    }
    return out;
}

std::vector<std::string> Journal::categories() {
    std::unordered_set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> keyed;
    for (Day* d : days()) {
        for (std::string& category : d->categories()) {
            if (seen.insert(category).second) {
                keyed.emplace_back(safe_strxfrm(category), std::move(category));
            }
        }
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, category] : keyed)
        out.push_back(std::move(category));
    return out;
}

std::vector<std::string> Journal::get_escaped_tags() {
    std::vector<std::string> tags;
    for (const std::string& category : categories())
        tags.push_back("#" + escape_tag(category));
    return tags;
}

std::vector<std::string> Journal::get_entries(const std::string& category) {
    std::vector<std::string> entries;
    for (Day* d : days()) {
        std::vector<std::string> more = d->get_entries(category);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

std::vector<Day*> Journal::get_days_with_tags(const std::vector<std::string>& tags) {
    return days_with_tags(days(), tags);
}

std::vector<std::pair<std::string, std::vector<std::string>>> Journal::search(
    const std::string& text, const std::vector<std::string>& tags) {
    return search_days(days(), text, tags);
}

void Journal::replace_all(const std::string& old_text, const std::string& new_text) {
    std::size_t total = 0;
    if (!old_text.empty()) {
        Regex pattern = literal_pattern_ignoring_case(old_text);
        for (Day* d : days()) {
            std::size_t count = d->replace_all(pattern, new_text);
            if (count > 0)
                d->month().set_edited(true);
            total += count;
        }
    }
    if (frame_ && month_ && date_) {
        frame_->set_day_text(day().text());
        if (frame_->preview_mode() && frame_->internal_preview())
            frame_->show_day_in_preview(day());
    }
    if (total > 0) {
        if (frame_) {
            frame_->clear_buffers();
            frame_->update_cloud(true);
            frame_->update_search_results();
        }
        show_message(replace_placeholder(_("Replaced %d occurrences of the search text"), "%d",
                                         std::to_string(total)));
    } else {
        show_message(_("No text has been replaced"));
    }
}

std::vector<std::pair<std::string, long>> Journal::get_word_count_dict() {
    return word_counts(days()).word_count_dict();
}

const JournalCounts& Journal::word_counts(const std::vector<Day*>& days) {
    counts_->update(days);
    return *counts_;
}

std::vector<Day*> Journal::get_days_in_date_range(std::optional<Date> start,
                                                  std::optional<Date> end) {
    Date from = start.value_or(kMinDate);
    Date to = end.value_or(kMaxDate);
    if (from > to)
        std::swap(from, to);
    std::vector<Day*> out;
    for (Day* d : days()) {
        Date date = d->date();
        if (date >= from && date <= to)
            out.push_back(d);
    }
    return out;
}

void Journal::add_instruction_content() {
    change_date(Date::today());
    if (!date_)
        return;
    Date remembered = *date_;
    log::info("Adding example content on " + remembered.iso());
    for (const DayContent& example : example_content()) {
        day().set_content(example);
        month_->set_edited(true);
        if (frame_) {
            frame_->clear_buffers();
            frame_->set_date(*month_, *date_, day());
        }
        go_to_next_day();
    }
    change_date(remembered);
}

std::string Journal::convert(const std::string& text, const std::string& target,
                             const std::vector<std::string>& headers,
                             std::map<std::string, std::string>& options, bool use_gtk_theme) {
    if (config_)
        options["font"] = config_->read("previewFont").str();
    if (use_gtk_theme && frame_) {
        auto [background, foreground] = frame_->get_text_view_colors();
        options["bgcolor"] = background;
        options["fgcolor"] = foreground;
    }
    return markup::convert(text, target, dirs_.data_dir, headers, options);
}

}  // namespace dayleaf
