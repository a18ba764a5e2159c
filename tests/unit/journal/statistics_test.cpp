/*
 * Tests the figures for the whole journal and for a single day, plus the rounding of the displayed
 * numbers. Journal rows come from the non-empty days together with word counts gathered from those
 * same days, while day rows need just the day. Values are compared as finished strings, so the
 * format is tested along with the arithmetic.
 */
#include "journal/statistics.h"

#include <gtest/gtest.h>

#include "journal/month.h"
#include "journal/word_counts.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;

// The day pointers are borrowed from months, which must outlive the call. Empty days are skipped
// because they would otherwise count as edited, and the counts have to be updated before the
// statistics read them.
StatisticsRows journal_rows(MonthMap& months) {
    std::vector<Day*> days;
    for (const auto& [key, month] : months) {
        for (const auto& [number, day] : month->days()) {
            if (!day->empty())
                days.push_back(day.get());
        }
    }
    JournalCounts counts;
    counts.update(days);
    return JournalStatistics(days, counts).overall_pairs();
}

TEST(Statistics, JournalRows) {
    struct Case {
        std::vector<std::pair<int, std::string>> may_days;
        Strings values;
        const char* why;
    };
    // Values run: words, distinct words, edited days, letters, days from first to last, words per
    // edited day, percentage. For days 1, 2 and 4 with four words that is 4 / 3 = 1.33 and 3 of 4
    // days = 75.0%. Letters include blanks and punctuation, so "One two three" has 13.
    const Case cases[] = {
        {{}, {"0", "0", "0", "0", "0", "0", "0"}, "an empty journal: plain zeros, no percent sign"},
        {{{7, "One two three"}}, {"3", "3", "1", "13", "1", "3.0", "100.0%"}, "a single day"},
        {{{1, "Tea, tea"}, {4, "tea time"}},
         {"4", "2", "2", "16", "4", "2.0", "50.0%"},
         "the 1st and the 4th: four days; distinct words ignore case and punctuation"},
        {{{1, "a"}, {2, "b c"}, {4, "d"}}, {"4", "4", "3", "5", "4", "1.33", "75.0%"}, "rounding"},
        {{{1, "a"}, {2, "b"}, {3, "c"}}, {"3", "3", "3", "3", "3", "1.0", "100.0%"}, "every day"},
    };
    for (const Case& c : cases) {
        MonthMap months;
        auto may = std::make_unique<Month>(2024, 5);
        for (const auto& [n, text] : c.may_days)
            may->get_day(n).set_text(text);
        months.emplace("2024-05", std::move(may));
        StatisticsRows rows = journal_rows(months);
        // Stops here on a wrong size, as the indexing below would run past the end.
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0].first, "Words");
        EXPECT_EQ(rows[6].first, "Percentage of edited Days");
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].second, c.values[i]) << c.why << ": " << rows[i].first;
    }
}

TEST(Statistics, PercentageOfThreeInNine) {
    MonthMap months;
    auto may = std::make_unique<Month>(2024, 5);
    may->get_day(1).set_text("x");
    may->get_day(5).set_text("y");
    may->get_day(9).set_text("z");
    months.emplace("2024-05", std::move(may));
    // Days 1 to 9 span nine days, both ends included, and 3 / 9 gives 33.33%.
    EXPECT_EQ(journal_rows(months)[6].second, "33.33%");
}

TEST(Statistics, DayRows) {
    Month month(2024, 5);
    struct Case {
        DayContent content;
        Strings values;  // words, lines, letters
        const char* why;
    };
    // Line breaks count as letters, so "a\nb\n" has 4. The literal with \x0b is split because a
    // hex escape would swallow the following c or d as further digits. Its last separator is three
    // bytes but one character, which makes 7 letters.
    const Case cases[] = {
        {{"a\nb\n", {}}, {"2", "2", "4"}, "a final line break starts no line"},
        {{"#tag word", {}}, {"3", "1", "9"}, "the hashtag's name counts as a word"},
        {{"", {{"Work", Strings{"Long meeting"}}}}, {"3", "0", "0"}, "tags are words, not letters"},
        {{"a\rb\x0b"
          "c\xe2\x80\xa8"
          "d",
          {}},
         {"4", "4", "7"},
         "every line boundary"},
        {{"Grüße", {}}, {"1", "1", "5"}, "letters are characters"},
    };
    for (const Case& c : cases) {
        Day day(month, 1, c.content);
        StatisticsRows rows = JournalStatistics::day_pairs(day);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].first, "Lines");
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].second, c.values[i]) << c.why << ": " << rows[i].first;
    }
}

TEST(Statistics, FormatRounded) {
    // At most two decimals are kept and at least one. 0.125 is an exact tie and goes to the even
    // digit, 0.12; 2.675 is stored slightly below its written value and so gives 2.67.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"},  {12.0, "12.0"},  {100.0 / 3, "33.33"},   {200.0 / 3, "66.67"},
        {0.125, "0.12"}, {2.675, "2.67"}, {1e6 / 7, "142857.14"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(format_rounded(value), text) << value;
}

}  // namespace
}  // namespace dayleaf
