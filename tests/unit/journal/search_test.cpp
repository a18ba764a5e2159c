/*
 * Tests the search from typed query to displayed snippet. Parsing splits a query into text and
 * lower-cased tags, the tags then select the days, and the text only supplies the snippets found
 * in them. Snippets carry STARTBOLD and ENDBOLD markers, which are turned into markup or into
 * delimiters chosen by the caller.
 */
#include "journal/search.h"

#include <gtest/gtest.h>

#include "journal/month.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;

TEST(SearchQuery, Parsing) {
    struct Case {
        const char* query;
        SearchQuery parsed;
        const char* why;
    };
    const Case cases[] = {
        {"", {"", {}}, "empty"},
        {"#Work", {"", {"work"}}, "a tag alone, lower-cased"},
        {"#work meeting", {"meeting", {"work"}}, "a word within a tag"},
        {"##work", {"", {"work"}}, "every leading sign goes"},
        {"#", {"", {""}}, "a lone sign is the empty tag"},
        {"tea  time", {"tea  time", {}}, "without tags the text stays as typed"},
        {" tea  time ", {" tea  time ", {}}, "blanks at the ends too"},
        {"tea  time #x", {"tea time", {"x"}}, "with a tag the words are joined by one blank"},
        {"a #X b\t#Y", {"a b", {"x", "y"}}, "several tags, tabs as blanks"},
        {"#Ärger", {"", {"ärger"}}, "lower case beyond ASCII"},
        {"c#", {"c#", {}}, "a sign inside a word is no tag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_search_query(c.query), c.parsed) << c.why << ": " << c.query;
}

TEST(SearchDays, TagsSelectDaysNewestFirst) {
    Month may(2024, 5);
    // These references stay in use while later get_day calls add days, so the month must not move
    // its existing days.
    Day& d1 = may.get_day(1);
    d1.set_text("A meeting with #work people");
    Day& d2 = may.get_day(2);
    d2.set_text("No tag, but a meeting");
    Day& d3 = may.get_day(3);
    d3.set_content(DayContent{"Quiet day", {{"Work", Strings{"Review"}}}});
    Day& d4 = may.get_day(4);
    d4.set_text("#work #home meeting again");
    // Passed oldest first, so the newest-first results below prove that the search orders them
    // itself.
    std::vector<Day*> days = {&d1, &d2, &d3, &d4};

    SearchQuery q = parse_search_query("#work meeting");
    std::vector<SearchResult> results = search_days(days, q.text, q.tags);
    ASSERT_EQ(results.size(), 3u) << "days tagged work, the category counts as the tag";
    EXPECT_EQ(results[0].first, "2024-05-04");
    EXPECT_EQ(results[1].first, "2024-05-03");
    EXPECT_TRUE(results[1].second.empty()) << "tagged but without the word";
    EXPECT_EQ(results[2].first, "2024-05-01");
    // Several tags must all match: day 1 has work but not home, so only day 4 remains.
    EXPECT_EQ(days_with_tags(days, {"work", "home"}), std::vector<Day*>{&d4});
    // A lone "#" parses to this empty tag, so such a query selects no day instead of every day.
    EXPECT_TRUE(days_with_tags(days, {""}).empty()) << "the empty tag finds nothing";
    EXPECT_EQ(search_days(days, "meeting", {}).size(), 4u) << "without tags every day";
}

TEST(Snippets, MarkupAndPlain) {
    struct Case {
        const char* snippet;
        const char* markup;
        const char* plain;
    };
    // EDNBOLD is not a marker and stays as text, and a bold section still open at the end is
    // closed there. A second start inside bold, or an end without a start, is also plain text.
    // Only markup escapes &, < and >; only the plain form turns line breaks and tabs into blanks.
    const Case cases[] = {
        {"a < b & STARTBOLDcEDNBOLD", "a &lt; b &amp; <b>cEDNBOLD</b>", "a < b & [cEDNBOLD]"},
        {"x STARTBOLDyENDBOLD > z", "x <b>y</b> &gt; z", "x [y] > z"},
        {"ENDBOLD alone", "ENDBOLD alone", "ENDBOLD alone"},
        {"STARTBOLDaSTARTBOLDbENDBOLD", "<b>aSTARTBOLDb</b>", "[aSTARTBOLDb]"},
        {"line\nbreak\ttab", "line\nbreak\ttab", "line break tab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snippet_markup(c.snippet), c.markup) << c.snippet;
        EXPECT_EQ(snippet_plain(c.snippet, "[", "]"), c.plain) << c.snippet;
    }
}

}  // namespace
}  // namespace dayleaf
