// Golden cases of inline processing: escapes, marks, masked spans, images and
// links, each as the text of a one-line paragraph.
#include "quillmark/inline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quillmark/context.h"
#include "support/random_pieces.h"
#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

// The paragraph's text without the paragraph tags or blank lines around it.
std::string para(const std::string& target, const std::string& line) {
    // The wrapping is cut off by position, so a case row can give the bare text of its line.
    // Output of another shape comes back behind a marker instead of stopping the test; the
    // comparison in Converts then fails and shows the whole output.
    std::string out = body(target, line);
    if (target == "html") {
        // Four bytes go at the front and five at the end: "<p>\na\n</p>" has 10 bytes, and
        // substr(4, 1) leaves "a". Below 9 bytes the unsigned subtraction would wrap round to a
        // huge length. Only the opening tag is compared; the last five bytes are dropped unread.
        if (out.rfind("<p>\n", 0) == 0 && out.size() >= 9)
            return out.substr(4, out.size() - 9);
        return "NOT A PARAGRAPH: " + out;
    }
    // Other targets are told by a line feed on each side. The size check keeps a lone "\n" from
    // counting as both the first and the last of them.
    if (out.size() >= 2 && out.front() == '\n' && out.back() == '\n') {
        return out.substr(1, out.size() - 2);
    }
    return "NOT A PARAGRAPH: " + out;
}

// One row of the table: the input line, the target it is converted for and the text that para must
// return. The pointers refer to string literals, so rows can be copied freely.
struct Case {
    // Printed only when the row fails, to say which rule was broken; the test's own name does not
    // tell.
    const char* why;
    const char* target;
    const char* input;
    const char* expected;
};

// Each row becomes a test of its own, so a failing row does not hide those after it. Near misses
// stand beside the matches to pin down the borders of a rule: "**a**" turns bold, "**a **" stays
// as written, and "**a***" keeps the third star inside, as "a*".
const Case kCases[] = {
    // Escapes.
    {"html specials", "html", "a < b & c > d", "a &lt; b &amp; c &gt; d"},
    {"a tagged span stays raw", "html", "''a < b''", "a < b"},
    {"tex specials", "tex", "50% of #1 costs $2 {x} & more",
     "50\\% of \\#1 costs \\$2 \\{x\\} \\& more"},
    {"tex tilde, caret and math characters", "tex", "~a^b <c|d>", "\\~{}a\\^{}b $<$c$|$d$>$"},
    {"tex backslash", "tex", "a\\b", "a$\\backslash$b"},
    {"tex underscore of text is escaped", "tex", "a_b", "a\\_b"},
    {"tex underscore of a raw span is not", "tex", "\"\"a_b\"\"", "a_b"},
    {"tex underscore of a tagged span is not", "tex", "''\\x_y''", "\\x_y"},
    {"txt escapes nothing", "txt", "a < b & \\c_d", "a < b & \\c_d"},

    // Marks.
    {"bold", "html", "**a**", "<strong>a</strong>"},
    {"bold needs no space inside at the start", "html", "** a**", "** a**"},
    {"bold needs no space inside at the end", "html", "**a **", "**a **"},
    {"two bold spans", "html", "**a** and **b**", "<strong>a</strong> and <strong>b</strong>"},
    {"a lone mark inside bold", "html", "**a*b**", "<strong>a*b</strong>"},
    {"extra marks at the end belong to the content", "html", "**a***", "<strong>a*</strong>"},
    {"bold and italic", "html", "**bold** and //it//", "<strong>bold</strong> and <em>it</em>"},
    {"italic nests inside bold", "html", "**//both//**", "<strong><em>both</em></strong>"},
    {"underline", "html", "__u__", "<span class=\"underline\">u</span>"},
    {"strike", "html", "--s--", "<del>s</del>"},
    {"tex marks", "tex", "**b** //i// __u__ --s--",
     "\\textbf{b} \\textit{i} \\underline{u} \\sout{s}"},
    {"txt marks vanish", "txt", "**b** //i//", "b i"},
    {"marks do not span lines", "html", "**a\nb**", "**a\nb**"},
    {"monospace is not formatted", "html", "``**x**``", "<code>**x**</code>"},
    {"monospace is escaped", "html", "``a<b``", "<code>a&lt;b</code>"},
    {"raw is escaped and not formatted", "html", "\"\"**a<b**\"\"", "**a&lt;b**"},
    {"tagged goes untouched", "html", "''<i>x</i>''", "<i>x</i>"},
    {"tex monospace", "tex", "``a_b``", "\\texttt{a\\_b}"},
    {"spans come back in order", "html", "``a`` \"\"b\"\" ''c'' ``d``",
     "<code>a</code> b c <code>d</code>"},

    // Images.
    {"an image alone is centred", "html", "[pic.png]",
     "<img class=\"center\" src=\"pic.png\" alt=\"\">"},
    {"an image before text is left", "html", "[pic.png] text",
     "<img class=\"left\" src=\"pic.png\" alt=\"\"> text"},
    {"an image after text is right", "html", "text [pic.png]",
     "text <img class=\"right\" src=\"pic.png\" alt=\"\">"},
    {"an image amid text is centred", "html", "a [pic.png] b",
     "a <img class=\"center\" src=\"pic.png\" alt=\"\"> b"},
    {"image extensions in any case", "html", "[a/B.JPEG]",
     "<img class=\"center\" src=\"a/B.JPEG\" alt=\"\">"},
    {"no image without a known extension", "html", "[a.pdf]", "[a.pdf]"},
    {"two images", "html", "[a.png][b.gif]",
     "<img class=\"left\" src=\"a.png\" alt=\"\"><img class=\"right\" src=\"b.gif\" alt=\"\">"},
    {"txt keeps images as written", "txt", "[pic.png]", "[pic.png]"},
    {"tex image keeps its underscores", "tex", "[my_pic.png]", "\\includegraphics{my_pic.png}"},
    {"an image name as raw text", "html", "[\"\"my pic\"\".png]",
     "<img class=\"center\" src=\"my pic.png\" alt=\"\">"},

    // Links.
    {"plain url", "html", "see http://host/page",
     "see <a href=\"http://host/page\">http://host/page</a>"},
    {"named link", "html", "[Home http://host/page]", "<a href=\"http://host/page\">Home</a>"},
    {"named link label loses trailing white space", "html", "[Home  http://host/page]",
     "<a href=\"http://host/page\">Home</a>"},
    {"www address gets http", "html", "www.host.com",
     "<a href=\"http://www.host.com\">www.host.com</a>"},
    {"ftp host gets ftp", "html", "ftp.host.com",
     "<a href=\"ftp://ftp.host.com\">ftp.host.com</a>"},
    {"e-mail", "html", "mail me@host.com now",
     "mail <a href=\"mailto:me@host.com\">me@host.com</a> now"},
    {"named e-mail", "html", "[me me@host.com]", "<a href=\"mailto:me@host.com\">me</a>"},
    {"url with query and fragment", "html", "[label ftp://host/a?b=1#c]",
     "<a href=\"ftp://host/a?b=1#c\">label</a>"},
    {"named link to a fragment", "html", "[label #2024-05-01]",
     "<a href=\"#2024-05-01\">label</a>"},
    {"named link to a local file", "html", "[label some/file.pdf]",
     "<a href=\"some/file.pdf\">label</a>"},
    {"the address is escaped", "html", "http://a.com/?x=1&y=2",
     "<a href=\"http://a.com/?x=1&amp;y=2\">http://a.com/?x=1&amp;y=2</a>"},
    {"marks are not applied inside a label", "html", "[**a** http://h.com]",
     "<a href=\"http://h.com\">**a**</a>"},
    {"an address is no italic mark", "html", "//a// http://h.com/x//y",
     "<em>a</em> <a href=\"http://h.com/x//y\">http://h.com/x//y</a>"},
    {"a url inside monospace is no link", "html", "``http://x.com``", "<code>http://x.com</code>"},
    {"an image as label", "html", "[[pic.png] http://host.com]",
     "<a href=\"http://host.com\"><img class=\"center\" src=\"pic.png\" alt=\"\"></a>"},
    {"tex image label becomes its name", "tex", "[[pic.png] http://host.com]",
     "\\htmladdnormallink{(pic.png)}{http://host.com}"},
    {"tex named link", "tex", "[Home http://host/page]",
     "\\htmladdnormallink{Home}{http://host/page}"},
    {"tex plain link", "tex", "http://host/page",
     "\\htmladdnormallink{http://host/page}{http://host/page}"},
    {"tex e-mail", "tex", "me@host.com", "\\htmladdnormallink{me@host.com}{mailto:me@host.com}"},
    {"txt named link", "txt", "[Home http://host/page]", "Home (http://host/page)"},
    {"txt plain link stays", "txt", "www.host.com", "www.host.com"},
    {"a link to raw text", "html", "[doc \"\"my file.pdf\"\"]", "<a href=\"my file.pdf\">doc</a>"},
    {"two links", "html", "http://a.com and [b http://b.com]",
     "<a href=\"http://a.com\">http://a.com</a> and <a href=\"http://b.com\">b</a>"},
};

// Carries no state beyond the row. The name must be the same here, in TEST_P and in the
// instantiation below, since GoogleTest joins the three by it.
class Inline : public ::testing::TestWithParam<Case> {};

// Runs one row through the whole conversion by way of para, so escaping, masking and tagging are
// checked together and in their real order.
TEST_P(Inline, Converts) {
    const Case& c = GetParam();
    EXPECT_EQ(para(c.target, c.input), c.expected) << c.why;
}

// Without this line TEST_P would have no rows to run. GoogleTest numbers the tests by position, so
// a row put in the middle of the table shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Golden, Inline, ::testing::ValuesIn(kCases));

// Font marks are matched by hand; the patterns they stand for must give the
// same text on lines of marks, blanks of every kind, line feeds and bars.
std::string tagged_by_patterns(const Context& cx, std::string line) {
    const Regex* patterns[] = {&cx.rx.fontBold, &cx.rx.fontItalic, &cx.rx.fontUnderline,
                               &cx.rx.fontStrike};
    const char* names[] = {"Bold", "Italic", "Underline", "Strike"};
    for (int k = 0; k < 4; ++k) {
        // The bar pattern is tried just before the strike pass, on the line as the first three
        // passes left it. One match drops strike for the whole line, even for a pair of marks
        // elsewhere in it.
        if (k == 3 && cx.rx.bar.contains(line))
            continue;
        // The key is put together from the name, so k = 0 looks up "fontBoldOpen" and
        // "fontBoldClose".
        const std::string& open = cx.tags[std::string("font") + names[k] + "Open"];
        const std::string& close = cx.tags[std::string("font") + names[k] + "Close"];
        // Group 1 is the text between the marks; the marks themselves are dropped and the target's
        // tags take their place.
        line = patterns[k]->sub([&](const Match& m) { return open + m.str(1) + close; }, line);
    }
    // The result is held against add_inline_tags as a whole, so images must be done here too. They
    // come from the library's own function, which means that this comparison tests the marks and
    // not the image rules.
    return parse_images(cx, line);
}

// Single and double marks are both among the pieces, so that runs of three and more arise, where
// the choice of the closing pair is least obvious. Several blanks take more than one byte in
// UTF-8, so looking at one byte beside a mark is not enough to recognise them.
TEST(FontMarks, MatchedByHandAsByThePatterns) {
    const std::vector<std::string> pieces = {"**",
                                             "*",
                                             "//",
                                             "/",
                                             "__",
                                             "_",
                                             "--",
                                             "-",
                                             " ",
                                             " ",
                                             "a",
                                             "bc",
                                             "\t",
                                             "\n",
                                             "\xC2\xA0",
                                             "\xE2\x80\x83",
                                             "é",
                                             "\x01",
                                             "[a.png]",
                                             "----------",
                                             "\xE3\x80\x80",
                                             "\xC2\x85",
                                             "\r",
                                             "\x0B"};
    // Made once, outside the loop, so that the targets go on drawing from one sequence.
    dayleaf::testing::RandomPieces random(0x2545F4914F6CDD1Dull);
    for (const char* target : {"html", "tex", "txt"}) {
        Settings s = settings(target);
        // Both sides read their tags and patterns from this one context, so a difference can come
        // only from the matching.
        const Context cx(s);
        for (int round = 0; round < 20000; ++round) {
            std::string line = random.text(pieces, 16);
            ASSERT_EQ(add_inline_tags(cx, line), tagged_by_patterns(cx, line))
                << target << " line: " << line;
        }
    }
}

// The monospace, raw and tagged spans are found by hand as well: the earliest
// of the three kinds first, each replaced by its mask word.
std::string masked_by_patterns(const Context& cx, const std::string& line) {
    // Patterns and mask words are parallel arrays, joined by kind.
    const Regex* patterns[] = {&cx.rx.tagged, &cx.rx.raw, &cx.rx.fontMono};
    const std::string_view words[] = {MASK_TAGGED, MASK_RAW, MASK_MONO};
    std::string out;
    std::size_t pos = 0;
    // Take "``a``bc\"\"a\"\"": the first round finds monospace at 0 and goes on from 5; the second
    // finds raw at 7, copies "bc" and goes on from 12; the third finds nothing. Searching on from
    // the end of a span means that marks inside it open nothing. The loop ends only because a
    // match is never empty; an empty one would leave pos where it is.
    for (;;) {
        std::optional<Match> best;
        int kind = -1;
        for (int k = 0; k < 3; ++k) {
            std::optional<Match> m = patterns[k]->search(line, pos);
            // The strict comparison lets the kind listed first win if two begin at the same place.
            if (m && (!best || m->start() < best->start())) {
                best = std::move(m);
                kind = k;
            }
        }
        if (!best)
            break;
        out.append(line, pos, best->start() - pos).append(words[kind]);
        pos = best->end();
    }
    // Copies what follows the last span, or the whole line if there was none. A span that ends the
    // line leaves pos equal to the size, which append accepts and adds nothing for.
    return out.append(line, pos, std::string::npos);
}

TEST(MaskedSpans, FoundByHandAsByThePatterns) {
    // No piece can form an address, because mask also replaces links and masked_by_patterns knows
    // only the three kinds of span.
    const std::vector<std::string> pieces = {
        "``", "`",  "\"\"", "\"",       "''",           "'", " ",   "a",
        "bc", "\t", "\n",   "\xC2\xA0", "\xE2\x80\x83", "é", "```", "**"};
    dayleaf::testing::RandomPieces random(0x853C49E6748FEA9Bull);
    Settings s = settings("html");
    const Context cx(s);
    MaskMaster masks;
    for (int round = 0; round < 30000; ++round) {
        std::string line = random.text(pieces, 16);
        // The same object serves all rounds, so what it kept from the line before is cleared
        // first.
        masks.reset();
        ASSERT_EQ(masks.mask(cx, line), masked_by_patterns(cx, line)) << "line: " << line;
    }
}

TEST(MaskedSpans, LinksPutBackAsTaggedOneByOne) {
    // Links are put back with their texts escaped only when the line they
    // were cut from holds a character to escape; whether it does, each link
    // must come back as get_tagged_link makes it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"http://a.de/?x=1&y=2 and [a<b www.c.de]", {"http://a.de/?x=1&y=2", "www.c.de"}},
        {"http://a.de/p ann@b.org [x ftp.c.de]", {"http://a.de/p", "ann@b.org", "ftp.c.de"}},
        {"[{a} http://e.f/%7e] x#y@b.org", {"http://e.f/%7e", "y@b.org"}},
        {"a & b http://a.de/p", {"http://a.de/p"}},
    };
    // Row k belongs to lines[k] and entry i to its i-th link; an empty label stands for an address
    // without brackets. A new line above needs its row here, with as many entries as it has links.
    const std::vector<std::string> labels[] = {{"", "a<b"}, {"", "", "x"}, {"{a}", ""}, {""}};
    for (const char* target : {"html", "tex", "txt"}) {
        Settings s = settings(target);
        const Context cx(s);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            MaskMaster masks;
            const std::string masked = masks.mask(cx, lines[k].first);
            std::string want = masked;
            for (std::size_t i = 0; i < lines[k].second.size(); ++i) {
                // The first mask word left is always that of link i, since the earlier ones are
                // already replaced. Fewer masks than listed links stop the test here, before
                // replace is called with npos; more would leave a mask word in want.
                const std::size_t at = want.find(MASK_LINK);
                ASSERT_NE(at, std::string::npos) << lines[k].first;
                want.replace(at, MASK_LINK.size(),
                             get_tagged_link(cx, labels[k][i], lines[k].second[i]));
            }
            // The same object that masked the line must undo it, as it holds the links. The text
            // around them is compared as well, so undo has to leave that unescaped.
            EXPECT_EQ(masks.undo(cx, masked), want) << target << ": " << lines[k].first;
        }
    }
}

// In TeX a plain underscore gains a backslash, while both protecting words turn into a bare one
// that must not be escaped in its turn. For HTML the text passes through as it is.
TEST(Escape, FinalEscapeRestoresProtectedUnderscores) {
    EXPECT_EQ(doFinalEscape(Target::tex, "a_b vvvvTexUndervvvv vvvUnderscoreInRawTextvvv"),
              "a\\_b _ _");
    EXPECT_EQ(doFinalEscape(Target::html, "a_b"), "a_b");
}

TEST(Escape, MaskingKeepsBlankLines) {
    // The backslash becomes a zero byte, so the expected string needs its length given: built from
    // the literal alone it would end after "a".
    EXPECT_EQ(maskEscapeChar("a\\b"), std::string("a\0b", 3));
    EXPECT_EQ(unmaskEscapeChar(std::string("a\0b", 3)), "a\\b");
    EXPECT_EQ(maskEscapeChar(" \t "), " \t ");
}

}  // namespace
}  // namespace dayleaf::quillmark::test
