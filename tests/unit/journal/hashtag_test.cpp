/*
 * Checks the hashtag rules from three sides: the text of the assembled pattern, a table of texts
 * with the tags they must yield, and random texts on which the scan and the regular expression
 * must report the same spans. The table goes through a Month and its Day, so it covers what
 * callers of hashtags() get, lower-casing included, while the random test compares only start and
 * end positions.
 */
#include "journal/hashtag.h"

#include <gtest/gtest.h>

#include <random>

#include "journal/day.h"
#include "journal/month.h"

namespace dayleaf {
namespace {

// The Day is a reference into the local Month, so the tags have to leave as a value before the
// month goes away.
std::vector<std::string> tags_of(const std::string& text) {
    Month month(2024, 5);
    Day& day = month.get_day(1);
    day.set_text(text);
    return day.hashtags();
}

using Tags = std::vector<std::string>;

TEST(Hashtag, AssembledFromItsPieces) {
    EXPECT_EQ(HASHTAG_PATTERN(),
              "(^|[^\\w&#])(#|\\uFF03)(?![0-9a-fA-F]{6}\\b|include\\b|define\\b|ifdef\\b|"
              "ifndef\\b|endif\\b)(\\w*[^\\W\\d_]+\\w*)");
    // The groups are the character before the sign, the sign and the word. The lookahead "(?!...)"
    // captures nothing, so it does not count.
    EXPECT_EQ(HASHTAG().group_count(), 3u);
}

TEST(Hashtag, WhatIsATag) {
    struct Case {
        const char* text;
        Tags tags;
        const char* why;
    };
    // Each row isolates one part of the pattern. In "#c0ffee_x" six hex digits are followed by
    // "_", which is a word character, so "\b" fails and the colour rule does not apply.
    const Case cases[] = {
        {"#Work, #work and #2024",
         {"work", "work"},
         "lower-cased, repeats kept, digits alone no tag"},
        {"#ff0000 and #ABCDEF", {}, "six hex digits are a colour"},
        {"#abcdefg and #c0ffee_x", {"abcdefg", "c0ffee_x"}, "longer than a colour"},
        {"#include and #Define", {}, "preprocessor words, any case"},
        {"#includes", {"includes"}, "a longer word is a tag"},
        {"a#b &#123; ##tag", {}, "word character, & or # before the sign"},
        {"(#tag) x #tag.", {"tag", "tag"}, "punctuation around"},
        {"\xEF\xBC\x83tag", {"tag"}, "the fullwidth number sign"},
        {"#über", {"über"}, "letters of any script"},
        {"#a#b", {"a"}, "the second sign follows a word character"},
        {"first\n#second", {"second"}, "a line break before the sign"},
        {"#1a2", {"1a2"}, "digits around a letter"},
        {"#_", {}, "no letter"},
        {"text #Ärger_2", {"ärger_2"}, "non-ASCII upper case lowered"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tags_of(c.text), c.tags) << c.why;
}

TEST(Hashtag, TheFastScanFindsWhatTheExpressionFinds) {
    const std::string pieces[] = {"#",
                                  "\xEF\xBC\x83",
                                  "a",
                                  "B",
                                  "1",
                                  "_",
                                  " ",
                                  "&",
                                  "(",
                                  "ü",
                                  "\n",
                                  "ff",
                                  "0",
                                  "include",
                                  "x#",
                                  "ß",
                                  "٣",
                                  ".",
                                  "Include",
                                  "ENDIF",
                                  "\xE2\x84\xAA",
                                  "\xC5\xBF"};
    // The fixed seed repeats the same texts on each run with the same standard library.
    // Neighbouring pieces combine into border cases: "#", "ff", "ff", "ff" make a colour, and "_"
    // after them turns it into a tag.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = 0; n < 12; ++n)
            text += pieces[piece(rng)];
        std::vector<std::pair<std::size_t, std::size_t>> slow;
        std::vector<std::pair<std::size_t, std::size_t>> fast;
        HASHTAG().for_each(text, [&](const Match& m) { slow.emplace_back(m.start(), m.end()); });
        for_each_hashtag(text,
                         [&](const HashtagSpan& tag) { fast.emplace_back(tag.start, tag.end); });
        // ASSERT ends the test at the first text that differs, instead of reporting up to 5000 of
        // them.
        ASSERT_EQ(fast, slow) << ::testing::PrintToString(text);
    }
}

TEST(Hashtag, EscapeTag) {
    EXPECT_EQ(escape_tag("Work Meeting"), "work_meeting");
    EXPECT_EQ(escape_tag("ÄRGER im Büro"), "ärger_im_büro");
    EXPECT_EQ(escape_tag("a\tb"), "a\tb");  // only blanks become underscores
}

}  // namespace
}  // namespace dayleaf
