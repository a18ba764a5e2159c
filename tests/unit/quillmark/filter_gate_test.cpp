// The gate that lets only some post-processing filters look at a finished
// line, held against the filters' own patterns on random lines.
#include "quillmark/filter_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/random_pieces.h"
#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

// Filters like the program's own for each target, and some of other shapes:
// plain text outside ASCII, one character, no literal at all, a caseless
// pattern, braces that are text.
FilterList sample_filters() {
    FilterList filters = {
        {"LINEBREAK", "<br />"},
        {R"(src=\"WIDTH(\d+)-)", R"(width="\1" src=")"},
        {"<p>", R"(<p dir="auto">)"},
        {"XBEGINCOLORX(.*?)XSEPARATORX(.*?)XENDCOLORX", R"(<span style="color:\2">\1</span>)"},
        {"</head>", "<style></style></head>"},
        {R"re(includegraphics\{([^}]*)"file://)re", R"re(includegraphics{"\1)re"},
        {R"(htmladdnormallink\{(.*)\}\{file://(.*)\})", R"(htmladdnormallink{\1}{run:\2})"},
        {R"(includegraphics\{("?)WIDTH(\d+)-)", R"(includegraphics[width=\2px]{\1)"},
        {"BEGINEQUATION(.+?)ENDEQUATION", R"($$\1$$)"},
        {"BEGINMATH(.+?)ENDMATH", R"($\1$)"},
        {"„", "\""},
        {"”", "\""},
        {"“", "\""},
        {"BEGININDEX(.+?)ENDINDEX", R"(\\index{\1})"},
        {"begin{document}", "makeindex\nbegin{document}"},
        {"end{document}", "printindex\n\n\\\\end{document}"},
        {R"(\[WIDTH(\d+)-(.+)\])", R"([\2?\1])"},
        {"é", "e"},
        {"q", "Q"},
        {"[xz]+", "-"},
        {"(?i)linebreak", "lb"},
        {"a{2}", "b"},
        {"{x}", "y"},
    };
    compile_filters(filters, "bad");
    return filters;
}

const std::vector<std::string> kPieces = {
    " ",
    "a",
    "aa",
    "e",
    "i",
    "p",
    "q",
    "x",
    "z",
    "s",
    "{",
    "}",
    "{x}",
    "<",
    ">",
    "/",
    "\\",
    "\"",
    "-",
    ".",
    "é",
    "„",
    "”",
    "“",
    "–",
    "ß",
    "book ",
    "the ",
    "<p>",
    "</p>",
    "<em>",
    "</em>",
    "</head>",
    "</hea",
    "LINEBREAK",
    "LINEBREA",
    "linebreak",
    "WIDTH12-",
    "src=\"",
    "src=\"WIDTH3-",
    "XBEGINCOLORX",
    "XSEPARATORX",
    "XENDCOLORX",
    "BEGINEQUATION",
    "ENDEQUATION",
    "BEGINMATH",
    "ENDMATH",
    "BEGININDEX",
    "ENDINDEX",
    "BEGIN",
    "includegraphics{",
    "includegraphics",
    "htmladdnormallink{",
    "}{file://",
    "file://",
    "begin{document}",
    "end{document}",
    "{document}",
    "[WIDTH4-a.png]",
    "\\textbf{",
};

TEST(FilterGate, LeavesOutOnlyFiltersWithoutAMatch) {
    const FilterList filters = sample_filters();
    const FilterGate gate(filters);
    dayleaf::testing::RandomPieces random(0x5DEECE66Dull);
    std::size_t left_out = 0;
    std::size_t let_through_with_match = 0;
    for (int round = 0; round < 20000; ++round) {
        // From one byte to several hundred: the short ones are read byte by
        // byte, the long ones in blocks and a last block that overlaps.
        const std::string line = random.text(kPieces, round % 3 == 0 ? 4 : 80);
        const std::uint64_t open = gate.candidates(line);
        for (std::size_t i = 0; i < filters.size(); ++i) {
            const bool match = filters[i].regex->contains(line);
            if (!(open >> i & 1)) {
                ++left_out;
                ASSERT_FALSE(match) << filters[i].pattern << " left out on \"" << line << "\"";
            } else if (match) {
                ++let_through_with_match;
            }
        }
    }
    // The gate does leave filters out, and the lines do hold matches.
    EXPECT_GT(left_out, 200000u);
    EXPECT_GT(let_through_with_match, 20000u);
}

TEST(FilterGate, FiltersInCodeAndPastTheSixtyFourthAlwaysRun) {
    FilterList filters(70, Filter{"ZZ", "y"});
    filters[3].apply = [](std::string&) {};
    compile_filters(filters, "bad");
    const std::uint64_t open = FilterGate(filters).candidates("nothing here");
    EXPECT_EQ(open, (std::uint64_t{1} << 3) | (std::uint64_t{1} << 63));
    EXPECT_EQ(FilterGate(filters).candidates("a ZZ"), FilterGate::kAll);
}

// A filter in code that names the text its changes hold is gated on it like
// a pattern (of two bytes and more, or of one).
TEST(FilterGate, FiltersInCodeThatNameTheirTextAreGated) {
    FilterList filters(3, Filter{"ZZ", "y"});
    filters[0].apply = [](std::string&) {};
    filters[0].required = "XBEGINCOLORX";
    filters[1].apply = [](std::string&) {};
    filters[1].required = "@";
    compile_filters(filters, "bad");
    const FilterGate gate(filters);
    EXPECT_EQ(gate.candidates("nothing here"), 0u);
    EXPECT_EQ(gate.candidates("a XBEGINCOLORXredXENDCOLORX"), 1u);
    EXPECT_EQ(gate.candidates("ann@example.org ZZ"), 6u);
}

// A conversion with the gate gives what one without it gives: a filter whose
// replacement is not valid UTF-8 (here one that never matches) turns the gate
// off, and every filter then looks at every line as before.
TEST(FilterGate, DocumentsAsWithoutTheGate) {
    const std::vector<std::string> pieces = {"= Title =\n",
                                             "\n",
                                             "- item ",
                                             "+ item ",
                                             "| a | b |\n",
                                             "**bold** ",
                                             "//it// ",
                                             "word ",
                                             "„q“ ",
                                             "”",
                                             "LINEBREAK",
                                             "\\\\ ",
                                             "BEGINEQUATION x ENDEQUATION ",
                                             "BEGINMATH y ENDMATH ",
                                             "BEGININDEX z ENDINDEX ",
                                             "[a.png] ",
                                             "[WIDTH3-a.png] ",
                                             "XBEGINCOLORXredXSEPARATORXblueXENDCOLORX ",
                                             "http://a.b ",
                                             "é ",
                                             "\t",
                                             "``mono`` ",
                                             "''tagged'' ",
                                             "{x} "};
    dayleaf::testing::RandomPieces random(0xC0FFEEull);
    // The program's kind of filters, each with a key the gate can look for.
    FilterList keyed = sample_filters();
    keyed.resize(17);
    ASSERT_FALSE(FilterGate(keyed).lets_every_line_through());
    for (const char* target : {"html", "tex", "txt"}) {
        for (int round = 0; round < 150; ++round) {
            const std::string text = random.text(pieces, 60);
            Settings gated = settings(target);
            gated.set("postproc", sample_filters());
            Settings plain = settings(target);
            FilterList without = sample_filters();
            without.emplace_back("(?!)", "\xff");
            plain.set("postproc", without);
            ASSERT_EQ(document(gated, text), document(plain, text)) << target << ": " << text;
            // The document as one text finishes only the lines in which the
            // gate finds a key, and copies the rest (with filters that all
            // have a key): the same document as line by line.
            const std::vector<std::string> body = lines_of(text);
            const std::vector<std::string_view> views(body.begin(), body.end());
            Settings by_line = settings(target);
            by_line.set("postproc", keyed);
            Settings as_text = settings(target);
            as_text.set("postproc", keyed);
            ASSERT_EQ(convert_document_text(views, {}, as_text), document(by_line, text))
                << target << ": " << text;
        }
    }
}

// A line of megabytes, which the document as one text takes over instead of
// copying it, gives the document that finishing line by line gives: alone,
// after a header and text, before more text, and in LaTeX with a filter's key
// at every link.
TEST(FilterGate, ALineOfMegabytesIsFinishedAsLineByLine) {
    std::string line;
    while (line.size() < (9u << 17))
        line += "http://a.b/c ann@b.org [x http://y.z] & ";
    FilterList keyed = sample_filters();
    keyed.resize(17);
    const std::vector<std::string> headers = {"Head", "", ""};
    for (const char* target : {"html", "tex", "txt"}) {
        for (const std::string& text : {line + "\n", "before\n\n" + line + "\n\nafter **b**\n"}) {
            const std::vector<std::string> body = lines_of(text);
            const std::vector<std::string_view> views(body.begin(), body.end());
            for (const std::vector<std::string>& head : {std::vector<std::string>{}, headers}) {
                Settings by_line = settings(target);
                by_line.set("postproc", keyed);
                Settings as_text = settings(target);
                as_text.set("postproc", keyed);
                // Compared by where they part, not printed whole.
                const std::string got = convert_document_text(views, head, as_text);
                const std::string want = document(by_line, text, head);
                const auto part = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
                ASSERT_TRUE(got == want)
                    << target << ", " << head.size() << " header lines, from byte "
                    << part.first - got.begin() << ": \""
                    << std::string(part.first, got.end()).substr(0, 80) << "\" against \""
                    << std::string(part.second, want.end()).substr(0, 80) << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace dayleaf::quillmark::test
