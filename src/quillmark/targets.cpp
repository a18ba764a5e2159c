/*
 * Holds the tags, rules and header templates of the html, tex and txt targets and hands them out
 * as finished read-only tables. The constant arrays carry one column per target; build() takes one
 * column, turns it into lookup maps, derives the heavy bar and then lets fill_hot() copy part of
 * the values into plain fields, such as those TableMaster reads while it lays out a table.
 * target_tables() makes the three sets at its first call and returns references to them, so
 * callers share one copy. A name without an entry reads as an empty text or as 0, so lookups need
 * no check beforehand.
 */
#include "quillmark/targets.h"

#include <stdexcept>
#include <utility>

#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

// One tag with its text for each target. An empty text means that the target has no such tag:
// build() leaves it out of the map, and a lookup then gives the empty string.
struct TagEntry {
    std::string_view key;
    std::string_view html;
    std::string_view tex;
    std::string_view txt;
};

// \a is the content mark; every backslash is literal target text.
constexpr TagEntry kTags[] = {
    {"title1", "", "~A~\\section*{\a}", "  \a"},
    {"numtitle1", "", "\n~A~\\section{\a}", ""},
    {"title2", "", "~A~\\subsection*{\a}", "\t\a"},
    {"numtitle2", "", "~A~\\subsection{\a}", ""},
    {"title3", "", "~A~\\subsubsection*{\a}", "\t\t\a"},
    {"numtitle3", "", "~A~\\subsubsection{\a}", ""},
    {"title4", "", "~A~\\paragraph{}\\textbf{\a}\\\\\n", "\t\t\t\a"},
    {"title5", "", "~A~\\paragraph{}\\textbf{\a}\\\\\n", "\t\t\t\t\a"},
    {"title1Open", "<section~A~>\n<h1>\a</h1>", "", ""},
    {"title1Close", "</section>", "", ""},
    {"title2Open", "<section~A~>\n<h2>\a</h2>", "", ""},
    {"title2Close", "</section>", "", ""},
    {"title3Open", "<section~A~>\n<h3>\a</h3>", "", ""},
    {"title3Close", "</section>", "", ""},
    {"title4Open", "<section~A~>\n<h4>\a</h4>", "", ""},
    {"title4Close", "</section>", "", ""},
    {"title5Open", "<section~A~>\n<h5>\a</h5>", "", ""},
    {"title5Close", "</section>", "", ""},
    {"paragraphOpen", "<p>", "", ""},
    {"paragraphClose", "</p>", "", ""},
    {"blockVerbOpen", "<pre>", "\\begin{verbatim}", ""},
    {"blockVerbClose", "</pre>", "\\end{verbatim}", ""},
    {"blockQuoteOpen", "<blockquote>", "\\begin{quotation}", ""},
    {"blockQuoteClose", "</blockquote>", "\\end{quotation}", ""},
    {"blockQuoteLine", "", "", "\t"},
    {"fontMonoOpen", "<code>", "\\texttt{", ""},
    {"fontMonoClose", "</code>", "}", ""},
    {"fontBoldOpen", "<strong>", "\\textbf{", ""},
    {"fontBoldClose", "</strong>", "}", ""},
    {"fontItalicOpen", "<em>", "\\textit{", ""},
    {"fontItalicClose", "</em>", "}", ""},
    {"fontUnderlineOpen", "<span class=\"underline\">", "\\underline{", ""},
    {"fontUnderlineClose", "</span>", "}", ""},
    {"fontStrikeOpen", "<del>", "\\sout{", ""},
    {"fontStrikeClose", "</del>", "}", ""},
    {"listOpen", "<ul>", "\\begin{itemize}", ""},
    {"listClose", "</ul>", "\\end{itemize}", ""},
    {"listOpenCompact", "", "\\begin{compactitem}", ""},
    {"listCloseCompact", "", "\\end{compactitem}", ""},
    {"listItemOpen", "<li>", "\\item ", "- "},
    {"listItemClose", "</li>", "", ""},
    {"numlistOpen", "<ol>", "\\begin{enumerate}", ""},
    {"numlistClose", "</ol>", "\\end{enumerate}", ""},
    {"numlistOpenCompact", "", "\\begin{compactenum}", ""},
    {"numlistCloseCompact", "", "\\end{compactenum}", ""},
    {"numlistItemOpen", "<li>", "\\item ", "\a. "},
    {"numlistItemClose", "</li>", "", ""},
    {"deflistOpen", "<dl>", "\\begin{description}", ""},
    {"deflistClose", "</dl>", "\\end{description}", ""},
    {"deflistOpenCompact", "", "\\begin{compactdesc}", ""},
    {"deflistCloseCompact", "", "\\end{compactdesc}", ""},
    {"deflistItem1Open", "<dt>", "\\item[", ""},
    {"deflistItem1Close", "</dt>", "]", ""},
    {"deflistItem2Open", "<dd>", "", ""},
    {"deflistItem2Close", "</dd>", "", ""},
    {"bar1", "<hr class=\"light\">", "\\hrulefill{}", "\a"},
    {"bar2", "<hr class=\"heavy\">", "\\rule{\\linewidth}{1mm}", ""},
    {"url", "<a href=\"\a\">\a</a>", "\\htmladdnormallink{\a}{\a}", "\a"},
    {"urlMark", "<a href=\"\a\">\a</a>", "\\htmladdnormallink{\a}{\a}", "\a (\a)"},
    {"email", "<a href=\"mailto:\a\">\a</a>", "\\htmladdnormallink{\a}{mailto:\a}", "\a"},
    {"emailMark", "<a href=\"mailto:\a\">\a</a>", "\\htmladdnormallink{\a}{mailto:\a}", "\a (\a)"},
    {"img", "<img~a~ src=\"\a\" alt=\"\">", "\\includegraphics{\a}", "[\a]"},
    {"_imgAlignLeft", " class=\"left\"", "", ""},
    {"_imgAlignRight", " class=\"right\"", "", ""},
    {"_imgAlignCenter", " class=\"center\"", "", ""},
    {"tableOpen", "<table~a~~b~>", "\\begin{tabular}{@{}~C~@{}}", ""},
    {"tableClose", "</table>", "\\end{tabular}", ""},
    {"_tableBorder", " class=\"tableborder\"", "", ""},
    {"_tableAlignCenter", " style=\"margin-left: auto; margin-right: auto;\"", "", ""},
    {"tableRowOpen", "<tr>", "", ""},
    {"tableRowClose", "</tr>", " \\\\", ""},
    {"tableTitleRowClose", "", " \\\\\n\\midrule", ""},
    {"tableCellOpen", "<td~a~~s~>", "", ""},
    {"tableCellClose", "</td>", "", ""},
    {"tableCellSep", "", " & ", ""},
    {"tableTitleCellOpen", "<th~s~>", "", ""},
    {"tableTitleCellClose", "</th>", "", ""},
    {"_tableColAlignLeft", "", "l", ""},
    {"_tableColAlignRight", "", "r", ""},
    {"_tableColAlignCenter", "", "c", ""},
    {"_tableCellAlignLeft", "", "l", ""},
    {"_tableCellAlignRight", " class=\"right\"", "r", ""},
    {"_tableCellAlignCenter", " class=\"center\"", "c", ""},
    {"_tableCellColSpan", " colspan=\"\a\"", "\a", ""},
    {"_tableCellMulticolOpen", "", "\\multicolumn{\a}{~C~}{", ""},
    {"_tableCellMulticolClose", "", "}", ""},
    {"bodyOpen", "<div class=\"body\">", "", ""},
    {"bodyClose", "</div>", "", ""},
    {"cssOpen", "<style>", "", ""},
    {"cssClose", "</style>", "", ""},
    {"tocOpen", "<nav>", "", ""},
    {"tocClose", "</nav>", "", ""},
    {"TOC", "", "\\tableofcontents", ""},
    {"anchor", " id=\"\a\"", "\\hypertarget{\a}{}\n", ""},
    {"comment", "<!-- \a -->", "% \a", ""},
    {"pageBreak", "", "\\clearpage", ""},
    {"EOD", "</body></html>", "\\end{document}", ""},
};

// One numeric rule per target. Many are switches that fill_hot() tests against 0, but some are
// amounts, such as quotemaxdepth with 10, 6 and 10, so the type is long and not bool.
struct RuleEntry {
    std::string_view name;
    long html;
    long tex;
    long txt;
};

// Rules not listed here are 0 for every target.
constexpr RuleEntry kRules[] = {
    {"linkable", 1, 0, 0},
    {"tableable", 1, 1, 0},
    {"imglinkable", 1, 0, 0},
    {"imgalignable", 1, 0, 0},
    {"imgasdefterm", 1, 0, 0},
    {"autonumberlist", 1, 1, 0},
    {"autonumbertitle", 0, 1, 0},
    {"parainsidelist", 1, 1, 1},
    {"compactlist", 0, 1, 0},
    {"verbblocknotescaped", 0, 1, 0},
    {"escapeurl", 1, 1, 0},
    {"tabletitlerowinbold", 0, 0, 0},
    {"tablecellstrip", 1, 1, 0},
    {"tablecellspannable", 1, 0, 0},
    {"tablecellmulticol", 0, 1, 0},
    {"barinsidequote", 1, 1, 1},
    {"finalescapetitle", 0, 1, 0},
    {"autotocnewpageafter", 0, 1, 0},
    {"autotocwithbars", 0, 0, 1},
    {"mapbar2pagebreak", 0, 1, 0},
    {"titleblocks", 1, 0, 0},
    {"indentverbblock", 0, 0, 1},
    {"breaktablecell", 1, 0, 0},
    {"breaktablelineopen", 1, 0, 0},
    {"keepquoteindent", 1, 0, 0},
    {"keeplistindent", 1, 1, 1},
    {"blanksaroundpara", 0, 1, 1},
    {"blanksaroundverb", 1, 1, 1},
    {"blanksaroundquote", 0, 0, 1},
    {"blanksaroundlist", 1, 1, 1},
    {"blanksaroundnumlist", 1, 1, 1},
    {"blanksarounddeflist", 1, 1, 1},
    {"blanksaroundtable", 1, 1, 1},
    {"blanksaroundbar", 1, 1, 1},
    {"blanksaroundtitle", 1, 1, 1},
    {"blanksaroundnumtitle", 1, 1, 1},
    {"listmaxdepth", 0, 4, 0},
    // LaTeX refuses quotations nested deeper than six. In html and txt every
    // level costs the lines of all levels inside it (a line of thousands of
    // tabs took seconds and gigabytes); past ten levels there is no room left
    // to tell them apart.
    {"quotemaxdepth", 10, 6, 10},
};

// Like RuleEntry, for rules whose value is a word; an unlisted name reads as an empty string.
struct RuleText {
    std::string_view name;
    std::string_view html;
    std::string_view tex;
    std::string_view txt;
};

// "cell" makes tag_cells() put the alignment into the opening tag of the cell, while "column"
// makes dump() gather one tag per column for the table's opening tag. In tex, columns aligned
// left, center and right give "lcr", which goes where ~C~ stands in \begin{tabular}{@{}~C~@{}}.
constexpr RuleText kRuleTexts[] = {
    {"tablecellaligntype", "cell", "column", ""},
};

// Header templates: "%(NAME)s" placeholders, "%%" for one percent sign.
constexpr std::string_view kHeaderTxt =
    "%(HEADER1)s\n"
    "%(HEADER2)s\n"
    "%(HEADER3)s\n";

// The generator line is assembled from HOME_PAGE below.
constexpr std::string_view kHeaderHtmlHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"%(ENCODING)s\">\n"
    "<title>%(HEADER1)s</title>\n";
// This is template text too, so a literal percent sign in the style sheet must be doubled, as in
// "160%%". The class names in the rules (right, center, tableborder, underline, light, heavy) are
// the ones the html tags in kTags write; renaming one here without the other loses the styling.
constexpr std::string_view kHeaderHtmlTail =
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
    "<link rel=\"stylesheet\" href=\"%(STYLE)s\">\n"
    "<style>\n"
    "blockquote{margin: 1em 2em; border-left: 2px solid #999;\n"
    "  font-style: oblique; padding-left: 1em;}\n"
    "blockquote:first-letter{margin: .2em .1em .1em 0; font-size: 160%%; font-weight: bold;}\n"
    "blockquote:first-line{font-weight: bold;}\n"
    "body{font-family: sans-serif;}\n"
    "hr{background-color:#000;border:0;color:#000;}\n"
    "hr.heavy{height:2px;}\n"
    "hr.light{height:1px;}\n"
    "img{border:0;display:block;}\n"
    "img.right{margin:0 0 0 auto;}\n"
    "img.center{border:0;margin:0 auto;}\n"
    "table{border-collapse: collapse;}\n"
    "table th,table td{padding: 3px 7px 2px 7px;}\n"
    "table th{background-color: lightgrey;}\n"
    "table.center{margin-left:auto; margin-right:auto;}\n"
    ".center{text-align:center;}\n"
    ".right{text-align:right;}\n"
    ".left{text-align:left;}\n"
    ".tableborder,.tableborder td,.tableborder th{border:1px solid #000;}\n"
    ".underline{text-decoration:underline;}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<header>\n"
    "<hgroup>\n"
    "<h1>%(HEADER1)s</h1>\n"
    "<h2>%(HEADER2)s</h2>\n"
    "<h3>%(HEADER3)s</h3>\n"
    "</hgroup>\n"
    "</header>\n"
    "\n";

// The packages back commands used in the tex tags: booktabs gives \midrule, graphicx
// \includegraphics, paralist the compact lists, ulem \sout and hyperref \hypertarget, so dropping
// one breaks documents that use its tags. \htmladdnormallink takes the label first and the address
// second and swaps them for \href; the email tag {\a}{mailto:\a} relies on that order.
// \providecommand leaves an existing definition alone. The backslashes here stay real ones, as
// build() exchanges them only in tags.
constexpr std::string_view kHeaderTex =
    "\\documentclass{article}\n"
    "\\usepackage{booktabs} %% needed for tables\n"
    "\\usepackage{graphicx}\n"
    "\\usepackage{paralist} %% needed for compact lists\n"
    "\\usepackage[normalem]{ulem} %% needed by strike\n"
    "\\usepackage[urlcolor=blue,colorlinks=true]{hyperref}\n"
    "\\providecommand{\\htmladdnormallink}[2]{\\href{#2}{#1}} %% the url and email tags\n"
    "\\usepackage{underscore} %% raw text keeps its underscores bare\n"
    "\\usepackage[%(ENCODING)s]{inputenc}  %% char encoding\n"
    "\\usepackage{%(STYLE)s}  %% user defined\n"
    "\n"
    "\\title{%(HEADER1)s}\n"
    "\\author{%(HEADER2)s}\n"
    "\\begin{document}\n"
    "\\date{%(HEADER3)s}\n"
    "\\maketitle\n"
    "\\clearpage\n";

// Puts the html header together once, at the first call, and keeps it in a static. The returned
// reference, and a view made from it, therefore stay valid after the call.
const std::string& html_header() {
    // A percent sign in the address would read as a placeholder; double it.
    static const std::string text =
        std::string(kHeaderHtmlHead) + "<meta name=\"generator\" content=\"" +
        unicode::replace_all(HOME_PAGE, "%", "%%") + "\">\n" + std::string(kHeaderHtmlTail);
    return text;
}

// Copies tags and rules from the maps of `t` into the fields of t.hot, turning switches into
// bools. It reads t.tags and t.rules as they are at that moment, so both must be complete before
// the call; a rule changed later would not reach the bools.
void fill_hot(TargetTables& t) {
    const Tags& tags = t.tags;
    const Rules& rules = t.rules;
    HotTables& h = t.hot;
    h.paragraph_open = tags["paragraphOpen"];
    h.paragraph_close = tags["paragraphClose"];
    h.onelinepara = rules["onelinepara"] != 0;
    // The tag names are put together from these prefixes: "numlist" leads to numlistOpen,
    // numlistItemClose and so on. The order fixes the slots in h.lists, 0 for list, 1 for numlist
    // and 2 for deflist, so reordering the names moves the tags. A name that kTags lacks, such as
    // deflistItemOpen, leaves its field empty.
    const std::string_view names[3] = {"list", "numlist", "deflist"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name(names[i]);
        ListTags& l = h.lists[i];
        l.open = tags[name + "Open"];
        l.close = tags[name + "Close"];
        l.open_compact = tags[name + "OpenCompact"];
        l.close_compact = tags[name + "CloseCompact"];
        l.item_open = tags[name + "ItemOpen"];
        l.item_close = tags[name + "ItemClose"];
        l.item_line = tags[name + "ItemLine"];
    }
    // Definition lists have two kinds of item, the term and its text, which the common item fields
    // above cannot tell apart; hence these separate ones.
    h.deflist_item1_open = tags["deflistItem1Open"];
    h.deflist_item1_close = tags["deflistItem1Close"];
    h.deflist_item2_open = tags["deflistItem2Open"];
    h.deflist_item2_close = tags["deflistItem2Close"];
    h.deflist_item2_line_prefix = tags["deflistItem2LinePrefix"];
    h.tagnotindentable = rules["tagnotindentable"] != 0;
    h.keeplistindent = rules["keeplistindent"] != 0;
    h.spacedlistitemopen = rules["spacedlistitemopen"] != 0;
    h.spacednumlistitemopen = rules["spacednumlistitemopen"] != 0;
    h.autonumberlist = rules["autonumberlist"] != 0;
    h.parainsidelist = rules["parainsidelist"] != 0;
    h.deflisttextstrip = rules["deflisttextstrip"] != 0;
    h.compactlist = rules["compactlist"] != 0;
    h.listnotnested = rules["listnotnested"] != 0;

    TableTags& tt = h.table;
    tt.cell_open = tags["tableCellOpen"];
    tt.cell_close = tags["tableCellClose"];
    tt.cell_sep = tags["tableCellSep"];
    // Each of the three title cell fields may be empty on its own, and tag_cells() then takes the
    // plain one in its place. In html a title cell gets <th> tags; in tex all three are empty, so
    // title cells are written like plain ones.
    tt.title_cell_open = tags["tableTitleCellOpen"];
    tt.title_cell_close = tags["tableTitleCellClose"];
    tt.title_cell_sep = tags["tableTitleCellSep"];
    tt.row_open = tags["tableRowOpen"];
    tt.row_close = tags["tableRowClose"];
    // The same fallback holds for rows, in dump(). An html title row has neither text and uses
    // <tr> and </tr>; a tex one has only the closing text, which ends the row and adds \midrule on
    // a line of its own.
    tt.title_row_open = tags["tableTitleRowOpen"];
    tt.title_row_close = tags["tableTitleRowClose"];
    // In html these are attributes for the cell's opening tag, with no text for left. In tex they
    // are the letters l, c and r, which go into \multicolumn.
    tt.align_left = tags["_tableCellAlignLeft"];
    tt.align_center = tags["_tableCellAlignCenter"];
    tt.align_right = tags["_tableCellAlignRight"];
    tt.col_span = tags["_tableCellColSpan"];
    // Used when `multicol` is set and a cell spans more than one column. In tex a centred cell
    // over 3 columns opens as \multicolumn{3}{c}{ and multicol_close supplies the final brace in
    // place of cell_close.
    tt.multicol_open = tags["_tableCellMulticolOpen"];
    tt.multicol_close = tags["_tableCellMulticolClose"];
    tt.bold_open = tags["fontBoldOpen"];
    tt.bold_close = tags["fontBoldClose"];
    // At most one of these two is true: by_cell for html, by_column for tex, and neither for txt,
    // whose text is empty.
    tt.by_cell = rules.text("tablecellaligntype") == "cell";
    tt.by_column = rules.text("tablecellaligntype") == "column";
    tt.break_cell = rules["breaktablecell"] != 0;
    tt.break_line_open = rules["breaktablelineopen"] != 0;
    tt.strip = rules["tablecellstrip"] != 0;
    tt.title_in_bold = rules["tabletitlerowinbold"] != 0;
    tt.spannable = rules["tablecellspannable"] != 0;
    tt.multicol = rules["tablecellmulticol"] != 0;
}

// Makes the full tables of one target. `column` picks the side of the constant arrays: 0 is html,
// 1 is tex and every other value is txt, so it must agree with `name`, which is only stored.
TargetTables build(std::string_view name, int column) {
    TargetTables t;
    t.name = std::string(name);
    // Generic because it serves both texts and numbers. The arguments are taken by value, so texts
    // must come in as views of storage that outlives the call.
    auto pick = [column](auto html, auto tex, auto txt) {
        return column == 0 ? html : column == 1 ? tex : txt;
    };
    for (const TagEntry& e : kTags) {
        std::string_view v = pick(e.html, e.tex, e.txt);
        // Leaving empty texts out changes no lookup, since Tags::operator[] gives an empty string
        // for a missing key. It does mean that the map alone does not list every known tag name.
        if (v.empty())
            continue;
        std::string s(v);
        // From here on the stored tags hold ESCCHAR wherever kTags has a backslash, so code that
        // searches a tag must look for that sign. The row end, two backslashes, becomes two
        // ESCCHARs. The content mark \a is a single control character and not a backslash, so it
        // passes unchanged.
        for (char& c : s) {
            if (c == '\\')
                c = ESCCHAR;
        }
        t.tags.map.emplace(std::string(e.key), std::move(s));
    }
    // Unlike empty tags, zeros are stored; reading them gives the same 0 as a missing rule.
    for (const RuleEntry& e : kRules) {
        t.rules.numbers.emplace(std::string(e.name), pick(e.html, e.tex, e.txt));
    }
    for (const RuleText& e : kRuleTexts) {
        t.rules.texts.emplace(std::string(e.name), std::string(pick(e.html, e.tex, e.txt)));
    }
    // Derived bars: a heavy bar is a page break where the target maps it so,
    // and falls back to the light bar where the target has none.
    if (t.rules["mapbar2pagebreak"] && !t.tags["pageBreak"].empty()) {
        // Of the three targets only tex sets this rule, so its \rule text gives way to \clearpage.
        // The copied text already has its backslash exchanged, because this runs after the loop
        // over the tags.
        t.tags.map["bar2"] = t.tags["pageBreak"];
    }
    // Must come after the page break step, so that the light bar is taken only when bar2 is still
    // empty. That is the case for txt: its bar2 was skipped by the loop, and the assignment adds
    // the key with the text of bar1.
    if (t.tags["bar2"].empty() && !t.tags["bar1"].empty())
        t.tags.map["bar2"] = t.tags["bar1"];
    // Both maps are final by now, as fill_hot() needs.
    fill_hot(t);
    // The html header is passed as a view on purpose: given a std::string, `pick` would hold its
    // own copy and return a view of it that dies with the call.
    t.header_template = pick(std::string_view(html_header()), kHeaderTex, kHeaderTxt);
    // Cut from the template as it stands, with placeholders and doubled percent signs still in the
    // lines.
    t.header_lines = unicode::split(t.header_template, "\n");
    // LaTeX's inputenc package knows the encoding as "utf8", without the hyphen that the html
    // charset name has.
    t.encoding = column == 1 ? "utf8" : "utf-8";
    return t;
}

}  // namespace

// Looks up with find(), which adds nothing, so a missing key leaves the shared tables as they are.
// The reference points into the map, or for a missing key to one static empty string, so it must
// not be kept longer than the Tags object.
const std::string& Tags::operator[](std::string_view key) const {
    static const std::string empty;
    auto it = map.find(key);
    return it == map.end() ? empty : it->second;
}

// A missing rule and one listed as 0 give the same result; callers cannot tell them apart.
long Rules::operator[](std::string_view key) const {
    auto it = numbers.find(key);
    return it == numbers.end() ? 0 : it->second;
}

// Returns a string by value, so the result does not depend on the map's lifetime.
std::string Rules::text(std::string_view key) const {
    auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
}

// The first call builds all three sets, whichever target is asked for, and even when the name is
// unknown. Initialisation of local statics is thread-safe in C++, and the tables are const
// afterwards, so the references stay valid until the program ends. Names must match exactly:
// "HTML" or an empty name throws std::invalid_argument.
const TargetTables& target_tables(std::string_view target) {
    static const TargetTables html = build("html", 0);
    static const TargetTables tex = build("tex", 1);
    static const TargetTables txt = build("txt", 2);
    if (target == "html")
        return html;
    if (target == "tex")
        return tex;
    if (target == "txt")
        return txt;
    throw std::invalid_argument("unknown target: '" + std::string(target) + "'");
}

// The reference leads into the static tables and not into `config`, so it may outlive the
// settings. An unknown target name throws, as in target_tables().
const Tags& getTags(const Settings& config) {
    return target_tables(config.text("target")).tags;
}
// Reads the same set as getTags(), so tags and rules fetched from the same unchanged settings
// belong to one target.
const Rules& getRules(const Settings& config) {
    return target_tables(config.text("target")).rules;
}

}  // namespace dayleaf::quillmark
