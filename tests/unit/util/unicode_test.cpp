/*
 * Pins down how the UTF-8 helpers repair malformed bytes, count in code points, trim and split
 * text, map case and classify characters. The tests share no state: each passes literals to free
 * functions and compares what comes back. Malformed input is written as hex escapes, and the bytes
 * EF BF BD in expected results are U+FFFD, the replacement character.
 */
#include "util/unicode.h"

#include <gtest/gtest.h>

namespace dayleaf::unicode {
namespace {

TEST(Unicode, MakeValidReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string in;
        std::string out;
        const char* why;
    };
    // Literals such as "a\xFF" "b" are split because a hex escape takes every hex digit that
    // follows, so "\xFFb" would be a single escape. The NUL case passes its length of 3, as the
    // text would otherwise end at the NUL.
    const Case cases[] = {
        {"plain", "plain", "ASCII unchanged"},
        {"\xC3\xA4", "\xC3\xA4", "valid two-byte sequence kept"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "invalid lead byte"},
        {"\xE2\x82", "\xEF\xBF\xBD", "truncated three-byte sequence is one replacement"},
        {"\xE2\x82"
         "x",
         "\xEF\xBF\xBD"
         "x",
         "truncated sequence followed by ASCII"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "overlong encoding: two replacements"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "surrogates are invalid"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "NUL bytes are kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make_valid(c.in), c.out) << c.why;
        // Expected validity is derived from the table: input counts as valid exactly when repair
        // leaves it unchanged.
        EXPECT_EQ(is_valid(c.in), std::string(c.in) == std::string(c.out)) << c.why;
    }
}

TEST(Unicode, LengthsAndSlicesAreInCodePoints) {
    const std::string s = "Grüße, 日本";
    EXPECT_EQ(length(s), 9u);
    // The end index is exclusive: indexes 2, 3 and 4 hold ü, ß and e. An end before the start
    // gives an empty string, and one past the length is clamped.
    EXPECT_EQ(substr(s, 2, 5), "üße");
    EXPECT_EQ(substr(s, 7), "日本");
    EXPECT_EQ(substr(s, 5, 2), "");
    EXPECT_EQ(substr(s, 8, 100), "本");
    // Index 6 is byte 8, because ü and ß take two bytes each; mapping back must give 6 again.
    EXPECT_EQ(char_index(s, byte_offset(s, 6)), 6u);
}

TEST(Unicode, WhiteSpaceFollowsUnicode) {
    EXPECT_EQ(strip("\u3000\t x y \u00A0\n"), "x y");
    EXPECT_EQ(strip("\x1c"
                    "a"
                    "\x1f"),
              "a");
    EXPECT_EQ(lstrip("  a "), "a ");
    EXPECT_EQ(rstrip("  a \u2029"), "  a");
    // The second argument is a set of code points, not a prefix or suffix, so their order does not
    // matter.
    EXPECT_EQ(strip_chars("..#tag!_", U".#!_"), "tag");
    EXPECT_EQ(split_whitespace("  one\u2003two\nthree  "),
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(split_whitespace(" \t ").empty());
}

TEST(Unicode, SplitLinesAtEveryUnicodeBreak) {
    // "\r\n" counts as one break, otherwise an empty line would appear between b and c. In "\ff"
    // the second f is text.
    EXPECT_EQ(splitlines("a\nb\r\nc\rd\ve\ff\x1cg\u0085h\u2028i\u2029j"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    // A final break does not start an empty line, but an inner empty line stays.
    EXPECT_EQ(splitlines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitlines("a\r\nb", true), (std::vector<std::string>{"a\r\n", "b"}));
    EXPECT_TRUE(splitlines("").empty());
}

TEST(Unicode, CaseMappingIsFull) {
    EXPECT_EQ(upper("straße"), "STRASSE");
    EXPECT_EQ(lower("ÄPFEL"), "äpfel");
    EXPECT_EQ(upper("ǆ"), "Ǆ");
}

TEST(Unicode, CharacterClassesMatchPythonStr) {
    EXPECT_TRUE(is_alpha(U'ü'));
    EXPECT_TRUE(is_alpha(U'日'));
    EXPECT_FALSE(is_alpha(U'1'));
    EXPECT_TRUE(is_digit(U'٣'));  // Arabic-Indic digit three
    // ½ is numeric without being a decimal digit, yet it counts as alphanumeric.
    EXPECT_TRUE(is_alnum(U'½'));
    EXPECT_FALSE(is_alnum(U'_'));
}

TEST(Unicode, PrintableEscapesControls) {
    EXPECT_EQ(printable("a\\b\n\t\x01ü"), "a\\\\b\\n\\t\\x01ü");
}

TEST(Unicode, ReplaceAllAndSplit) {
    EXPECT_EQ(replace_all("aXbXX", "X", "yz"), "ayzbyzyz");
    EXPECT_EQ(split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
}

}  // namespace
}  // namespace dayleaf::unicode
