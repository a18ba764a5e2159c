/*
 * Date arithmetic runs through a running day number: a date is turned into its count of days,
 * shifted or reduced modulo seven there, and turned back. Both directions share the same leap-year
 * and month-length rules, which keeps them inverse to each other for valid dates.
 */
#include "util/date.h"

#include <cstdio>
#include <ctime>

namespace dayleaf {

namespace {

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
    // The leading 0 lets months 1 to 12 index directly; other months must not get here.
    static constexpr int kDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[m] + (m == 2 && leap(y) ? 1 : 0);
}

long days_before_year(int y) {
    long p = y - 1;
    return p * 365 + p / 4 - p / 100 + p / 400;
}

}  // namespace

bool Date::is_valid(int y, int m, int d) {
    // The month is checked before days_in_month uses it as an index.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

Date Date::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

long Date::ordinal() const {
    // 2024-03-01 gives 738885 + 31 + 29 + 1 = 738946.
    long n = days_before_year(year);
    for (int m = 1; m < month; ++m)
        n += days_in_month(year, m);
    return n + day;
}

Date Date::from_ordinal(long ordinal) {
    if (ordinal < 1)
        ordinal = 1;
    // Dividing by the longest year length never overshoots, so the loop only has to step forward:
    // 738946 starts at 2019 and ends at 2024.
    int y = static_cast<int>((ordinal - 1) / 366) + 1;
    while (days_before_year(y + 1) < ordinal)
        ++y;
    long rest = ordinal - days_before_year(y);
    int m = 1;
    while (rest > days_in_month(y, m)) {
        rest -= days_in_month(y, m);
        ++m;
    }
    return Date{y, m, static_cast<int>(rest)};
}

int Date::iso_weekday() const {
    // 0001-01-01 was a Monday.
    return static_cast<int>((ordinal() - 1) % 7) + 1;
}

std::string Date::iso() const {
    // Every export names every day this way: digits by hand, as
    // "%04d-%02d-%02d" would print them.
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
        return buf;
    }
    char buf[10] = {static_cast<char>('0' + year / 1000),
                    static_cast<char>('0' + year / 100 % 10),
                    static_cast<char>('0' + year / 10 % 10),
                    static_cast<char>('0' + year % 10),
                    '-',
                    static_cast<char>('0' + month / 10),
                    static_cast<char>('0' + month % 10),
                    '-',
                    static_cast<char>('0' + day / 10),
                    static_cast<char>('0' + day % 10)};
    // The buffer has no terminating zero, so its length is passed.
    return std::string(buf, sizeof buf);
}

}  // namespace dayleaf
