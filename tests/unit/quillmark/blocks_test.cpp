// Golden cases of the block constructs: (input, target, expected body).
#include <gtest/gtest.h>

#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

// One conversion to check. The members are plain pointers to literals, so rows can be copied
// freely and nothing has to be released. Rows are filled by position, and three of the members
// being interchangeable texts, a swapped pair would still compile.
struct Case {
    // Goes into the failure message, since gtest tells the cases of a suite apart by their number.
    const char* why;
    // One of html, tex and txt. The targets differ in more than their tags: the same two-item list
    // is wrapped in <ul> for html, becomes a compactitem for tex and keeps its dashes for txt.
    const char* target;
    // Blanks count: "- a" is a list item, "-  item" with two spaces is paragraph text, and a
    // leading tab opens a quote.
    const char* input;
    // The whole body as one text, compared exactly, so empty lines matter. A leading "\n" is an
    // empty first line and a trailing one an empty last line, as lists have in html; html
    // paragraphs have neither.
    const char* expected;
};

// Rows of one group often differ by a single step, which shows where a rule changes. Nineteen
// equals signs are text and twenty a bar. One blank line inside a list leaves "<p></p>" in the
// item, two close the list. Quote depth follows the tabs of each line: depths 1, 2, 1, 0 open two
// quotes, close the inner one, then the outer one. For tex the depth stops at six, so seven tabs
// still give six quotations. When a rule changes, look at the neighbouring rows as well as the one
// that fails.
const Case kCases[] = {
    // Paragraphs.
    {"lines without blank lines are one paragraph", "html", "a\nb\nc", "<p>\na\nb\nc\n</p>"},
    {"a blank line makes two paragraphs", "html", "a\n\nb", "<p>\na\n</p>\n<p>\nb\n</p>"},
    {"txt paragraphs are separated by one blank line", "txt", "a\n\nb", "\na\n\nb\n"},
    {"tex paragraph", "tex", "a\nb", "\na\nb\n"},
    {"blank lines alone give nothing", "html", "\n  \n\t\n", ""},

    // Lists.
    {"nested list inside the first item", "html", "- a\n  - b\n- c",
     "\n<ul>\n<li>a\n  <ul>\n  <li>b\n  </li>\n  </ul>\n</li>\n<li>c\n</li>\n</ul>\n"},
    {"one blank line inside a list is an empty paragraph", "html", "- a\n\n- b",
     "\n<ul>\n<li>a\n<p></p>\n</li>\n<li>b\n</li>\n</ul>\n"},
    {"two blank lines end the list", "html", "- a\n\n\n- b",
     "\n<ul>\n<li>a\n</li>\n</ul>\n\n<ul>\n<li>b\n</li>\n</ul>\n"},
    {"a lone mark closes the list", "html", "- a\n-\ntext",
     "\n<ul>\n<li>a\n</li>\n</ul>\n\n<p>\ntext\n</p>"},
    {"another mark at the same indentation starts another list", "html", "- a\n+ b",
     "\n<ul>\n<li>a\n</li>\n</ul>\n\n<ol>\n<li>b\n</li>\n</ol>\n"},
    {"an item back at the outer indentation joins the outer list", "html", "- a\n  - b\n+ c",
     "\n<ul>\n<li>a\n  <ul>\n  <li>b\n  </li>\n  </ul>\n</li>\n<li>c\n</li>\n</ul>\n"},
    {"a title line inside a list is item text", "html",
     "- a\n= T =", "\n<ul>\n<li>a\n= T =\n</li>\n</ul>\n"},
    {"continuation lines belong to the item", "html", "- a\nmore",
     "\n<ul>\n<li>a\nmore\n</li>\n</ul>\n"},
    {"-item and two spaces are no items", "html", "-item\n-  item", "<p>\n-item\n-  item\n</p>"},
    {"a lone mark of another kind does not close", "html", "- a\n+",
     "\n<ul>\n<li>a\n+\n</li>\n</ul>\n"},
    {"a comment between two blank lines does not stop the second", "html", "- a\n\n% note\n\n- b",
     "\n<ul>\n<li>a\n</li>\n</ul>\n\n<ul>\n<li>b\n</li>\n</ul>\n"},
    {"txt numbered list counts its items", "txt", "+ one\n+ two", "\n1. one\n2. two\n"},
    {"txt bullet list", "txt", "- a\n- b", "\n- a\n- b\n"},
    {"tex compact list", "tex", "- a\n- b",
     "\n\\begin{compactitem}\n\\item a\n\\item b\n\\end{compactitem}\n"},
    {"tex list with a paragraph break is not compact", "tex", "- a\n\n- b",
     "\n\\begin{itemize}\n\\item a\n\n\\item b\n\\end{itemize}\n"},
    {"tex numbered list", "tex", "+ a", "\n\\begin{compactenum}\n\\item a\n\\end{compactenum}\n"},
    {"definition list", "html", ": term\ndefinition",
     "\n<dl>\n<dt>term</dt><dd>\ndefinition\n</dd>\n</dl>\n"},
    {"definition with an empty term", "html", ": \ndef",
     "\n<dl>\n<dt></dt><dd>\ndef\n</dd>\n</dl>\n"},
    {"a lone colon closes the definition list", "html", ": t\nd\n:\nx",
     "\n<dl>\n<dt>t</dt><dd>\nd\n</dd>\n</dl>\n\n<p>\nx\n</p>"},
    {"tex definition list", "tex", ": term\ndef",
     "\n\\begin{compactdesc}\n\\item[term]\ndef\n\\end{compactdesc}\n"},
    {"html keeps the indentation of nested items", "html", "- a\n    + b",
     "\n<ul>\n<li>a\n    <ol>\n    <li>b\n    </li>\n    </ol>\n</li>\n</ul>\n"},
    {"a tab never indents a list item", "html", "- a\n\t- b",
     "\n<ul>\n<li>a\n</li>\n</ul>\n\n\t<blockquote>\n\t- b\n\t</blockquote>"},

    // Quotes.
    {"two tabs open two quotes, one closes the inner, none both", "html", "\tq1\n\t\tq2\n\tq3\nx",
     "\t<blockquote>\n\tq1\n\t\t<blockquote>\n\t\tq2\n\t\t</blockquote>\n\tq3\n\t</blockquote>\n"
     "<p>\nx\n</p>"},
    {"txt quote", "txt", "\tq", "\n\tq\n"},
    {"txt nested quote gets blank lines around the inner one", "txt", "\ta\n\t\tb",
     "\n\ta\n\n\t\tb\n\n"},
    {"tex quote", "tex", "\tq", "\t\\begin{quotation}\nq\n\t\\end{quotation}"},
    {"tex quotes nest at most six deep", "tex", "\t\t\t\t\t\t\tq",
     "\t\\begin{quotation}\n\t\t\\begin{quotation}\n\t\t\t\\begin{quotation}\n"
     "\t\t\t\t\\begin{quotation}\n\t\t\t\t\t\\begin{quotation}\n"
     "\t\t\t\t\t\t\\begin{quotation}\nq\n\t\t\t\t\t\t\\end{quotation}\n"
     "\t\t\t\t\t\\end{quotation}\n\t\t\t\t\\end{quotation}\n\t\t\t\\end{quotation}\n"
     "\t\t\\end{quotation}\n\t\\end{quotation}"},
    {"a blank line closes quotes", "html", "\tq\n\nx",
     "\t<blockquote>\n\tq\n\t</blockquote>\n<p>\nx\n</p>"},
    {"a bar inside a quote is held by the quote", "html", "\tq\n\t--------------------",
     "\t<blockquote>\n\tq\n\t\n\t<hr class=\"light\">\n\t\n\t</blockquote>"},

    // Bars.
    {"20 dashes are a light bar", "html", "--------------------", "\n<hr class=\"light\">\n"},
    {"20 underscores are a light bar", "html", "____________________", "\n<hr class=\"light\">\n"},
    {"20 equals signs are a heavy bar", "html", "====================", "\n<hr class=\"heavy\">\n"},
    {"19 equals signs are text", "html", "===================", "<p>\n===================\n</p>"},
    {"tex heavy bar is a page break", "tex", "====================", "\n\\clearpage\n"},
    {"tex light bar", "tex", "  --------------------  ", "\n\\hrulefill{}\n"},
    {"txt bars show their characters", "txt", "=====================", "\n=====================\n"},
    {"a bar ends a paragraph", "html", "a\n--------------------\nb",
     "<p>\na\n</p>\n\n<hr class=\"light\">\n\n<p>\nb\n</p>"},

    // Areas.
    {"verbatim area is escaped", "html", "```\ncode <x>\n```", "\n<pre>\ncode &lt;x&gt;\n</pre>\n"},
    {"tex verbatim is not escaped", "tex", "```\na_b & \\c\n```",
     "\n\\begin{verbatim}\na_b & \\c\n\\end{verbatim}\n"},
    {"txt verbatim is indented", "txt", "```\ncode\n```", "\n  code\n"},
    {"one-line verbatim", "html", "``` a<b", "\n<pre>\na&lt;b\n</pre>\n"},
    {"an unclosed verbatim area runs to the end", "html", "```\na\n\nb",
     "\n<pre>\na\n\nb\n</pre>\n"},
    {"other delimiters inside verbatim are content", "html", "```\n'''\n\"\"\"\n%%%\n```",
     "\n<pre>\n'''\n\"\"\"\n%%%\n</pre>\n"},
    {"raw area is escaped and never formatted", "html", "\"\"\"\na <b> **c**\n\"\"\"",
     "a &lt;b&gt; **c**"},
    {"one-line raw", "html", "\"\"\" **x** & y", "**x** &amp; y"},
    {"tagged area passes untouched", "html", "'''\n<b>x</b>\n'''", "<b>x</b>"},
    {"one-line tagged", "html", "''' <hr>", "<hr>"},
    {"tagged area inside a paragraph", "html", "a\n''' <br>\nb", "<p>\na\n<br>\nb\n</p>"},
    {"comment area is dropped", "html", "%%%\nhidden\n%%%\nshown", "<p>\nshown\n</p>"},
    {"comment line is dropped", "html", "% hidden\nshown", "<p>\nshown\n</p>"},
    {"settings line of another target is dropped", "html", "%!target(tex): x\nshown",
     "<p>\nshown\n</p>"},
    {"txt table rows are a block of source lines", "txt", "| a | b |\n|| c |\nx",
     "\n  | a | b |\n  || c |\n\nx\n"},
};

// The fixture holds no state. Each row runs as a test of its own, so one wrong conversion does not
// hide the results of the rows after it.
class Blocks : public ::testing::TestWithParam<Case> {};

TEST_P(Blocks, Converts) {
    const Case& c = GetParam();
    // No settings are passed, so the rows must not depend on any filter or option; cases that need
    // those belong with the tests that hand their own settings to body().
    EXPECT_EQ(body(c.target, c.input), c.expected) << c.why;
}

// Without this line the parameterised test would have no rows to run. Tests are numbered by
// position in the table, so a row put in the middle shifts the numbers of all later ones.
INSTANTIATE_TEST_SUITE_P(Golden, Blocks, ::testing::ValuesIn(kCases));

// The output of an inner block is joined to its outer one, and the emptied
// output takes the lines of the next inner block: its lines are what was
// added, in order, whether texts were copied or taken over whole, and lines
// built in place are lines like any other.
TEST(Lines, JoinedOutputsTakeLinesAgain) {
    // Much longer than the other lines, so that joining is tried with big and small texts.
    const std::string long_line(5000, 'x');
    Lines out;
    // Declared outside the loop on purpose: the same object is filled again after each time it was
    // moved from.
    Lines inner;
    std::vector<std::string> expected;
    for (int round = 0; round < 4; ++round) {
        inner.push_back("a" + std::to_string(round));
        // The long line comes in rounds 1 and 3 only, so outputs with and without it are joined in
        // turn.
        if (round % 2 == 1)
            inner.push_back(std::string(long_line));
        // The callback writes the line in place. In round 0 it makes "bcc", in round 3 "bff".
        inner.push_back_built(
            [round](std::string& line) { line.append("b").append(2, 'c' + round); });
        // One entry that contains a line break. It must stay one line here, which is why expected
        // gets a single text for it too.
        inner.push_back(std::string("two\nlines"));
        expected.push_back("a" + std::to_string(round));
        if (round % 2 == 1)
            expected.push_back(long_line);
        expected.push_back("b" + std::string(2, static_cast<char>('c' + round)));
        expected.push_back("two\nlines");
        // Both sizes are taken before the append, because that call empties inner and changes out.
        const std::size_t bytes = inner.bytes();
        const std::size_t before = out.bytes();
        out.append(std::move(inner));
        // The standard promises little about a moved-from object, but here being empty and ready
        // for new lines is part of what append guarantees; the next round builds on it.
        EXPECT_TRUE(inner.empty());
        EXPECT_EQ(inner.bytes(), 0u);
        EXPECT_EQ(out.bytes(), before + bytes);
        // Compared after each round and in full, so a line lost, doubled or moved by a later
        // append shows up in the round that did it.
        EXPECT_EQ(out.lines(), expected);
    }
    // Three lines a round for four rounds, and two long ones: 14 lines.
    EXPECT_EQ(out.size(), expected.size());
}

}  // namespace
}  // namespace dayleaf::quillmark::test
