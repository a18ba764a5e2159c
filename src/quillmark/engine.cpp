// The line loop: reads body lines one at a time, keeps the block stack, and
// hands each line to the area, block and inline steps in a fixed order.
#include <algorithm>
#include <bit>
#include <functional>
#include <optional>

#include "quillmark/block_master.h"
#include "quillmark/context.h"
#include "quillmark/inline.h"
#include "quillmark/needle_gate.h"
#include "quillmark/quillmark.h"
#include "quillmark/titles.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

bool exclusive(BlockName b) {
    return b == BlockName::comment || b == BlockName::verb || b == BlockName::raw ||
           b == BlockName::tagged;
}

BlockName list_name(char mark) {
    switch (mark) {
        case '-':
            return BlockName::list;
        case '+':
            return BlockName::numlist;
        default:
            return BlockName::deflist;
    }
}

// A line of text that reached the converter with broken UTF-8 is read with
// the broken bytes replaced, so that no pattern refuses it.
std::string valid(std::string_view line) {
    if (unicode::is_valid(line))
        return std::string(line);
    return unicode::make_valid(line);
}

// Cheap tests that tell when a pattern cannot match, so that most lines of
// plain text never reach the pattern engine. Each follows from its pattern:
// areas begin with their delimiter, quotes with a TAB, rows and list items
// after spaces with their mark, blank lines and bars with white space or
// their own characters.
struct Shape {
    explicit Shape(std::string_view line) {
        c0 = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
        triple = line.size() >= 3 && line[1] == line[0] && line[2] == line[0];
        std::size_t f = line.find_first_not_of(' ');
        lead = f == std::string_view::npos ? '\0' : line[f];
    }
    bool printable() const { return c0 > 0x20 && c0 < 0x7f; }
    // Every area line begins with its delimiter three times.
    bool may_area() const { return triple && (c0 == '`' || c0 == '"' || c0 == '\'' || c0 == '%'); }
    bool may_blank() const { return !printable(); }
    bool may_quote() const { return c0 == '\t'; }
    bool may_table() const { return lead == '|'; }
    bool may_bar() const { return !printable() || c0 == '_' || c0 == '=' || c0 == '-'; }
    bool may_list() const { return lead == '-' || lead == '+' || lead == ':'; }

    unsigned char c0;
    bool triple;
    char lead;
};

// "^ *\|([|_/])? ": a table row.
bool table_row(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos || line[i] != '|')
        return false;
    auto at = [line](std::size_t k) { return k < line.size() ? line[k] : '\0'; };
    const char kind = at(i + 1);
    return kind == ' ' || ((kind == '|' || kind == '_' || kind == '/') && at(i + 2) == ' ');
}

// The pattern's blanks among ASCII characters: those of Unicode, and the
// separators 0x1C to 0x1F.
bool ascii_blank(unsigned char b) {
    return b == ' ' || (b >= '\t' && b <= '\r') || (b >= 0x1c && b <= 0x1f);
}

// "^\s*$": nothing but blanks. Blanks outside ASCII are left to the pattern.
bool blank_line(const RegexBank& rx, std::string_view line) {
    bool other = false;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            other = true;
        else if (!ascii_blank(b))
            return false;
    }
    return !other || rx.blankline.match(line, 0, Utf::kTrusted).has_value();
}

// The list patterns, which every line inside a list meets, read by hand:
// "^( *)(-) (?=[^ ])", the same with "+", and "^( *)(:) (.*)$".
struct ListMark {
    std::size_t indent;  // spaces before the mark
    char mark;
};

std::optional<ListMark> list_mark(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos || i + 1 >= line.size() || line[i + 1] != ' ')
        return std::nullopt;
    const char c = line[i];
    if (c == '-' || c == '+') {
        if (i + 2 >= line.size() || line[i + 2] == ' ')
            return std::nullopt;
        return ListMark{i, c};
    }
    if (c == ':') {
        // "." stops at a line feed, and "$" holds only before a final one.
        std::size_t feed = line.find('\n', i + 2);
        if (feed != std::string_view::npos && feed + 1 != line.size())
            return std::nullopt;
        return ListMark{i, c};
    }
    return std::nullopt;
}

// "^( *)([-+:])\s*$": a mark alone on its line. Blanks outside ASCII are
// left to the pattern.
std::optional<ListMark> list_close(const RegexBank& rx, std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;
    const char c = line[i];
    if (c != '-' && c != '+' && c != ':')
        return std::nullopt;
    for (std::size_t k = i + 1; k < line.size(); ++k) {
        const auto b = static_cast<unsigned char>(line[k]);
        if (b >= 0x80) {
            if (rx.listclose.match(line, 0, Utf::kTrusted))
                return ListMark{i, c};
            return std::nullopt;
        }
        if (!ascii_blank(b))
            return std::nullopt;
    }
    return ListMark{i, c};
}

class LineLoop {
  public:
    LineLoop(Settings& config, FilterList& preproc, bool valid_utf8)
        : cx_(config),
          title_(cx_),
          block_(cx_, &title_, out_),
          preproc_(preproc),
          preproc_gate_(preproc),
          valid_utf8_(valid_utf8),
          barinsidequote_(cx_.rules["barinsidequote"] != 0),
          tableable_(cx_.rules["tableable"] != 0),
          quotenotnested_(cx_.rules["quotenotnested"] != 0),
          quotemaxdepth_(cx_.rules["quotemaxdepth"]),
          listmaxdepth_(cx_.rules["listmaxdepth"]),
          empty_untouched_(std::none_of(preproc.begin(), preproc.end(),
                                        [](const Filter& f) { return f.may_match({}); })) {
        cx_.block = &block_;
    }

    BodyResult run(const std::vector<std::string_view>& lines, bool marked_toc,
                   const std::function<void(Lines&)>& flush);
    std::string_view last() const { return block_.last(); }

  private:
    void line(std::string_view source);
    // `shape` is the line's.
    bool areas(const std::string& line, const Shape& shape);
    void blank();
    void quote(const std::string& line, std::size_t tabs);
    bool list_item(std::string& line);

    Context cx_;
    Lines out_;  // the body's output lines
    TitleMaster title_;
    BlockMaster block_;
    MaskMaster mask_;
    bool masked_ = true;  // the mask may hold a line's spans and links
    FilterList& preproc_;
    NeedleGate preproc_gate_;
    TableRow row_;       // the table row being read
    std::string cells_;  // its cells (a buffer kept for the next row)
    bool lastwasblank_ = false;
    bool valid_utf8_;
    // Rules read for many lines, looked up once.
    bool barinsidequote_;
    bool tableable_;
    bool quotenotnested_;
    long quotemaxdepth_;
    long listmaxdepth_;
    // No pre-processing filter is asked about an empty line: each has needle
    // bytes, and an empty line holds none.
    bool empty_untouched_;
};

BodyResult LineLoop::run(const std::vector<std::string_view>& lines, bool marked_toc,
                         const std::function<void(Lines&)>& flush) {
    // Pieces of about this size: their lines stay in the cache until they
    // are finished.
    constexpr std::size_t kPiece = 64 * 1024;
    if (flush) {
        out_.reserve(kPiece / 16, 2 * kPiece);
    } else {
        // Room for what most documents make of their lines: up to two lines
        // out for each line in, and the text with its tags.
        std::size_t bytes = 0;
        for (std::string_view l : lines)
            bytes += l.size() + 1;
        out_.reserve(2 * lines.size(), bytes + bytes / 2 + 64);
    }
    title_.keep_toc(marked_toc);
    const std::string& open = cx_.tags["bodyOpen"];
    const std::string& close = cx_.tags["bodyClose"];
    if (!open.empty())
        out_.push_back(open);
    for (std::string_view l : lines) {
        line(l);
        if (flush && out_.bytes() >= kPiece) {
            flush(out_);
            out_.clear();
        }
    }
    while (block_.depth() > 0)
        block_.blockout();
    if (cx_.rules["titleblocks"]) {
        for (const std::string& l : title_.close_all())
            out_.push_back(l);
    }
    if (!close.empty())
        out_.push_back(close);
    return {std::move(out_), marked_toc ? title_.dump_marked_toc() : std::vector<std::string>{}};
}

void LineLoop::line(std::string_view source) {
    // An empty line with no block open only marks that a blank line came
    // (what blank() does at that depth), when no filter can make it another
    // line. An export has several such lines around every day's headings and
    // tags.
    if (source.empty() && empty_untouched_ && block_.depth() == 0) {
        lastwasblank_ = true;
        return;
    }
    const RegexBank& rx = cx_.rx;
    if (masked_) {
        mask_.reset();
        masked_ = false;
    }

    std::string line = valid_utf8_ ? std::string(source) : valid(source);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // The line's bytes, read when a pattern first asks (most lines lack
    // every filter's needles).
    std::optional<AsciiSet> present;
    // The filters whose needles the line holds, asked again after a change.
    std::uint64_t open = preproc_gate_.candidates(line);
    auto changed = [&]() {
        present.reset();
        open = preproc_gate_.candidates(line);
    };
    // The next filter at or after `from` that may match.
    const std::size_t gated = std::min(preproc_.size(), NeedleGate::kGated);
    auto next = [&](std::size_t from) {
        if (from < gated) {
            const std::uint64_t ahead = open >> from << from;
            if (ahead != 0)
                return static_cast<std::size_t>(std::countr_zero(ahead));
            from = gated;
        }
        while (from < preproc_.size() && !preproc_[from].may_match(line))
            ++from;
        return from;
    };
    for (std::size_t i = next(0); i < preproc_.size(); i = next(i + 1)) {
        const Filter& f = preproc_[i];
        if (f.apply) {
            f.apply(line);
            changed();
            continue;
        }
        if (!present)
            present = AsciiSet::of_short(line);
        if (!f.regex->may_match(*present))
            continue;
        if (f.literal) {
            if (f.replace_literal(line))
                changed();
            continue;
        }
        try {
            if (f.regex->replace_in(line, f.replacement, Utf::kTrusted))
                changed();
        } catch (const RegexError&) {
            throw error("Invalid PreProc filter replacement: '" + f.replacement + "'");
        }
    }
    // Every pattern trusts the line to be valid UTF-8; filters keep it so.
    // The line as written, for the message of a forbidden settings line.
    std::string untouched;
    if (line.find('\\') != std::string::npos) {
        untouched = line;
        line = maskEscapeChar(line);
    }

    Shape shape(line);
    if (areas(line, shape))
        return;

    if (shape.may_blank() && blank_line(rx, line)) {
        blank();
        return;
    }

    if (!line.empty() && line[0] == '%') {
        if (std::optional<Match> m = rx.setting.match(line, 0, Utf::kTrusted)) {
            std::string name = unicode::lower(m->group("name"));
            if ((name == "target" || name == "includeconf") &&
                m->group("target") == cx_.tables->name) {
                throw error("You can't use (target) with %!" + name + "\n" +
                            (untouched.empty() ? line : untouched));
            }
        }
        return;  // settings lines and comments are dropped
    }

    lastwasblank_ = false;

    std::optional<Match> is_quote =
        shape.may_quote() ? rx.quote.match(line, 0, Utf::kTrusted) : std::nullopt;
    if (block_.isblock(BlockName::quote) && !is_quote) {
        while (block_.isblock(BlockName::quote))
            block_.blockout();
    }
    if (block_.isblock(BlockName::table) && !(shape.may_table() && table_row(line)))
        block_.blockout();

    std::optional<Match> bar =
        shape.may_bar() && may_be_bar(line) ? rx.bar.match(line, 0, Utf::kTrusted) : std::nullopt;
    if (bar) {
        if (!is_quote || (!barinsidequote_ && block_.isblock(BlockName::quote))) {
            block_.blockin(BlockName::bar);
            block_.holdadd(bar->str(2));
            block_.blockout();
            return;
        }
    }

    if (!is_list(block_.block())) {
        std::size_t first = line.find_first_not_of(' ');
        char c = first == std::string::npos ? '\0' : line[first];
        // The patterns begin at the line's start: the match is the one the
        // title reader would find. Lines of printable ASCII are read by hand.
        if (c == '=' || c == '+') {
            TitleParts parts;
            TitleRead read = read_title(line, c, parts);
            std::optional<Match> title;
            if (read == TitleRead::kAsk) {
                title = (c == '=' ? rx.title : rx.numtitle).match(line, 0, Utf::kTrusted);
                read = title ? TitleRead::kTitle : TitleRead::kNone;
            }
            if (read == TitleRead::kTitle) {
                block_.blockin(c == '=' ? BlockName::title : BlockName::numtitle);
                if (title)
                    title_.add(*title, c == '+');
                else
                    title_.add(parts.id, parts.txt, parts.label, c == '+');
                block_.blockout();
                return;
            }
        }
    }

    const bool masked = may_mask(line);
    if (masked) {
        masked_ = true;
        line = mask_.mask(cx_, std::move(line));
        shape = Shape(line);
    }

    if (is_quote) {
        if (std::optional<Match> q = rx.quote.match(line, 0, Utf::kTrusted)) {
            std::optional<Match> qbar =
                may_be_bar(line) ? rx.bar.match(line, 0, Utf::kTrusted) : std::nullopt;
            quote(line, q->end());
            if (qbar && barinsidequote_) {
                // A bar inside a quote is rendered on its own, as if nothing
                // came before it, and held as lines of the quote.
                Lines bar_lines;
                BlockMaster alone(cx_, nullptr, bar_lines);
                alone.blockin(BlockName::bar);
                alone.holdadd(qbar->str(2));
                alone.blockout();
                bar_lines.for_each_line(
                    [this](std::string_view l) { block_.holdadd(std::string(l)); });
                return;
            }
        }
    }

    if (is_list(block_.block()) && shape.may_list()) {
        if (std::optional<ListMark> m = list_close(rx, line)) {
            const Block* b = block_.top();
            if (m->indent == b->indent.size() && b->type.size() == 1 && m->mark == b->type[0]) {
                block_.blockout();
                return;
            }
        }
    }

    bool newitem = shape.may_list() && list_item(line);

    if (shape.may_table() && table_row(line)) {
        // Reading a row needs nothing of the table it belongs to. The
        // line goes on as the row's cells, joined.
        block_.table().parse_row(line, row_, cells_);
        line.swap(cells_);
        if (!block_.isblock(BlockName::table)) {
            block_.blockin(BlockName::table);
            block_.table().setup(row_);
        }
        block_.table().add_row(row_);
    }

    if (block_.depth() == 0)
        block_.blockin(BlockName::para);

    if (masked || may_tag_inline(cx_.target, line)) {
        line = doEscapeOwned(cx_.target, std::move(line));
        line = add_inline_tags(cx_, std::move(line));
        line = mask_.undo(cx_, std::move(line));
    }

    // A new item starts an item of the innermost list; any other line inside
    // a list continues its current item.
    if (!newitem && is_list(block_.block())) {
        block_.holdaddsub(std::move(line));
    } else {
        block_.holdadd(std::move(line));
    }
}

// Verbatim, raw, tagged and comment areas, one-line areas and table rows of a
// target without tables. Returns whether the line was used up.
bool LineLoop::areas(const std::string& line, const Shape& shape) {
    const RegexBank& rx = cx_.rx;
    BlockName inner = block_.block();
    if (!shape.may_area() && !exclusive(inner) && !shape.may_table())
        return false;

    if (inner == BlockName::comment) {
        if (shape.may_area() && rx.blockCommentClose.match(line, 0, Utf::kTrusted))
            block_.blockout();
        return true;
    }
    if (!exclusive(inner) && shape.may_area() &&
        rx.blockCommentOpen.match(line, 0, Utf::kTrusted)) {
        block_.blockin(BlockName::comment);
        return true;
    }

    struct Area {
        BlockName name;
        const Regex& close;
        const Regex& open;
        const Regex& one_line;
    };
    const Area kAreas[] = {
        {BlockName::tagged, rx.blockTaggedClose, rx.blockTaggedOpen, rx.oneLineTagged},
        {BlockName::raw, rx.blockRawClose, rx.blockRawOpen, rx.oneLineRaw},
    };
    for (const Area& a : kAreas) {
        inner = block_.block();
        if (inner == a.name) {
            if (shape.may_area() && a.close.match(line, 0, Utf::kTrusted)) {
                block_.blockout();
            } else {
                block_.holdadd(line);
            }
            return true;
        }
        if (exclusive(inner) || !shape.may_area())
            continue;
        if (a.open.match(line, 0, Utf::kTrusted)) {
            block_.blockin(a.name);
            return true;
        }
        if (std::optional<Match> m = a.one_line.match(line, 0, Utf::kTrusted)) {
            block_.blockin(a.name);
            block_.holdadd(line.substr(m->end()));
            block_.blockout();
            return true;
        }
    }

    if (block_.isblock(BlockName::verb) && block_.top()->mapped_table &&
        !(shape.may_table() && table_row(line))) {
        block_.blockout();
    }
    inner = block_.block();
    if (inner == BlockName::verb) {
        if (shape.may_area() && rx.blockVerbClose.match(line, 0, Utf::kTrusted)) {
            block_.blockout();
        } else {
            block_.holdadd(line);
        }
        return true;
    }
    if (!exclusive(inner) && shape.may_area()) {
        if (rx.blockVerbOpen.match(line, 0, Utf::kTrusted)) {
            block_.blockin(BlockName::verb);
            lastwasblank_ = false;
            return true;
        }
        if (std::optional<Match> m = rx.oneLineVerb.match(line, 0, Utf::kTrusted)) {
            block_.blockin(BlockName::verb);
            block_.holdadd(line.substr(m->end()));
            block_.blockout();
            lastwasblank_ = false;
            return true;
        }
    }

    if (shape.may_table() && !tableable_ && table_row(line)) {
        block_.blockin(BlockName::verb);
        block_.top()->mapped_table = true;
        block_.holdadd(line);
        return true;
    }
    return false;
}

void LineLoop::blank() {
    if (block_.isblock(BlockName::para) || block_.isblock(BlockName::table)) {
        block_.blockout();
        lastwasblank_ = true;
        return;
    }
    while (block_.isblock(BlockName::quote))
        block_.blockout();
    if (is_list(block_.block()))
        block_.holdaddsub(std::string());
    if (lastwasblank_) {
        // A second blank line ends every open block, however deeply nested.
        while (block_.depth() > 0)
            block_.blockout();
        return;
    }
    lastwasblank_ = true;
}

void LineLoop::quote(const std::string& /*line*/, std::size_t tabs) {
    long depth = static_cast<long>(tabs);
    if (quotenotnested_)
        depth = 1;
    const long max = quotemaxdepth_;
    if (max && depth > max)
        depth = max;
    if (!block_.isblock(BlockName::quote))
        block_.blockin(BlockName::quote);
    while (block_.depth() < depth)
        block_.blockin(BlockName::quote);
    while (block_.depth() > depth)
        block_.blockout();
}

bool LineLoop::list_item(std::string& line) {
    std::optional<ListMark> m = list_mark(line);
    if (!m)
        return false;

    std::size_t indent = m->indent;
    const char mark = m->mark;
    BlockName name = list_name(mark);
    if (name == BlockName::deflist) {
        const std::string sep(1, SEPARATOR);
        line = sep + parse_deflist_term(cx_, line) + sep;
    } else {
        // The item's text after the separator, in place.
        line.erase(0, indent + 1);
        line[0] = SEPARATOR;
    }

    // The indentation of the innermost block (spaces only).
    auto innermost_indent = [this]() -> std::size_t {
        const Block* b = block_.top();
        return b ? b->indent.size() : 0;
    };
    std::size_t listindent = innermost_indent();
    const long maxdepth = listmaxdepth_;
    if (maxdepth && block_.depth() == maxdepth && indent > listindent) {
        indent = listindent;
    }
    auto open = [&]() {
        block_.blockin(name);
        block_.top()->indent.assign(indent, ' ');
        block_.top()->type.assign(1, mark);
    };
    if (is_list(block_.block()) && block_.block() != name && indent == listindent) {
        block_.blockout();
        listindent = innermost_indent();
    }
    if (!is_list(block_.block()) || indent > listindent)
        open();
    while (indent < innermost_indent())
        block_.blockout();
    if (!is_list(block_.block()))
        open();
    return true;
}

}  // namespace

Converter::Converter() = default;
Converter::~Converter() = default;

ConvertResult Converter::convert(const std::vector<std::string>& bodylines, Settings& config,
                                 int /*firstlinenr*/) {
    return convert(std::vector<std::string_view>(bodylines.begin(), bodylines.end()), config, false,
                   true);
}

ConvertResult Converter::convert(const std::vector<std::string_view>& bodylines, Settings& config,
                                 bool valid_utf8, bool marked_toc) {
    BodyResult result = convert_body(bodylines, config, valid_utf8, marked_toc);
    return {result.body.lines(), std::move(result.marked_toc)};
}

BodyResult Converter::convert_body(const std::vector<std::string_view>& bodylines, Settings& config,
                                   bool valid_utf8, bool marked_toc,
                                   const std::function<void(Lines&)>& flush) {
    FilterList& preproc = config.filters("preproc");
    compile_filters(preproc, "Invalid PreProc filter regex");
    LineLoop loop(config, preproc, valid_utf8);
    BodyResult result = loop.run(bodylines, marked_toc, flush);
    last_ = std::string(loop.last());
    return result;
}

}  // namespace dayleaf::quillmark
