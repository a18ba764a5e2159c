/*
 * Checks strict parsing of dates, calendar arithmetic, and formatting in the locale of the
 * process. Fixed examples cover the rules, and a broad comparison with strftime covers the
 * formatting over many days, formats and locales. The locale is global state, so each test that
 * depends on one sets it through a scoped guard that puts the old one back. Results are expected
 * as UTF-8 even where the locale uses another charset.
 */
#include "util/dates.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <string>
#include <vector>

namespace dayleaf {
namespace {

// Switches one locale category for a test and restores it afterwards.
class ScopedLocale {
  public:
    // With a null name setlocale only reports the current locale, so the old name can be fetched
    // before the switch. It is copied because a later call may overwrite the returned string.
    ScopedLocale(int category, const char* name) : category_(category) {
        saved_ = std::setlocale(category, nullptr);
        // A locale that is not installed gives null and leaves the current one in force, so
        // callers must ask ok() before relying on it.
        ok_ = std::setlocale(category, name) != nullptr;
    }
    // Guards in one scope are destroyed in reverse order, so nested switches unwind to the locale
    // that was set before the first one.
    ~ScopedLocale() { std::setlocale(category_, saved_.c_str()); }
    bool ok() const { return ok_; }

  private:
    int category_;
    std::string saved_;
    bool ok_;
};

// The accepted form is narrow: a year of four ASCII digits, then month and day with one or two
// characters each. A day padded with a blank is taken, while a blank in front of the year is not.
TEST(Dates, DateFromDateString) {
    struct Case {
        std::string text;
        std::optional<Date> expected;
    };
    // Day limits depend on month and year, so 2024-02-29 is a date and 2023-02-29 is not. In
    // 2024-01-032 the third digit is left over, and leftover text makes the whole string invalid.
    const Case cases[] = {
        {"2024-02-29", Date{2024, 2, 29}},
        {"2024-2-9", Date{2024, 2, 9}},
        {"2024-5-1", Date{2024, 5, 1}},
        {"2024-12-31", Date{2024, 12, 31}},
        {"2024-10-1", Date{2024, 10, 1}},
        {"2024-02- 9", Date{2024, 2, 9}},
        {"0001-01-01", Date{1, 1, 1}},
        {"1899-12-31", Date{1899, 12, 31}},
        {"2023-02-29", std::nullopt},
        {"2023-02-30", std::nullopt},
        {"2024-04-31", std::nullopt},
        {"24-02-09", std::nullopt},
        {"2024-02-09x", std::nullopt},
        {" 2024-02-09", std::nullopt},
        {"2024/02/09", std::nullopt},
        {"01.05.2024", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-01-00", std::nullopt},
        {"2024-01-032", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-01-01", std::nullopt},  // Arabic-Indic digits
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_date_from_date_string(c.text), c.expected) << c.text;
}

TEST(Dates, LeapYearsAndDaysPerMonth) {
    struct Case {
        int year, month, days;
    };
    // 1900 and 2000 cover the century rule: a year divisible by 100 is a leap year only if 400
    // divides it too, which gives 28 and 29 days in February.
    const Case cases[] = {
        {2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29},  {2023, 2, 28},
        {2023, 1, 31}, {2023, 4, 30}, {2023, 12, 31}, {2400, 2, 29},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_number_of_days(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
    EXPECT_TRUE(isleap(2000));
    EXPECT_FALSE(isleap(2100));
    EXPECT_TRUE(isleap(2024));
    EXPECT_FALSE(isleap(2023));
}

TEST(Dates, MonthKeyAndSameMonth) {
    EXPECT_EQ(get_year_and_month_from_date({2024, 5, 1}), "2024-05");
    EXPECT_EQ(get_year_and_month_from_date({1000, 12, 31}), "1000-12");
    EXPECT_EQ((Date{2024, 5, 1}.iso()), "2024-05-01");
    EXPECT_EQ((Date{5, 10, 31}.iso()), "0005-10-31") << "padded like %04d";
    EXPECT_EQ((Date{12345, 1, 2}.iso()), "12345-01-02") << "wider than four digits";
    EXPECT_TRUE(same_month(Date{2024, 5, 1}, Date{2024, 5, 31}));
    EXPECT_FALSE(same_month(Date{2024, 5, 1}, Date{2023, 5, 1}));
    EXPECT_FALSE(same_month(Date{2024, 5, 1}, Date{2024, 6, 1}));
    // A missing date shares its month with no other date, and two missing dates are not in the
    // same month either.
    EXPECT_FALSE(same_month(std::nullopt, Date{2024, 5, 1}));
    EXPECT_FALSE(same_month(Date{2024, 5, 1}, std::nullopt));
    EXPECT_FALSE(same_month(std::nullopt, std::nullopt));
}

TEST(Dates, FormatDateInTheUsersLocale) {
    ScopedLocale english(LC_ALL, "en_US.UTF-8");
    ASSERT_TRUE(english.ok()) << "scripts/install-deps generates en_US.UTF-8";
    const Date d{2024, 5, 1};
    struct Case {
        std::string format, expected;
    };
    // Day 122 for %j is 31 + 29 + 31 + 30 days up to the end of April 2024, plus one. An unknown
    // or unfinished conversion gives a fixed message in place of the date, and so does a NUL
    // inside the format.
    const Case cases[] = {
        {"%A, %x", "Wednesday, 05/01/2024"},
        {"%Y-%m-%d %H:%M:%S", "2024-05-01 00:00:00"},  // a date alone is midnight
        {"%d. %B %Y", "01. May 2024"},
        {"%j %U %w %a %b", "122 17 3 Wed May"},
        {"%-d.%-m. %_H|%Ey|%Od", "1.5.  0|24|01"},
        {"100%% done", "100% done"},
        {"", ""},
        {"%p", "AM"},
        {"Tag: \u00e4\u00f6\u00fc", "Tag: \u00e4\u00f6\u00fc"},
        {"%Q", "Incorrect date format"},
        {"trailing %", "Incorrect date format"},
        {"%E", "Incorrect date format"},
        {std::string("a\0b", 3), "Incorrect date format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_date(c.format, d), c.expected) << c.format;
    // A date longer than the first buffer.
    std::string long_format, long_date;
    // Forty times "Wednesday " makes 400 bytes.
    for (int i = 0; i < 40; ++i) {
        long_format += "%A ";
        long_date += "Wednesday ";
    }
    EXPECT_EQ(format_date(long_format, d), long_date);
    EXPECT_EQ(format_date("%H:%M", DateTime{d, 9, 5, 0}), "09:05");

    // The English guard is still alive here. The German one is destroyed first and returns to
    // English, and then the English one restores the locale from before the test.
    ScopedLocale german(LC_ALL, "de_DE.UTF-8");
    ASSERT_TRUE(german.ok());
    EXPECT_EQ(format_date("%A, %x", Date{2024, 3, 5}), "Dienstag, 05.03.2024");
    EXPECT_EQ(format_date("%B", Date{2024, 3, 5}), "M\u00e4rz");
}

// The common formats are written out by hand, the rest by strftime: either
// way the date reads as strftime writes it, in every locale there is, for
// every day of some years and at the edges of the years written by hand.
TEST(Dates, FormatDateAsStrftimeInEveryLocale) {
    // Locales that are not installed are skipped below, so the list may name more than a machine
    // has.
    const char* locales[] = {"C",           "POSIX",       "C.UTF-8",
                             "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8",
                             "ja_JP.UTF-8", "ru_RU.UTF-8", "de_DE.ISO-8859-1"};
    const char* formats[] = {"%A, %x", "%a %b %e %Y",    "%d.%m.%y", "%B %d, %Y", "%D",      "%F",
                             "%h %e",  "100%% %n%t|",    "%x %X",    "%c",        "%-d. %B", "%Ey",
                             "%j",     "Tag: \u00e4 %A", "",         "%A%A%x%x%B"};
    std::vector<Date> dates;
    // The four years hold 1461 days with one leap day among them, so each month and weekday name
    // occurs.
    for (Date d{1995, 1, 1}; d < Date{1999, 1, 1}; d = d.add_days(one_day))
        dates.push_back(d);
    // The pairs 999 and 1000, 9999 and 10000 stand on either side of a change in the number of
    // digits of the year.
    for (const Date& d : {Date{999, 12, 31}, Date{1000, 1, 1}, Date{9999, 12, 31},
                          Date{10000, 1, 1}, Date{2024, 2, 29}, Date{1, 1, 1}})
        dates.push_back(d);
    int checked = 0;
    for (const char* name : locales) {
        ScopedLocale locale(LC_ALL, name);
        if (!locale.ok())
            continue;
        // The result of g_get_charset tells whether the current locale uses UTF-8, so it has to be
        // asked after the switch.
        const bool utf8 = g_get_charset(nullptr);
        for (const char* format : formats) {
            // Text outside ASCII in a locale of another charset is converted
            // on its way to and from strftime.
            if (!utf8 && std::string_view(format).find("\u00e4") != std::string_view::npos)
                continue;
            for (const Date& d : dates) {
                std::tm tm{};
                tm.tm_year = d.year - 1900;
                tm.tm_mon = d.month - 1;
                tm.tm_mday = d.day;
                // ISO counts Sunday as 7, while tm_wday wants 0 for it. The remainder maps 7 to 0
                // and leaves Monday to Saturday at 1 to 6.
                tm.tm_wday = d.iso_weekday() % 7;
                // tm_yday counts from zero, so the first of January gives 0. For 2024-05-01 it is
                // 121, which %j prints as 122.
                tm.tm_yday = static_cast<int>(d.ordinal() - Date{d.year, 1, 1}.ordinal());
                tm.tm_isdst = -1;
                char buffer[512];
                // strftime returns 0 both for an empty result and for a buffer that is too small.
                // The added blank makes every good result at least one byte long, which separates
                // the two cases, and taking n - 1 bytes below removes it again.
                const std::size_t n =
                    std::strftime(buffer, sizeof buffer, (std::string(format) + " ").c_str(), &tm);
                ASSERT_GT(n, 0u);
                std::string expected(buffer, n - 1);
                if (!utf8 && !std::all_of(expected.begin(), expected.end(), [](char c) {
                        return static_cast<unsigned char>(c) < 0x80;
                    }))
                    continue;  // a name of the locale's charset, converted to UTF-8
                ASSERT_EQ(format_date(format, d), expected)
                    << name << " " << format << " " << d.iso();
                ++checked;
            }
        }
    }
    // Guards against a loop that skipped nearly everything. Of the 17 formats one is left out
    // where the charset is not UTF-8, so three locales with 16 formats and 1467 dates already give
    // 70416 comparisons, above the 67200 asked for.
    EXPECT_GT(checked, 3 * 16 * 1400);
}

TEST(Dates, FormatDateKeepsUtf8InTheCLocale) {
    // The C locale has no charset for the umlaut, yet its UTF-8 bytes have to come through the
    // format unchanged.
    ScopedLocale c_locale(LC_ALL, "C");
    EXPECT_EQ(format_date("%d. M\u00e4rz", Date{2024, 3, 5}), "05. M\u00e4rz");
}

TEST(Dates, FormatDateDefaultsToNow) {
    // The day is read before the text is formatted, so the text can be one day ahead but not
    // behind.
    const Date today = Date::today();
    std::string formatted = format_date("%Y-%m-%d");
    // Midnight may pass between the two readings of the clock.
    EXPECT_TRUE(formatted == today.iso() || formatted == today.add_days(one_day).iso())
        << formatted;
}

}  // namespace
}  // namespace dayleaf
