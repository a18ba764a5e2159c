// Long lines of marks, brackets and bars, and deep nesting: inputs on which a
// careless pattern or loop backtracks or rescans without end. Each must
// convert (these tests would hang, not fail, if that broke) and still give
// the right number of constructs.
#include <gtest/gtest.h>

#include <functional>

#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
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
    const char* marker;       // an html text that each construct leaves
    std::size_t occurrences;  // how often it appears in the html body
};

const Case kCases[] = {
    {"stars", [] { return std::string(40000, '*'); }, "<strong>", 1},
    {"bold openers", [] { return repeat("** a", 10000); }, "<strong>", 0},
    {"slashes", [] { return std::string(40000, '/'); }, "<em>", 1},
    {"dashes and text", [] { return repeat("-- a", 10000); }, "<del>", 0},
    {"underscores", [] { return std::string(40000, '_'); }, "<hr", 1},
    {"brackets", [] { return std::string(40000, '['); }, "<a ", 0},
    {"unclosed labels", [] { return repeat("[a ", 15000) + "]"; }, "<a ", 0},
    {"label with no target", [] { return "[" + repeat("a ", 20000) + "http://x"; }, "<a ", 1},
    {"bars", [] { return std::string(40000, '|'); }, "<td", 0},
    {"empty cells", [] { return "| " + repeat("| ", 20000); }, "<table", 1},
    {"many cells", [] { return repeat("| a ", 10000) + "|"; }, "<td>a</td>", 10000},
    {"many spans", [] { return "| a " + repeat("|| ", 10000); }, "<table", 1},
    {"quote marks", [] { return std::string(40000, '"'); }, "<p>", 1},
    {"backticks", [] { return std::string(40000, '`'); }, "<code>", 1},
    {"apostrophes", [] { return std::string(40000, '\''); }, "<p>", 1},
    {"unclosed spans", [] { return repeat("\"\" a", 10000); }, "<p>", 1},
    {"many spans of each kind", [] { return repeat("``a`` \"\"b\"\" ''c'' ", 10000); },
     "<code>a</code>", 10000},
    {"title marks", [] { return "= " + repeat("= ", 20000); }, "<h1>", 1},
    {"title without its close", [] { return "=====" + repeat(" a", 20000) + " ===="; }, "<h", 0},
    {"many urls", [] { return repeat("http://a.bc ", 10000); }, "<a href=", 10000},
    {"a long url", [] { return "http://" + std::string(40000, 'a'); }, "<a href=", 1},
    {"www runs", [] { return repeat("www.", 10000); }, "<a href=", 1},
    {"at signs", [] { return repeat("a@", 20000); }, "mailto:", 0},
    {"dotted mail", [] { return repeat("a@b.", 10000); }, "mailto:", 0},
    {"many named links", [] { return repeat("[a http://b.cd] ", 5000); }, ">a</a>", 5000},
    {"brackets before urls", [] { return repeat("[ ", 5000) + "]" + repeat(" http://a.bc", 5000); },
     "<a href=", 5000},
    // Lines of addresses are linked whole, in time that grows with the line.
    {"addresses after a stray bracket", [] { return "[ " + repeat("http://a.bc ", 30000); },
     "<a href=", 30000},
    {"addresses without blanks", [] { return repeat("http://a.bc;", 30000); }, "<a href=", 30000},
    {"addresses with passwords", [] { return repeat("http://a:b!", 30000); }, "<a href=", 30000},
    {"many e-mail addresses", [] { return repeat("a@b.cd ", 30000); }, "mailto:", 30000},
    {"e-mail addresses after a stray bracket", [] { return "[ " + repeat("a@b.cd ", 30000); },
     "mailto:", 30000},
    {"a long login without its at sign", [] { return repeat("a.", 100000) + " @b.cd"; },
     "mailto:", 0},
    {"many named links with blanks", [] { return repeat("[a b http://c.de] ", 20000); }, ">a b</a>",
     20000},
    {"named links after a stray bracket", [] { return "[x " + repeat("[a http://b.cd] ", 20000); },
     ">a</a>", 19999},
    {"named mail links", [] { return repeat("[a b@c.de] ", 20000); }, ">a</a>", 20000},
    {"many images", [] { return repeat("[a.png]", 20000); }, "<img", 20000},
    {"image labels", [] { return repeat("[[a.png] ", 5000); }, "<img", 5000},
    {"hash runs", [] { return "[a #" + std::string(40000, '#') + "]"; }, "<a href=", 0},
    {"definition with images", [] { return ": " + repeat("[a.png] ", 5000); }, "<dt>", 1},
    {"deep lists",
     [] {
         std::string s;
         for (int i = 0; i < 3000; ++i)
             s += std::string(static_cast<std::size_t>(i), ' ') + "- a\n";
         return s;
     },
     "<li>", 3000},
    {"deep quotes",
     [] {
         std::string s;
         for (int i = 1; i < 1000; ++i)
             s += std::string(static_cast<std::size_t>(i), '\t') + "a\n";
         return s;
     },
     "<blockquote>", 10},
    // One line of nested quotes: every level once held the lines of all the
    // levels inside it (32,000 tabs: 18 s and 3.8 GB).
    {"a line of tabs", [] { return std::string(32000, '\t') + "a"; }, "<blockquote>", 10},
    {"lines of tabs", [] { return repeat(std::string(8000, '\t') + "a\n", 20); }, "<blockquote>",
     10},
    {"a long settings line", [] { return "%!" + std::string(40000, ' ') + "a"; }, "<p>", 0},
};

class Pathological : public ::testing::TestWithParam<Case> {};

TEST_P(Pathological, ConvertsEveryTarget) {
    const Case& c = GetParam();
    std::string input = c.input();
    std::string html = body("html", input);
    EXPECT_EQ(count(html, c.marker), c.occurrences) << c.name;
    // The other targets only have to finish.
    for (const char* target : {"tex", "txt"})
        body(target, input);
}

INSTANTIATE_TEST_SUITE_P(LongLines, Pathological, ::testing::ValuesIn(kCases));

// Quotes deeper than a target allows look like the deepest level it allows.
TEST(QuoteDepth, TheDeepestLevelsLookTheSame) {
    const struct {
        const char* target;
        std::size_t max;
    } cases[] = {{"html", 10}, {"txt", 10}, {"tex", 6}};
    for (const auto& c : cases) {
        auto quoted = [&](std::size_t depth) {
            return body(c.target, std::string(depth, '\t') + "q");
        };
        EXPECT_EQ(quoted(c.max + 1), quoted(c.max)) << c.target;
        EXPECT_EQ(quoted(c.max + 500), quoted(c.max)) << c.target;
        EXPECT_NE(quoted(c.max), quoted(c.max - 1)) << c.target;
    }
}

}  // namespace
}  // namespace dayleaf::quillmark::test
