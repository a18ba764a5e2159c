// One month of a journal: the days that were loaded or visited, whether the
// month must be written at the next save, and the modification time of its
// file when it was last read or written.
//
// A Month owns its days; a Day's reference to its month stays valid because a
// Month never moves (it is held by pointer).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "journal/day.h"
#include "journal/day_content.h"
#include "journal/disk.h"

namespace dayleaf {

// Day number to day content map: what a month file holds.
using MonthContent = std::map<int, DayContent>;

class Month {
  public:
    // Builds a Day for every entry of `content`; the day numbers must exist in
    // the month. A legacy day map marks the month edited (see Day).
    Month(int year, int month, MonthContent content = {}, double mtime = 0);
    Month(const Month&) = delete;
    Month& operator=(const Month&) = delete;

    int year_number() const { return year_; }
    int month_number() const { return month_; }
    // "YYYY-MM".
    std::string key() const;

    // Every stored day, by day number, empty or not.
    const std::map<int, std::unique_ptr<Day>>& days() const { return days_; }
    // The day with that number, created empty and stored when missing. Throws
    // std::out_of_range for a day number the month does not have.
    Day& get_day(int day_number);
    // Every stored day is empty (also true without days).
    bool empty() const;
    // The content maps of the non-empty days, by day number.
    MonthContent content() const;

    bool edited() const { return edited_; }
    void set_edited(bool edited) { edited_ = edited; }
    // Seconds since 1970 with fraction; 0 when never read or written.
    double mtime() const { return mtime_; }
    void set_mtime(double mtime) { mtime_ = mtime; }
    // The file last read or written besides its time; none when unknown.
    const std::optional<FileIdentity>& file_identity() const { return file_identity_; }
    void set_file_identity(std::optional<FileIdentity> identity) { file_identity_ = identity; }

  private:
    int year_;
    int month_;
    std::map<int, std::unique_ptr<Day>> days_;
    bool edited_ = false;
    double mtime_;
    std::optional<FileIdentity> file_identity_;
};

// Month key ("YYYY-MM") to month, in key order.
using MonthMap = std::map<std::string, std::unique_ptr<Month>>;

// "YYYY-MM", zero-padded.
std::string format_year_and_month(int year, int month);

}  // namespace dayleaf
