// The line loop: reads body lines one at a time, keeps the block stack, and
// hands each line to the area, block and inline steps in a fixed order.
#include "quillmark/block_master.h"
#include "quillmark/context.h"
#include "quillmark/inline.h"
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
        std::size_t f = line.find_first_not_of(' ');
        lead = f == std::string_view::npos ? '\0' : line[f];
    }
    bool printable() const { return c0 > 0x20 && c0 < 0x7f; }
    bool may_area() const { return c0 == '`' || c0 == '"' || c0 == '\'' || c0 == '%'; }
    bool may_blank() const { return !printable(); }
    bool may_quote() const { return c0 == '\t'; }
    bool may_table() const { return lead == '|'; }
    bool may_bar() const { return !printable() || c0 == '_' || c0 == '=' || c0 == '-'; }
    bool may_list() const { return lead == '-' || lead == '+' || lead == ':'; }

    unsigned char c0;
    char lead;
};

class LineLoop {
  public:
    LineLoop(Settings& config, FilterList& preproc)
        : cx_(config), title_(cx_), block_(cx_, &title_), preproc_(preproc) {
        cx_.block = &block_;
    }

    ConvertResult run(const std::vector<std::string>& lines);
    const std::string& last() const { return block_.last(); }

  private:
    void emit(std::vector<std::string>&& lines) {
        for (std::string& l : lines)
            out_.push_back(std::move(l));
    }
    void line(std::string_view source);
    bool areas(std::string& line);
    void blank();
    void quote(const std::string& line, std::size_t tabs);
    bool list_item(std::string& line);

    Context cx_;
    TitleMaster title_;
    BlockMaster block_;
    MaskMaster mask_;
    FilterList& preproc_;
    std::vector<std::string> out_;
    bool lastwasblank_ = false;
};

ConvertResult LineLoop::run(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        line(l);
    while (block_.depth() > 0)
        emit(block_.blockout());
    if (cx_.rules["titleblocks"])
        emit(title_.close_all());
    const std::string& open = cx_.tags["bodyOpen"];
    const std::string& close = cx_.tags["bodyClose"];
    if (!open.empty())
        out_.insert(out_.begin(), open);
    if (!close.empty())
        out_.push_back(close);
    return {std::move(out_), title_.dump_marked_toc()};
}

void LineLoop::line(std::string_view source) {
    const RegexBank& rx = cx_.rx;
    const Rules& rules = cx_.rules;
    mask_.reset();

    std::string line = valid(source);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (const Filter& f : preproc_) {
        if (!f.may_match(line))
            continue;
        if (f.apply) {
            f.apply(line);
            continue;
        }
        try {
            f.regex->replace_in(line, f.replacement, Utf::kTrusted);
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

    if (areas(line))
        return;

    Shape shape(line);
    if (shape.may_blank() && rx.blankline.match(line, 0, Utf::kTrusted)) {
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
            emit(block_.blockout());
    }
    if (block_.isblock(BlockName::table) &&
        !(shape.may_table() && rx.table.match(line, 0, Utf::kTrusted)))
        emit(block_.blockout());

    std::optional<Match> bar =
        shape.may_bar() && line.size() >= 20 ? rx.bar.match(line, 0, Utf::kTrusted) : std::nullopt;
    if (bar) {
        if (!is_quote || (!rules["barinsidequote"] && block_.isblock(BlockName::quote))) {
            emit(block_.blockin(BlockName::bar));
            block_.holdadd(bar->str(2));
            emit(block_.blockout());
            return;
        }
    }

    if (!is_list(block_.block())) {
        std::size_t first = line.find_first_not_of(' ');
        char c = first == std::string::npos ? '\0' : line[first];
        BlockName kind = BlockName::none;
        if (c == '=' && rx.title.match(line, 0, Utf::kTrusted))
            kind = BlockName::title;
        if (c == '+' && rx.numtitle.match(line, 0, Utf::kTrusted))
            kind = BlockName::numtitle;
        if (kind != BlockName::none) {
            emit(block_.blockin(kind));
            title_.add(line);
            emit(block_.blockout());
            return;
        }
    }

    line = mask_.mask(cx_, std::move(line));
    shape = Shape(line);

    if (is_quote) {
        if (std::optional<Match> q = rx.quote.match(line, 0, Utf::kTrusted)) {
            std::optional<Match> qbar = rx.bar.match(line, 0, Utf::kTrusted);
            quote(line, q->end());
            if (qbar && rules["barinsidequote"]) {
                // A bar inside a quote is rendered on its own, as if nothing
                // came before it, and held as lines of the quote.
                BlockMaster alone(cx_, nullptr);
                alone.blockin(BlockName::bar);
                alone.holdadd(qbar->str(2));
                for (std::string& l : alone.blockout())
                    block_.holdadd(std::move(l));
                return;
            }
        }
    }

    if (is_list(block_.block()) && shape.may_list()) {
        if (std::optional<Match> m = rx.listclose.match(line, 0, Utf::kTrusted)) {
            const Block* b = block_.top();
            if (m->group(1) == b->indent && m->group(2) == b->type) {
                emit(block_.blockout());
                return;
            }
        }
    }

    bool newitem = shape.may_list() && list_item(line);

    if (shape.may_table() && rx.table.match(line, 0, Utf::kTrusted)) {
        if (!block_.isblock(BlockName::table)) {
            emit(block_.blockin(BlockName::table));
            block_.table().setup(line);
        }
        TableRow row = block_.table().parse_row(line);
        line = unicode::join(row.cells, std::string_view("\x01", 1));
        block_.table().add_row(std::move(row));
    }

    if (block_.depth() == 0)
        emit(block_.blockin(BlockName::para));

    line = doEscape(cx_.target, line);
    line = add_inline_tags(cx_, std::move(line));
    line = mask_.undo(cx_, std::move(line));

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
bool LineLoop::areas(std::string& line) {
    const RegexBank& rx = cx_.rx;
    BlockName inner = block_.block();
    const Shape shape(line);
    if (!shape.may_area() && !exclusive(inner) && !shape.may_table())
        return false;

    if (inner == BlockName::comment) {
        if (shape.may_area() && rx.blockCommentClose.match(line, 0, Utf::kTrusted))
            emit(block_.blockout());
        return true;
    }
    if (!exclusive(inner) && shape.may_area() &&
        rx.blockCommentOpen.match(line, 0, Utf::kTrusted)) {
        emit(block_.blockin(BlockName::comment));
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
                emit(block_.blockout());
            } else {
                block_.holdadd(line);
            }
            return true;
        }
        if (exclusive(inner) || !shape.may_area())
            continue;
        if (a.open.match(line, 0, Utf::kTrusted)) {
            emit(block_.blockin(a.name));
            return true;
        }
        if (std::optional<Match> m = a.one_line.match(line, 0, Utf::kTrusted)) {
            emit(block_.blockin(a.name));
            block_.holdadd(line.substr(m->end()));
            emit(block_.blockout());
            return true;
        }
    }

    if (block_.isblock(BlockName::verb) && block_.top()->mapped_table &&
        !(shape.may_table() && rx.table.match(line, 0, Utf::kTrusted))) {
        emit(block_.blockout());
    }
    inner = block_.block();
    if (inner == BlockName::verb) {
        if (shape.may_area() && rx.blockVerbClose.match(line, 0, Utf::kTrusted)) {
            emit(block_.blockout());
        } else {
            block_.holdadd(line);
        }
        return true;
    }
    if (!exclusive(inner) && shape.may_area()) {
        if (rx.blockVerbOpen.match(line, 0, Utf::kTrusted)) {
            emit(block_.blockin(BlockName::verb));
            lastwasblank_ = false;
            return true;
        }
        if (std::optional<Match> m = rx.oneLineVerb.match(line, 0, Utf::kTrusted)) {
            emit(block_.blockin(BlockName::verb));
            block_.holdadd(line.substr(m->end()));
            emit(block_.blockout());
            lastwasblank_ = false;
            return true;
        }
    }

    if (shape.may_table() && !cx_.rules["tableable"] && rx.table.match(line, 0, Utf::kTrusted)) {
        emit(block_.blockin(BlockName::verb));
        block_.top()->mapped_table = true;
        block_.holdadd(line);
        return true;
    }
    return false;
}

void LineLoop::blank() {
    if (block_.isblock(BlockName::para) || block_.isblock(BlockName::table)) {
        emit(block_.blockout());
        lastwasblank_ = true;
        return;
    }
    while (block_.isblock(BlockName::quote))
        emit(block_.blockout());
    if (is_list(block_.block()))
        block_.holdaddsub(std::string());
    if (lastwasblank_) {
        // A second blank line ends every open block, however deeply nested.
        while (block_.depth() > 0)
            emit(block_.blockout());
        return;
    }
    lastwasblank_ = true;
}

void LineLoop::quote(const std::string& /*line*/, std::size_t tabs) {
    const Rules& rules = cx_.rules;
    long depth = static_cast<long>(tabs);
    if (rules["quotenotnested"])
        depth = 1;
    long max = rules["quotemaxdepth"];
    if (max && depth > max)
        depth = max;
    if (!block_.isblock(BlockName::quote))
        emit(block_.blockin(BlockName::quote));
    while (block_.depth() < depth)
        emit(block_.blockin(BlockName::quote));
    while (block_.depth() > depth)
        emit(block_.blockout());
}

bool LineLoop::list_item(std::string& line) {
    const RegexBank& rx = cx_.rx;
    std::optional<Match> m = rx.list.match(line, 0, Utf::kTrusted);
    if (!m)
        m = rx.numlist.match(line, 0, Utf::kTrusted);
    if (!m)
        m = rx.deflist.match(line, 0, Utf::kTrusted);
    if (!m)
        return false;

    std::string indent = m->str(1);
    std::string mark = m->str(2);
    BlockName name = list_name(mark[0]);
    const std::string sep(1, SEPARATOR);
    if (name == BlockName::deflist) {
        line = sep + parse_deflist_term(cx_, line) + sep;
    } else {
        line = sep + line.substr(m->end());
    }

    auto innermost_indent = [this]() -> std::string {
        const Block* b = block_.top();
        return b ? b->indent : std::string();
    };
    std::string listindent = innermost_indent();
    long maxdepth = cx_.rules["listmaxdepth"];
    if (maxdepth && block_.depth() == maxdepth && indent.size() > listindent.size()) {
        indent = listindent;
    }
    auto open = [&]() {
        emit(block_.blockin(name));
        block_.top()->indent = indent;
        block_.top()->type = mark;
    };
    if (is_list(block_.block()) && block_.block() != name && indent.size() == listindent.size()) {
        emit(block_.blockout());
        listindent = innermost_indent();
    }
    if (!is_list(block_.block()) || indent.size() > listindent.size())
        open();
    while (indent.size() < innermost_indent().size())
        emit(block_.blockout());
    if (!is_list(block_.block()))
        open();
    return true;
}

}  // namespace

Converter::Converter() = default;
Converter::~Converter() = default;

ConvertResult Converter::convert(const std::vector<std::string>& bodylines, Settings& config,
                                 int /*firstlinenr*/) {
    FilterList& preproc = config.filters("preproc");
    compile_filters(preproc, "Invalid PreProc filter regex");
    LineLoop loop(config, preproc);
    ConvertResult result = loop.run(bodylines);
    last_ = loop.last();
    return result;
}

}  // namespace dayleaf::quillmark
