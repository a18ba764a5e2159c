// Long lines through the whole front end (its filters and the converter):
// lines of addresses, named links, links to days and e-mail addresses are
// linked whole. A careless filter or link search takes minutes here, or gives
// up and leaves the rest of the line unlinked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "markup/markup.h"

namespace dayleaf::markup {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

struct Case {
    const char* name;
    std::function<std::string()> input;
    const char* target;
    const char* marker;
    std::size_t occurrences;
};

const Case kCases[] = {
    {"addresses after a stray bracket", [] { return "[ " + repeat("http://a.bc ", 30000); }, "html",
     "<a href=\"http://a.bc\">", 30000},
    {"e-mail addresses", [] { return repeat("a@b.cd ", 30000); }, "html", "mailto:a@b.cd", 30000},
    {"named links", [] { return repeat("[a http://b.cd] ", 30000); }, "html", ">a</a>", 30000},
    {"named links in LaTeX", [] { return repeat("[a http://b.cd] ", 30000); }, "tex",
     "\\htmladdnormallink{a}{http://b.cd}", 30000},
    {"links to days", [] { return repeat("[2024-05-01] ", 30000); }, "html", "href=\"#2024-05-01\"",
     30000},
    {"named links to days", [] { return repeat("[a b 2024-05-01] ", 30000); }, "html",
     "<a href=\"#2024-05-01\">a b</a>", 30000},
    {"named links to days in LaTeX", [] { return repeat("[a b 2024-05-01] ", 30000); }, "tex",
     "a b (2024-05-01)", 30000},
    {"pictures with widths", [] { return repeat("[a.png?20] ", 30000); }, "html", "width=\"20\"",
     30000},
    {"bracketed words before a dash", [] { return repeat("[a b] ", 30000) + "-"; }, "html",
     "<a href=", 30000},
    // Each hashtag is looked up among the line's links once, not against all
    // of them (which took 20 s for 2 MB).
    {"addresses with anchors between hashtags",
     [] { return repeat("http://a.bc/#x #tag ", 30000); }, "html", "<a href=\"http://a.bc/#x\">",
     30000},
    {"hashtags between addresses with anchors",
     [] { return repeat("http://a.bc/#x #tag ", 30000); }, "html",
     "<span style=\"color:red\">#tag</span>", 30000},
    {"coloured words", [] { return repeat("{a|color:red} ", 30000); }, "html",
     "<span style=\"color:red\">a</span>", 30000},
};

class LongLine : public ::testing::TestWithParam<Case> {};

TEST_P(LongLine, IsLinkedWhole) {
    const Case& c = GetParam();
    std::string out = convert(c.input(), c.target, "/nonexistent");
    EXPECT_EQ(count(out, c.marker), c.occurrences) << c.name;
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, LongLine, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace dayleaf::markup
