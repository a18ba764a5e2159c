// Date operations used everywhere: month keys, the YYYY-MM-DD form, days per
// month and formatting with user-chosen strftime formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/date.h"

namespace dayleaf {

// A date with a time of day, as the clock gives it.
struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The local time now.
    static DateTime now();
};

// Days per month, indexed by the month number (position 0 unused).
inline constexpr int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
inline constexpr long one_day = 1;  // for Date::add_days

// The month key "YYYY-MM".
std::string get_year_and_month_from_date(const Date& date);
// The date written as YYYY-M[M]-D[D] (the day may also be a blank and one
// digit); nothing when the text is no such date or the date does not exist.
std::optional<Date> get_date_from_date_string(std::string_view text);
bool isleap(int year);
int get_number_of_days(int year, int month);
// `format` applied as strftime does, in the user's locale. A format with a
// conversion the platform does not know gives "Incorrect date format"
// (translated). A date without time formats as midnight.
std::string format_date(std::string_view format);
std::string format_date(std::string_view format, const Date& date);
std::string format_date(std::string_view format, const DateTime& when);
// Both given and in the same month of the same year.
bool same_month(const std::optional<Date>& a, const std::optional<Date>& b);

}  // namespace dayleaf
