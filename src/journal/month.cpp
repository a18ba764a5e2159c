/*
 * Holds one month's days between loading and saving. Days enter through the constructor or on
 * first request in get_day, and both check the number against the calendar. Empty days may pile up
 * in the map, so content() filters them out for the writer.
 */
#include "journal/month.h"

#include <cstdio>
#include <stdexcept>

#include "util/date.h"

namespace dayleaf {

Month::Month(int year, int month, MonthContent content, double mtime)
    : year_(year), month_(month), mtime_(mtime) {
    for (auto& [number, day_content] : content) {
        if (!Date::is_valid(year, month, number)) {
            throw std::out_of_range("no day " + std::to_string(number) + " in " + key());
        }
        // The members are already initialised here, so a Day may mark its month edited while being
        // built.
        days_.emplace(number, std::make_unique<Day>(*this, number, std::move(day_content)));
    }
}

std::string Month::key() const {
    return format_year_and_month(year_, month_);
}

Day& Month::get_day(int day_number) {
    auto it = days_.find(day_number);
    if (it != days_.end())
        return *it->second;
    // Stored days passed this check on entry, so only a missing one needs it.
    if (!Date::is_valid(year_, month_, day_number)) {
        throw std::out_of_range("no day " + std::to_string(day_number) + " in " + key());
    }
    return *days_.emplace(day_number, std::make_unique<Day>(*this, day_number)).first->second;
}

bool Month::empty() const {
    for (const auto& [number, day] : days_) {
        if (!day->empty())
            return false;
    }
    return true;
}

MonthContent Month::content() const {
    MonthContent out;
    for (const auto& [number, day] : days_) {
        if (!day->empty())
            out.emplace(number, day->content());
    }
    return out;
}

std::string format_year_and_month(int year, int month) {
    char buf[32];
    // Year 2024, month 3 gives "2024-03"; the padding makes MonthMap's string order chronological
    // for four-digit years.
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
    return buf;
}

}  // namespace dayleaf
