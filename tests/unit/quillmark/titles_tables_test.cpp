// Golden cases of titles (numbering, sections, anchors) and tables.
#include <gtest/gtest.h>

#include "quillmark/regex_bank.h"
#include "quillmark/titles.h"
#include "support/random_pieces.h"
#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

// The unnamed namespace keeps this type local: other converter tests define a Case of their own
// with different fields. The fields are filled by position in the arrays below, and since all four
// are C strings, swapped values would still compile.
struct Case {
    // Printed when a case fails. The generated test name carries just an index, so this text is
    // what tells a reader which rule broke.
    const char* why;
    const char* target;
    // Split at each "\n" into source lines before conversion, so "= A =\n= B =" is two lines and a
    // final "\n" would add an empty third one.
    const char* input;
    // Compared as one exact text, the output lines joined with "\n". A leading "\n" is therefore
    // an empty first line and a trailing "\n" an empty last line, and both count.
    const char* expected;
};

// Levels come from the number of marks. Going from level 1 to level 3 first opens a section with
// an empty h2, so three sections are open at the end and three closing tags follow. With "+" marks
// each level has its count: A, B, C at levels 1, 2, 1 give 1., 1.1. and 2., while a lone "++ B ++"
// gives 0.1. because nothing has raised the first count yet.
const Case kTitles[] = {
    {"a title opens a section that the end closes", "html",
     "= A =", "\n<section>\n<h1>A</h1>\n\n</section>"},
    {"a skipped level gets an untitled section", "html", "= A =\n=== B ===",
     "\n<section>\n<h1>A</h1>\n\n<section>\n<h2></h2>\n<section>\n<h3>B</h3>\n\n"
     "</section>\n</section>\n</section>"},
    {"a first title below level 1", "html",
     "== A ==", "\n<section>\n<h1></h1>\n<section>\n<h2>A</h2>\n\n</section>\n</section>"},
    {"titles of one level close each other", "html",
     "= A =\n= B =", "\n<section>\n<h1>A</h1>\n\n</section>\n<section>\n<h1>B</h1>\n\n</section>"},
    {"numbering", "html", "+ A +\n++ B ++\n+ C +",
     "\n<section>\n<h1>1. A</h1>\n\n<section>\n<h2>1.1. B</h2>\n\n</section>\n</section>\n"
     "<section>\n<h1>2. C</h1>\n\n</section>"},
    {"numbering from a deeper level", "html", "++ B ++",
     "\n<section>\n<h1></h1>\n<section>\n<h2>0.1. B</h2>\n\n</section>\n</section>"},
    {"txt numbering and underlines", "txt", "+ A +\n++ B ++\n+ C +",
     "\n  1. A\n  ====\n\n\n\t1.1. B\n\t======\n\n\n  2. C\n  ====\n"},
    {"txt title", "txt", "= Title =", "\n  Title\n  =====\n"},
    {"a label is the anchor", "html", "= A =[sec-1]",
     "\n<section id=\"sec-1\">\n<h1>A</h1>\n\n</section>"},
    // Not a title: the brackets then read as a named link.
    {"a label with a space is no title", "html", "= A =[a b]",
     "<p>\n= A =<a href=\"b\">a</a>\n</p>"},
    {"the closing run must match", "html", "== Title =", "<p>\n== Title =\n</p>"},
    {"more than five marks are no title", "html",
     "======= Title =======", "<p>\n======= Title =======\n</p>"},
    {"the title text is stripped and escaped", "html", "==   a < b   ==",
     "\n<section>\n<h1></h1>\n<section>\n<h2>a &lt; b</h2>\n\n</section>\n</section>"},
    {"blanks outside ASCII around the text are stripped too", "html",
     "= \u00a0A b\u3000 =", "\n<section>\n<h1>A b</h1>\n\n</section>"},
    {"letters outside ASCII at both ends stay", "html", "= \u00e9t\u00e9 =",
     "\n<section>\n<h1>\u00e9t\u00e9</h1>\n\n</section>"},
    {"titles get no inline marks", "html",
     "= **a** =", "\n<section>\n<h1>**a**</h1>\n\n</section>"},
    {"tex title", "tex", "= a_b =", "\n\\section*{a\\_b}\n"},
    {"tex numbered titles are numbered by LaTeX", "tex", "+ A +", "\n\n\\section{A}\n"},
    {"tex level-4 title", "tex", "==== D ====", "\n\\paragraph{}\\textbf{D}\\\\\n\n"},
    {"a title closes a paragraph", "html",
     "x\n= A =", "<p>\nx\n</p>\n\n<section>\n<h1>A</h1>\n\n</section>"},
};

// The bars after a cell say how many columns it covers: "| a || b |" takes 2 + 1 columns, hence
// three letters in the tex column list. One blank on each side of the text is the plain form and
// aligns left; more blanks on both sides centre the cell, and more on the left alone align it
// right.
const Case kTables[] = {
    {"a row ending in a bar has a border", "html", "| a | b |",
     "\n<table class=\"tableborder\">\n<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n</table>\n"},
    {"no border without the closing bar", "html", "| a | b",
     "\n<table>\n<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n</table>\n"},
    {"a title row", "html", "|| a | b |\n| c | d |",
     "\n<table class=\"tableborder\">\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n<tr>\n<td>c</td>\n"
     "<td>d</td>\n</tr>\n</table>\n"},
    {"two bars span two columns", "html", "| a || b |",
     "\n<table class=\"tableborder\">\n<tr>\n<td colspan=\"2\">a</td>\n<td>b</td>\n</tr>\n"
     "</table>\n"},
    {"three bars span three columns", "html", "| a ||| b",
     "\n<table>\n<tr>\n<td colspan=\"3\">a</td>\n<td>b</td>\n</tr>\n</table>\n"},
    {"space on both sides centres a cell", "html", "|  a  | b |",
     "\n<table class=\"tableborder\">\n<tr>\n<td class=\"center\">a</td>\n<td>b</td>\n</tr>\n"
     "</table>\n"},
    {"space on the left aligns right", "html", "|   a | b |",
     "\n<table class=\"tableborder\">\n<tr>\n<td class=\"right\">a</td>\n<td>b</td>\n</tr>\n"
     "</table>\n"},
    {"a leading space centres the table", "html", " | a |",
     "\n<table style=\"margin-left: auto; margin-right: auto;\" class=\"tableborder\">\n<tr>\n"
     "<td>a</td>\n</tr>\n</table>\n"},
    {"cells are formatted", "html", "| **a** | [p.png] |",
     "\n<table class=\"tableborder\">\n<tr>\n<td><strong>a</strong></td>\n"
     "<td><img class=\"center\" src=\"p.png\" alt=\"\"></td>\n</tr>\n</table>\n"},
    {"a line that is no row ends the table", "html", "| a |\nx",
     "\n<table class=\"tableborder\">\n<tr>\n<td>a</td>\n</tr>\n</table>\n\n<p>\nx\n</p>"},
    {"a blank line ends the table", "html", "| a |\n\n| b |",
     "\n<table class=\"tableborder\">\n<tr>\n<td>a</td>\n</tr>\n</table>\n\n"
     "<table class=\"tableborder\">\n<tr>\n<td>b</td>\n</tr>\n</table>\n"},
    {"tex table", "tex", "| a | b |", "\n\\begin{tabular}{@{}ll@{}}\na & b \\\\\n\\end{tabular}\n"},
    {"tex title row", "tex", "|| a | b |",
     "\n\\begin{tabular}{@{}ll@{}}\na & b \\\\\n\\midrule\n\\end{tabular}\n"},
    {"tex span", "tex", "| a || b |",
     "\n\\begin{tabular}{@{}lll@{}}\n\\multicolumn{2}{l}{a} & b \\\\\n\\end{tabular}\n"},
    {"tex column alignment comes from the first row", "tex", "|  a  |   b |\n| c | d |",
     "\n\\begin{tabular}{@{}cr@{}}\na & b \\\\\nc & d \\\\\n\\end{tabular}\n"},
    {"tex cells are escaped", "tex", "| a_b | 5% |",
     "\n\\begin{tabular}{@{}ll@{}}\na\\_b & 5\\% \\\\\n\\end{tabular}\n"},
};

// The fixture adds nothing of its own; it carries the Case and names the suite. With the prefix
// given below, these tests run as Golden/Titles, apart from the plain tests further down, which
// run as Titles.
class Titles : public ::testing::TestWithParam<Case> {};
TEST_P(Titles, Converts) {
    const Case& c = GetParam();
    EXPECT_EQ(body(c.target, c.input), c.expected) << c.why;
}
// Cases are numbered by their place in the array, so one inserted in the middle shifts the test
// names of those after it.
INSTANTIATE_TEST_SUITE_P(Golden, Titles, ::testing::ValuesIn(kTitles));

class Tables : public ::testing::TestWithParam<Case> {};
// Runs the same check as for titles, but as a suite of its own, so that a filter can pick the
// table cases alone.
TEST_P(Tables, Converts) {
    const Case& c = GetParam();
    EXPECT_EQ(body(c.target, c.input), c.expected) << c.why;
}
INSTANTIATE_TEST_SUITE_P(Golden, Tables, ::testing::ValuesIn(kTables));

// The titles use "=" marks, which carry no number by default; the setting makes them count like
// "+" titles.
TEST(Titles, EnumTitleNumbersEveryTitle) {
    Settings s = settings("html");
    s.set("enum-title", 1L);
    // Given custom settings, body converts a copy of them and uses its target argument just to
    // decide whether to drop the html wrapper. The two must name the same target.
    EXPECT_EQ(body("html", "= A =\n== B ==", &s),
              "\n<section>\n<h1>1. A</h1>\n\n<section>\n<h2>1.1. B</h2>\n\n</section>\n"
              "</section>");
}

// Calls the converter directly because body returns the text lines alone and drops marked_toc.
TEST(Titles, MarkedTocListsEveryTitle) {
    Settings s = settings("html");
    s.set("toc", 1L);
    Converter c;
    // Anchors count every title, labelled or not: Sub keeps its own label s but still uses up
    // number 2, so N gets toc3. Title numbers count separately, which is why N, the first "+"
    // title, is 1. and not 2. Each level indents its entry by two more blanks.
    ConvertResult r = c.convert(lines_of("= Intro =\n== Sub ==[s]\n+ N +\n= x\"y ="), s);
    EXPECT_EQ(r.marked_toc, (std::vector<std::string>{
                                "  - [\"\"Intro\"\" #toc1]",
                                "    - [\"\"Sub\"\" #s]",
                                "  - [\"\"1. N\"\" #toc3]",
                                "  - [\"\"x\"y\"\" #toc4]",
                            }));
    // The same converter runs again: a count left over from N would turn 0.1. into 1.1., so this
    // also shows that numbering starts afresh. The txt entries have no link or dash, and they are
    // listed although toc is not set here.
    Settings t = settings("txt");
    EXPECT_EQ(c.convert(lines_of("= A =\n++ B ++"), t).marked_toc,
              (std::vector<std::string>{"  \"\"A\"\"", "    \"\"0.1. B\"\""}));
}

// Title lines read by hand give the groups the title patterns give, or
// leave the line to them; checked on random lines of marks, brackets,
// labels, blanks and text.
TEST(Titles, TheHandReadingIsThePatterns) {
    // Lines shaped like titles: blanks, a run of marks, text, a run of
    // marks, a label and blanks, each part at random (marks of the other
    // kind too), now and then a character outside printable ASCII.
    const std::vector<std::string> blanks = {"", "", " ", "  ", "\t", " \t"};
    // Runs of one to five equal marks can make a title; six marks, mixed marks and the empty run
    // must be turned down.
    const std::vector<std::string> runs = {"=",  "==",    "===", "=====", "======", "+",
                                           "++", "+++++", "",    "=+",    "+="};
    // Marks, brackets and whole pieces such as "[a]" and "= b =" also occur inside the text, so
    // that both readings must agree on where the title text ends and the closing run or label
    // begins.
    const std::vector<std::string> text = {"a",  "T",  "x y", " ",   "=",     "+", "[",
                                           "]",  "-",  "_",   "[a]", "= b =", "%", "#t",
                                           "\\", "''", "\t",  ".",   "a]",    "[b"};
    const std::vector<std::string> labels = {"",      "",  "",  "[a]",  "[a-b_1]", "[]",
                                             "[a b]", "[", "]", "[x]y", "[é]"};
    const std::vector<std::string> odd = {"é", "\u00a0", "\x7f", "\v", "\x01", "\u2028"};
    const RegexBank& rx = getRegexes();
    dayleaf::testing::RandomPieces random(0x7157ull);
    std::size_t titles = 0;
    std::size_t by_hand = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string line = random.piece(blanks) + random.piece(runs) + random.text(text, 6) +
                           random.piece(runs) + random.piece(labels) + random.piece(blanks);
        // About one line in sixteen gets such a character. The + 1 allows a place after the last
        // byte and keeps the divisor above zero for an empty line.
        if (random.next() % 16 == 0)
            line.insert(random.next() % (line.size() + 1), random.piece(odd));
        // Every line is read once for each kind of mark, so a line of "=" marks also checks that
        // the "+" reading rejects it.
        for (const char mark : {'=', '+'}) {
            const Regex& pattern = mark == '=' ? rx.title : rx.numtitle;
            std::optional<Match> m = pattern.match(line, 0, Utf::kTrusted);
            TitleParts parts;
            const TitleRead read = read_title(line, mark, parts);
            // Here the hand reading gives no answer and leaves the line to the pattern, so there
            // is nothing to compare.
            if (read == TitleRead::kAsk)
                continue;
            ++by_hand;
            // Must be an ASSERT: the lines below read groups from m, which is possible only once
            // both readings agree that there is a match.
            ASSERT_EQ(read == TitleRead::kTitle, m.has_value()) << mark << " \"" << line << "\"";
            if (!m)
                continue;
            ++titles;
            EXPECT_EQ(parts.id, m->group("id")) << line;
            EXPECT_EQ(parts.txt, m->group("txt")) << line;
            EXPECT_EQ(parts.label, m->group("label")) << line;
        }
    }
    // The lines do hold titles, and most are read by hand.
    EXPECT_GT(titles, 1000u);
    // Two readings of 40000 lines make 80000, so more than three quarters must be decided by hand.
    // Without this floor, a read_title that always answered kAsk would skip every comparison and
    // the loop would pass.
    EXPECT_GT(by_hand, 60000u);
}

}  // namespace
}  // namespace dayleaf::quillmark::test
