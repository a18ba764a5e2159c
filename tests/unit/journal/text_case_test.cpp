/*
 * Checks the fast case conversion against the slower helpers in util/unicode.h on random texts,
 * and its position marks on one worked example.
 */
#include "journal/text_case.h"

#include <gtest/gtest.h>

#include <random>

#include "util/unicode.h"

namespace dayleaf {
namespace {

TEST(TextCase, AgreesWithTheUnicodeHelpers) {
    // Long ASCII runs go eight bytes at a step; the rest one character at a time.
    const std::string pieces[] = {
        "a", "Z", "@", "[", "`", "{",  "Hello World! ",       "ß", "ẞ", "İ",  "ı", "Σ", "σ", "ς",
        "ǅ", "ﬁ", "Ä", "ä", "😀", "\n", "0123456789abcdefXYZ", "ΐ", "Ⅻ", "ꭰ"};
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 20);
    std::string out;
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = count(rng); n > 0; --n)
            text += pieces[piece(rng)];
        // The same string takes every result, so each call has to replace what the last one left.
        upper_into(out, text);
        ASSERT_EQ(out, unicode::upper(text)) << text;
        lower_into(out, text);
        ASSERT_EQ(out, unicode::lower(text)) << text;
    }
}

TEST(TextCase, MarksPlaceEveryByteOfTheUpperCase) {
    std::string out;
    std::vector<CaseMark> marks;
    upper_into(out, "aßb😀", &marks);
    EXPECT_EQ(out, "ASSB😀");
    ASSERT_EQ(marks.size(), 2u);
    // ASCII letters get no mark. ß is character 1 at byte 1, and the emoji is character 3 at byte
    // 4, before and after.
    EXPECT_EQ(marks[0].out, 1u);
    EXPECT_EQ(marks[0].out_length, 2u) << "ß became SS";
    EXPECT_EQ(marks[0].index, 1u);
    EXPECT_EQ(marks[0].in, 1u);
    EXPECT_EQ(marks[0].in_length, 2u);
    EXPECT_EQ(marks[1].out, 4u);
    EXPECT_EQ(marks[1].index, 3u);
    EXPECT_EQ(marks[1].in, 4u);
}

}  // namespace
}  // namespace dayleaf
