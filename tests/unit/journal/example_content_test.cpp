/*
 * Pins down the two example days: their tags, their headings and the order of their lines. The
 * texts are split at line breaks and compared by index, so adding or removing a line moves
 * everything after it and needs changes here. Fixed lines are compared whole, longer ones only by
 * a word or a beginning. Sizes are asserted first because the later checks index without a bounds
 * test.
 */
#include "journal/example_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {
namespace {

// The tags a day's text carries, as the journal reads them: the hashtag
// grammar, case-insensitive, tag text lower-cased.
std::vector<std::string> tags_of(const std::string& text) {
    // Group 3 is the tag text. The sign must stand at the start or after a character other than a
    // word character, & or #, so "a#b" holds no tag. The lookahead rejects six hex digits such as
    // #ffcc00 and words such as #include, and the last group needs at least one letter, so #123
    // fails too.
    static const Regex hashtag(
        R"((^|[^\w&#])(#|\uFF03)(?![0-9a-fA-F]{6}\b|include\b|define\b|ifdef\b|ifndef\b|endif\b)(\w*[^\W\d_]+\w*))",
        kIgnoreCase);
    std::vector<std::string> tags;
    // Tags keep the order of the text and repeats are not removed, so the comparisons below also
    // check order and number.
    for (const Match& m : hashtag.find_all(text))
        tags.push_back(unicode::lower(m.str(3)));
    return tags;
}

TEST(ExampleContent, TwoTextOnlyDaysWithTheirTags) {
    const std::vector<DayContent> days = example_content();
    ASSERT_EQ(days.size(), 2u);
    for (const DayContent& day : days)
        EXPECT_TRUE(day.categories.empty());
    // These three tags make the tag pane and the cloud non-empty from the start.
    EXPECT_EQ(tags_of(days[0].text), std::vector<std::string>{"hashtags"});
    EXPECT_EQ(tags_of(days[1].text), (std::vector<std::string>{"work", "family"}));
}

TEST(ExampleContent, WelcomeDayLayout) {
    const std::vector<std::string> lines = unicode::split(example_content()[0].text, "\n");
    // The 19 lines are the greeting, 8 lines up to the save heading, 5 save sentences and 5
    // closing lines.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_TRUE(unicode::starts_with(
        lines[0],
        "Hello! Some example text has been added to help you start and you can erase it "
        "whenever you like. "));
    EXPECT_NE(lines[0].find("\"Help\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"Contents\""), std::string::npos);
    const std::vector<std::string> expected_rest = {
        "",
        "=== Preview ===",
        "There are two modes in Dayleaf, the __edit__ mode and the __preview__ mode. Click on "
        "Edit above to see the difference.",
        "",
        "=== Tags ===",
        "Tagging is easy. Just use #hashtags like on twitter.",
        "",
        "=== Save and Export ===",
    };
    // The list starts at the second line, so entry i is lines[i + 1], and the message counts from
    // 1 as an editor does.
    for (std::size_t i = 0; i < expected_rest.size(); ++i) {
        EXPECT_EQ(lines[i + 1], expected_rest[i]) << "line " << i + 2;
    }
    // Five save sentences, one per line, and nothing empty among them.
    for (std::size_t i = 9; i < 14; ++i)
        EXPECT_FALSE(unicode::strip(lines[i]).empty()) << i;
    EXPECT_NE(lines[11].find("Backup"), std::string::npos);
    EXPECT_NE(lines[13].find("Export"), std::string::npos);
    const std::vector<std::string> expected_end = {
        "",
        "If you encounter any errors, please drop me a note so I can fix them.",
        "Any feedback is appreciated.",
        "",
        "Have a nice day!",
    };
    for (std::size_t i = 0; i < expected_end.size(); ++i) {
        EXPECT_EQ(lines[14 + i], expected_end[i]) << "line " << 15 + i;
    }
}

TEST(ExampleContent, MultipleEntriesDayLayout) {
    const std::vector<std::string> lines = unicode::split(example_content()[1].text, "\n");
    // The second heading is at index 10, so 12 lines means that at least one more follows it.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "=== Multiple entries ===");
    EXPECT_NE(lines[1].find("\"=== Work ===\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"=== Family ===\""), std::string::npos);
    // Parentheses matter here: they give twenty equals signs, while braces would make a string of
    // two characters.
    const std::string bar(20, '=');
    const std::vector<std::string> skeleton = {"", bar, "", "=== Work ==="};
    for (std::size_t i = 0; i < skeleton.size(); ++i)
        EXPECT_EQ(lines[2 + i], skeleton[i]);
    // Index 6, the line under the Work heading, is left unchecked, so its wording may change as
    // long as it stays one line.
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], bar);
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "=== Family ===");
}

}  // namespace
}  // namespace dayleaf
