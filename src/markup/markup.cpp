#include "markup/markup.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "journal/day.h"
#include "journal/hashtag.h"
#include "quillmark/links.h"
#include "quillmark/regex_bank.h"
#include "util/addresses.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"
#include "util/urls.h"

namespace dayleaf::markup {

const std::string_view CSS = R"(<style type="text/css">
    :root {
        color-scheme: light dark;
        --fgcolor: %(fgcolor)s;
        --bgcolor: %(bgcolor)s;
        --dark-link-color: rgb(0, 188, 212);
        --light-link-color: rgb(0, 0, 238);
    }
    a { color: var(--light-link-color); }
    body {
        font-family: %(font)s;
        background: var(--bgcolor);
        color: var(--fgcolor);
    }
    @media (prefers-color-scheme: dark) {
        a { color: var(--dark-link-color); }
    }
    <!-- Don't split last line between pages.
         This fix is only supported by Opera -->
    p {
        page-break-inside: avoid;
    }
    blockquote {
        margin: 1em 2em;
        border-left: 2px solid #999;
        font-style: oblique;
        padding-left: 1em;
    }
    blockquote:first-letter {
        margin: .2em .1em .1em 0;
        font-size: 160%%;
        font-weight: bold;
    }
    blockquote:first-line {
        font-weight: bold;
    }
    table {
        border-collapse: collapse;
    }
    td, th {
        <!--border: 1px solid #888;--> <!--Allow tables without borders-->
        padding: 3px 7px 2px 7px;
    }
    th {
        text-align: left;
        padding-top: 5px;
        padding-bottom: 4px;
        background-color: #aaa;
        color: #ffffff;
    }
    hr.heavy {
        height: 2px;
        background-color: black;
    }
</style>
)";

namespace {

// Link prefixes that are never taken for local paths.
constexpr std::string_view REMOTE_PROTOCOLS[] = {"http", "ftp", "irc"};

const Regex& pic_regex() {
    static const Regex re(REGEX_PIC(), kIgnoreCase);
    return re;
}

const Regex& named_link_regex() {
    static const Regex re(REGEX_NAMED_LINK, kIgnoreCase);
    return re;
}

// Takes a key out of the options, or gives the default.
std::string pop(Options& options, const std::string& key, const std::string& fallback) {
    auto it = options.find(key);
    if (it == options.end())
        return fallback;
    std::string value = std::move(it->second);
    options.erase(it);
    return value;
}

bool is_true(const std::string& value) {
    return !value.empty() && value != "0";
}

// A replacement template that yields `text` literally.
std::string literal_template(std::string_view text) {
    return unicode::replace_all(text, "\\", "\\\\");
}

// Fills the style template's placeholders and turns "%%" into "%".
std::string fill_css(const std::string& font, const std::string& bgcolor,
                     const std::string& fgcolor) {
    std::string out;
    out.reserve(CSS.size() + font.size() + bgcolor.size() + fgcolor.size());
    const std::pair<std::string_view, const std::string*> slots[] = {
        {"%(font)s", &font}, {"%(bgcolor)s", &bgcolor}, {"%(fgcolor)s", &fgcolor}};
    std::size_t i = 0;
    while (i < CSS.size()) {
        if (CSS[i] != '%') {
            out += CSS[i++];
            continue;
        }
        if (CSS.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
            continue;
        }
        bool filled = false;
        for (const auto& [slot, value] : slots) {
            if (CSS.compare(i, slot.size(), slot) == 0) {
                out += *value;
                i += slot.size();
                filled = true;
                break;
            }
        }
        if (!filled)
            out += CSS[i++];
    }
    return out;
}

// A relative path that names an existing file below the data directory
// becomes that file's local address; everything else stays as it is.
std::string convert_address(const std::string& address, const std::string& data_dir) {
    std::string path = address;
    if (unicode::starts_with(path, "file://"))
        path.erase(0, 7);
    for (std::string_view remote : REMOTE_PROTOCOLS) {
        if (unicode::starts_with(address, remote))
            return address;
    }
    const std::filesystem::path relative(path);
    if (path.empty() || !relative.is_relative())
        return address;
    const std::filesystem::path joined = std::filesystem::path(data_dir) / relative;
    std::error_code ec;
    if (!std::filesystem::exists(joined, ec))
        return address;
    return get_local_url(joined.string());
}

std::string error_html() {
    return std::string("<b>Error</b>: This day contains invalid <a href=\"") +
           MARKUP_DOCUMENTATION_URL +
           "\">quillmark markup</a>. You can help us fix this by submitting a bugreport in the "
           "<a href=\"" +
           MARKUP_BUG_URL +
           "\">quillmark bugtracker</a>. Please append the day's text to the issue.";
}

// Whether a "]" comes after `pos` before the next blank. No address holds a
// blank, and none begins with a sign: a sign at the start of a line, or after
// a blank, is in an address only when a named link's target begins with it,
// and that target ends before a "]".
bool bracket_before_blank(std::string_view line, std::size_t pos) {
    for (; pos < line.size() && line[pos] != ' '; ++pos) {
        if (line[pos] == ']')
            return true;
    }
    return false;
}

// Every hashtag becomes coloured text (for tex with an index entry), except a
// sign inside a web address or a link's target (http://example.org/#anchor,
// «[x #intro]»): that is part of the address, and colouring it would break
// the link. Every hashtag holds "#" or the first byte of the fullwidth sign.
quillmark::Filter hashtag_filter(const std::string& target) {
    const bool tex = target == "tex";
    quillmark::Filter filter(
        HASHTAG_PATTERN(),
        tex ? R"(\1{\2\3BEGININDEX\3ENDINDEX|color:red})" : R"(\1{\2\3|color:red})", "#\xEF");
    filter.apply = [tex](std::string& line) {
        // The links of the line are found when a tag first needs them.
        std::optional<std::vector<std::pair<std::size_t, std::size_t>>> addresses;
        std::size_t next = 0;
        auto in_address = [&](std::size_t sign) {
            if (sign == 0 || (line[sign - 1] == ' ' && !bracket_before_blank(line, sign)))
                return false;
            if (!addresses) {
                addresses.emplace();
                quillmark::for_each_link(
                    quillmark::getRegexes(), line, [&](const quillmark::LinkMatch& link) {
                        if (!link.named) {
                            addresses->emplace_back(link.start, link.end);
                        } else if (!link.target.empty()) {
                            const auto start =
                                static_cast<std::size_t>(link.target.data() - line.data());
                            addresses->emplace_back(start, start + link.target.size());
                        }
                    });
            }
            // Links come in order and do not overlap, and so do the tags:
            // one walk over both.
            while (next < addresses->size() && (*addresses)[next].second <= sign)
                ++next;
            return next < addresses->size() && (*addresses)[next].first <= sign;
        };
        std::string out;
        std::size_t copied = 0;
        for_each_hashtag(
            line,
            [&](const HashtagSpan& tag) {
                if (in_address(tag.sign))
                    return;
                const std::string_view text(line);
                out.append(text.substr(copied, tag.sign - copied))
                    .append("{")
                    .append(text.substr(tag.sign, tag.end - tag.sign));
                if (tex) {
                    out.append("BEGININDEX")
                        .append(text.substr(tag.text, tag.end - tag.text))
                        .append("ENDINDEX");
                }
                out.append("|color:red}");
                copied = tag.end;
            },
            /*fold_case=*/false, Utf::kTrusted);
        if (copied == 0)
            return;
        out.append(line, copied, std::string::npos);
        line = std::move(out);
    };
    return filter;
}

// A filter's pattern for what its code leaves to it, compiled when first
// asked, which most conversions never do.
class LazyRegex {
  public:
    explicit LazyRegex(std::string pattern) : pattern_(std::move(pattern)) {}
    const Regex& get() {
        std::call_once(once_, [this] { re_ = std::make_unique<const Regex>(pattern_); });
        return *re_;
    }

  private:
    std::string pattern_;
    std::once_flag once_;
    std::unique_ptr<const Regex> re_;
};

// Filters of the form OPEN(.*?)CLOSE or OPEN(.*?)SEP(.*?)CLOSE (the last group
// may be .+?), with a replacement of \1, \2 and "\\": coloured text, and the
// marker words that the pre-processing filters leave for the finished lines.
// Each group ends at the first following SEP or CLOSE (at least one
// character on with .+?); when a match from one OPEN has none, none from a
// later OPEN has either, and the search stops. Most lines hold no marker: the
// pattern, even passed over, cost as much as the filter itself. A line feed
// (a filter before may put one in), which "." does not take, leaves the line
// to the pattern.
struct MarkerSpan {
    std::string_view open;
    std::string_view sep;  // empty: one group
    std::string_view close;
    bool nonempty = false;  // the last group is (.+?)
};

quillmark::Filter marker_filter(std::string pattern, std::string replacement, MarkerSpan span) {
    // The replacement as pieces: texts, and groups (1 or 2) between them.
    std::vector<std::pair<std::string, int>> pieces(1);
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == '\\' && i + 1 < replacement.size()) {
            const char next = replacement[++i];
            if (next == '1' || next == '2') {
                pieces.back().second = next - '0';
                pieces.emplace_back();
                continue;
            }
            pieces.back().first += next;  // only "\\" is used
            continue;
        }
        pieces.back().first += replacement[i];
    }
    // The last character of an opening word ("X" of the marker words, "{") is
    // the rarest in text: lines without it are passed over.
    quillmark::Filter filter(pattern, replacement, std::string(1, span.open.back()));
    // Every match, and so every change, begins with the opening word.
    filter.required = std::string(span.open);
    auto lazy = std::make_shared<LazyRegex>(pattern);
    filter.apply = [lazy, replacement, span, pieces](std::string& line) {
        const std::string_view text(line);
        std::size_t open = text.find(span.open);
        if (open == std::string_view::npos)
            return;
        if (text.find('\n', open) != std::string_view::npos) {
            lazy->get().replace_in(line, replacement, Utf::kTrusted);
            return;
        }
        std::string out;
        std::size_t copied = 0;
        for (; open != std::string_view::npos; open = text.find(span.open, copied)) {
            const std::size_t first = open + span.open.size();
            std::size_t sep = first;
            std::size_t second = first;
            if (!span.sep.empty()) {
                sep = text.find(span.sep, first);
                if (sep == std::string_view::npos)
                    break;
                second = sep + span.sep.size();
            }
            const std::size_t close = text.find(span.close, span.nonempty ? second + 1 : second);
            if (close == std::string_view::npos)
                break;
            if (span.sep.empty())
                sep = close;
            const std::string_view groups[] = {text.substr(first, sep - first),
                                               text.substr(second, close - second)};
            out.append(text.substr(copied, open - copied));
            for (const auto& [piece, group] : pieces) {
                out.append(piece);
                if (group > 0)
                    out.append(groups[group - 1]);
            }
            copied = close + span.close.size();
        }
        if (copied == 0)
            return;
        out.append(text.substr(copied));
        line = std::move(out);
    };
    return filter;
}

// Coloured text found again after the conversion.
quillmark::Filter color_escaped_filter(std::string replacement) {
    return marker_filter(std::string(COLOR_ESCAPED), std::move(replacement),
                         {"XBEGINCOLORX", "XSEPARATORX", "XENDCOLORX"});
}

// Filters whose every match is a bracket "[...]" that ends at the first "]"
// after its "[", and whether a bracket matches shows at its end: the pattern
// tried at every "[" walks back over the whole bracket first, which on a line
// of many links costs more than the rest of the conversion. `decide(line, b,
// close, out)` reads the bracket from b to close by hand and answers kTaken
// (replacement appended to out), kNone, or kAsk (characters outside ASCII at
// its end, which the pattern reads as it will); the pattern is the fallback.
enum class Bracket { kTaken, kNone, kAsk };
using BracketRule = Bracket (*)(std::string_view line, std::size_t b, std::size_t close,
                                std::string& out);

quillmark::Filter bracket_filter(std::string pattern, std::string replacement, BracketRule decide) {
    quillmark::Filter filter(pattern, replacement, "[");
    auto lazy = std::make_shared<LazyRegex>(pattern);
    filter.apply = [lazy, replacement, decide](std::string& line) {
        std::string out;
        std::size_t pos = 0;  // copied up to here
        std::size_t close = 0;
        for (std::size_t b = line.find('['); b != std::string::npos; b = line.find('[', b + 1)) {
            if (close <= b)
                close = line.find(']', b + 1);
            if (close == std::string::npos)
                break;
            std::string piece;
            Bracket answer = decide(line, b, close, piece);
            std::size_t end = close + 1;
            if (answer == Bracket::kAsk) {
                std::optional<Match> m = lazy->get().match(line, b, Utf::kTrusted);
                answer = m ? Bracket::kTaken : Bracket::kNone;
                if (m) {
                    piece = m->expand(replacement);
                    end = m->end();
                }
            }
            if (answer != Bracket::kTaken)
                continue;
            out.append(line, pos, b - pos).append(piece);
            pos = end;
            b = end - 1;
        }
        if (pos == 0)
            return;
        out.append(line, pos, std::string::npos);
        line = std::move(out);
    };
    return filter;
}

bool ascii_space(char c) {
    // \s of the patterns within ASCII.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// \[(?P<name>[^\]]+)\s+(?P<date>\d{4}-\d{2}-\d{2})\s*\] (with `blanks`, else
// without \s* before the bracket): the date is the last ten characters before
// the blanks at the end, one blank before it, and the name all the rest.
template <bool blanks>
Bracket day_link_at(std::string_view line, std::size_t b, std::size_t close, std::string& name,
                    std::string_view& date) {
    std::size_t e = close;
    if (blanks) {
        while (e > b + 1 && ascii_space(line[e - 1]))
            --e;
    }
    const std::size_t from = e >= b + 12 ? e - 11 : b + 1;
    if (!ascii(line.substr(from, close - from)))
        return Bracket::kAsk;  // Unicode digits and blanks
    if (e < b + 13)
        return Bracket::kNone;
    date = line.substr(e - 10, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        if (i == 4 || i == 7 ? date[i] != '-' : !ascii_digit(date[i]))
            return Bracket::kNone;
    }
    if (!ascii_space(line[e - 11]))
        return Bracket::kNone;
    name = line.substr(b + 1, e - 11 - (b + 1));
    return Bracket::kTaken;
}

// "[name date]" as a link to the day in html: "[name #date]".
Bracket html_day_link(std::string_view line, std::size_t b, std::size_t close, std::string& out) {
    std::string name;
    std::string_view date;
    Bracket answer = day_link_at<true>(line, b, close, name, date);
    if (answer == Bracket::kTaken)
        out.append("[").append(name).append(" #").append(date).append("]");
    return answer;
}

// "[name date]" elsewhere: "name (date)".
Bracket text_day_link(std::string_view line, std::size_t b, std::size_t close, std::string& out) {
    std::string name;
    std::string_view date;
    Bracket answer = day_link_at<false>(line, b, close, name, date);
    if (answer == Bracket::kTaken)
        out.append(name).append(" (").append(date).append(")");
    return answer;
}

// \[((?:[^\]\s][^\]]*[^\]\s]|[^\]\s])\.(png|jpe?g|gif|eps|bmp|svg))\?(\d+)\] as
// "[WIDTHdigits-name]": digits at the end, "?", an extension, a dot, and a
// name that neither begins nor ends with a blank.
Bracket picture_width(std::string_view line, std::size_t b, std::size_t close, std::string& out) {
    std::size_t q = close;
    while (q > b + 1 && ascii_digit(line[q - 1]))
        --q;
    if (static_cast<unsigned char>(line[q - 1]) >= 0x80)
        return Bracket::kAsk;  // Unicode digits
    if (q == close || q < b + 2 || line[q - 1] != '?')
        return Bracket::kNone;
    const std::size_t mark = q - 1;
    std::size_t dot = std::string::npos;
    for (std::string_view ext : {"png", "jpg", "jpeg", "gif", "eps", "bmp", "svg"}) {
        if (mark >= b + 1 + ext.size() + 1 && line.substr(mark - ext.size(), ext.size()) == ext &&
            line[mark - ext.size() - 1] == '.') {
            dot = mark - ext.size() - 1;
            break;
        }
    }
    if (dot == std::string::npos || dot < b + 2)
        return Bracket::kNone;
    const auto first = static_cast<unsigned char>(line[b + 1]);
    const auto last = static_cast<unsigned char>(line[dot - 1]);
    if (first >= 0x80 || last >= 0x80)
        return Bracket::kAsk;  // Unicode blanks
    if (ascii_space(line[b + 1]) || ascii_space(line[dot - 1]))
        return Bracket::kNone;
    out.append("[WIDTH")
        .append(line.substr(q, close - q))
        .append("-")
        .append(line.substr(b + 1, mark - (b + 1)))
        .append("]");
    return Bracket::kTaken;
}

}  // namespace

const std::string& REGEX_PIC() {
    static const std::string pattern = R"((\["")()" + std::string(PIC_NAME) + R"()("")(\.)" +
                                       std::string(PIC_EXT) + R"()(\?\d+)?(\]))";
    return pattern;
}

namespace {
std::string& mathjax_file() {
    static std::string address = MATHJAX_WEB_FILE;
    return address;
}
}  // namespace

const std::string& MATHJAX_FILE() {
    return mathjax_file();
}

void use_local_mathjax(const std::string& app_dir) {
    const std::optional<std::string> local = local_mathjax_file(app_dir);
    if (!local) {
        mathjax_file() = MATHJAX_WEB_FILE;
        return;
    }
    char* uri = g_filename_to_uri(local->c_str(), nullptr, nullptr);
    mathjax_file() = uri != nullptr ? uri : MATHJAX_WEB_FILE;
    g_free(uri);
}

std::string MATHJAX() {
    return std::string(MATHJAX_MARKER) + "\n<script type=\"text/javascript\" src=\"" +
           MATHJAX_FILE() + "\"></script>\n";
}

quillmark::Settings _get_config(const std::string& target, Options& options) {
    quillmark::Settings config = quillmark::ConfigMaster()._get_defaults();
    config.set("outfile", std::string(quillmark::MODULEOUT));
    config.set("target", target);
    config.set("preproc", quillmark::FilterList{});
    config.set("postproc", quillmark::FilterList{});
    config.set("style", std::vector<std::string>{});

    quillmark::FilterList pre;
    quillmark::FilterList post;
    std::vector<std::string> styles;

    // Needles (bytes every match holds) let most lines pass a pattern unasked.
    pre.emplace_back(std::string(REGEX_LINEBREAK), "LINEBREAK", "\\");
    // Without the case-insensitive flag, the exclusions of directive words
    // (#include, ...) hold for lower-case words only, and #Include is coloured.
    // Every hashtag holds "#" or the first byte of the fullwidth sign.
    pre.push_back(hashtag_filter(target));
    pre.push_back(marker_filter(R"(\{(.*?)\|color:(.+?)\})", std::string(ESCAPE_COLOR),
                                {"{", "|color:", "}", true}));

    if (target == "html") {
        config.set("toc", 0L);
        post.emplace_back("LINEBREAK", "<br />");
        post.emplace_back(R"(src=\"WIDTH(\d+)-)", R"(width="\1" src=")");
        post.emplace_back("<p>", R"(<p dir="auto">)");
        post.push_back(color_escaped_filter(R"(<span style="color:\2">\1</span>)"));
        const std::string font = pop(options, "font", "sans-serif");
        const std::string bgcolor = pop(options, "bgcolor", "white");
        const std::string fgcolor = pop(options, "fgcolor", "black");
        post.emplace_back("</head>",
                          literal_template(fill_css(font, bgcolor, fgcolor)) + "</head>");
        if (is_true(pop(options, "add_mathjax", "0"))) {
            post.emplace_back("</body>", literal_template(MATHJAX()) + "</body>");
        }
    } else if (target == "tex") {
        const std::string prefix = Regex::escape(local_file_prefix());
        pre.emplace_back("€", "Euro");
        // A quoted picture name reaches LaTeX in double quotes, which
        // \includegraphics accepts with blanks and dots in the name.
        pre.emplace_back(R"(\["")", R"([""")", "[");
        pre.emplace_back(R"(""\.)", R"(""".)", "\"");
        // Within one picture: with a second picture on the line the quote
        // moved into the first one, and LaTeX stopped at its unbalanced quotes.
        post.emplace_back(R"re(includegraphics\{([^}]*)")re" + prefix, R"(includegraphics{"\1)");
        // Links to local files use the "run:" scheme.
        post.emplace_back(R"(htmladdnormallink\{(.*)\}\{)" + prefix + R"((.*)\})",
                          R"(htmladdnormallink{\1}{run:\2})");
        post.emplace_back("LINEBREAK", R"(\\\\)");
        post.emplace_back(R"(includegraphics\{("?)WIDTH(\d+)-)",
                          R"(includegraphics[width=\2px]{\1)");
        // Formulas are tagged text, so the converter leaves them unescaped.
        pre.emplace_back(R"(\\\[\s*(.+?)\s*\\\])", R"(BEGINEQUATION''\1''ENDEQUATION)", "\\");
        pre.emplace_back(R"(\$\$\s*(.+?)\s*\$\$)", R"(BEGINEQUATION''\1''ENDEQUATION)", "$");
        // Lazy, so that two formulas on one line stay two formulas.
        post.emplace_back("BEGINEQUATION(.+?)ENDEQUATION", R"($$\1$$)");
        pre.emplace_back(R"(\\\(\s*(.+?)\s*\\\))", R"(BEGINMATH''\1''ENDMATH)", "\\");
        post.emplace_back("BEGINMATH(.+?)ENDMATH", R"($\1$)");
        post.emplace_back("„", "\"");
        post.emplace_back("”", "\"");
        post.emplace_back("“", "\"");
        styles.push_back("makeidx");
        post.push_back(marker_filter("BEGININDEX(.+?)ENDINDEX", R"(\\index{\1})",
                                     {"BEGININDEX", "", "ENDINDEX", true}));
        post.emplace_back("begin{document}", literal_template(std::string(TEX_PREAMBLE.substr(1)) +
                                                              "\\makeindex\n\\begin{document}"));
        post.emplace_back("end{document}", "printindex\n\n\\\\end{document}");
        post.push_back(color_escaped_filter(R"(\\textcolor{\2}{\1})"));
    } else if (target == "txt") {
        post.emplace_back("LINEBREAK", "\n");
        post.emplace_back(R"(\[WIDTH(\d+)-(.+)\])", R"([\2?\1])");
    }

    // A name never reaches past a closing bracket: two links or pictures on
    // one line stay two.
    if (target == "html") {
        pre.push_back(bracket_filter(R"(\[(?P<name>[^\]]+)\s+(?P<date>\d{4}-\d{2}-\d{2})\s*\])",
                                     R"([\g<name> #\g<date>])", html_day_link));
        pre.emplace_back(R"(\[(?P<date>\d{4}-\d{2}-\d{2})\])", R"([\g<date> #\g<date>])", "[");
    } else {
        pre.push_back(bracket_filter(R"(\[(?P<name>[^\]]+)\s+(?P<date>\d{4}-\d{2}-\d{2})\])",
                                     R"(\g<name> (\g<date>))", text_day_link));
    }

    pre.push_back(bracket_filter(
        R"(\[((?:[^\]\s][^\]]*[^\]\s]|[^\]\s])\.(png|jpe?g|gif|eps|bmp|svg))\?(\d+)\])",
        R"([WIDTH\3-\1])", picture_width));
    post.push_back(color_escaped_filter(R"(\1)"));

    config.set("preproc", std::move(pre));
    config.set("postproc", std::move(post));
    config.set("style", std::move(styles));
    copy_options(options, config);
    return config;
}

void copy_options(const Options& options, quillmark::Settings& config) {
    for (const auto& [key, value] : options) {
        long number = 0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, number);
        if (!value.empty() && ec == std::errc() && ptr == end) {
            config.set(key, number);
        } else {
            config.set(key, value);
        }
    }
}

std::string _convert_paths(const std::string& text, const std::string& data_dir) {
    // Both patterns hold two double quotes in a row.
    if (text.find("\"\"") == std::string::npos)
        return text;
    std::string out = pic_regex().sub(
        [&](const Match& m) {
            const std::string address = convert_address(m.str(2) + m.str(4), data_dir);
            const std::size_t dot = address.rfind('.');
            const std::string name = dot == std::string::npos ? address : address.substr(0, dot);
            const std::string ext = dot == std::string::npos ? "" : address.substr(dot);
            return m.str(1) + name + m.str(3) + ext + m.str(5) + m.str(6);
        },
        text);
    return named_link_regex().sub(
        [&](const Match& m) {
            return m.str(1) + m.str(2) + m.str(3) + convert_address(m.str(4), data_dir) + m.str(5);
        },
        out);
}

namespace {

// The options and header texts made valid UTF-8, the header texts' defaults,
// and the formula decision put into the options.
std::vector<std::string> prepare(const std::string& target, const std::vector<std::string>& headers,
                                 Options& options, bool add_mathjax) {
    for (auto& [key, value] : options) {
        if (!unicode::is_valid(value))
            value = unicode::make_valid(value);
    }
    std::vector<std::string> header_texts = headers;
    for (std::string& header : header_texts) {
        if (!unicode::is_valid(header))
            header = unicode::make_valid(header);
    }
    if (header_texts.empty()) {
        header_texts = target == "tex" ? std::vector<std::string>{"Dayleaf", "", ""}
                                       : std::vector<std::string>{"", "", ""};
    }
    log::debug(std::string("Add mathjax code: ") + (add_mathjax ? "True" : "False"));
    options["add_mathjax"] = add_mathjax ? "1" : "0";
    return header_texts;
}

bool wants_mathjax(const std::string& target, std::string_view text) {
    if (!FORMULAS_SUPPORTED || target != "html")
        return false;
    // Every delimiter begins with one of these.
    if (text.find('$') == std::string_view::npos && text.find('\\') == std::string_view::npos)
        return false;
    return std::any_of(std::begin(MATHJAX_DELIMITERS), std::end(MATHJAX_DELIMITERS),
                       [text](std::string_view d) { return text.find(d) != std::string::npos; });
}

// The document of `lines()`, or the message of a failure. With `out`, the
// document (or the message) goes there as it is finished, and "" is returned.
template <class Lines>
std::string convert_guarded(const std::string& target, const std::vector<std::string>& header_texts,
                            Options& options, Lines&& lines, FileWriter* out = nullptr) {
    // What a failed conversion gives instead of its document.
    auto failed = [out](const std::string& text) {
        if (!out)
            return text;
        out->restart();
        out->write(text);
        return std::string();
    };
    try {
        bool valid = true;
        std::vector<std::string_view> body = lines(valid);
        quillmark::Settings config = _get_config(target, options);
        if (!out)
            return quillmark::convert_document_text(body, header_texts, config, valid);
        quillmark::convert_document_text(body, header_texts, config, valid,
                                         [out](std::string_view piece) { out->write(piece); });
        return {};
    } catch (const DiskError&) {
        throw;  // the document could not be written: no conversion's fault
    } catch (const quillmark::error& e) {
        log::error(e.what());
        return failed(e.what());
    } catch (...) {
        log::error("Invalid markup:\n" + quillmark::getUnknownErrorMessage());
        return failed(error_html());
    }
}

// The lines of the pieces joined, cut at line feeds (n line feeds make n + 1
// lines), without joining them; false when a line would reach across pieces.
bool piece_lines(const std::vector<std::string_view>& pieces,
                 std::vector<std::string_view>& lines) {
    std::string_view tail;  // the part of a line the last piece ended with
    for (std::string_view piece : pieces) {
        std::size_t pos = 0;
        for (std::size_t feed = piece.find('\n'); feed != std::string_view::npos;
             feed = piece.find('\n', pos)) {
            if (!tail.empty()) {
                if (feed != 0)
                    return false;
                lines.push_back(tail);
                tail = {};
            } else {
                lines.push_back(piece.substr(pos, feed - pos));
            }
            pos = feed + 1;
        }
        if (pos < piece.size()) {
            if (!tail.empty())
                return false;
            tail = piece.substr(pos);
        }
    }
    lines.push_back(tail);
    return true;
}

}  // namespace

std::string convert(const std::string& raw_text, const std::string& target,
                    const std::string& data_dir, const std::vector<std::string>& headers,
                    Options& options) {
    // The filters' patterns need valid UTF-8, and a text from a pipe, a header
    // or a setting from a configuration file may hold bad bytes: they become
    // U+FFFD, as in the converter itself.
    std::string repaired;
    if (!unicode::is_valid(raw_text))
        repaired = unicode::make_valid(raw_text);
    const std::string& text = repaired.empty() ? raw_text : repaired;
    const std::vector<std::string> header_texts =
        prepare(target, headers, options, wants_mathjax(target, text));

    std::string converted;
    return convert_guarded(target, header_texts, options, [&](bool& valid) {
        // Without quoted paths the text is cut as it is, without a copy: the
        // lines are views into it. It is valid UTF-8 by now; the local
        // addresses that _convert_paths puts in hold a directory name, which
        // need not be.
        const bool paths = text.find("\"\"") != std::string::npos;
        if (paths) {
            converted = _convert_paths(text, data_dir);
            std::string().swap(repaired);
            valid = unicode::is_valid(converted);
        }
        std::vector<std::string_view> lines;
        piece_lines({paths ? converted : text}, lines);  // one piece: never false
        return lines;
    });
}

namespace {

// The pieces converted, or with `out` written there; `holders` hold every
// piece whole, and hold a quoted path, a formula delimiter or a byte that is
// not valid UTF-8 only where a piece does (they may be the pieces themselves).
std::string convert_pieces(const std::vector<std::string_view>& pieces,
                           const std::vector<std::string_view>& holders, const std::string& target,
                           const std::string& data_dir, const std::vector<std::string>& headers,
                           Options& options, FileWriter* out) {
    // Pieces that need a repair or have quoted paths, or lines across pieces,
    // are joined and converted as one text.
    std::vector<std::string_view> lines;
    const bool as_they_are =
        std::all_of(holders.begin(), holders.end(),
                    [](std::string_view p) {
                        return p.find("\"\"") == std::string_view::npos && unicode::is_valid(p);
                    }) &&
        piece_lines(pieces, lines);
    if (!as_they_are) {
        std::size_t size = 0;
        for (std::string_view p : pieces)
            size += p.size();
        std::string text;
        text.reserve(size);
        for (std::string_view p : pieces)
            text += p;
        std::string document = convert(text, target, data_dir, headers, options);
        if (!out)
            return document;
        out->write(document);
        return {};
    }
    // A delimiter never reaches across pieces: each piece boundary is next to
    // a line feed, which no delimiter holds.
    const bool add_mathjax = std::any_of(holders.begin(), holders.end(), [&](std::string_view p) {
        return wants_mathjax(target, p);
    });
    const std::vector<std::string> header_texts = prepare(target, headers, options, add_mathjax);
    return convert_guarded(
        target, header_texts, options, [&](bool&) { return std::move(lines); }, out);
}

}  // namespace

std::string convert(const std::vector<std::string_view>& pieces, const std::string& target,
                    const std::string& data_dir, const std::vector<std::string>& headers,
                    Options& options) {
    return convert_pieces(pieces, pieces, target, data_dir, headers, options, nullptr);
}

std::string convert(MarkupPieces& pieces, const std::string& target, const std::string& data_dir,
                    const std::vector<std::string>& headers, Options& options) {
    const std::vector<std::string_view> views = pieces.pieces();
    return convert_pieces(views, pieces.holders(), target, data_dir, headers, options, nullptr);
}

void convert_to(FileWriter& out, MarkupPieces& pieces, const std::string& target,
                const std::string& data_dir, const std::vector<std::string>& headers,
                Options& options) {
    const std::vector<std::string_view> views = pieces.pieces();
    convert_pieces(views, pieces.holders(), target, data_dir, headers, options, &out);
}

std::string convert(const std::string& text, const std::string& target, const std::string& data_dir,
                    const std::vector<std::string>& headers) {
    Options options;
    return convert(text, target, data_dir, headers, options);
}

std::string get_markup_for_day(const Day& day, const std::string& target, bool with_text,
                               bool with_tags,
                               const std::optional<std::vector<std::string>>& categories,
                               const std::string& date) {
    std::string out;
    append_markup_for_day(out, day, target, with_text, with_tags, categories, date);
    return out;
}

namespace {

void append_tags_title(std::string& out, bool with_title) {
    if (with_title) {
        out += "== ";
        out += _("Tags");
        out += " ==\n";
    }
}

std::string tags_heading() {
    std::string heading;
    append_tags_title(heading, true);
    return heading;
}

void append_category_markup(std::string& out, const std::string& category,
                            const std::vector<std::string>* entries) {
    out.append("- ", 2).append(category) += '\n';
    if (!entries)
        return;
    for (const std::string& entry : *entries)
        out.append("  - ", 4).append(entry) += '\n';
}

// A day's export markup goes to `made()`, except the day's own text, which
// goes to text(): one text, or pieces (MarkupPieces).
template <class Sink>
void day_markup(Sink& sink, const Day& day, const std::string& target, bool with_text,
                bool with_tags, const std::optional<std::vector<std::string>>& categories,
                std::string_view date) {
    std::string& out = sink.made();
    const std::size_t start = out.size();
    if (!date.empty()) {
        // An anchor that links to this day can point at.
        if (target == "html") {
            constexpr std::string_view open = "''<span id=\"", close = "\"></span>''\n";
            out.append(open).append(day.str()).append(close);
        }
        out.append("= ", 2).append(date).append(" =\n\n", 4);
    }
    if (with_text)
        sink.text(day.text());

    if (with_tags && !categories) {
        // Every tag: the day's pairs are written as they are walked.
        bool any = false;
        day.for_each_category_content(
            [&](const std::string& name, const std::vector<std::string>* entries) {
                if (!any) {
                    out += "\n\n\n";
                    if (with_text)
                        out += sink.tags_heading();
                    any = true;
                }
                append_category_markup(out, name, entries);
            });
        if (any) {
            out += "\n\n\n\n\n";
            return;
        }
    }
    CategoryPairs selected;
    if (with_tags && categories) {
        CategoryPairs pairs = day.get_category_content_pairs();
        if (!categories->empty()) {
            std::vector<std::string> wanted;
            for (const std::string& name : *categories)
                wanted.push_back(unicode::lower(name));
            for (auto& pair : pairs) {
                const std::string name = unicode::lower(pair.first);
                if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) {
                    selected.push_back(std::move(pair));
                }
            }
        }
    }

    if (!selected.empty()) {
        out += "\n\n\n";
        append_categories_markup(out, selected, with_text);
    } else if (with_text) {
        out += "\n\n";
    }
    if (!selected.empty() || with_text) {
        out += "\n\n\n";
    } else {
        // Nothing of the day, not even its title (and no text went to the
        // sink).
        out.resize(start);
    }
}

struct TextSink {
    std::string& out;
    std::string& made() { return out; }
    void text(const std::string& t) { out += t; }
    // One day: asked once at most.
    std::string tags_heading() const { return markup::tags_heading(); }
};

}  // namespace

void append_markup_for_day(std::string& out, const Day& day, const std::string& target,
                           bool with_text, bool with_tags,
                           const std::optional<std::vector<std::string>>& categories,
                           std::string_view date) {
    TextSink sink{out};
    day_markup(sink, day, target, with_text, with_tags, categories, date);
}

void MarkupPieces::append_day(const Day& day, const std::string& target, bool with_text,
                              bool with_tags,
                              const std::optional<std::vector<std::string>>& categories,
                              std::string_view date) {
    day_markup(*this, day, target, with_text, with_tags, categories, date);
}

void MarkupPieces::text(const std::string& t) {
    close_run();
    spans_.push_back({&t, 0, t.size()});
}

const std::string& MarkupPieces::tags_heading() {
    // Looked up once: a translation lookup for each day costs more than the
    // rest of the day's tags.
    if (tags_heading_.empty())
        tags_heading_ = markup::tags_heading();
    return tags_heading_;
}

void MarkupPieces::close_run() {
    if (made_.size() > run_)
        spans_.push_back({nullptr, run_, made_.size() - run_});
    run_ = made_.size();
}

std::vector<std::string_view> MarkupPieces::holders() const {
    std::vector<std::string_view> out;
    out.reserve(spans_.size() + 1);
    out.push_back(made_);
    for (const Span& span : spans_) {
        if (span.text)
            out.push_back(*span.text);
    }
    return out;
}

std::vector<std::string_view> MarkupPieces::pieces() {
    close_run();
    std::vector<std::string_view> out;
    out.reserve(spans_.size());
    for (const Span& span : spans_) {
        const std::string_view text = span.text ? std::string_view(*span.text) : made_;
        out.push_back(text.substr(span.start, span.size));
    }
    return out;
}

std::string convert_categories_to_markup(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& categories,
    bool with_title) {
    std::string markup;
    append_categories_markup(markup, categories, with_title);
    return markup;
}

void append_categories_markup(
    std::string& out,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& categories,
    bool with_title) {
    append_tags_title(out, with_title);
    for (const auto& [category, entries] : categories)
        append_category_markup(out, category, &entries);
    out += "\n\n";
}

}  // namespace dayleaf::markup
