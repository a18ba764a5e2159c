// The open journal and other programs: month files that a sync client, a
// second Dayleaf or a text editor wrote while the journal is open.
#include <exception>

#include "app/journal.h"
#include "journal/day.h"
#include "journal/month_files.h"
#include "journal/outside_changes.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// "May 2024": how the user knows a month.
std::string month_name(int year, int month) {
    return format_date("%B %Y", Date{year, month, 1});
}

bool same_file(const FileInfo& a, const FileInfo& b) {
    return a.kind == b.kind && a.mtime == b.mtime && a.identity == b.identity;
}

}  // namespace

void Journal::report_conflict_copies(const std::vector<ConflictCopy>& copies) {
    if (copies.empty())
        return;
    std::vector<std::string> lines;
    for (const ConflictCopy& copy : copies) {
        std::string line =
            _("%1: your version is saved in %2, the other program's version is "
              "kept in %3.");
        // The key is "YYYY-MM".
        line = unicode::replace_all(line, "%1",
                                    month_name(std::stoi(copy.month_key.substr(0, 4)),
                                               std::stoi(copy.month_key.substr(5, 2))));
        line = unicode::replace_all(line, "%2", copy.month_path);
        line = unicode::replace_all(line, "%3", copy.copy_path);
        lines.push_back(std::move(line));
    }
    show_warning(unicode::join(lines, "\n"), _("Another program changed the journal too"));
}

bool Journal::check_outside_changes() {
    // A month still loading in the background would pass for a new file.
    if (busy_ > 0 || loader_)
        return false;
    if (!month_ || !date_)
        return true;
    BusyGuard busy(busy_);

    std::vector<JournalFile> files;
    try {
        files = get_journal_files(dirs_.data_dir, disk());
    } catch (const std::exception& e) {
        // The next save reports a directory that is gone.
        log::debug(std::string("Cannot look for month files changed outside: ") + e.what());
        return true;
    }
    // What the user typed into the shown day counts as an unsaved edit of
    // its month.
    save_old_day();

    std::vector<Month*> loaded;
    for (const JournalFile& file : files) {
        std::string key = format_year_and_month(file.year, file.month);
        std::optional<FileInfo> info;
        try {
            info = disk().stat(file.path);
        } catch (const std::exception&) {
            continue;
        }
        auto it = months_.find(key);
        Month* month = it == months_.end() ? nullptr : it->second.get();
        OutsideChange change = classify_outside_change(month, info);
        if (change == OutsideChange::kNone)
            continue;
        auto noticed = noticed_.find(key);
        if (noticed != noticed_.end() && same_file(noticed->second, *info))
            continue;
        noticed_[key] = *info;
        if (change == OutsideChange::kConflict) {
            // The month waits for the save, which keeps both versions and
            // says so.
            log::info(file.path + " was changed by another program while " + key +
                      " has unsaved edits: the next save keeps both versions");
            continue;
        }

        std::unique_ptr<Month> read;
        std::string reason;
        if (change == OutsideChange::kNotAFile) {
            reason = "Not a regular file";
        } else {
            try {
                read = read_month_file(file, disk());
            } catch (const std::exception& e) {
                reason = e.what();
            }
        }
        if (!read) {
            // A file still being written (by a program that writes in place)
            // is not broken: the monitor calls again once it is done.
            std::optional<FileInfo> now;
            try {
                now = disk().stat(file.path);
            } catch (const std::exception&) {
            }
            if (!now || !same_file(*now, *info)) {
                noticed_.erase(key);
                continue;
            }
            show_plain_message(file.path + ": " + reason + "\n" +
                                   _("It was not loaded; the journal keeps the version it has."),
                               _("A month file changed by another program cannot be read"),
                               MessageType::kError);
            continue;
        }
        noticed_.erase(key);
        if (month) {
            take_month_content(*month, *read);
        } else {
            month = read.get();
            months_.emplace(key, std::move(read));
        }
        log::info("Loaded " + file.path + ", written by another program");
        loaded.push_back(month);
    }
    if (loaded.empty())
        return true;

    std::vector<std::string> names;
    for (Month* month : loaded) {
        if (frame_)
            frame_->month_reloaded(*month);
        names.push_back(month_name(month->year_number(), month->month_number()));
    }
    if (frame_) {
        frame_->set_categories(categories());
        for (const std::string& tag : get_escaped_tags())
            frame_->add_search_entry(tag);
        frame_->update_cloud(true);
        frame_->update_search_results();
    }
    show_message(unicode::replace_all(_("Loaded what another program wrote to %s"), "%s",
                                      unicode::join(names, ", ")));
    return true;
}

}  // namespace dayleaf
