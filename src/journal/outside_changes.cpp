/*
 * Decides what the file now at a month's name means for the month in memory, and merges a freshly
 * read version into that month day by day, taking over the file's time and identity so that the
 * same file no longer counts as changed.
 */
#include "journal/outside_changes.h"

#include <algorithm>

#include "journal/day.h"
#include "journal/month_files.h"

namespace dayleaf {

OutsideChange classify_outside_change(const Month* month, const std::optional<FileInfo>& on_disk) {
    // Links must be caught here, or the next check would report them as kNotAFile.
    if (!on_disk || on_disk->kind == FileKind::kLink)
        return OutsideChange::kNone;
    if (on_disk->kind != FileKind::kRegular)
        return OutsideChange::kNotAFile;
    if (!month)
        return OutsideChange::kNew;
    if (!changed_on_disk(*month, *on_disk))
        return OutsideChange::kNone;
    return month->edited() ? OutsideChange::kConflict : OutsideChange::kChanged;
}

std::vector<int> take_month_content(Month& month, Month& read) {
    std::vector<int> changed;
    const DayContent empty;
    for (const auto& [number, day] : month.days()) {
        if (!read.days().contains(number) && !(day->content() == empty)) {
            day->set_content({});
            changed.push_back(number);
        }
    }
    for (const auto& [number, day] : read.days()) {
        Day& mine = month.get_day(number);
        if (!(mine.content() == day->content())) {
            mine.set_content(day->content());
            changed.push_back(number);
        }
    }
    // Emptied days were appended before updated ones: emptying 20 and then updating 3 gives 20, 3,
    // which becomes 3, 20.
    std::sort(changed.begin(), changed.end());
    month.set_mtime(read.mtime());
    month.set_file_identity(read.file_identity());
    month.set_edited(read.edited());
    return changed;
}

}  // namespace dayleaf
