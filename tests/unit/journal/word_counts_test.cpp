/*
 * Tests the counts of words and tags that JournalCounts keeps between updates. Each update
 * receives the complete list of days as pointers, counts again only those that changed, and must
 * end with the same totals and order as a count from scratch. The days belong to their Month, so
 * they have to outlive the update that is given them.
 */
#include "journal/word_counts.h"

#include <gtest/gtest.h>

#include "journal/month.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, long>>;

Pairs pairs(const std::vector<Counted>& counted) {
    Pairs out;
    for (const Counted& c : counted)
        out.emplace_back(c.text, c.count);
    return out;
}

// Counting from scratch: what the kept counts must always equal.
Pairs fresh_words(const std::vector<Day*>& days) {
    JournalCounts counts;
    counts.update(days);
    return counts.word_count_dict();
}

TEST(JournalCounts, WordsAndTagsInOrderOfFirstAppearance) {
    Month month(2024, 5);
    Day& a = month.get_day(1);
    // "work" reaches 5 from three mentions in the two texts and one more for the tag on each day.
    // "walk" gets 2 in the same way, one mention and one tag.
    a.set_content(DayContent{"Tea, tea and #Work #work.", {{"Home Office", Strings{"Desk"}}}});
    Day& b = month.get_day(2);
    b.set_text("More TEA; #work #walk");
    JournalCounts counts;
    counts.update({&a, &b});
    EXPECT_EQ(pairs(counts.words()), (Pairs{{"tea", 3},
                                            {"and", 1},
                                            {"work", 5},
                                            {"home", 1},
                                            {"office", 1},
                                            {"desk", 1},
                                            {"more", 1},
                                            {"walk", 2}}))
        << "punctuation and signs go; tag names and entries count as words";
    EXPECT_EQ(pairs(counts.tags()), (Pairs{{"#home_office", 1}, {"#work", 2}, {"#walk", 1}}))
        << "a tag counts once per day, however often the day names it";
    EXPECT_EQ(counts.distinct_words(), 8u);
    EXPECT_EQ(counts.total_words(), a.get_number_of_words() + b.get_number_of_words());
    // The letters are the lengths of the two texts, with blanks and signs included; the entry
    // "Desk" adds nothing here.
    EXPECT_EQ(counts.total_letters(), 25 + 21);
}

TEST(JournalCounts, CountsOnlyChangedDaysAgain) {
    MonthMap months;
    auto may = std::make_unique<Month>(2024, 5);
    for (int n = 1; n <= 20; ++n)
        may->get_day(n).set_text("day " + std::to_string(n) + " garden #tag" +
                                 std::to_string(n % 3));
    Month& m = *may;
    months.emplace("2024-05", std::move(may));
    std::vector<Day*> days;
    for (const auto& [n, day] : m.days())
        days.push_back(day.get());

    JournalCounts counts;
    counts.update(days);
    EXPECT_EQ(counts.recounted_days(), 20u);
    counts.update(days);
    EXPECT_EQ(counts.recounted_days(), 0u);
    EXPECT_EQ(counts.word_count_dict(), fresh_words(days));

    // Two different ways to change a day, and both have to be noticed by the next update.
    days[4]->set_text("flowers only");
    days[7]->replace_all("garden", "orchard");
    counts.update(days);
    EXPECT_EQ(counts.recounted_days(), 2u) << "an edit and a replacement";
    EXPECT_EQ(counts.word_count_dict(), fresh_words(days));

    // A day that became empty, a new one in front, and a journal opened
    // anew (other days at possibly the same addresses).
    days.erase(days.begin() + 2);
    Month april(2024, 4);
    Day& early = april.get_day(30);
    early.set_text("orchard first");
    days.insert(days.begin(), &early);
    counts.update(days);
    EXPECT_EQ(counts.recounted_days(), 1u);
    EXPECT_EQ(counts.word_count_dict(), fresh_words(days)) << "orchard now appears first";
    EXPECT_EQ(counts.words().front().text, "orchard");

    // Frees the May days, so the pointers in `days` dangle from here on and the later updates pass
    // lists of their own. The counts must not read the old days either, and a new day may get the
    // address of a freed one, so an address alone cannot prove a day unchanged.
    months.clear();
    auto june = std::make_unique<Month>(2024, 6);
    june->get_day(1).set_text("new journal");
    Day* only = june->days().at(1).get();
    counts.update({only});
    EXPECT_EQ(counts.word_count_dict(), (Pairs{{"new", 1}, {"journal", 1}}));
    EXPECT_EQ(counts.total_words(), 2);
    // An empty list has to bring the totals back to zero.
    counts.update({});
    EXPECT_TRUE(counts.words().empty());
    EXPECT_EQ(counts.total_letters(), 0);
}

}  // namespace
}  // namespace dayleaf
