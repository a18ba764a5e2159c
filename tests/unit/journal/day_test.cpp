/*
 * Checks how a day of the journal reports, searches, rewrites and shortens its content, with
 * tables of small cases and with random texts. Each table case carries its input, the expected
 * result and a reason that is printed on failure. A Day is built over a Month from the value that
 * content() makes, and is then asked for words, pairs or results. The random tests compare the
 * snippet, search and tag functions with reference functions that apply the same rules step by
 * step. A rule that changes must therefore change in the reference and in the tables too.
 */
#include "journal/day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "journal/month.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;
using Entries = DayContent::Entries;

// An Entries value of std::nullopt stands for a category without entries, and leaving out the
// second argument gives a day with text alone.
DayContent content(std::string text, std::vector<std::pair<std::string, Entries>> categories = {}) {
    DayContent c;
    c.text = std::move(text);
    c.categories = std::move(categories);
    return c;
}

TEST(Day, EmptyAndHasText) {
    Month month(2024, 5);
    struct Case {
        DayContent content;
        bool empty;
        bool has_text;
        const char* why;
    };
    // empty and has_text are not opposites: a day with blank text and one category is neither
    // empty nor has text, so both are listed for each case.
    const Case cases[] = {
        {content(""), true, false, "nothing at all"},
        {content("  \n"), true, false, "white space only"},
        {content("\xE2\x80\x83"), true, false, "a Unicode blank"},
        {content("", {{"Work", std::nullopt}}), false, false, "a category makes the day non-empty"},
        {content(" x "), false, true, "a character"},
    };
    for (const auto& c : cases) {
        Day day(month, 1, c.content);
        EXPECT_EQ(day.empty(), c.empty) << c.why;
        EXPECT_EQ(day.has_text(), c.has_text) << c.why;
    }
    // Building a Day over the month does not put its content there: the month still counts as
    // empty after all the cases above.
    EXPECT_TRUE(month.empty());
    EXPECT_EQ(Day(month, 3, content("x")).str(), "2024-05-03");
}

// The window shows NUL characters as stand-ins: a day handed back in the
// shown form is unedited and keeps its original; an edited one keeps the edit.
TEST(Day, KeepUneditedUndoesTheShownFormOnly) {
    // The length must be given, because a std::string made from the bare literal would end at the
    // NUL and hold only "a".
    const std::string nul("a\0b", 3);
    // The literal is in two parts because a hex escape takes every hex digit that follows it, and
    // "b" is one: in a single literal the last escape would read as \x80b.
    const std::string shown =
        "a\xE2\x90\x80"
        "b";
    EXPECT_EQ(shown_text(nul), shown);
    EXPECT_EQ(shown_text(std::string("\0\0", 2)), "\xE2\x90\x80\xE2\x90\x80");
    EXPECT_EQ(shown_text("plain"), "plain");

    // The NUL stands in the text, in a category name and in an entry, so the cases can show that
    // each of the three is restored.
    const DayContent before = content(nul, {{nul, Strings{nul}}, {"W", std::nullopt}});
    struct Case {
        DayContent now;
        DayContent expected;
        const char* why;
    };
    // Text and categories are judged apart. With one category removed the list no longer matches
    // the original, so it stays as handed back, shown characters included, while the unedited text
    // still gets its NUL again.
    const Case cases[] = {
        {content(shown, {{shown, Strings{shown}}, {"W", std::nullopt}}), before, "only viewed"},
        {content(shown + "!", {{shown, Strings{shown}}, {"W", std::nullopt}}),
         content(shown + "!", {{nul, Strings{nul}}, {"W", std::nullopt}}),
         "the text edited, the tags viewed"},
        {content(shown, {{shown, Strings{shown}}}), content(nul, {{shown, Strings{shown}}}),
         "a category removed"},
        {content("", {}), content("", {}), "everything deleted"},
    };
    for (const Case& c : cases) {
        // keep_unedited changes its first argument in place, so it works on a copy of the constant
        // case.
        DayContent now = c.now;
        keep_unedited(now, before);
        EXPECT_EQ(now, c.expected) << c.why;
    }
}

TEST(Day, CategoriesAndHashtags) {
    Month month(2024, 5);
    Day a(month, 1, content("Notes #work", {{"Work", Strings{"Meeting"}}}));
    EXPECT_EQ(a.categories(), (Strings{"Work", "work"})) << "keys are case-sensitive";

    Day b(month, 2, content("#work and #home #work", {{"work", Strings{"Meeting"}}, {"x", {}}}));
    // Stored categories come first in their own order, then the hashtags that are not yet listed,
    // each once: work, x, home. The size is asserted because the lines below index into the pairs.
    CategoryPairs pairs = b.get_category_content_pairs();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, Strings>{"work", {}}))
        << "a hashtag empties the category of the same name";
    EXPECT_EQ(pairs[1].first, "x");
    EXPECT_EQ(pairs[2].first, "home");

    Day c(month, 3, content("", {{"Work", Strings{"b", "a", "Ä", "B"}}, {"Home", std::nullopt}}));
    // The code points are B 66, a 97, b 98 and Ä 196, so capitals do not sort next to their small
    // letters. A category without entries and an unknown one both give an empty list.
    EXPECT_EQ(c.get_entries("Work"), (Strings{"B", "a", "b", "Ä"})) << "code point order";
    EXPECT_EQ(c.get_entries("Home"), Strings{});
    EXPECT_EQ(c.get_entries("Missing"), Strings{});
}

TEST(Day, Words) {
    Month month(2024, 5);
    Day day(month, 1,
            content("Hello, (world)! #Tag\n--- ° x-y \"quoted\" \\back\\",
                    {{"Work", Strings{"Meeting at noon"}}, {"Home", std::nullopt}}));
    // With true the text is only split at white space. The words of the categories follow, and
    // last the hashtag, lower-cased because it counts as a category here.
    EXPECT_EQ(day.get_words(true),
              (Strings{"Hello,", "(world)!", "#Tag", "---", "°", "x-y", "\"quoted\"", "\\back\\",
                       "Work", "Meeting", "at", "noon", "Home", "tag"}));
    // With false the punctuation around a word goes but the hyphen inside x-y stays. The tokens
    // --- and ° have nothing left and drop out, which leaves 12 words.
    EXPECT_EQ(day.get_words(false), (Strings{"Hello", "world", "Tag", "x-y", "quoted", "back",
                                             "Work", "Meeting", "at", "noon", "Home", "tag"}));
    // The count goes by the raw split: 8 tokens from the text and 6 from the categories and the
    // hashtag, so --- and ° count as words.
    EXPECT_EQ(day.get_number_of_words(), 14u);
}

TEST(Day, ReplaceAll) {
    Month month(2024, 5);
    struct Case {
        const char* text;
        const char* old_text;
        const char* new_text;
        const char* expected;
        std::size_t count;
        const char* why;
    };
    // Neither argument may be read as regex syntax: \1 in the new text would be a group reference,
    // and a.c as a pattern would also match abc and give a count of 2.
    const Case cases[] = {
        {"Cat and cat", "cat", "dog", "dog and dog", 2, "ignores case"},
        {"a cat", "cat", R"(d\1og\)", R"(a d\1og\)", 1, "the new text is literal"},
        {"abc a.c", "a.c", "X", "abc X", 1, "the old text is literal"},
        {"GRÜN grün", "grün", "rot", "rot rot", 2, "non-ASCII case"},
        {"nothing", "cat", "dog", "nothing", 0, "no match"},
        {"text", "", "x", "text", 0, "an empty old text replaces nothing"},
    };
    for (const auto& c : cases) {
        // The category name and its entry both hold the search word, so a replacement that strayed
        // beyond the text would show.
        Day day(month, 1, content(c.text, {{"cat", Strings{"cat"}}}));
        EXPECT_EQ(day.replace_all(c.old_text, c.new_text), c.count) << c.why;
        EXPECT_EQ(day.text(), c.expected) << c.why;
        EXPECT_EQ(day.content().categories[0],
                  (std::pair<std::string, Entries>{"cat", Strings{"cat"}}))
            << "categories are not touched";
    }
}

TEST(Day, LegacyTagsMigrate) {
    Month legacy(2024, 5,
                 {{1, content("x", {{"Tags", Strings{"a", "b"}}, {"Work", std::nullopt}})}});
    EXPECT_TRUE(legacy.edited()) << "the month is written in the current form at the next save";
    // Each entry of the Tags category becomes a category of its own without entries, placed after
    // those already there, and Tags itself is gone.
    EXPECT_EQ(legacy.get_day(1).content(),
              content("x", {{"Work", std::nullopt}, {"a", std::nullopt}, {"b", std::nullopt}}));

    // With no Tags category there is nothing to convert, so merely loading the month must not mark
    // it as edited.
    Month plain(2024, 5, {{1, content("x", {{"Work", std::nullopt}})}});
    EXPECT_FALSE(plain.edited());
}

TEST(Day, TextWithDots) {
    std::string words;  // "w00 w01 ... w49": 50 words of three characters and a blank
    // The added zero keeps all words at three characters, so word n starts at position 4n and its
    // blank is at 4n + 3.
    for (int i = 0; i < 50; ++i)
        words += (i < 10 ? "w0" : "w") + std::to_string(i) + " ";
    struct Case {
        std::string text;
        std::size_t start;
        std::size_t end;
        std::string found;
        std::string expected;
        const char* why;
    };
    // In the first case the window runs from 100 - 21 = 79 to 103 + 21 = 124. The blanks at 79 and
    // 123 are the cuts, and the one at 79 stays in the piece, hence two blanks after the leading
    // dots. In the last case x is character 44 but byte 77, so counting bytes would cut elsewhere.
    const Case cases[] = {
        {words, 100, 103, "w25",
         "...  w20 w21 w22 w23 w24 STARTBOLDw25ENDBOLD w26 w27 w28 w29 w30 ...",
         "cut at the first blank after position 79 and the last blank before 124"},
        {"short text", 0, 42, "", "short text", "the whole text"},
        {words, 0, 42, "", "w00 w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 ...",
         "the first snippet"},
        {"line one\nline two with the hit here\nline three", 22, 25, "the",
         "...  line two with STARTBOLDtheENDBOLD hit here ...",
         "cut at line breaks, which become blanks"},
        {"äöü äöü äöü äöü äöü äöü äöü äöü äöü äöü äöü x", 44, 45, "x",
         "...  äöü äöü äöü äöü äöü STARTBOLDxENDBOLD", "positions count code points"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_text_with_dots(c.text, c.start, c.end, c.found), c.expected) << c.why;
    }
}

// The snippet rules written out over code points, the plain way.
std::string reference_text_with_dots(std::string_view text, std::size_t start, std::size_t end,
                                     std::string_view found) {
    // In UTF-32 one element is one code point, so the positions handed in can be used directly as
    // indexes.
    std::u32string t = unicode::to_u32(text);
    std::size_t length = t.size();
    // The test against 21 keeps the unsigned subtraction from wrapping round near the start of the
    // text. All four bounds are also held to the length, since substr throws for a start beyond
    // it.
    std::size_t b1 = std::min(start > 21 ? start - 21 : 0, length);
    std::size_t b2 = std::min(start, length);
    std::size_t b3 = std::min(end, length);
    std::size_t b4 = std::min(length, end + 21);
    std::size_t from = b1;
    // Before the hit the last line break wins, so the snippet stays on the line of the hit. Only
    // without one does the first blank count, which keeps as much context as the window allows.
    std::size_t p = t.substr(b1, b2 > b1 ? b2 - b1 : 0).rfind(U'\n');
    if (p == std::u32string::npos)
        p = t.substr(b1, b2 > b1 ? b2 - b1 : 0).find(U' ');
    // p counts from b1, not from the start of the text. The break or blank found is itself part of
    // the piece.
    if (p != std::u32string::npos)
        from = b1 + p;
    std::size_t to = b4;
    // After the hit the choice is mirrored: the first line break, or else the last blank. This
    // time the character found is left out of the piece.
    std::size_t q = t.substr(b3, b4 > b3 ? b4 - b3 : 0).find(U'\n');
    if (q == std::u32string::npos)
        q = t.substr(b3, b4 > b3 ? b4 - b3 : 0).rfind(U' ');
    if (q != std::u32string::npos)
        to = b3 + q;
    // The two cuts can meet: for a text that starts with a line break and an empty hit at 0, both
    // are 0. The guard keeps to - from from wrapping if they ever crossed.
    std::u32string piece = from < to ? t.substr(from, to - from) : U"";
    std::replace(piece.begin(), piece.end(), U'\n', U' ');
    std::string result =
        (from > 0 ? "... " : "") + unicode::from_u32(piece) + (to < length ? " ..." : "");
    // The marking looks for the found text and not for the position of the hit. Without a found
    // text, as for the first snippet of a day, nothing is marked.
    if (!found.empty()) {
        result = unicode::replace_all(result, found, "STARTBOLD" + std::string(found) + "ENDBOLD");
    }
    return result;
}

TEST(Day, TextWithDotsFollowsTheRulesOnAnyText) {
    // The pieces take one, two or four bytes per character and bring single and double line
    // breaks, so byte counts and code point counts drift apart quickly.
    const std::string pieces[] = {"a", "b", " ", "\n", "ä", "😀", "xyz ", "\n\n"};
    // The fixed seed gives the same rounds on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> count(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t n = count(rng); n > 0; --n)
            text += pieces[piece(rng)];
        std::size_t length = unicode::length(text);
        std::size_t start = std::uniform_int_distribution<std::size_t>(0, length)(rng);
        // The hit covers 0 to 4 code points and is cut at the end of the text, so empty hits and
        // hits at the very end occur too.
        std::size_t end = std::min(length, start + count(rng) % 5);
        std::string found = unicode::substr(text, start, end);
        ASSERT_EQ(get_text_with_dots(text, start, end, found),
                  reference_text_with_dots(text, start, end, found))
            << ::testing::PrintToString(text) << " " << start << "-" << end;
    }
}

// The first occurrence of the upper-cased needle in the upper-cased text,
// traced back to the characters it covers.
std::optional<std::pair<std::size_t, std::size_t>> reference_find(std::string_view text,
                                                                  std::string_view needle) {
    // Here at and wanted.size() count bytes of upper-cased text, while the result must count
    // characters of the original.
    std::string wanted = unicode::upper(needle);
    std::size_t at = unicode::upper(text).find(wanted);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t produced = 0;
    std::size_t index = 0;
    std::optional<std::size_t> first;
    // Upper-casing one character at a time shows how many bytes each contributes. For "und" in
    // "Straße und mehr" the match is at byte 8, because ß gives two. The total passes 8 at
    // character 7 and reaches 11 at character 9, which gives the range 7 to 10.
    for (char32_t c : unicode::to_u32(text)) {
        produced += unicode::upper(unicode::encode(c)).size();
        // The first character whose output reaches beyond the start of the match begins the range,
        // so a match that starts inside the SS of a ß covers the whole ß.
        if (!first && produced > at)
            first = index;
        ++index;
        // index has already moved on, so the end of the range is exclusive.
        if (produced >= at + wanted.size())
            return std::pair{*first, index};
    }
    return std::nullopt;
}

TEST(Day, FindIgnoringCaseAgreesWithUpperCasedTexts) {
    const std::string pieces[] = {"a",  "S", "s", "ß", "ẞ", "ä",  "Ä",  "😀", " ", "ﬁ",
                                  "fi", "İ", "i", "ı", "ſ", "SS", "xa", "ǰ", "j"};
    std::mt19937 rng(9);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::string needle;
        for (int n = 0; n < 12; ++n)
            text += pieces[piece(rng)];
        for (int n = 0; n < 2; ++n)
            needle += pieces[piece(rng)];
        ASSERT_EQ(find_ignoring_case(text, needle), reference_find(text, needle))
            << text << " / " << needle;
    }
}

// The tag lines written out the plain way, line by line.
std::vector<std::string> reference_tag_results(std::string_view text, const Strings& tags) {
    Strings results;
    bool wanted = false;
    for (const std::string& raw : unicode::splitlines(text)) {
        std::string line = unicode::strip(raw);
        std::string lowered = unicode::lower(line);
        bool alone = false;
        bool inside = false;
        for (const std::string& tag : tags) {
            // Only the line is lower-cased, so the tags must be handed in as lower case.
            alone = alone || lowered == "#" + tag;
            inside = inside || lowered.find("#" + tag) != std::string::npos;
        }
        // A line that is nothing but a tag gives no result of its own. It asks for the opening
        // snippet of the text, which is added once after all the tag lines.
        if (alone) {
            wanted = true;
            continue;
        }
        if (!inside)
            continue;
        for (const std::string& tag : tags) {
            // The longest suffix must come first: with the bare tag first, "#work: x" would be
            // left as ": x". There is no stop after a hit, so "#work: #workx" loses both tags and
            // ends as "x".
            for (const char* suffix : {": ", ":", ""}) {
                Regex prefix("^" + Regex::escape("#" + tag + suffix), kIgnoreCase);
                line = prefix.sub([](const Match&) { return std::string(); }, line, 1);
            }
        }
        results.push_back(unicode::substr(unicode::strip(line), 0, 42));
    }
    if (wanted)
        results.push_back(get_text_with_dots(text, 0, 42));
    return results;
}

TEST(Day, TagResultsFollowTheRulesOnAnyText) {
    // Besides \n there are other line separators, among them \r\n, which is one break, and U+0085
    // and U+2028. The pieces also join into near misses such as "#workx".
    const std::string pieces[] = {
        "#work", "#WORK", "#Wörk", "#wörk",    ": ",           ":", " ",    "x", "\n",
        "\r\n",  "\r",    "\v",    "\xc2\x85", "\xe2\x80\xa8", "#", "work", "ä"};
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 16);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = count(rng); n > 0; --n)
            text += pieces[piece(rng)];
        for (const Strings& tags : {Strings{"work"}, Strings{"wörk", "work"}}) {
            ASSERT_EQ(get_search_results_for_tags(text, tags), reference_tag_results(text, tags))
                << ::testing::PrintToString(text);
        }
    }
}

TEST(Day, FindIgnoringCase) {
    using Range = std::pair<std::size_t, std::size_t>;
    // The needle has seven letters but the range spans six characters, 16 to 21, with 22 as the
    // exclusive end.
    EXPECT_EQ(find_ignoring_case("Ein Café in der Straße", "STRASSE"), (Range{16, 22}))
        << "ß is SS in upper case; the range covers the original characters";
    EXPECT_EQ(find_ignoring_case("Straße und mehr", "und"), (Range{7, 10}))
        << "positions after a ß are not shifted";
    EXPECT_EQ(find_ignoring_case("abc", "x"), std::nullopt);
}

TEST(Day, SearchByText) {
    Month month(2024, 5);
    Day day(month, 7,
            content("Lunch with Anna at the Bistro.", {{"Work", Strings{"Meeting at noon", "Call"}},
                                                       {"Bistro visits", std::nullopt},
                                                       {"Home", Strings{"bistro dinner"}}}));
    struct Case {
        const char* text;
        Strings results;
        const char* why;
    };
    // Bistro starts at 23, so the window opens at 2 and the cut falls on the blank at 5, which
    // drops "Lunch". A matching category without entries gives its own name, and entries come in
    // stored order, not sorted as get_entries gives them.
    const Case cases[] = {
        {"bistro",
         {"...  with Anna at the STARTBOLDBistroENDBOLD.", "Bistro visits", "bistro dinner"},
         "text, a category without entries, an entry"},
        {"work", {"Meeting at noon", "Call"}, "a matching category lists all its entries"},
        {"05-07", {"Lunch with Anna at the Bistro."}, "the date text gives the first snippet"},
        {"nowhere", {}, "no results"},
    };
    for (const auto& c : cases) {
        SearchResult r = day.search(c.text, {});
        EXPECT_EQ(r.first, "2024-05-07");
        EXPECT_EQ(r.second, c.results) << c.why;
    }
}

// The walk without copies gives the pairs get_category_content_pairs makes,
// in their order, whatever the keys and hashtags are.
TEST(Day, TheCategoryWalkGivesThePairs) {
    Month month(2024, 5);
    const DayContent contents[] = {
        content("#work and #home #work", {{"work", Strings{"Meeting"}}, {"x", {}}}),
        content("no tags", {{"a", Strings{"1", "2"}}, {"b", std::nullopt}, {"c", Strings{}}}),
        content("#a #b #a #c", {}),
        // A key given twice: a hashtag empties the first one only.
        content("#d", {{"d", Strings{"1"}}, {"d", Strings{"2"}}, {"e", Strings{"3"}}}),
        content("#Work #home #work #homework",
                {{"work", Strings{"Meeting"}}, {"Home office", Strings{"desk", "chair"}}}),
        content("", {}),
    };
    int number = 1;
    for (const DayContent& c : contents) {
        Day day(month, number++, c);
        CategoryPairs walked;
        // The walk hands over a null pointer where a pair may have no entries, so it must be
        // tested before it is followed. Both null and an empty list compare as an empty list here.
        day.for_each_category_content([&](const std::string& name, const Strings* entries) {
            walked.emplace_back(name, entries ? *entries : Strings{});
        });
        EXPECT_EQ(walked, day.get_category_content_pairs()) << c.text;
    }
}

TEST(Day, SearchInCategoriesWalksThePairs) {
    Month month(2024, 5);
    // work is a key with entries and a hashtag too: its pair has no entries.
    Day day(month, 1,
            content("#Work #home #work #homework",
                    {{"work", Strings{"Meeting"}}, {"Home office", Strings{"desk", "chair"}}}));
    // "Meeting" is missing because the hashtag emptied the work category, which leaves only its
    // name to report.
    EXPECT_EQ(day.search_in_categories("work"), (Strings{"work", "homework"}));
    // "Home office" matches by name and gives its entries, while the hashtags home and homework
    // have none and give their names. In the next search no name matches, so the entries are
    // compared one by one.
    EXPECT_EQ(day.search_in_categories("HOME"), (Strings{"desk", "chair", "home", "homework"}));
    EXPECT_EQ(day.search_in_categories("ch"), (Strings{"chair"}));
}

TEST(Day, SearchByTags) {
    Month month(2024, 5);
    struct Case {
        DayContent content;
        Strings tags;
        Strings results;
        const char* why;
    };
    // In "#a #b: x" taking off #a leaves a blank in front of #b, so the prefix of the second tag
    // no longer stands at the start of the line and stays.
    const Case cases[] = {
        {content("#Work: Meeting\nother line"), {"work"}, {"Meeting"}, "the tag line without tag"},
        {content("x #work here"), {"work"}, {"x #work here"}, "a tag inside the line stays"},
        {content("Intro\n#work\nmore"),
         {"work"},
         {"Intro #work more"},
         "a tag alone wants the text"},
        {content("t", {{"Big Project", Strings{"b", "a"}}}),
         {"big_project"},
         {"b", "a"},
         "entries of a category, compared escaped"},
        {content("#a #b: x"), {"a", "b"}, {"#b: x"}, "each tag's prefix is taken once, in order"},
        {content("plain", {{"work", std::nullopt}}),
         {"work"},
         {"plain"},
         "a category without entries and no tag line"},
        {content("no tags here"), {}, {}, "no tags, no text: nothing"},
    };
    for (const auto& c : cases) {
        Day day(month, 1, c.content);
        // An empty search text together with tags selects the search by tags. The last case has
        // neither and must find nothing, though the day has text.
        EXPECT_EQ(day.search("", c.tags).second, c.results) << c.why;
    }
}

}  // namespace
}  // namespace dayleaf
