// The search for the first of a set of bytes, held against a plain loop.
#include "util/byte_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/random_pieces.h"

namespace dayleaf {
namespace {

// The expected answers come from std::string::find and a plain loop over single bytes, so a
// mistake in the set's own way of searching cannot cancel itself out in the comparison.
TEST(AsciiByteSet, FindsWhatAPlainLoopFinds) {
    // The first set opens with a NUL byte, so its length of 12 is given; built from the bare
    // literal, the string would end before its first byte and be empty.
    const std::vector<std::string> sets = {
        std::string("\0#$&%{}~^<|>", 12),
        "&<>",
        // A byte of every row and of every high half below 0x80.
        "\x01\x1f 0@P`p\x7f/?O_o",
    };
    // Bytes from 0x80 up belong to none of the sets but resemble members. 0xc0 with its top bit
    // cleared is 0x40, the @ of the third set, so a lookup that dropped that bit would report a
    // false hit.
    const std::vector<std::string> pieces = {"a",
                                             "word ",
                                             "       ",
                                             "e",
                                             "é",
                                             "€",
                                             "\xff",
                                             "\x80",
                                             std::string(1, '\0'),
                                             "#",
                                             "$",
                                             "&",
                                             "%",
                                             "{",
                                             "}",
                                             "~",
                                             "^",
                                             "<",
                                             "|",
                                             ">",
                                             "\x01",
                                             "\x1f",
                                             "0",
                                             "@",
                                             "P",
                                             "`",
                                             "p",
                                             "\x7f",
                                             "/",
                                             "?",
                                             "O",
                                             "_",
                                             "o",
                                             "\x8f",
                                             "\xc0",
                                             "\x3c\x3e",
                                             "a long run of ordinary words "};
    dayleaf::testing::RandomPieces random(0xB5AD4ECEDA1CE2A9ull);
    std::size_t found = 0;
    for (const std::string& bytes : sets) {
        const AsciiByteSet set(bytes);
        for (int round = 0; round < 20000; ++round) {
            // Texts of a few bytes to a few hundred, searched from anywhere.
            const std::string text = random.text(pieces, round % 2 == 0 ? 6 : 60);
            // The modulus is the size plus one, so the start may equal the size. The loop below
            // then runs zero times and npos is expected. It also keeps an empty text from causing
            // a division by zero.
            const std::size_t from = random.next() % (text.size() + 1);
            std::size_t expected = std::string::npos;
            for (std::size_t i = from; i < text.size(); ++i) {
                if (bytes.find(text[i]) != std::string::npos) {
                    expected = i;
                    break;
                }
            }
            // Hits are counted because two npos results also compare equal.
            found += expected != std::string::npos ? 1 : 0;
            ASSERT_EQ(set.find(text, from), expected)
                << "from " << from << " in \"" << text << "\"";
        }
        // The counter is an int because a char could not hold 256 and the loop would not end. The
        // cast turns the upper half into the same char values a text holds.
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(set.contains(static_cast<char>(c)),
                      bytes.find(static_cast<char>(c)) != std::string::npos);
    }
    // Three sets of 20000 rounds make 60000 searches, and more than a third of them must find
    // something. Otherwise the comparison above could pass with little but npos on both sides.
    EXPECT_GT(found, 20000u);
}

}  // namespace
}  // namespace dayleaf
