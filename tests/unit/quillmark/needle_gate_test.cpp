// The gate that tells which pre-processing filters hold a needle of a line,
// held against each filter's own test on random lines.
#include "quillmark/needle_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/random_pieces.h"

namespace dayleaf::quillmark::test {
namespace {

// Needles like the program's (a backslash, the hashtag signs, a brace, a
// bracket) and others: shared by several filters, outside ASCII alone or
// beside ASCII, none at all.
FilterList needled(std::size_t count) {
    const std::vector<std::string> needles = {"\\", "#\xEF", "{",        "[",  "[",    "$",
                                              "",   "\xE2",  "\xC3\xE2", "a[", "\x01", "\x7F\xFF"};
    FilterList filters;
    for (std::size_t i = 0; i < count; ++i)
        filters.emplace_back("x", "y", needles[i % needles.size()]);
    return filters;
}

const std::vector<std::string> kPieces = {
    "word ", "a",    " ",   "\\", "\\\\",      "#tag ",        "\xEF\xBC\x83", "{",
    "}",     "[",    "]",   "$",  "é",         "\xE2\x80\x9C", "\xC3\xA4",     "\x01",
    "\x7F",  "\xFF", "<p>", "x",  "[[link]] ", "0123456789",
};

// Exactly the filters whose needles the line holds, for short lines read
// byte by byte and long ones searched, with the needle at the start, in the
// middle or as the last byte.
TEST(NeedleGate, LetsThroughExactlyTheFiltersWhoseNeedlesALineHolds) {
    const FilterList filters = needled(24);
    const NeedleGate gate(filters);
    dayleaf::testing::RandomPieces random(0x9E3779B97F4A7C15ull);
    std::size_t left_out = 0;
    std::size_t let_through = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line = random.text(kPieces, round % 2 == 0 ? 6 : 40);
        // Lines of words alone, where a single needle decides.
        if (round % 5 == 0)
            line = std::string(round % 70, 'w') + random.piece(kPieces);
        const std::uint64_t open = gate.candidates(line);
        for (std::size_t i = 0; i < filters.size(); ++i) {
            const bool may = filters[i].may_match(line);
            ASSERT_EQ((open >> i & 1) != 0, may)
                << "filter " << i << " (needles \"" << filters[i].needles << "\") on \"" << line
                << "\"";
            (may ? let_through : left_out) += 1;
        }
        ASSERT_EQ(open >> filters.size(), 0u) << line;
    }
    EXPECT_GT(left_out, 100000u);
    EXPECT_GT(let_through, 100000u);
}

// Past the sixty-fourth filter the gate says nothing: those filters ask for
// themselves.
TEST(NeedleGate, GatesTheFirstSixtyFourFiltersOnly) {
    const FilterList filters = needled(70);
    const NeedleGate gate(filters);
    const std::vector<std::string> lines = {"", "[", "plain words without a needle",
                                            "\\ and { " + std::string(40, 'x')};
    for (const std::string& line : lines) {
        const std::uint64_t open = gate.candidates(line);
        for (std::size_t i = 0; i < NeedleGate::kGated; ++i)
            EXPECT_EQ((open >> i & 1) != 0, filters[i].may_match(line)) << i << " " << line;
    }
}

}  // namespace
}  // namespace dayleaf::quillmark::test
