/*
 * Converts small texts to HTML, LaTeX and plain text and holds the results against fixed lines,
 * fragments or a second way of computing them. Most tests go through convert, which changes the
 * options it is given and reports failures in its returned text and in the log. The path tests
 * also call the path step alone, on real files in a temporary directory. The filter tests take the
 * filters from _get_config and compare each hand-written one with the pattern it stands for. The
 * formula script's address is state shared between tests, so a test that changes it must end with
 * the web address.
 */
#include "markup/markup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "journal/hashtag.h"
#include "quillmark/links.h"
#include "quillmark/regex_bank.h"
#include "support/log_capture.h"
#include "support/random_pieces.h"
#include "support/temp_dir.h"
#include "util/addresses.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf::markup {
namespace {

using testing::LogCapture;
using testing::TempDir;

// A text that ends with a line feed gives an empty last element, so "a\n" becomes two lines. The
// tests count on this: lines.size() and lines.back() also tell whether a document ends without a
// line feed.
std::vector<std::string> lines_of(const std::string& text) {
    return unicode::split(text, "\n");
}

// Index of the first line equal to `line`, or npos.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
    // Compares whole lines, blanks included, and gives the first hit. Callers add to or subtract
    // from the index, so they must rule out npos first, mostly with ASSERT_NE, which ends the test
    // before a wrapped index is used.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line)
            return i;
    }
    return std::string::npos;
}

// An empty needle is found in every text, so a check that something is absent needs a needle that
// is not empty.
bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Follows one text through the whole front end: title, bold, hashtag and forced line break. It
// pins the body line by line and then works backwards from </head> to the style lines, so an added
// or lost line anywhere in those stretches fails here.
TEST(Convert, WorkedExample) {
    LogCapture log;
    const std::string html =
        convert("= Trip =\nSwam in the **lake** with #family.\\\\\nNice day.", "html", "/");
    const std::vector<std::string> lines = lines_of(html);

    // The body is located by its opening line rather than by a fixed number, so changes further up
    // in the header do not shift the expected lines below.
    const std::size_t body = index_of(lines, "<div class=\"body\">");
    ASSERT_NE(body, std::string::npos) << html;
    const std::vector<std::string> expected = {
        "<div class=\"body\">",
        "",
        "<section>",
        "<h1>Trip</h1>",
        "",
        "<p dir=\"auto\">",
        "Swam in the <strong>lake</strong> with <span style=\"color:red\">#family</span>.<br />",
        "Nice day.",
        "</p>",
        "</section>",
        "</div>",
        "",
        "</body></html>",
    };
    // The 13 expected lines must reach exactly to the end of the document. This rules out anything
    // after </body></html>, even a closing line feed, and keeps lines[body + i] in range in the
    // loop.
    ASSERT_EQ(lines.size(), body + expected.size()) << html;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[body + i], expected[i]) << "body line " << i + 1;
    }
    // The header's two empty lines come right before the body.
    EXPECT_EQ(lines[body - 1], "");
    EXPECT_EQ(lines[body - 2], "");
    EXPECT_EQ(lines[body - 3], "</header>");

    // Without header texts: no title, no stylesheet link, no headings.
    EXPECT_EQ(lines[0], "<!DOCTYPE html>");
    EXPECT_FALSE(contains(html, "<title>"));
    EXPECT_FALSE(contains(html, "<link rel=\"stylesheet\""));
    EXPECT_FALSE(contains(html, "<h2>"));

    // The style template, filled with the defaults, follows the converter's
    // own style element just before </head>.
    const std::size_t head_end = index_of(lines, "</head>");
    ASSERT_NE(head_end, std::string::npos);
    // Fills the template a second time by plain text replacement, independent of the front end.
    // The three placeholders get the values that hold when no option is given, and doubled percent
    // signs become single ones, so a style line must reach the page with one sign, as in the check
    // for 160% below.
    std::string css = std::string(CSS);
    css = unicode::replace_all(css, "%(font)s", "sans-serif");
    css = unicode::replace_all(css, "%(bgcolor)s", "white");
    css = unicode::replace_all(css, "%(fgcolor)s", "black");
    css = unicode::replace_all(css, "%%", "%");
    const std::vector<std::string> css_lines = lines_of(css);
    // 56 elements stand for 55 style lines plus the empty one after the last line feed. If the
    // template gains or loses a line, this number, the loop limit and the offsets from head_end
    // have to change together.
    ASSERT_EQ(css_lines.size(), 56u) << "the template ends with a line feed";
    // Keeps the unsigned subtractions below from wrapping round: the furthest one back is head_end
    // - 56.
    ASSERT_GE(head_end, 56u);
    for (std::size_t i = 0; i < 55; ++i) {
        // The 55 style lines end directly above </head>: i = 0 reads head_end - 55 and i = 54
        // reads head_end - 1. The line before them, head_end - 56, must then be the closing tag of
        // the converter's own style element.
        EXPECT_EQ(lines[head_end - 55 + i], css_lines[i]) << "style line " << i + 1;
    }
    EXPECT_EQ(lines[head_end - 56], "</style>");
    EXPECT_TRUE(contains(html, "font-size: 160%;"));

    EXPECT_FALSE(contains(html, "MathJax"));
    EXPECT_TRUE(log.contains("Add mathjax code: False"));
}

// The expected fragments take in the indentation and the closing line feed, so nothing may stand
// next to the value on its line. The options sit in a named variable because convert changes them,
// and the test looks at what is left afterwards.
TEST(Convert, StyleTemplateTakesTheOptions) {
    Options options = {
        {"font", "Ubuntu, serif"}, {"bgcolor", "#202020"}, {"fgcolor", "rgb(1, 2, 3)"}};
    const std::string html = convert("x", "html", "/", {}, options);
    EXPECT_TRUE(contains(html, "        font-family: Ubuntu, serif;\n"));
    EXPECT_TRUE(contains(html, "        --bgcolor: #202020;\n"));
    EXPECT_TRUE(contains(html, "        --fgcolor: rgb(1, 2, 3);\n"));
    // The front end used them up; only its own decision was added.
    EXPECT_EQ(options, (Options{}));

    // A backslash in a font name is a character, not a template escape.
    Options odd = {{"font", R"(Odd\1Font)"}};
    EXPECT_TRUE(contains(convert("x", "html", "/", {}, odd), R"(font-family: Odd\1Font;)"));
}

// The script is added only when both conditions hold: the target is html and the text has a
// formula delimiter. The same inline formula is therefore run for all three targets, and the three
// kinds of delimiter are each tried for html.
TEST(Convert, MathJaxOnlyForHtmlWithFormulaDelimiters) {
    const struct {
        const char* text;
        const char* target;
        bool wanted;
    } cases[] = {
        {"no formula here", "html", false},
        {R"(inline \(x\) formula)", "html", true},
        {"$$ a + b $$", "html", true},
        {R"(\[ E = mc^2 \])", "html", true},
        {R"(inline \(x\) formula)", "tex", false},
        {R"(inline \(x\) formula)", "txt", false},
    };
    for (const auto& c : cases) {
        // A capture for each case, so that the message of an earlier conversion cannot satisfy the
        // check for this one.
        LogCapture log;
        const std::vector<std::string> lines = lines_of(convert(c.text, c.target, "/"));
        const std::size_t marker = index_of(lines, "<!--MathJax included-->");
        EXPECT_EQ(marker != std::string::npos, c.wanted) << c.text << " " << c.target;
        EXPECT_TRUE(
            log.contains(std::string("Add mathjax code: ") + (c.wanted ? "True" : "False")));
        if (c.wanted) {
            // The marker comment, the script element and the closing line are the last three
            // lines, which gives marker + 3 as the size. The script thus comes after the whole
            // body.
            ASSERT_EQ(lines.size(), marker + 3);
            EXPECT_EQ(lines[marker + 1], std::string("<script type=\"text/javascript\" src=\"") +
                                             MATHJAX_FILE() + "\"></script>");
            EXPECT_EQ(lines[marker + 2], "</body></html>");
        }
    }
}

// Pages load the program's own formula script when it ships one, as a file
// address; a missing script, or something else by that name, leaves the web.
TEST(Convert, MathJaxFromTheProgramsOwnCopy) {
    TempDir tmp;
    tmp.write("with/mathjax/tex-svg.js", "// script");
    // Writing a file below tex-svg.js makes a directory of that name, which is the "something
    // else" that must not be taken for the script.
    tmp.write("odd/mathjax/tex-svg.js/not-a-file", "");
    // Only serves to make the directory "without" exist with no script in it. The directory
    // "missing" is never created, so the loop below covers both an absent script and an absent
    // directory.
    tmp.write("without/files/default.cfg", "");

    // The choice outlives this call and is read by later conversions. The good copy comes first,
    // so the first turn of the loop also shows that an earlier local choice is dropped; the last
    // turn leaves the web address in force for tests that run afterwards.
    use_local_mathjax(tmp / "with");
    EXPECT_EQ(MATHJAX_FILE(), "file://" + (tmp / "with/mathjax/tex-svg.js"));
    EXPECT_NE(convert(R"(\(x^2\))", "html", "/").find("src=\"" + MATHJAX_FILE() + "\""),
              std::string::npos);
    for (const char* dir : {"without", "odd", "missing"}) {
        use_local_mathjax(tmp / dir);
        EXPECT_EQ(MATHJAX_FILE(), MATHJAX_WEB_FILE) << dir;
    }
}

TEST(Convert, FiltersPerTarget) {
    // Many unwanted texts are marker words, which carry a construct through the converter and must
    // be gone at the end. For example, "#family" for LaTeX first becomes
    // "{#familyBEGININDEXfamilyENDINDEX|color:red}"; the braces then turn into colour markers, and
    // the filters over the finished lines make \textcolor{red}{\#family\index{family}} of them. A
    // marker left in the output means that a filter before the conversion has lost its partner
    // after it.
    const struct {
        const char* text;
        const char* target;
        const char* wanted;    // must appear
        const char* unwanted;  // must not appear (may be empty)
        const char* why;
    } cases[] = {
        // Hashtags become coloured text; LaTeX also indexes them.
        {"with #family.", "html", R"(with <span style="color:red">#family</span>.)", "", "hashtag"},
        {"with #family.", "tex", R"(\textcolor{red}{\#family\index{family}})", "BEGININDEX",
         "hashtag indexed"},
        {"with #family.", "txt", "with #family.", "XBEGINCOLORX", "hashtag keeps its text"},
        {"= #Trip =", "html", R"(<h1><span style="color:red">#Trip</span></h1>)", "",
         "hashtag in a title"},
        {"= #Trip =", "txt", "#Trip", "XBEGINCOLORX", "hashtag in a txt title"},
        // Colours and directives are no hashtags; the exclusions hold for
        // lower-case words only.
        {"red is #ff0000", "html", "red is #ff0000", "color:red", "colour"},
        {"#include <x>", "html", "#include &lt;x&gt;", "color:red", "directive"},
        {"#Include", "html", R"(<span style="color:red">#Include</span>)", "", "capitalised"},
        // Coloured text.
        {"{warm|color:orange}", "html", R"(<span style="color:orange">warm</span>)", "XSEPARATORX",
         "coloured text"},
        {"{warm|color:orange}", "tex", R"(\textcolor{orange}{warm})", "XSEPARATORX",
         "coloured text"},
        {"{warm|color:orange}", "txt", "warm", "orange", "coloured text keeps its text"},
        // Links to days.
        {"[Party 2023-12-31]", "html", R"(<a href="#2023-12-31">Party</a>)", "", "named day link"},
        {"[2023-12-31]", "html", R"(<a href="#2023-12-31">2023-12-31</a>)", "", "bare day link"},
        {"[Party 2023-12-31]", "txt", "Party (2023-12-31)", "[", "named day link in txt"},
        {"[Party 2023-12-31]", "tex", "Party (2023-12-31)", "htmladdnormallink{", "in tex"},
        {"[2023-12-31]", "txt", "[2023-12-31]", "", "a bare date stays"},
        // A greedy name reached from the first bracket of a line to the last.
        {"[2024-04-30] and [Party 2023-12-31]", "txt", "[2024-04-30] and Party (2023-12-31)", "",
         "a bare date before a named day link"},
        {"[a] [Party 2023-12-31]", "html", R"([a] <a href="#2023-12-31">Party</a>)", "",
         "a bracket before a named day link"},
        // Picture widths.
        {"[pic.png?200]", "html", R"(<img class="center" width="200" src="pic.png" alt="">)", "",
         "picture width"},
        {"[pic.png?200]", "tex", R"(\includegraphics[width=200px]{pic.png})", "WIDTH",
         "picture width"},
        {"[pic.png?200]", "txt", "[pic.png?200]", "WIDTH", "picture width written back"},
        {"[a.png] and [b.png?20]", "tex",
         R"(\includegraphics{a.png} and \includegraphics[width=20px]{b.png})", "WIDTH",
         "a picture before a sized one"},
        {"[pic.PNG?200]", "html", "[pic.PNG?200]", "width=\"200\"",
         "extensions in lower case only"},
        // Formulas reach LaTeX unescaped.
        {R"(\[ E = mc^2 \])", "tex", "$$E = mc^2$$", "EQUATION", "display formula"},
        {"$$ a_1 + b $$", "tex", "$$a_1 + b$$", "EQUATION", "display formula, dollars"},
        {R"(so \( x^2 \) holds)", "tex", "so $x^2$ holds", "MATH", "inline formula"},
        // Two formulas on one line: a greedy filter joined them and left the
        // marker words in between.
        {R"(\(a\) and \(b\))", "tex", "$a$ and $b$", "MATH", "two inline formulas"},
        {R"($$a$$ and \[ b \])", "tex", "$$a$$ and $$b$$", "EQUATION", "two display formulas"},
        // Euro sign and quotes for LaTeX.
        {"Cost: 5 €", "tex", "Cost: 5 Euro", "€", "euro"},
        {"„a“ and “b”", "tex", "\"a\" and \"b\"", "“", "typographic quotes"},
        // Line breaks, also with blanks after the backslashes.
        {"one\\\\ \ntwo", "html", "one<br />", "LINEBREAK", "line break with a trailing blank"},
        {"one\\\\\ntwo", "tex", "one\\\\", "LINEBREAK", "line break"},
        {"one\\\\\ntwo", "txt", "one\n\ntwo", "LINEBREAK", "line break"},
        // Paragraphs follow the writing direction of their text.
        {"text", "html", "<p dir=\"auto\">", "<p>", "paragraph direction"},
    };
    for (const auto& c : cases) {
        const std::string out = convert(c.text, c.target, "/");
        EXPECT_TRUE(contains(out, c.wanted)) << c.why << ": " << c.text << " (" << c.target << ")\n"
                                             << out;
        // Rows without an unwanted text have to be skipped, because the empty string would be
        // found in any output and fail the check.
        if (*c.unwanted) {
            EXPECT_FALSE(contains(out, c.unwanted))
                << c.why << ": " << c.text << " (" << c.target << ")\n"
                << out;
        }
    }
}

// A "#" inside a web address or a link's target belongs to the address: it
// was coloured like a hashtag, which put a span (or an index entry) inside
// the link's address and broke the link. Hashtags in a link's label and
// around the link stay tags.
TEST(Convert, HashtagsInsideLinkAddressesAreNoTags) {
    // The last three rows put all positions on one line: a tag in the label, a "#" in the address
    // and a tag after the link. The right output contains coloured tags there, so the unwanted
    // text has to name the address part, "#top</span>" or "index{top}", and cannot simply be
    // "color:red" or "index{".
    const struct {
        const char* text;
        const char* target;
        const char* wanted;
        const char* unwanted;
    } cases[] = {
        {"see http://example.org/#anchor now", "html",
         R"(see <a href="http://example.org/#anchor">http://example.org/#anchor</a> now)",
         "color:red"},
        {"see http://example.org/#anchor now", "tex",
         R"(see \htmladdnormallink{http://example.org/\#anchor}{http://example.org/\#anchor} now)",
         "index{"},
        {"see http://example.org/#anchor now", "txt", "see http://example.org/#anchor now",
         "XBEGINCOLORX"},
        {"[x #intro]", "html", R"(<a href="#intro">x</a>)", "color:red"},
        {"[x #intro]", "tex", R"(\htmladdnormallink{x}{\#intro})", "index{"},
        {"[x #intro]", "txt", "x (#intro)", "XBEGINCOLORX"},
        {"www.example.org/#x and ftp.example.org/a#b", "html",
         R"(<a href="http://www.example.org/#x">www.example.org/#x</a> and )"
         R"(<a href="ftp://ftp.example.org/a#b">ftp.example.org/a#b</a>)",
         "color:red"},
        {"[my #trip http://example.org/#top] #c", "html",
         R"(<a href="http://example.org/#top">my <span style="color:red">#trip</span></a> )"
         R"(<span style="color:red">#c</span>)",
         "#top</span>"},
        {"[my #trip http://example.org/#top] #c", "tex",
         R"(\htmladdnormallink{my \textcolor{red}{\#trip\index{trip}}}{http://example.org/\#top} )"
         R"(\textcolor{red}{\#c\index{c}})",
         "index{top}"},
        {"[my #trip http://example.org/#top] #c", "txt", "my #trip (http://example.org/#top) #c",
         "XBEGINCOLORX"},
    };
    for (const auto& c : cases) {
        const std::string out = convert(c.text, c.target, "/");
        EXPECT_TRUE(contains(out, c.wanted)) << c.text << " (" << c.target << ")\n" << out;
        EXPECT_FALSE(contains(out, c.unwanted)) << c.text << " (" << c.target << ")\n" << out;
    }
}

// Bytes that are not UTF-8 once stopped the front end's patterns (an
// uncaught error: the program aborted); they become U+FFFD, as in the
// converter alone, wherever they come from.
TEST(Convert, BadBytesBecomeReplacementCharacters) {
    // The byte 0xFF occurs nowhere in valid UTF-8, so it is bad in whatever place it is put; the
    // three bytes below are U+FFFD in UTF-8.
    const std::string bad = "\xff";
    const std::string fffd = "\xEF\xBF\xBD";
    for (const char* target : {"html", "tex", "txt"}) {
        // Built again for each target, since convert takes entries out of the options and a shared
        // object could lack the font in later rounds.
        Options options{{"font", "Sans" + bad}};
        // One call puts the bad byte into each way in: the font option, plain text, a hashtag, a
        // quoted picture path, a web address and the title. The check of the whole output covers
        // those places that have no check of their own.
        const std::string out =
            convert("a" + bad + "b #t" + bad + " [\"\"x" + bad + ".png\"\"] http://h.org/" + bad,
                    target, "/", {"Title" + bad, "", ""}, options);
        EXPECT_TRUE(unicode::is_valid(out)) << target;
        EXPECT_TRUE(contains(out, "a" + fffd + "b")) << target << "\n" << out;
        EXPECT_TRUE(contains(out, "Title" + fffd)) << target << "\n" << out;
        EXPECT_FALSE(contains(out, "Error")) << target << "\n" << out;
    }
}

// A text given as pieces converts as the pieces joined, whether the pieces
// are read where they are or have to be joined first.
TEST(Convert, PiecesConvertAsTheirJoinedText) {
    const std::string bad = "\xff";
    // The rows differ in where a line lies. In {"one\n", "two"} each line is inside one piece,
    // while in {"on", "e\ntwo"} the line "one" exists only after joining. The carriage return row
    // splits "\r\n" between two pieces, so reading each piece alone could see a different line end
    // from the one in the joined text.
    const struct {
        std::vector<std::string> pieces;
        const char* why;
    } cases[] = {
        {{"= T =\n\n", "a **b** c", "\n\n\n- tag\n\n\n"}, "a text between made markup"},
        {{"one\n", "two"}, "a piece after a line feed"},
        {{"one", "\ntwo"}, "a line that ends where the next piece begins"},
        {{"on", "e\ntwo"}, "a line across pieces"},
        {{"", "a\n", "", "", "b"}, "empty pieces"},
        {{}, "no pieces"},
        {{"\n", "\n"}, "blank lines only"},
        {{"x $$", "\ny$$"}, "delimiters on either side of a line feed"},
        {{"x\n", "$$y$$\n"}, "a formula in one piece"},
        {{"a\n", "[\"\"pic\"\".png]\n"}, "a quoted path"},
        {{"a" + bad + "\n", "b\n"}, "bad bytes"},
        {{"a\r", "\nb"}, "a carriage return before a piece's line feed"},
        {{"| a | b |\n", "| c | d |\n", "\n"}, "a table over pieces"},
    };
    for (const char* target : {"html", "tex", "txt"}) {
        for (const auto& c : cases) {
            std::string joined;
            std::vector<std::string_view> views;
            // The loop variable must be a reference: the views point into the strings of the
            // table, and views of a copy would dangle after each turn, before convert reads them.
            for (const std::string& p : c.pieces) {
                joined += p;
                views.push_back(p);
            }
            // Two equal option sets, because convert takes the font out of the one it gets. With a
            // shared set, the call that happens to run second would fall back to the default font
            // and the two pages would differ.
            Options a{{"font", "Serif"}};
            Options b{{"font", "Serif"}};
            EXPECT_EQ(convert(views, target, "/", {}, b), convert(joined, target, "/", {}, a))
                << target << ": " << c.why;
        }
    }
}

// The order matters to LaTeX: \makeindex belongs before \begin{document}, and \printindex has to
// come before \end{document} to put the index on the page. The neighbouring lines are checked by
// position for that reason, not just for being there.
TEST(Convert, LatexDocumentAndIndex) {
    const std::vector<std::string> lines = lines_of(convert("#tag", "tex", "/"));
    EXPECT_NE(index_of(lines, "\\title{Dayleaf}"), std::string::npos);
    EXPECT_NE(index_of(lines, "\\usepackage{makeidx}  % user defined"), std::string::npos);
    const std::size_t begin = index_of(lines, "\\makeindex");
    ASSERT_NE(begin, std::string::npos);
    EXPECT_EQ(lines[begin + 1], "\\begin{document}");
    const std::size_t end = index_of(lines, "\\printindex");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(lines[end + 1], "");
    EXPECT_EQ(lines[end + 2], "\\end{document}");
    EXPECT_EQ(lines.back(), "\\end{document}");

    // Given header texts replace the default title.
    const std::string titled = convert("x", "tex", "/", {"My Journal", "Ann", ""});
    EXPECT_TRUE(contains(titled, "\\title{My Journal}\n\\author{Ann}\n"));
    EXPECT_FALSE(contains(titled, "\\title{Dayleaf}"));
}

// Sections without an anchor of their own are numbered in order of appearance once the option is
// set, so "= A =" is linked as toc1 and "= B =" carries the id toc2. Without the option there is
// no <nav> at all.
TEST(Convert, TableOfContentsOption) {
    const std::string text = "= A =\ntext\n= B =\nmore";
    EXPECT_FALSE(contains(convert(text, "html", "/"), "<nav>"));
    Options toc = {{"toc", "1"}};
    const std::string html = convert(text, "html", "/", {}, toc);
    EXPECT_TRUE(contains(html, "<nav>"));
    EXPECT_TRUE(contains(html, "href=\"#toc1\""));
    EXPECT_TRUE(contains(html, "<section id=\"toc2\">"));
}

TEST(Convert, Failures) {
    LogCapture log;
    // A conversion error gives its message, whatever the target.
    const std::string out = convert("%!target(html): txt", "html", "/");
    EXPECT_TRUE(unicode::starts_with(out, "Error: You can't use (target) with %!target")) << out;
    EXPECT_TRUE(log.contains("ERROR"));
    EXPECT_TRUE(log.contains("You can't use (target)"));
    // The same line is only a comment for another target.
    EXPECT_FALSE(contains(convert("%!target(html): txt", "tex", "/"), "Error"));

    // Any other failure (here a target the converter does not know) gives the
    // HTML error text, whatever the target.
    log.clear();
    // This path compares the entire text, so any change to the wording or to the two address
    // constants' place in it has to be repeated here.
    EXPECT_EQ(convert("x", "pdf", "/"),
              std::string("<b>Error</b>: This day contains invalid <a href=\"") +
                  MARKUP_DOCUMENTATION_URL +
                  "\">quillmark markup</a>. You can help us fix this by submitting a bugreport "
                  "in the <a href=\"" +
                  MARKUP_BUG_URL +
                  "\">quillmark bugtracker</a>. Please append the day's text to the issue.");
    // The log was cleared after the first failure, so this entry can only come from the unknown
    // target. The reader of the page sees the general text above; the cause is told in the log
    // alone.
    EXPECT_TRUE(
        log.contains("ERROR    Invalid markup:\nSorry! Quillmark aborted by an unknown error."))
        << log.all();
}

// A path is rewritten only if it is quoted, relative and names something that exists under the
// given directory. The rows break these conditions one at a time and expect the text back
// unchanged.
TEST(ConvertPaths, QuotedPicturesAndNamedLinks) {
    TempDir dir;
    dir.write("pics/lake.jpg", "");
    dir.write("docs/plan.pdf", "");
    dir.write("with space/a b.png", "");
    const std::string d = dir.path();
    // For pictures the extension stands outside the quotes, so the name looked up is put together
    // from both parts: ""pics/lake"".jpg?300 is tested as pics/lake.jpg, and the width is not part
    // of it. The result keeps the quotes, the extension and the width and changes only what is
    // between the quotes. For named links the quotes hold the complete target.
    const struct {
        std::string text;
        std::string expected;
        const char* why;
    } cases[] = {
        {R"([""pics/lake"".jpg?300])", "[\"\"file://" + d + "/pics/lake\"\".jpg?300]",
         "relative existing picture"},
        {R"([""pics/lake"".JPG])", R"([""pics/lake"".JPG])", "name case matters on disk"},
        {R"([""with space/a b"".png])", "[\"\"file://" + d + "/with space/a b\"\".png]",
         "blanks in the name"},
        {R"([""pics/none"".jpg])", R"([""pics/none"".jpg])", "missing picture stays"},
        {R"([""/abs/lake"".jpg])", R"([""/abs/lake"".jpg])", "absolute path stays"},
        {R"([""file://pics/lake"".jpg])", "[\"\"file://" + d + "/pics/lake\"\".jpg]",
         "a file prefix is ignored for the test"},
        {R"([Plan ""docs/plan.pdf""])", "[Plan \"\"file://" + d + "/docs/plan.pdf\"\"]",
         "named link to an existing file"},
        {R"([Plan ""docs/none.pdf""])", R"([Plan ""docs/none.pdf""])", "missing target stays"},
        {R"([Web ""http://host/docs/plan.pdf""])", R"([Web ""http://host/docs/plan.pdf""])",
         "remote target"},
        {R"([Web ""ftp://host/x""])", R"([Web ""ftp://host/x""])", "remote target"},
        {R"([Home ""/home/ann""])", R"([Home ""/home/ann""])", "absolute target"},
        {"[pics/lake.jpg] and [Plan docs/plan.pdf]", "[pics/lake.jpg] and [Plan docs/plan.pdf]",
         "unquoted names are not touched"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_convert_paths(c.text, d), c.expected) << c.why;
    }
}

TEST(ConvertPaths, PicturesEndToEnd) {
    TempDir dir;
    dir.write("pics/lake.jpg", "");
    const std::string text = R"([""pics/lake"".jpg?300])";
    EXPECT_NE(index_of(lines_of(convert(text, "html", dir.path())),
                       "<img class=\"center\" width=\"300\" src=\"file://" + dir.path() +
                           "/pics/lake.jpg\" alt=\"\">"),
              std::string::npos);
    EXPECT_TRUE(contains(convert(text, "tex", dir.path()),
                         "\\includegraphics[width=300px]{\"" + dir.path() + "/pics/lake\".jpg}"));
    // A picture before it on the line keeps its own name.
    EXPECT_TRUE(contains(convert("[a.png] " + text, "tex", dir.path()),
                         "\\includegraphics{a.png} \\includegraphics[width=300px]{\"" + dir.path() +
                             "/pics/lake\".jpg}"));

    dir.write("docs/plan.pdf", "");
    EXPECT_TRUE(contains(convert(R"([Plan ""docs/plan.pdf""])", "tex", dir.path()),
                         "\\htmladdnormallink{Plan}{run:" + dir.path() + "/docs/plan.pdf}"));
}

// Each category is a list item and its entries are items indented by two blanks. The two line
// feeds at the end are written even for an empty list, so the markup that follows is set apart in
// either case.
TEST(CategoriesMarkup, ListsCategoriesAndEntries) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cats = {
        {"Work", {"Meeting", "Call"}}, {"holiday", {}}};
    EXPECT_EQ(convert_categories_to_markup(cats),
              "== Tags ==\n- Work\n  - Meeting\n  - Call\n- holiday\n\n\n");
    EXPECT_EQ(convert_categories_to_markup(cats, false),
              "- Work\n  - Meeting\n  - Call\n- holiday\n\n\n");
    EXPECT_EQ(convert_categories_to_markup({}, false), "\n\n");
}

// Holds a filter read by hand against its own pattern on `rounds` random
// lines of up to twelve pieces; adds the lines the pattern changed to `taken`.
void hold_against_pattern(const quillmark::Filter& f, dayleaf::testing::RandomPieces& random,
                          const std::vector<std::string>& pieces, int rounds, const char* target,
                          int& taken) {
    // Compiled once for all rounds. The function returns nothing because ASSERT_EQ leaves it with
    // a plain return, which also means that the caller does not stop by itself: calls are wrapped
    // in ASSERT_NO_FATAL_FAILURE.
    const Regex re(f.pattern);
    for (int round = 0; round < rounds; ++round) {
        std::string line = random.text(pieces, 12);
        // Both ways edit their string in place, so each gets its own copy and the drawn line stays
        // intact for the failure message.
        std::string by_hand = line;
        f.apply(by_hand);
        std::string by_pattern = line;
        // Counts by the pattern's result, not by the hand-written filter, so a filter that wrongly
        // does nothing cannot lower the count unnoticed: it fails the comparison below instead.
        taken += re.replace_in(by_pattern, f.replacement) ? 1 : 0;
        ASSERT_EQ(by_hand, by_pattern) << target << " " << f.pattern << " line: " << line;
    }
}

// Links to days and picture widths are read by hand at each bracket; the
// patterns they stand for must give the same line, Unicode digits and blanks
// included.
TEST(Filters, BracketsReadByHandAsByThePatterns) {
    // Complete constructs such as "[2024-05-01]" and "[a.png?10]" make matches frequent, while
    // loose brackets, digits and dots build near misses, for example a date without its closing
    // bracket or a picture name without a width.
    const std::vector<std::string> pieces = {"[",
                                             "]",
                                             " ",
                                             "  ",
                                             "\t",
                                             "a",
                                             "b c",
                                             "2024",
                                             "-",
                                             "05",
                                             "1",
                                             "-01",
                                             ".",
                                             "png",
                                             "jpeg",
                                             "jpg",
                                             "?",
                                             "?12",
                                             "x.gif",
                                             "é",
                                             "\xD9\xA2",
                                             "\xC2\xA0",
                                             "\xE2\x80\x83",
                                             "[2024-05-01]",
                                             " 2024-05-01",
                                             ".svg?3",
                                             "[a.png?10]"};
    dayleaf::testing::RandomPieces random(0x243F6A8885A308D3ull);
    int taken = 0;
    for (const char* target : {"html", "tex", "txt"}) {
        Options options;
        quillmark::Settings config = _get_config(target, options);
        for (const quillmark::Filter& f : config.filters("preproc")) {
            if (!f.apply || f.pattern.rfind("\\[", 0) != 0)
                continue;
            ASSERT_NO_FATAL_FAILURE(hold_against_pattern(f, random, pieces, 20000, target, taken));
        }
    }
    // Without a lower limit the test would also pass if no filter were selected or if hardly any
    // random line matched. Changes to the pieces or to the prefix test above should keep the count
    // well over it.
    EXPECT_GT(taken, 1000);
}

// Coloured text is read by hand; the pattern must give the same line.
TEST(Filters, ColouredTextReadByHandAsByThePattern) {
    // The separator comes whole as "|color:" and also in parts, so lines arise in which it is
    // broken, doubled or put together from two pieces. Nested braces and line feeds inside the
    // braces come up in the same way.
    const std::vector<std::string> pieces = {
        "{",  "}", "|color:", "|", "color:", ":", "a", " ", "é", "\xE2\x82\xAC", "{a|color:red}",
        "\n", "X"};
    dayleaf::testing::RandomPieces random(0xA4093822299F31D0ull);
    int taken = 0;
    Options options;
    quillmark::Settings config = _get_config("html", options);
    for (const quillmark::Filter& f : config.filters("preproc")) {
        // Same selection as for the brackets, here by an escaped opening brace at the start of the
        // pattern.
        if (!f.apply || f.pattern.rfind("\\{", 0) != 0)
            continue;
        ASSERT_NO_FATAL_FAILURE(hold_against_pattern(f, random, pieces, 40000, "html", taken));
    }
    EXPECT_GT(taken, 5000);
}

// The filters over marker words in the finished lines are read by hand; the
// patterns must give the same line.
TEST(Filters, MarkersReadByHandAsByThePatterns) {
    // Single letters such as "X", "B" and "E" give false starts of a marker word. The pieces with
    // a backslash, "\\1" above all, look like a group reference in a replacement; as part of the
    // line's own text they have to come through as they are.
    const std::vector<std::string> pieces = {"XBEGINCOLORX",
                                             "XSEPARATORX",
                                             "XENDCOLORX",
                                             "BEGININDEX",
                                             "ENDINDEX",
                                             "XBEGINCOLORX#tagXSEPARATORXredXENDCOLORX",
                                             "BEGININDEXtagENDINDEX",
                                             "X",
                                             "B",
                                             "E",
                                             "a",
                                             " ",
                                             "\\",
                                             "\\1",
                                             "é",
                                             "\n"};
    dayleaf::testing::RandomPieces random(0x082EFA98EC4E6C89ull);
    int taken = 0;
    int filters = 0;
    for (const char* target : {"html", "tex", "txt"}) {
        Options options;
        quillmark::Settings config = _get_config(target, options);
        for (const quillmark::Filter& f : config.filters("postproc")) {
            // There is no test for a prefix here: each filter after the conversion that has a
            // hand-written form is held against its pattern.
            if (!f.apply)
                continue;
            ++filters;
            ASSERT_NO_FATAL_FAILURE(hold_against_pattern(f, random, pieces, 20000, target, taken));
        }
    }
    // Counts over the three targets together. Adding a hand-written filter, or taking the
    // hand-written form away from one, changes the number and must be followed here, so none drops
    // out of the comparison silently.
    EXPECT_EQ(filters, 6);
    EXPECT_GT(taken, 30000);
}

// The hashtag filter reads most tags by hand and looks for the links of a
// line only when a tag may lie in one; it must give the line that the
// pattern, tried everywhere, and a sign inside a link's address left alone
// give.
std::string hashtags_by_pattern(const std::string& line, bool tex) {
    // Static, so the pattern is compiled on the first call only and not for each of the many
    // thousand lines.
    static const Regex hashtag(HASHTAG_PATTERN());
    // Half-open byte ranges of the line in which a sign is no tag. For "[x #intro]" the target
    // begins at byte 3 and is six bytes long, which gives 3 to 9.
    std::vector<std::pair<std::size_t, std::size_t>> addresses;
    quillmark::for_each_link(quillmark::getRegexes(), line, [&](const quillmark::LinkMatch& link) {
        if (!link.named) {
            addresses.emplace_back(link.start, link.end);
        } else if (!link.target.empty()) {
            // The target is a view into the line, so the distance between the two data pointers is
            // its offset. This holds only as long as the view points into this very string; empty
            // targets are left out before, as they cover no sign.
            const auto start = static_cast<std::size_t>(link.target.data() - line.data());
            addresses.emplace_back(start, start + link.target.size());
        }
    });
    return hashtag.sub(
        [&](const Match& m) {
            // Tests the place of the sign, group 2, and not that of the match, which may begin
            // earlier with group 1. Returning group 0 puts the matched text back unchanged.
            for (const auto& [from, to] : addresses) {
                if (from <= m.start(2) && m.start(2) < to)
                    return m.str(0);
            }
            // Gives the coloured text form that a later filter reads. With group 1 a blank, "
            // #tag" becomes " {#tag|color:red}", and for LaTeX "
            // {#tagBEGININDEXtagENDINDEX|color:red}"; group 1 stays outside the braces.
            return m.str(1) + "{" + m.str(2) + m.str(3) +
                   (tex ? "BEGININDEX" + m.str(3) + "ENDINDEX" : std::string()) + "|color:red}";
        },
        line);
}

TEST(Filters, HashtagsReadByHandAsByThePattern) {
    const std::vector<std::string> pieces = {"#",
                                             "#",
                                             "\xEF\xBC\x83",
                                             "tag",
                                             " ",
                                             "  ",
                                             "a",
                                             "Z",
                                             "1",
                                             "_",
                                             "&",
                                             "(",
                                             ".",
                                             "\t",
                                             ":",
                                             "@",
                                             "/",
                                             "é",
                                             "\xD9\xA2",
                                             "\xC2\xB2",
                                             "\xC2\xA0",
                                             "ff0000",
                                             "ABCDEF",
                                             "abcde",
                                             "include",
                                             "Include",
                                             "define",
                                             "endif",
                                             "ifdef",
                                             "ifndef",
                                             "[",
                                             "]",
                                             "[x ",
                                             "http://a.b/",
                                             "www.a.b/",
                                             "a@b.cd",
                                             "\xC5\xBF",
                                             "\xE2\x84\xAA",
                                             "\xEF\xBC\xA1",
                                             "\xEF\xAC\x81"};
    dayleaf::testing::RandomPieces random(0x13198A2E03707344ull);
    int tagged = 0;
    // Only these two, since the reference function above knows two forms: with the index entry for
    // tex and without it for html.
    for (const char* target : {"html", "tex"}) {
        Options options;
        quillmark::Settings config = _get_config(target, options);
        const quillmark::Filter* filter = nullptr;
        for (const quillmark::Filter& f : config.filters("preproc")) {
            // The filter is found by its pattern, not by its position in the list. The pointer is
            // used after the loop, so config has to stay alive and unchanged until the rounds are
            // done.
            if (f.pattern == HASHTAG_PATTERN())
                filter = &f;
        }
        // Stops before the pointer is used if no filter has this pattern, or if the one found has
        // no hand-written form to compare.
        ASSERT_TRUE(filter && filter->apply) << target;
        for (int round = 0; round < 40000; ++round) {
            std::string line = random.text(pieces, 14);
            if (!unicode::is_valid(line))
                continue;  // lines reach the filters as valid UTF-8
            std::string by_hand = line;
            filter->apply(by_hand);
            // One side is made a std::string so that the characters are compared; two plain
            // pointers would be compared by address.
            const std::string by_pattern = hashtags_by_pattern(line, target == std::string("tex"));
            // Counts the lines that the reference changed, over both targets. The limit after the
            // loops makes sure that enough lines held a real tag and were not merely left alone by
            // both ways.
            tagged += by_pattern != line ? 1 : 0;
            ASSERT_EQ(by_hand, by_pattern) << target << " line: " << line;
        }
    }
    EXPECT_GT(tagged, 5000);
}

}  // namespace
}  // namespace dayleaf::markup
