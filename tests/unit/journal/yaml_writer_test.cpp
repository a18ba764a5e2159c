// The month files' own YAML writer must give libyaml's bytes exactly: the
// same quoting, folding and escapes, so that files written before and after
// it look the same and a save changes only what was edited.
#include "journal/yaml_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "journal/month_files.h"

namespace dayleaf {
namespace {

// Pieces that meet every rule of the choice of style: indicators at the start
// and inside, blanks before and after line breaks, characters that need
// escapes, words that read as other types, long runs that fold.
const char* const kPieces[] = {" ",
                               " ",
                               "  ",
                               "\n",
                               "\n\n",
                               "a",
                               "word",
                               "Grüße",
                               "€",
                               "東京",
                               "😀",
                               "'",
                               "\"",
                               "\\",
                               "#",
                               ": ",
                               ":",
                               "- ",
                               "-",
                               "?",
                               "? ",
                               ",",
                               "[",
                               "]",
                               "{",
                               "}",
                               "&",
                               "*",
                               "!",
                               "|",
                               ">",
                               "%",
                               "@",
                               "`",
                               "\t",
                               "\r",
                               "\x01",
                               "\x7f",
                               "\xc2\x85",
                               "\xc2\xa0",
                               "\xef\xbb\xbf",
                               "---",
                               "...",
                               "yes",
                               "null",
                               "1",
                               "0x1F",
                               "1.5",
                               "~",
                               "a rather long word",
                               "x y z"};

// Joins between 0 and max_pieces pieces, both included, so an empty text is possible. Taking the
// remainder of the generator's number, instead of using a standard distribution, avoids results
// that differ between standard libraries.
std::string random_text(std::mt19937& rng, int max_pieces) {
    std::string s;
    int n = static_cast<int>(rng() % (max_pieces + 1));
    for (int i = 0; i < n; ++i)
        s += kPieces[rng() % std::size(kPieces)];
    return s;
}

// Gives one to three days, each with a text and up to two names. A name either stands alone or has
// a list of zero to two entries, so the forms for no list and for an empty list both occur.
MonthContent random_month(std::mt19937& rng) {
    MonthContent content;
    int days = 1 + static_cast<int>(rng() % 3);
    for (int d = 1; d <= days; ++d) {
        DayContent c;
        // One text in four may have up to 200 pieces, long enough to be folded over several lines;
        // the others stay short, so the choice of quoting gets many different tries.
        c.text = random_text(rng, rng() % 4 == 0 ? 200 : 12);
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
            std::string name = random_text(rng, 5);
            if (rng() % 2) {
                // Without a value the name is written with null; an empty list, possible further
                // down, is written as {} instead.
                c.set(name, std::nullopt);
                continue;
            }
            std::vector<std::string> entries;
            for (int j = static_cast<int>(rng() % 3); j > 0; --j)
                entries.push_back(random_text(rng, rng() % 5 == 0 ? 60 : 5));
            c.set(name, entries);
        }
        content[d] = std::move(c);
    }
    return content;
}

TEST(YamlWriter, GivesLibyamlsBytesOnRandomMonths) {
    std::mt19937 rng(20261215);
    // Counts the months that were really compared. Without it the test would also pass if libyaml
    // refused every month.
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        MonthContent content = random_month(rng);
        std::string expected;
        // Only the call to libyaml stands in the try block. A month it refuses has no expected
        // bytes and is skipped, while an exception from the writer under test would fail the test.
        try {
            expected = emit_month_content_with_libyaml(content);
        } catch (const MonthFileWriteError&) {
            continue;
        }
        ++compared;
        ASSERT_EQ(emit_month_content(content), expected) << "month " << i;
    }
    // Allows fewer than one month in twenty to be skipped.
    EXPECT_GT(compared, 19000);
}

// Day texts as most are: long runs of words and single blanks, which the
// writer takes many bytes at a time, with now and then a piece from above
// where such a run ends (a blank after a break, a quote, a non-ASCII word
// straddling the width where lines fold).
TEST(YamlWriter, GivesLibyamlsBytesOnLongTexts) {
    const char* const words[] = {"the", "garden", "was", "quiet", "Grüße", "東京", "a"};
    std::mt19937 rng(20261218);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Gives 20 to 319 words, so the text is not empty and the pop_back below has something to
        // remove.
        int n = 20 + static_cast<int>(rng() % 300);
        for (int k = 0; k < n; ++k) {
            // About one word in twelve is swapped for a piece from the table, and about one
            // separator in twenty is a line break. This leaves long plain runs with an
            // interruption here and there.
            text += rng() % 12 == 0 ? kPieces[rng() % std::size(kPieces)]
                                    : words[rng() % std::size(words)];
            text += rng() % 20 == 0 ? "\n" : " ";
        }
        // Half of the texts lose their last blank or line break, because a text that ends in one
        // needs another style than a text that ends in a word. The last character is one byte
        // here, so no UTF-8 sequence is cut.
        if (rng() % 2)
            text.pop_back();
        MonthContent content;
        content[1].text = text;
        // The word at the end keeps the name from being empty, whatever the random part gives.
        content[1].set(random_text(rng, 3) + words[rng() % std::size(words)], std::nullopt);
        std::string expected;
        try {
            expected = emit_month_content_with_libyaml(content);
        } catch (const MonthFileWriteError&) {
            continue;
        }
        ASSERT_EQ(emit_month_content(content), expected) << "text " << i;
    }
}

TEST(YamlWriter, WritesMostMonthsItself) {
    // The writer must not leave everything to libyaml: single days with one
    // text each, as most days are, are its own.
    std::mt19937 rng(7);
    int own = 0;
    for (int i = 0; i < 2000; ++i) {
        // Drives the writer directly, without the fallback to libyaml: a mapping of months' days,
        // in it day 1, and in that the single key "text". Each mapping_start needs its mapping_end
        // before the document is closed.
        YamlWriter w;
        w.mapping_start();
        w.integer(1);
        w.mapping_start();
        w.scalar("text", true);
        std::string text = random_text(rng, 40);
        // The second argument is false for a text such as "yes" or "1", which would read back as
        // another type if it were written without quotes.
        w.scalar(text, !resolves_to_non_string(text));
        w.mapping_end();
        w.mapping_end();
        w.document_end();
        // Adds 1 when the writer got through by itself. All 2000 are demanded below, so a single
        // text given up is enough to fail.
        own += !w.failed();
    }
    EXPECT_EQ(own, 2000);
}

TEST(YamlWriter, Cases) {
    struct Case {
        std::string key;
        std::string text;
        const char* written;
        const char* why;
    };
    // 63 characters, the last one a blank, so that texts made from it end or join with a blank
    // where a case needs one.
    const std::string words = "one two three four five six seven eight nine ten eleven twelve ";
    // The folds can be worked out by column. The value starts at column 8 after "  text: ", and
    // the first twelve words with their blank lead to column 71. "two" then ends at 78, which is
    // still within the width, and "three" at 84, so the blank after "three" becomes the line
    // break. In the case with 78 times x, the first of three blanks turns into the break; the
    // other two would be lost as indentation, so a backslash marks where they begin.
    const Case cases[] = {
        {"text", "plain words", "1:\n  text: plain words\n", "plain"},
        {"text", "yes", "1:\n  text: 'yes'\n", "a boolean's plain form is quoted"},
        {"text", "it's\n\nnext", "1:\n  text: 'it''s\n\n\n    next'\n",
         "single quotes doubled, a break written twice"},
        {"text", "a  \nb", "1:\n  text: \"a  \\nb\"\n", "blanks before a break: double quotes"},
        {"text", "tab\there", "1:\n  text: \"tab\\there\"\n", "a tab is escaped"},
        {"text", words + words + "end",
         "1:\n  text: one two three four five six seven eight nine ten eleven twelve one two "
         "three\n"
         "    four five six seven eight nine ten eleven twelve end\n",
         "plain, folded at the first blank past column 80, indented"},
        {"text", words + words,
         "1:\n  text: 'one two three four five six seven eight nine ten eleven twelve one two "
         "three\n"
         "    four five six seven eight nine ten eleven twelve '\n",
         "a trailing blank: single quotes, folded alike"},
        {"text", words + " " + words + "\t",
         "1:\n  text: \"one two three four five six seven eight nine ten eleven twelve  one two "
         "three\n    four five six seven eight nine ten eleven twelve \\t\"\n",
         "double quotes folded"},
        {"text", std::string(78, 'x') + "   y\t",
         "1:\n  text: \""
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "\n    \\  y\\t\"\n",
         "a fold before a second blank keeps it with a backslash"},
        {"", "x", "1:\n  '': null\n  text: x\n", "an empty key is quoted"},
        {"- item", "x", "1:\n  '- item': null\n  text: x\n", "an indicator at the start"},
    };
    for (const Case& c : cases) {
        MonthContent content;
        content[1].text = c.text;
        // A key other than "text" is added as a name without entries, which explains the null in
        // the expected output.
        if (c.key != "text")
            content[1].set(c.key, std::nullopt);
        EXPECT_EQ(emit_month_content(content), c.written) << c.why;
        // Holds libyaml to the same literal, so a failure shows whether the writer or the
        // expectation is off.
        EXPECT_EQ(emit_month_content_with_libyaml(content), c.written) << c.why << " (libyaml)";
    }
    EXPECT_EQ(emit_month_content({}), "{}\n") << "an empty month";
    MonthContent empty_entries;
    empty_entries[2].text = "x";
    // A name with an empty list is not the same as a name without one: it must give {} and not
    // null, or the difference would be lost in the file.
    empty_entries[2].set("Work", std::vector<std::string>{});
    EXPECT_EQ(emit_month_content(empty_entries), "2:\n  Work: {}\n  text: x\n");
    EXPECT_EQ(emit_month_content_with_libyaml(empty_entries), "2:\n  Work: {}\n  text: x\n");
}

}  // namespace
}  // namespace dayleaf
