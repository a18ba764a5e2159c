// The program's front end to the Quillmark converter: every day text, export
// text and the help document is converted here (only the tag-pane labels take
// their own way, see pango_markup.h).
//
// Around the converter this adds the program's extensions of the language:
// line breaks written as two backslashes, coloured hashtags, coloured text
// ({text|color:name}), picture widths ([pic.jpg?300]), links to days
// ([Name 2024-05-01]), formulas, LaTeX index entries, and a style sheet that
// follows the user's font and theme colours. It works in three stages: picture
// and file paths of the source are made absolute, pre-processing filters run
// on every body line, post-processing filters on every finished line. The
// filters hand information from one stage to the other in marker words of
// capital letters (LINEBREAK, WIDTH300-, BEGININDEX ... ENDINDEX,
// BEGINEQUATION, BEGINMATH, XBEGINCOLORX ...); a text that holds one of these
// words itself is changed by them.
//
// Main thread only; every call builds its own settings map.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/disk.h"
#include "quillmark/quillmark.h"

namespace dayleaf {

class Day;

namespace markup {

// Two backslashes at the end of a line, blanks after them allowed: a forced
// line break.
inline constexpr std::string_view REGEX_LINEBREAK = R"(\\\\[\s]*$)";
// An HTML anchor; group 1 is its text.
inline constexpr std::string_view REGEX_HTML_LINK = "<a.*?>(.*?)</a>";
// A picture name: one non-space character, or text that begins and ends with one.
inline constexpr std::string_view PIC_NAME = R"(\S.*?\S|\S)";
inline constexpr std::string_view PIC_EXT = "(?:png|jpe?g|gif|eps|bmp|svg)";
// A picture with a quoted name, [""name"".ext?width], matched ignoring case.
// Groups: 1 the opening bracket and quotes, 2 the name, 3 the closing quotes,
// 4 the dot and extension, 5 the optional "?" and width, 6 the bracket.
const std::string& REGEX_PIC();
// A named link to a quoted target, [label ""target""], matched ignoring case.
// Groups: 1 "[", 2 the label, 3 a blank and the opening quotes, 4 the target,
// 5 the closing quotes and "]".
inline constexpr std::string_view REGEX_NAMED_LINK = R"((\[)(.*?)(\s"")(\S.*?\S)(""\]))";
// Hides coloured text from the converter, and finds it again (group 1 the
// text, group 2 the colour).
inline constexpr std::string_view ESCAPE_COLOR = R"(XBEGINCOLORX\1XSEPARATORX\2XENDCOLORX)";
inline constexpr std::string_view COLOR_ESCAPED = "XBEGINCOLORX(.*?)XSEPARATORX(.*?)XENDCOLORX";
// The style template of every HTML page; %(font)s, %(bgcolor)s and
// %(fgcolor)s are filled in, "%%" stands for one percent sign.
extern const std::string_view CSS;
inline constexpr bool FORMULAS_SUPPORTED = true;
// Texts whose presence in a text asks for the formula script.
inline constexpr std::string_view MATHJAX_DELIMITERS[] = {"$$", R"(\()", R"(\))", R"(\[)", R"(\])"};
// The address of the formula script that HTML pages load: the web address
// until use_local_mathjax finds the program's own copy.
const std::string& MATHJAX_FILE();
// From now on, pages load the formula script shipped below `app_dir` (as a
// file address) when it is there; otherwise they keep the web address. The
// program calls this once at start; pages written for elsewhere (the command
// line converter) keep the web address.
void use_local_mathjax(const std::string& app_dir);
// The lines that load the formula script, inserted before the end of the body;
// they begin with MATHJAX_MARKER, by which the preview knows a page that needs
// the formula script.
inline constexpr std::string_view MATHJAX_MARKER = "<!--MathJax included-->";
std::string MATHJAX();
// What a LaTeX document of the program needs beyond the converter's header,
// put before \makeindex. Coloured text: an unknown colour name only warns. A
// character the LaTeX fonts have no glyph for, and a picture file that is not
// there, show a framed mark instead of ending the run with an error: a journal
// must compile whatever its days hold.
inline constexpr std::string_view TEX_PREAMBLE =
    "\\usepackage[hideerrors]{xcolor}\n"
    "\\makeatletter\n"
    "\\def\\UTFviii@undefined@err#1{\\fbox{?}}\n"
    "\\let\\dayleaf@includegraphics\\includegraphics\n"
    "\\renewcommand{\\includegraphics}[2][]{\\IfFileExists{#2}"
    "{\\dayleaf@includegraphics[#1]{#2}}{\\fbox{\\texttt{\\detokenize{#2}}}}}\n"
    "\\makeatother\n";

// Options of a conversion: "font", "bgcolor", "fgcolor", "toc" ("0" or "1")
// and "add_mathjax" (set by convert). Options that the front end does not use
// itself end up in the converter's settings map, where a whole decimal number
// is stored as a number.
using Options = std::map<std::string, std::string>;

// The finished document for target "html", "tex" or "txt", lines joined with
// line feeds. `data_dir` is the journal directory against which relative
// picture and file paths are resolved. `headers` are the three header texts;
// none (an empty list) means "Dayleaf", "", "" for "tex" and three empty texts
// otherwise. `options` is consumed: keys are added and removed.
//
// Bytes that are not UTF-8, in the text, the headers or the options, become
// U+FFFD. Never throws for a bad text: a conversion error gives its message ("Error: "
// and the reason), any other failure an HTML error text that asks the user to
// report the problem; both are logged.
std::string convert(const std::string& text, const std::string& target, const std::string& data_dir,
                    const std::vector<std::string>& headers, Options& options);
std::string convert(const std::string& text, const std::string& target, const std::string& data_dir,
                    const std::vector<std::string>& headers = {});
// The same for a text given as pieces one after another (the export: the
// days' own texts between the markup made around them), converted without
// joining them when they need no repair. The pieces must stay alive and
// unchanged during the call.
std::string convert(const std::vector<std::string_view>& pieces, const std::string& target,
                    const std::string& data_dir, const std::vector<std::string>& headers,
                    Options& options);

// Copies options into a settings map, a whole decimal number as a number
// setting and anything else as a text.
void copy_options(const Options& options, quillmark::Settings& config);

// A fresh settings map for the target with the program's filters; takes
// "font", "bgcolor", "fgcolor" and (for html) "add_mathjax" out of `options`
// and copies the rest in last.
quillmark::Settings _get_config(const std::string& target, Options& options);

// The text with the paths of quoted pictures ([""name"".ext]) and of named
// links to quoted targets ([label ""target""]) made absolute: a relative path
// that names an existing file below `data_dir` becomes that file's local-file
// address. Absolute paths, remote addresses and missing files stay as written.
std::string _convert_paths(const std::string& text, const std::string& data_dir);

// The Quillmark text of a day for export: an optional anchor span (html) and
// title line for `date` (empty: none), the text, and the categories (all of
// them with `with_tags` and no list; only those named in `categories`,
// compared in lower case, when it is not empty; none with an empty list or
// without `with_tags`).
// An empty text when neither text nor categories are included.
std::string get_markup_for_day(const Day& day, const std::string& target, bool with_text = true,
                               bool with_tags = true,
                               const std::optional<std::vector<std::string>>& categories = {},
                               const std::string& date = "");
// The same, appended to `out` (an export gathers every day into one text).
void append_markup_for_day(std::string& out, const Day& day, const std::string& target,
                           bool with_text, bool with_tags,
                           const std::optional<std::vector<std::string>>& categories,
                           std::string_view date);

// The export markup of days, one after another, kept as pieces: the markup
// made around each day, and the day's own text where it is, not copied.
// Joined, the pieces are what append_markup_for_day gives for the same days.
class MarkupPieces {
  public:
    void append_day(const Day& day, const std::string& target, bool with_text, bool with_tags,
                    const std::optional<std::vector<std::string>>& categories,
                    std::string_view date);
    // The pieces in order; they point into this object and into the days'
    // texts, and stay valid while both do and nothing more is appended.
    std::vector<std::string_view> pieces();

    // Texts that hold every piece whole: the markup made around the days as
    // one text, and the days' texts. A text that joins two runs of made
    // markup joins them at a line feed (the headings end with one, the tags
    // begin with one), so that what no line feed is part of (a formula
    // delimiter, a quoted path, a character) is in these texts exactly when
    // it is in the pieces. Valid as pieces() is.
    std::vector<std::string_view> holders() const;

    // For the markup writer.
    std::string& made() { return made_; }
    void text(const std::string& t);
    // The title line of a day's tags, translated when first asked for: the
    // same for every day of the pieces.
    const std::string& tags_heading();

  private:
    void close_run();
    // A piece: a run of made_ (text null) or a day's text.
    struct Span {
        const std::string* text;
        std::size_t start, size;
    };
    std::string made_;
    std::vector<Span> spans_;
    std::size_t run_ = 0;  // where the run of made_ not yet a piece begins
    std::string tags_heading_;
};

// convert() of the pieces, reading the texts that hold them (holders())
// where it looks for what would need them joined.
std::string convert(MarkupPieces& pieces, const std::string& target, const std::string& data_dir,
                    const std::vector<std::string>& headers, Options& options);
// The same document written to `out` as it is finished, never held whole (a
// long export goes to its file this way). A conversion that fails leaves in
// `out` what convert would return, its message; a failure of `out` itself
// (DiskError) goes to the caller.
void convert_to(FileWriter& out, MarkupPieces& pieces, const std::string& target,
                const std::string& data_dir, const std::vector<std::string>& headers,
                Options& options);

// Quillmark text that lists the categories with their entries, with the
// translated title "Tags" when `with_title`.
std::string convert_categories_to_markup(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& categories,
    bool with_title = true);
void append_categories_markup(
    std::string& out,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& categories,
    bool with_title);

}  // namespace markup
}  // namespace dayleaf
