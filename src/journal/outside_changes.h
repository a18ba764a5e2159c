// Month files that another program (a sync client, a second Dayleaf, a text
// editor) changes while the journal is open: what the journal does with each,
// and taking a new version into the month in memory.
//
// The journal's own saves record the time and identity of the file they wrote
// (Month::mtime, Month::file_identity), so a file the journal wrote itself is
// never taken for someone else's change, however soon it is looked at.
#pragma once

#include <optional>
#include <vector>

#include "journal/disk.h"
#include "journal/month.h"

namespace dayleaf {

enum class OutsideChange {
    // Nothing to do: the file is the one the month was read from or written
    // to, or it is gone (a file removed outside empties no month), or it is a
    // symbolic link (never followed while the journal is open).
    kNone,
    // A month file the journal has no month of: load it.
    kNew,
    // Changed, and the month holds no unsaved edit: load the new version.
    kChanged,
    // Changed, and the month holds unsaved edits: both versions must be
    // kept, so the next save puts the other one into a conflict copy.
    kConflict,
    // Not a regular file (a directory, a pipe, a device): never read.
    kNotAFile,
};

// `month` is the journal's month of the file's name (nullptr when there is
// none); `on_disk` is what is at the name now, a link not followed.
OutsideChange classify_outside_change(const Month* month, const std::optional<FileInfo>& on_disk);

// Takes a month just read from its file into `month`, which stays where it is
// (the window and the list of days point into it): a day whose content differs
// gets the new content (and with it a new revision, so that counts kept per
// day are redone), a day the file no longer holds becomes empty. The month
// takes the file's time and identity and is unedited afterwards, unless
// reading it changed its form (the legacy migration marks it). Returns the
// numbers of the days whose content changed.
std::vector<int> take_month_content(Month& month, Month& read);

}  // namespace dayleaf
