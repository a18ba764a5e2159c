// One case per bug found after the converter first worked: the input that
// showed it and the output it must give. Add a case for every new bug.
#include <gtest/gtest.h>

#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

struct Case {
    const char* bug;
    const char* target;
    const char* input;
    const char* expected;
};

const Case kCases[] = {
    // The blank-line rule read the block before from a stale field, so a
    // list after an html paragraph lost its blank line.
    {"blank line between a paragraph and a list", "html", "text\n- a",
     "<p>\ntext\n</p>\n\n<ul>\n<li>a\n</li>\n</ul>\n"},
    // A broken title pattern made every title a paragraph.
    {"a title with spaces inside its marks", "html",
     "= Trip =", "\n<section>\n<h1>Trip</h1>\n\n</section>"},
    // The column list came from the first row alone, and LaTeX stops at a
    // row with more cells than its table has columns.
    {"a later row wider than the first", "tex", "| a | b |\n| c | d | e |\n| f || g | h |",
     "\n\\begin{tabular}{@{}llll@{}}\na & b \\\\\nc & d & e \\\\\n"
     "\\multicolumn{2}{l}{f} & g & h \\\\\n\\end{tabular}\n"},
};

class Regression : public ::testing::TestWithParam<Case> {};

TEST_P(Regression, Holds) {
    const Case& c = GetParam();
    EXPECT_EQ(body(c.target, c.input), c.expected) << c.bug;
}

INSTANTIATE_TEST_SUITE_P(Bugs, Regression, ::testing::ValuesIn(kCases));

TEST(Regression, EveryLinkOfALongLineIsALink) {
    // A scan budget counted the rest of the line for every link, so lines
    // with thousands of links stopped linking part way.
    std::string line;
    for (int i = 0; i < 5000; ++i)
        line += "[a http://b.cd] http://e.fg ";
    std::string out = body("html", line);
    std::size_t n = 0;
    for (std::size_t p = out.find("<a href="); p != std::string::npos;
         p = out.find("<a href=", p + 1)) {
        ++n;
    }
    EXPECT_EQ(n, 10000u);
}

}  // namespace
}  // namespace dayleaf::quillmark::test
