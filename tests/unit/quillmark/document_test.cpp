// The document pieces around the body, the final pass, filters, the settings
// map and the errors a conversion reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "quillmark/regex_bank.h"
#include "support/random_pieces.h"
#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

// Looks for a line that equals the text as a whole. A tag with other text around it on its line is
// not found, so the negative checks below speak of that exact line only.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Settings, DefaultsInOrder) {
    Settings s = ConfigMaster()._get_defaults();
    // The keys are compared as a list, so their order is checked along with their names. A new
    // setting has to be entered here at its place.
    EXPECT_EQ(
        s.keys(),
        (std::vector<std::string>{
            "target",      "style", "options", "preproc",    "postproc", "infile",  "outfile",
            "config-file", "lang",  "headers", "enum-title", "toc",      "rc",      "quiet",
            "slides",      "help",  "version", "verbose",    "debug",    "targets", "sourcefile"}));
    EXPECT_EQ(s.number("headers"), 1);
    EXPECT_EQ(s.number("rc"), 1);
    EXPECT_EQ(s.number("toc"), 0);
    EXPECT_EQ(s.text("target"), "");
    EXPECT_TRUE(s.filters("preproc").empty());
    // Maps share nothing.
    Settings t = ConfigMaster()._get_defaults();
    // The same key is changed in one map and read in the other, so a filter list held in common
    // would show the new filter in t.
    s.filters("postproc").emplace_back("a", "b");
    EXPECT_TRUE(t.filters("postproc").empty());
}

TEST(Header, HtmlDropsLinesOfEmptyTexts) {
    Settings s = settings("html");
    Converter c;
    // The three texts fill h1, h2 and h3. The third is empty, and its line has to go altogether
    // instead of leaving an empty heading; the stylesheet line goes the same way when no style is
    // set.
    std::vector<std::string> h = c.doHeader({"My Title", "Author", ""}, s);
    EXPECT_TRUE(has_line(h, "<title>My Title</title>"));
    EXPECT_TRUE(has_line(h, "<h1>My Title</h1>"));
    EXPECT_TRUE(has_line(h, "<h2>Author</h2>"));
    EXPECT_FALSE(has_line(h, "<h3></h3>"));
    EXPECT_FALSE(has_line(h, "<link rel=\"stylesheet\" href=\"\">"));
    EXPECT_TRUE(has_line(h, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(has_line(h,
                         "blockquote:first-letter{margin: .2em .1em .1em 0; font-size: 160%; "
                         "font-weight: bold;}"));
    EXPECT_EQ(h.front(), "<!DOCTYPE html>");
}

TEST(Header, HtmlTemplateHasAllItsLines) {
    Settings s = settings("html");
    // With a style and three texts given, no line of the template has an empty value, so none is
    // dropped and the full count and fixed positions can be checked.
    s.set("style", std::vector<std::string>{"s.css"});
    Converter c;
    std::vector<std::string> h = c.doHeader({"1", "2", "3"}, s);
    EXPECT_EQ(h.size(), 41u);
    EXPECT_EQ(h[7], "<link rel=\"stylesheet\" href=\"s.css\">");
    EXPECT_EQ(h[39], "");
    EXPECT_EQ(h[40], "");
    // Switching the headers off wins over the texts: even three filled ones give no lines.
    s.set("headers", 0L);
    EXPECT_TRUE(c.doHeader({"1", "2", "3"}, s).empty());
}

TEST(Header, NoTextsGiveNoTitleAndAnEmptyHeadingGroup) {
    Settings s = settings("html");
    std::vector<std::string> h = Converter().doHeader({}, s);
    // The search result is compared with 0, so this asks whether a line starts with the tag,
    // whatever the title after it.
    EXPECT_FALSE(std::any_of(h.begin(), h.end(),
                             [](const std::string& l) { return l.find("<title>") == 0; }));
    auto at = std::find(h.begin(), h.end(), "<hgroup>");
    // Stops the test here when the group is absent, as the next line reads the element after it.
    ASSERT_NE(at, h.end());
    // The closing tag follows directly, which shows that all three heading lines are gone while
    // the group itself stays.
    EXPECT_EQ(*(at + 1), "</hgroup>");
}

TEST(Header, EscapesPerTarget) {
    Settings html = settings("html");
    // For html the escaping is already done in the lines doHeader returns. The tex lines below are
    // checked after finish_him, the step that puts the real backslashes in.
    EXPECT_TRUE(has_line(Converter().doHeader({"A & B"}, html), "<title>A &amp; B</title>"));
    Settings tex = settings("tex");
    Converter c;
    // A LaTeX header is text too: an unescaped "&" or "%" broke the document.
    EXPECT_TRUE(
        has_line(c.finish_him(c.doHeader({"A & B", "50% #1"}, tex), tex), "\\title{A \\& B}"));
    EXPECT_TRUE(
        has_line(c.finish_him(c.doHeader({"A & B", "50% #1"}, tex), tex), "\\author{50\\% \\#1}"));
    // Markup in a title is text as well. The backslash becomes a math command whose own backslash
    // and dollar signs must not be escaped again, while the braces, the ampersand and the
    // underscore of the input each get one.
    EXPECT_TRUE(has_line(c.finish_him(c.doHeader({"\\textbf{x} & y_z"}, tex), tex),
                         "\\title{$\\backslash$textbf\\{x\\} \\& y\\_z}"));
}

TEST(Header, StylesAreRepeatedInOrder) {
    Settings s = settings("html");
    s.set("style", std::vector<std::string>{"a.css", "b.css"});
    std::vector<std::string> h = Converter().doHeader({}, s);
    auto a = std::find(h.begin(), h.end(), "<link rel=\"stylesheet\" href=\"a.css\">");
    ASSERT_NE(a, h.end());
    // The second link must come right after the first, since for stylesheets the later one wins
    // between equal rules.
    EXPECT_EQ(*(a + 1), "<link rel=\"stylesheet\" href=\"b.css\">");
    Settings t = settings("tex");
    t.set("style", std::vector<std::string>{"dir/my.style.sty", "plain"});
    std::vector<std::string> th = Converter().doHeader({}, t);
    EXPECT_TRUE(has_line(th, "\\usepackage{dir/my.style}  % user defined"));
    EXPECT_TRUE(has_line(th, "\\usepackage{plain}  % user defined"));
}

TEST(Header, TexWithoutAuthorAndDate) {
    Settings s = settings("tex");
    Converter c;
    std::vector<std::string> h = c.finish_him(c.doHeader({"T"}, s), s);
    // The full list also fixes the order, which LaTeX depends on: packages before
    // \begin{document}, and \title before \maketitle. With one text given there is no \author or
    // \date line at all, not even an empty one.
    EXPECT_EQ(h, (std::vector<std::string>{
                     "\\documentclass{article}", "\\usepackage{booktabs} % needed for tables",
                     "\\usepackage{graphicx}", "\\usepackage{paralist} % needed for compact lists",
                     "\\usepackage[normalem]{ulem} % needed by strike",
                     "\\usepackage[urlcolor=blue,colorlinks=true]{hyperref}",
                     "\\providecommand{\\htmladdnormallink}[2]{\\href{#2}{#1}} % the url and "
                     "email tags",
                     "\\usepackage{underscore} % raw text keeps its underscores bare",
                     "\\usepackage[utf8]{inputenc}  % char encoding", "", "\\title{T}",
                     "\\begin{document}", "\\maketitle", "\\clearpage", ""}));
}

TEST(Header, TxtIsTheThreeTexts) {
    Settings s = settings("txt");
    // The empty middle text leaves no gap, and one empty line closes the header, so three texts of
    // which two are filled give three lines.
    EXPECT_EQ(Converter().doHeader({"a", "", "c"}, s), (std::vector<std::string>{"a", "c", ""}));
}

TEST(Document, HtmlWorkedExample) {
    Settings s = settings("html");
    std::vector<std::string> out =
        convert_document(lines_of("= Trip =\nSwam in the **lake**.\nNice day."), {}, s);
    // Everything before this tag belongs to the header, which has tests of its own. From here on
    // the lines are compared one by one, including the empty line after the title and the section
    // being closed before the body.
    auto at = std::find(out.begin(), out.end(), "<div class=\"body\">");
    ASSERT_NE(at, out.end());
    std::vector<std::string> rest(at, out.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "<div class=\"body\">", "", "<section>", "<h1>Trip</h1>", "", "<p>",
                        "Swam in the <strong>lake</strong>.", "Nice day.", "</p>", "</section>",
                        "</div>", "", "</body></html>"}));
    // Reads backwards from the body tag: two empty lines part it from the end of the header.
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at - 2), "");
    EXPECT_EQ(*(at - 3), "</header>");
}

TEST(Document, FooterFollowsTheLastBlock) {
    // How the footer starts depends on the last block. A paragraph in html ends without an empty
    // line, so the footer brings one; a list has already written its own, so the footer begins
    // with the closing tags. An empty document is treated like the paragraph.
    struct {
        const char* target;
        const char* input;
        std::vector<std::string> footer;
    } cases[] = {
        {"html", "text", {"", "</body></html>"}},  // paragraphs have no blank lines in html
        {"html", "- a", {"</body></html>"}},       // a list already ends with one
        {"tex", "text", {"\\end{document}"}},     {"txt", "text", {}}, {"txt", "\tquote", {}},
        {"html", "", {"", "</body></html>"}},
    };
    for (const auto& c : cases) {
        Settings s = settings(c.target);
        // A new converter for each case, because doFooter goes by what the last convert on the
        // same object left behind.
        Converter conv;
        // The result is not needed. The call is made for the state it leaves, so it has to come
        // before doFooter.
        conv.convert(lines_of(c.input), s);
        EXPECT_EQ(conv.finish_him(conv.doFooter(s), s), c.footer) << c.target << " " << c.input;
    }
    Settings s = settings("html");
    s.set("headers", 0L);
    // With the headers off there is no footer either, not even the separating empty line.
    EXPECT_TRUE(Converter().doFooter(s).empty());
}

TEST(Toc, HtmlLinksToEveryTitle) {
    Settings s = settings("html");
    s.set("toc", 1L);
    // Leaves out header and footer, so that the output is the table of contents followed by the
    // body.
    s.set("headers", 0L);
    // The first two titles have no label and get toc1 and toc2. The third brings its own, so both
    // its link and its section id are "c". Its deeper level also shows as a list nested in the
    // entry of B and as a section nested in that of B.
    std::string out = document(s, "= A =\n= B =\n== C ==[c]");
    EXPECT_EQ(out,
              "<nav>\n<div class=\"body\">\n\n  <ul>\n  <li><a href=\"#toc1\">A</a>\n  </li>\n"
              "  <li><a href=\"#toc2\">B</a>\n    <ul>\n    <li><a href=\"#c\">C</a>\n    </li>\n"
              "    </ul>\n  </li>\n  </ul>\n\n</div>\n</nav>\n"
              "<div class=\"body\">\n\n<section id=\"toc1\">\n<h1>A</h1>\n\n</section>\n"
              "<section id=\"toc2\">\n<h1>B</h1>\n\n<section id=\"c\">\n<h2>C</h2>\n\n"
              "</section>\n</section>\n</div>");
}

TEST(Toc, TexIsTheTableOfContentsCommand) {
    Settings s = settings("tex");
    s.set("toc", 1L);
    s.set("headers", 0L);
    // The entries are left to LaTeX, which collects them itself. The title still gets its toc1
    // target, so links to it work as in html.
    EXPECT_EQ(document(s, "= A ="),
              "\\tableofcontents\n\\clearpage\n\n\\hypertarget{toc1}{}\n\\section*{A}\n");
}

TEST(Toc, TxtIsFramedByBars) {
    Settings s = settings("txt");
    s.set("toc", 1L);
    s.set("headers", 0L);
    // The bar drawn above and below the contents is 72 dashes wide. Between the two, entries are
    // indented by level, two spaces for A and four for B.
    std::string bar(72, '-');
    EXPECT_EQ(document(s, "= A =\n== B =="),
              "\n" + bar + "\n\n\n  A\n    B\n\n\n" + bar + "\n\n\n  A\n  =\n\n\n\tB\n\t=\n");
}

TEST(Toc, NothingWithoutTheSetting) {
    Settings s = settings("html");
    Converter c;
    // Both steps are given something to work on, so the empty results come from the setting and
    // not from empty input.
    EXPECT_TRUE(c.toc_tagger({"  - x"}, s).empty());
    EXPECT_TRUE(c.toc_formatter({"x"}, s).empty());
}

TEST(Toc, NestedConversionLeavesTheOuterFooterAlone) {
    Settings s = settings("html");
    s.set("toc", 1L);
    Converter c;
    // Ends with a paragraph, after which the footer starts with an empty line.
    c.convert(lines_of("= A =\ntext"), s);
    std::vector<std::string> before = c.doFooter(s);
    // The line is a list item and is converted by the same object. If the state of that inner
    // conversion stayed, the last block would now be a list and the footer would lose its empty
    // line.
    c.toc_tagger({"  - [\"\"A\"\" #toc1]"}, s);
    EXPECT_EQ(c.doFooter(s), before);
}

TEST(FinishHim, SplitsLinesAndRestoresBackslashes) {
    Settings s = settings("tex");
    Converter c;
    // The length is given because a text built from the bare literal would end at the zero byte.
    // That byte stands for a backslash until this pass, so "a\0b\nc" becomes the two lines "a\b"
    // and "c". The line of blanks shows that nothing is trimmed.
    EXPECT_EQ(c.finish_him({std::string("a\0b\nc", 5), " \t"}, s),
              (std::vector<std::string>{"a\\b", "c", " \t"}));
}

TEST(Filters, PreAndPostProcessing) {
    Settings s = settings("html");
    // Runs on the input, before any markup is read, while the two filters below see finished
    // output lines. That is why they can match a tag such as <p>.
    s.filters("preproc").emplace_back(R"(\bfoo\b)", "bar");
    s.filters("postproc").emplace_back(R"(<p>)", "<p dir=\"auto\">");
    // The replacement knows group references and escapes: "X12" becomes "[12]", a line break and
    // "next".
    s.filters("postproc").emplace_back(R"(X(\d+))", "[\\1]\\nnext");
    s.set("headers", 0L);
    EXPECT_EQ(document(s, "foo X12"),
              "<div class=\"body\">\n<p dir=\"auto\">\nbar [12]\nnext\n</p>\n</div>");
    // A line break that a filter inserts stays inside one returned line.
    Converter c;
    std::vector<std::string> lines = c.finish_him({"X1"}, s);
    // Stops before lines[0] is read if there is no line, and catches a result split in two at the
    // inserted break.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[1]\nnext");
    // Compiling again leaves the compiled filters as they are.
    const Regex* compiled = s.filters("preproc")[0].regex.get();
    compile_filters(s.filters("preproc"), "x");
    EXPECT_EQ(s.filters("preproc")[0].regex.get(), compiled);
}

// Whether a filter may match is asked again of the line an earlier filter
// changed: a needle it brings in lets the next filter look, one it takes
// away keeps a filter in code from running.
TEST(Filters, PreProcessingLooksAgainAtAChangedLine) {
    Settings s = settings("html");
    FilterList& pre = s.filters("preproc");
    // The third argument is the needle, a character the line must hold before the filter is tried
    // at all. From here "one" becomes "[two", whose bracket lets the second filter make "three{"
    // of it.
    pre.emplace_back("one", "[two", "o");
    pre.emplace_back(R"(\[two)", "three{", "[");
    Filter appends("five", "", "{");
    // With apply set, this code runs in place of the pattern and the replacement; the needle "{"
    // still decides whether it is called.
    appends.apply = [](std::string& line) { line += " five"; };
    pre.push_back(appends);
    // Meets the " five" just added and turns the line into "three{ six". That brings in an "s", so
    // the last filter is asked as well, finds no "seven" and changes nothing.
    pre.emplace_back("five", "six", "f");
    pre.emplace_back("seven", "eight", "s");
    EXPECT_EQ(body("html", "one", &s), "<p>\nthree{ six\n</p>");

    Settings taken = settings("html");
    // Takes the only "{" out of the line. The filter after it would otherwise have been let
    // through by the line as it was at first, giving "x five".
    taken.filters("preproc").emplace_back("{", "", "{");
    taken.filters("preproc").push_back(appends);
    EXPECT_EQ(body("html", "x{", &taken), "<p>\nx\n</p>");
}

// An empty line with no block open only tells that a blank line came, and is
// passed over without the filters while none of them has to be asked about
// it. A filter without needles is asked about every line: one that never
// matches must change no document (blank lines after titles, areas, lists,
// quotes, tables and in runs), and one that fills empty lines gets them all.
TEST(Filters, EmptyLinesWithNoBlockOpen) {
    const std::string input =
        "= T =\n\ntext\n\n\n\n- a\n  - b\n\n\n\n\n''<span>''\n\n\tq\n\n\n| c |\n\n"
        "```\nv\n\n```\n\n%%%\n\n%%%\n\n%x\n\n+ n\n\n: d\n\ne\n\n\n";
    for (const char* target : {"html", "tex", "txt"}) {
        Settings asked = settings(target);
        // An empty negative lookahead can never match, so this filter changes nothing. Having no
        // needle, it still has to be asked about each line, which keeps empty lines from being
        // skipped; the two outputs must then agree.
        asked.filters("preproc").emplace_back("(?!)", "");
        EXPECT_EQ(body(target, input), body(target, input, &asked)) << target;
    }
    Settings fills = settings("html");
    // Puts text on the empty lines, so they stop being blank before the blocks are read. The two
    // after the title become a paragraph, and the two after the item no longer close the list,
    // which leaves "b" as part of the item.
    fills.filters("preproc").emplace_back("^$", "E");
    EXPECT_EQ(body("html", "= T =\n\n\n- a\n\n\nb", &fills),
              "\n<section>\n<h1>T</h1>\n\n<p>\nE\nE\n</p>\n\n<ul>\n<li>a\nE\nE\nb\n</li>\n</ul>\n\n"
              "</section>");
}

// Short lines that repeat have their last result kept; a filter written in
// code promises no such thing, and runs on every line it is let through on,
// each time it comes again.
TEST(Filters, FilterInCodeRunsOnEveryRepeatedShortLine) {
    // Runs the same check through both ways to a result, the list of lines and the single text, as
    // each has to honour the filter in code.
    for (bool as_text : {false, true}) {
        Settings s = settings("html");
        s.set("headers", 0L);
        // Starts at zero for each way. The filter holds a reference to it, so it must live until
        // the conversion is done.
        int runs = 0;
        Filter counts("<p>", "");
        // The text a line must contain for the code to be called. The input line "<p>" is escaped
        // to "&lt;p&gt;" by then and does not count.
        counts.required = "<p>";
        // The number makes each run visible: a result reused for the third paragraph would show 1
        // again where 3 is due.
        counts.apply = [&runs](std::string& line) { line += std::to_string(++runs); };
        s.filters("postproc").push_back(counts);
        // Comes after the counting filter and so works on its result: "<p>1" turns into "<p
        // dir="auto">1".
        s.filters("postproc").emplace_back("<p>", R"(<p dir="auto">)");
        const std::string input = "a\n\nb\n\na\n\n<p>";
        const std::string expected =
            "<div class=\"body\">\n<p dir=\"auto\">1\na\n</p>\n<p dir=\"auto\">2\nb\n</p>\n"
            "<p dir=\"auto\">3\na\n</p>\n<p dir=\"auto\">4\n&lt;p&gt;\n</p>\n</div>";
        if (as_text) {
            // Owns the text that the views passed to the conversion point into, so it has to
            // outlive the call. In this scope the name hides the helper function body().
            const std::vector<std::string> body = lines_of(input);
            EXPECT_EQ(convert_document_text({body.begin(), body.end()}, {}, s), expected);
        } else {
            EXPECT_EQ(document(s, input), expected);
        }
        // Four paragraphs, four opening tags, four runs.
        EXPECT_EQ(runs, 4);
    }
}

// The final pass gives each line what the post-processing filters, run one
// after another over that line alone, make of it: with patterns, plain text
// and a filter in code (that has a part in some results and none in others),
// on documents of many short lines that come again.
TEST(Filters, FinishedLinesAreFilteredAsOneByOne) {
    // Mixes plain texts with a pattern that has a group: "X12Y" becomes "<12>".
    FilterList post = {
        {"LINEBREAK", "<br />"},
        {"<p>", R"(<p dir="auto">)"},
        {R"(X(\d+)Y)", R"(<\1>)"},
        {"</li>", "</li><!-- -->"},
    };
    Filter colours("XBEGINCOLORX", "");
    colours.required = "XBEGINCOLORX";
    colours.apply = [](std::string& line) {
        line = unicode::replace_all(line, "XBEGINCOLORX", "<span>");
    };
    // Placed in the middle, so the filter in code has ordinary ones both before and after it and
    // must take its turn between them.
    post.insert(post.begin() + 2, colours);
    // Done once the list is complete. The loop below calls the compiled patterns directly, and the
    // settings receive the list with the patterns already in it.
    compile_filters(post, "bad");
    // Some pieces end in a line break and others don't, so filtered words also meet on one line.
    // "XBEGINCOLORXredLINEBREAK " passes two filters and becomes "<span>red<br />".
    const std::vector<std::string> pieces = {
        "= Title =\n",    "\n",
        "\n\n",           "- item\n",
        "  - entry\n",    "word ",
        "LINEBREAK\n",    "X12Y ",
        "XBEGINCOLORX\n", "XBEGINCOLORXredLINEBREAK ",
        "''<p>''\n",      "é",
        "+ one\n",        "''<span id=\"1995-01-01\"></span>''\n",
        "| a | b |\n",    "\t"};
    // A fixed seed, so that a document that fails comes up again in the next run.
    dayleaf::testing::RandomPieces random(0xFEEDull);
    for (int round = 0; round < 200; ++round) {
        const std::vector<std::string> body = lines_of(random.text(pieces, 80));
        // Points into body, which lives as long as the round does.
        const std::vector<std::string_view> views(body.begin(), body.end());
        Settings filtered = settings("html");
        filtered.set("headers", 0L);
        filtered.set("postproc", post);
        Settings plain = settings("html");
        plain.set("headers", 0L);
        // The reference result: the same document converted without filters, to be filtered below
        // in the plainest way, one line after another.
        std::vector<std::string> expected = lines_of(convert_document_text(views, {}, plain));
        for (std::string& line : expected) {
            // All filters run in list order on one line before the next line is taken, each on
            // what the one before it left.
            for (const Filter& f : post) {
                if (f.apply)
                    f.apply(line);
                else
                    f.regex->replace_in(line, f.replacement, Utf::kCheck);
            }
        }
        // Ends the test at the first difference and prints the input, since 200 rounds of similar
        // failures would help nobody.
        ASSERT_EQ(convert_document_text(views, {}, filtered), unicode::join(expected, "\n"))
            << unicode::join(body, "\n");
        // The list of lines has to give the same text as the direct conversion above.
        ASSERT_EQ(document(filtered, unicode::join(body, "\n")), unicode::join(expected, "\n"));
    }
}

TEST(Filters, PostProcessingSeesBackslashes) {
    Settings s = settings("tex");
    // The pattern sees real backslashes, so they must be back in the line before the
    // post-processing runs. In the replacement the doubled backslash is an escape for a single
    // one, hence "\emph" in the output.
    s.filters("postproc").emplace_back(R"(\\textbf)", "\\\\emph");
    s.set("headers", 0L);
    EXPECT_EQ(document(s, "**a**"), "\n\\emph{a}\n");
}

TEST(Errors, FatalErrorsCarryTheirText) {
    // A null pattern means that the case has no filter of that kind; its replacement is then not
    // looked at.
    struct {
        const char* why;
        const char* target;
        const char* pre_pattern;
        const char* pre_repl;
        const char* post_pattern;
        const char* post_repl;
        const char* input;
        const char* message;
    } cases[] = {
        {"bad preproc pattern", "html", "(", "x", nullptr, nullptr, "a",
         "Error: Invalid PreProc filter regex: '('"},
        {"bad preproc replacement", "html", "(a)", "\\2", nullptr, nullptr, "a",
         "Error: Invalid PreProc filter replacement: '\\2'"},
        {"bad postproc pattern", "html", nullptr, nullptr, "[", "x", "a",
         "Error: Invalid PostProc filter regex: '['"},
        {"bad postproc replacement", "html", nullptr, nullptr, "(p)", "\\g<nope>", "a",
         "Error: Invalid PostProc filter replacement: '\\g<nope>'"},
        {"target setting for this target", "html", nullptr, nullptr, nullptr, nullptr,
         "a\n%!target(html): x", "Error: You can't use (target) with %!target\n%!target(html): x"},
        {"includeconf setting, any case", "tex", nullptr, nullptr, nullptr, nullptr,
         "%! IncludeConf (tex) : file.conf",
         "Error: You can't use (target) with %!includeconf\n%! IncludeConf (tex) : file.conf"},
    };
    for (const auto& c : cases) {
        Settings s = settings(c.target);
        // Adding a broken filter is no error in itself. The pattern and its replacement are
        // checked when the document is converted, inside the try block below.
        if (c.pre_pattern)
            s.filters("preproc").emplace_back(c.pre_pattern, c.pre_repl);
        if (c.post_pattern)
            s.filters("postproc").emplace_back(c.post_pattern, c.post_repl);
        try {
            document(s, c.input);
            // Reached only if the conversion went through, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.why << ": no error";
        } catch (const error& e) {
            // The whole message is compared, with the offending pattern or settings line quoted as
            // it was written. An exception of another type is not caught here and fails the test.
            EXPECT_STREQ(e.what(), c.message) << c.why;
        }
    }
    // The same settings line converted for another target is a comment.
    Settings tex = settings("tex");
    EXPECT_NO_THROW(document(tex, "%!target(html): x"));
}

TEST(Errors, UnknownErrorMessageDescribesTheFailure) {
    try {
        // The function takes no argument and describes the exception being handled, so it must be
        // called from within a catch block.
        throw std::out_of_range("index 7");
    } catch (...) {
        std::string m = getUnknownErrorMessage();
        // Searching backwards from position 0 can only find the text at the very start, which
        // makes this a prefix check. It ends at the opening bracket, leaving what stands inside it
        // open.
        EXPECT_EQ(m.rfind("Sorry! Quillmark aborted by an unknown error.\nPlease send the "
                          "following Error Traceback to the author (",
                          0),
                  0u);
        // The type of the exception comes before its own text.
        EXPECT_NE(m.find("):\n\nstd::out_of_range: index 7"), std::string::npos) << m;
    }
    // Outside the handler no exception is being handled, so there is nothing to describe.
    EXPECT_EQ(getTraceback(), "");
}

// The quick test that spares most lines the bar pattern never turns a bar
// away: random lines of blanks (ASCII and not), bar characters and text.
TEST(RegexBank, TheBarTestNeverTurnsABarAway) {
    const RegexBank& rx = getRegexes();
    // Holds blanks that take two or three bytes, and runs of five and ten characters, without
    // which twenty in a row would hardly come up. "=a=" breaks a run with a letter.
    const std::vector<std::string> pieces = {
        " ", "\t",    "\n",    "\x0b",  "\x1c",       "\u00a0", "\u3000", "\u2028", "_", "=",
        "-", "-----", "=====", "_____", "----------", "a",      "\u00e9", "=a=",    "|", "+"};
    dayleaf::testing::RandomPieces random(0x9E3779B97F4A7C15ull);
    int bars = 0, spared = 0;
    for (int round = 0; round < 40000; ++round) {
        const std::string line = random.text(pieces, 12);
        const bool bar = rx.bar.match(line, 0, Utf::kTrusted).has_value();
        const bool maybe = may_be_bar(line);
        // Checks one direction only: a real bar must be let through, while letting a line through
        // that is no bar merely costs a call of the pattern.
        ASSERT_TRUE(maybe || !bar) << "line: " << line;
        bars += bar;
        spared += !maybe;
    }
    // Both kinds of line came up, and the test spared the pattern often.
    EXPECT_GT(bars, 100);
    EXPECT_GT(spared, 10000);
}

TEST(RegexBank, KnowsEveryKeyAndTheUrlParts) {
    const RegexBank& rx = getRegexes();
    // Names are looked up as text, so a key lost or renamed in the bank would not be noticed by
    // the compiler.
    for (const char* key : {"blockVerbOpen",
                            "blockVerbClose",
                            "blockRawOpen",
                            "blockRawClose",
                            "blockTaggedOpen",
                            "blockTaggedClose",
                            "blockCommentOpen",
                            "blockCommentClose",
                            "quote",
                            "1lineVerb",
                            "1lineRaw",
                            "1lineTagged",
                            "fontMono",
                            "raw",
                            "tagged",
                            "fontBold",
                            "fontItalic",
                            "fontUnderline",
                            "fontStrike",
                            "list",
                            "numlist",
                            "deflist",
                            "listclose",
                            "bar",
                            "table",
                            "blankline",
                            "comment",
                            "special",
                            "title",
                            "numtitle",
                            "img",
                            "email",
                            "link",
                            "linkmark"}) {
        EXPECT_NE(rx.get(key), nullptr) << key;
    }
    EXPECT_EQ(rx.urlskel.at("punct"), ".,;:!?");
    EXPECT_EQ(
        rx.email.pattern(),
        R"(\b[A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\.)+[A-Za-z]{2,4}\b(\?[A-Za-z0-9/%&=+:;.,$@*_-]+)?)");
}

}  // namespace
}  // namespace dayleaf::quillmark::test
