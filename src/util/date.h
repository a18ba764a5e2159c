// A calendar date (proleptic Gregorian, year 1 to 9999) with day arithmetic.
// Dates are small values: compare, add days, take the weekday.
#pragma once

#include <compare>
#include <string>

namespace dayleaf {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;

    static bool is_valid(int year, int month, int day);
    // Today in local time.
    static Date today();
    // Day number with 0001-01-01 as day 1, and back.
    long ordinal() const;
    static Date from_ordinal(long ordinal);

    Date add_days(long days) const { return from_ordinal(ordinal() + days); }
    // 1 = Monday ... 7 = Sunday.
    int iso_weekday() const;
    // "YYYY-MM-DD".
    std::string iso() const;

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;
};

inline constexpr Date kMinDate{1, 1, 1};
inline constexpr Date kMaxDate{9999, 12, 31};

}  // namespace dayleaf
