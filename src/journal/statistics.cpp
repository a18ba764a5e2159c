/*
 * Turns a journal's day list and word counts into label and value rows. The row builders ask the
 * count methods for their numbers and make text of them, with both ratios going through
 * format_rounded. Nothing is cached: the object holds references to the caller's days and counts,
 * so each call reads their present state, and the ratios only make sense while both describe the
 * same days.
 */
#include "journal/statistics.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "journal/day.h"
#include "journal/word_counts.h"
#include "util/i18n.h"
#include "util/unicode.h"

namespace dayleaf {

std::string format_rounded(double value) {
    // printf rounds the exact binary value to two places, half to even;
    // reading that back gives the double nearest to the rounded quotient.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    double rounded = std::strtod(buf, nullptr);
    char out[64];
    auto [end, ec] = std::to_chars(out, out + sizeof out, rounded, std::chars_format::fixed);
    std::string text(out, ec == std::errc() ? end : out);
    // to_chars writes a whole number without a point, so 12 passes through "12.00" and "12" and
    // ends as "12.0".
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::size_t count_lines(std::string_view text) {
    return unicode::splitlines(text).size();
}

long JournalStatistics::get_number_of_words() const {
    return counts_.total_words();
}

long JournalStatistics::get_number_of_distinct_words() const {
    return static_cast<long>(counts_.distinct_words());
}

long JournalStatistics::get_number_of_entries() const {
    return static_cast<long>(days_.size());
}

long JournalStatistics::get_number_of_chars() const {
    return counts_.total_letters();
}

long JournalStatistics::get_number_of_usage_days() const {
    // An empty list has no front or back to ask, and a single day spans one day.
    if (days_.size() < 2)
        return static_cast<long>(days_.size());
    // Relies on the date order of the days: ordinals 100 and 109 at the ends give 10.
    return days_.back()->date().ordinal() - days_.front()->date().ordinal() + 1;
}

std::string JournalStatistics::get_average_number_of_words() const {
    if (days_.empty())
        return "0";
    return format_rounded(static_cast<double>(get_number_of_words()) /
                          static_cast<double>(get_number_of_entries()));
}

std::string JournalStatistics::get_edit_percentage() const {
    long span = get_number_of_usage_days();
    if (span == 0)
        return "0";
    // Three entries over a span of eight days give 300 / 8, shown as "37.5%".
    return format_rounded(static_cast<double>(get_number_of_entries()) * 100.0 /
                          static_cast<double>(span)) +
           "%";
}

StatisticsRows JournalStatistics::overall_pairs() const {
    return {
        {_("Words"), std::to_string(get_number_of_words())},
        {_("Distinct Words"), std::to_string(get_number_of_distinct_words())},
        {_("Edited Days"), std::to_string(get_number_of_entries())},
        {_("Letters"), std::to_string(get_number_of_chars())},
        {_("Days between first and last Entry"), std::to_string(get_number_of_usage_days())},
        {_("Average number of Words"), get_average_number_of_words()},
        {_("Percentage of edited Days"), get_edit_percentage()},
    };
}

StatisticsRows JournalStatistics::day_pairs(const Day& day) {
    return {
        {_("Words"), std::to_string(day.get_number_of_words())},
        {_("Lines"), std::to_string(count_lines(day.text()))},
        {_("Letters"), std::to_string(unicode::length(day.text()))},
    };
}

}  // namespace dayleaf
