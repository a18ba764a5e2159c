#include "util/dates.h"

#include <glib.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "util/i18n.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// A conversion glibc's strftime knows, with its optional flags, width and
// E or O modifier. Anything else after a "%" is a format the user got wrong.
bool is_valid_format(std::string_view format) {
    constexpr auto npos = std::string_view::npos;
    static const std::string_view kConversions = "aAbBcCdDeFgGhHIjklmMnpPrRsStTuUVwWxXyYzZ+%";
    if (format.find('\0') != npos)
        return false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        while (i < format.size() && std::string_view("_-0^#").find(format[i]) != npos)
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size() || kConversions.find(format[i]) == npos) {
            return false;
        }
    }
    return true;
}

std::tm to_tm(const DateTime& when) {
    std::tm tm{};
    tm.tm_year = when.date.year - 1900;
    tm.tm_mon = when.date.month - 1;
    tm.tm_mday = when.date.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    tm.tm_wday = when.date.iso_weekday() % 7;
    long jan1 = Date{when.date.year, 1, 1}.ordinal();
    tm.tm_yday = static_cast<int>(when.date.ordinal() - jan1);
    tm.tm_isdst = -1;
    return tm;
}

// Whether ASCII reads the same in the charset as in UTF-8.
bool ascii_superset(std::string_view charset) {
    return charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII" ||
           charset.starts_with("ISO-8859-");
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Two digits, the first a zero or (with `space`) a blank when the number has
// one digit.
void append_two(std::string& out, int n, bool space = false) {
    out += n < 10 ? (space ? ' ' : '0') : static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}

// The formats most users keep (the names of the day and the month, its
// numbers, the locale's date) written out as strftime writes them: names
// from the table strftime reads them from, numbers by hand, the locale's
// date format read the same way. An export formats a date for each day, and
// strftime spends most of its time on setting itself up. False (with `out`
// in any state) for a format with anything else, a year outside 1000 to 9999
// (where strftime pads and signs years), or a result that the conversion
// between the locale's charset and UTF-8 might change: those go to strftime.
bool format_by_hand(std::string_view format, const DateTime& when, std::string& out,
                    bool nested = false) {
    const Date& d = when.date;
    if (d.year < 1000 || d.year > 9999)
        return false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i == format.size())
            return false;
        switch (format[i]) {
            case 'a':
                out += nl_langinfo(ABDAY_1 + d.iso_weekday() % 7);
                break;
            case 'A':
                out += nl_langinfo(DAY_1 + d.iso_weekday() % 7);
                break;
            case 'b':
            case 'h':
                out += nl_langinfo(ABMON_1 + d.month - 1);
                break;
            case 'B':
                out += nl_langinfo(MON_1 + d.month - 1);
                break;
            case 'd':
                append_two(out, d.day);
                break;
            case 'e':
                append_two(out, d.day, true);
                break;
            case 'm':
                append_two(out, d.month);
                break;
            case 'y':
                append_two(out, d.year % 100);
                break;
            case 'Y':
                append_two(out, d.year / 100);
                append_two(out, d.year % 100);
                break;
            case 'D':
                format_by_hand("%m/%d/%y", when, out, true);
                break;
            case 'F':
                format_by_hand("%Y-%m-%d", when, out, true);
                break;
            case 'x':
                // The locale's date format holds no date format of its own.
                if (nested || !format_by_hand(nl_langinfo(D_FMT), when, out, true))
                    return false;
                break;
            case '%':
                out += '%';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                return false;
        }
    }
    if (nested)
        return true;
    const char* charset = nullptr;
    if (!g_get_charset(&charset) && !(ascii_superset(charset ? charset : "") && is_ascii(out)))
        return false;
    if (!unicode::is_valid(out))
        out = unicode::make_valid(out);
    return true;
}

// strftime in the locale's own encoding, converted from and to UTF-8 where
// that encoding is another one. Text that does not fit the locale's encoding
// (a C locale and an umlaut) passes through as UTF-8 bytes, which strftime
// copies unchanged.
std::string locale_strftime(const std::string& utf8_format, const std::tm& tm) {
    const char* charset = nullptr;
    const bool utf8_locale = g_get_charset(&charset);
    std::string format = utf8_format;
    bool converted_format = false;
    if (!utf8_locale) {
        // An export formats one date per day with the same format: its
        // conversion is kept for the next call in the same charset.
        struct Memo {
            std::string charset, in, out;
            bool converted = false;
        };
        thread_local Memo memo;
        if (memo.charset != charset || memo.in != utf8_format) {
            memo.charset = charset;
            memo.in = utf8_format;
            memo.converted = false;
            if (gchar* converted =
                    g_locale_from_utf8(format.c_str(), -1, nullptr, nullptr, nullptr)) {
                memo.out = converted;
                g_free(converted);
                memo.converted = true;
            }
        }
        if (memo.converted) {
            format = memo.out;
            converted_format = true;
        }
    }
    // The trailing blank tells an empty result apart from a buffer too small.
    format += ' ';
    // Most dates fit on the stack (an export formats one per day).
    char small[256];
    std::size_t n = std::strftime(small, sizeof small, format.c_str(), &tm);
    std::vector<char> buf;
    const char* result = small;
    if (n == 0) {
        buf.resize(256 + format.size() * 16);
        for (int attempt = 0; attempt < 6 && n == 0; ++attempt) {
            n = std::strftime(buf.data(), buf.size(), format.c_str(), &tm);
            if (n == 0)
                buf.resize(buf.size() * 4);
        }
        result = buf.data();
    }
    if (n == 0)
        return _("Incorrect date format");
    std::string out(result, n - 1);
    if (converted_format && !(ascii_superset(charset ? charset : "") && is_ascii(out))) {
        if (gchar* converted = g_locale_to_utf8(out.c_str(), -1, nullptr, nullptr, nullptr)) {
            out = converted;
            g_free(converted);
        }
    }
    return unicode::is_valid(out) ? out : unicode::make_valid(out);
}

}  // namespace

DateTime DateTime::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min,
                    tm.tm_sec};
}

std::string get_year_and_month_from_date(const Date& date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", date.year, date.month);
    return buf;
}

std::optional<Date> get_date_from_date_string(std::string_view text) {
    // ASCII digits only; the day may be padded with a blank instead of a zero.
    static const Regex kDate(
        "([0-9]{4})-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])");
    auto m = kDate.fullmatch(text);
    if (!m)
        return std::nullopt;
    int year = std::stoi(m->str(1));
    int month = std::stoi(m->str(2));
    int day = std::stoi(m->str(3));
    if (!Date::is_valid(year, month, day))
        return std::nullopt;
    return Date{year, month, day};
}

bool isleap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int get_number_of_days(int year, int month) {
    return month_days[month] + (month == 2 && isleap(year) ? 1 : 0);
}

std::string format_date(std::string_view format) {
    return format_date(format, DateTime::now());
}

std::string format_date(std::string_view format, const Date& date) {
    return format_date(format, DateTime{date, 0, 0, 0});
}

std::string format_date(std::string_view format, const DateTime& when) {
    if (!is_valid_format(format))
        return _("Incorrect date format");
    std::string out;
    if (format_by_hand(format, when, out))
        return out;
    return locale_strftime(std::string(format), to_tm(when));
}

bool same_month(const std::optional<Date>& a, const std::optional<Date>& b) {
    return a && b && a->year == b->year && a->month == b->month;
}

}  // namespace dayleaf
