/*
 * Turns blocks of text into the target's output lines, keeping the open blocks on a stack. Opening
 * a block first closes those that cannot contain it; text is then held in the innermost block, and
 * closing it hands what it held to the renderer for its kind. Renderers share the depth noted just
 * before the block left the stack, and the last block that had output at top level, which settles
 * who writes the blank line between neighbours. Rendering moves or rewrites the held text, so a
 * block can be rendered only once. Paragraphs, quotes and lists pass inner output on without
 * escaping it again.
 */
#include "quillmark/block_master.h"

#include <optional>
#include <span>
#include <stdexcept>

#include "quillmark/titles.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

// Decides how far blockin unwinds the stack: blocks are closed until one accepts the new name or
// none is left. With a list inside a list open, a table closes both, as neither accepts it, while
// a paragraph stays in the inner list.
bool contains(BlockName outer, BlockName inner, bool barinsidequote) {
    using B = BlockName;
    switch (outer) {
        case B::para:
            return inner == B::comment || inner == B::raw || inner == B::tagged;
        case B::table:
            return inner == B::comment;
        case B::quote:
            return inner == B::quote || inner == B::comment || inner == B::raw ||
                   inner == B::tagged || (inner == B::bar && barinsidequote);
        case B::list:
        case B::numlist:
        case B::deflist:
            return is_list(inner) || inner == B::para || inner == B::verb || inner == B::comment ||
                   inner == B::raw || inner == B::tagged;
        // Titles, bars, verbatim, raw, tagged and comment blocks accept nothing, so opening any
        // block closes them first. No case above accepts a table or a title either, so those two
        // open at top level only.
        default:
            return false;
    }
}

// Every text line of a hold, nested outputs read as lines too (areas).
template <class F>
void for_each_text(std::vector<Element>& hold, F&& f) {
    // Held strings are passed by reference, so a callback may change them or move them away. Lines
    // of a nested output are passed as copies, and what the callback does to those is not written
    // back.
    for (Element& e : hold) {
        if (std::string* line = std::get_if<std::string>(&e)) {
            f(*line);
        } else {
            std::get<Lines>(e).for_each_line([&f](std::string_view l) {
                std::string copy(l);
                f(copy);
            });
        }
    }
}

// The two overloads let escaped_hold be written once for both kinds of output: whole runs of lines
// are handed over to Lines, while a vector needs a string made for each line.
void add_lines(Lines& out, Lines& lines) {
    out.append(std::move(lines));
}

void add_lines(std::vector<std::string>& out, Lines& lines) {
    lines.for_each_line([&out](std::string_view l) { out.emplace_back(l); });
}

// Bytes a block's output will take, roughly: its held text and a tag or two
// for each line.
std::size_t held_bytes(const std::vector<Element>& hold) {
    // Only a hint for reserving room, so it may be off without harm. Two held lines of 2 and 3
    // bytes count as 18 + 19 = 37.
    std::size_t bytes = 0;
    for (const Element& e : hold) {
        if (const std::string* line = std::get_if<std::string>(&e))
            bytes += line->size() + 16;
        else
            bytes += std::get<Lines>(e).bytes();
    }
    return bytes;
}

// The last escapes of a line, in place (only LaTeX has any).
void final_escape(Target target, std::string& line) {
    // The line is given away and assigned back, so a line that needs no escape is not copied;
    // other targets skip the call altogether.
    if (target == Target::tex)
        line = doFinalEscapeOwned(target, std::move(line));
}

std::string lstrip_tabs(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == '\t')
        ++i;
    return std::string(s.substr(i));
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    // A count of zero or less gives an empty string.
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

// These names are also looked up: the constructor appends them to "blanksaround" to find each
// block's rule. Changing a spelling here would make it read another rule.
std::string_view block_name(BlockName b) {
    switch (b) {
        case BlockName::none:
            return "";
        case BlockName::para:
            return "para";
        case BlockName::verb:
            return "verb";
        case BlockName::table:
            return "table";
        case BlockName::raw:
            return "raw";
        case BlockName::tagged:
            return "tagged";
        case BlockName::comment:
            return "comment";
        case BlockName::quote:
            return "quote";
        case BlockName::list:
            return "list";
        case BlockName::numlist:
            return "numlist";
        case BlockName::deflist:
            return "deflist";
        case BlockName::bar:
            return "bar";
        case BlockName::title:
            return "title";
        case BlockName::numtitle:
            return "numtitle";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "";
}

bool is_list(BlockName b) {
    return b == BlockName::list || b == BlockName::numlist || b == BlockName::deflist;
}

// Keeps references to the context and to the output lines, so both must outlive this object.
BlockMaster::BlockMaster(const Context& cx, TitleMaster* title, Lines& out)
    : cx_(cx),
      title_(title),
      out_(out),
      barinsidequote_(cx.rules["barinsidequote"] != 0),
      table_(cx) {
    // The position in blanks_ is the numeric value of the block name, so the array's size must
    // follow the enumeration when a name is added.
    for (std::size_t i = 0; i < blanks_.size(); ++i) {
        blanks_[i] = cx.rules["blanksaround" + std::string(block_name(BlockName(i)))] != 0;
    }
}

void BlockMaster::blockin(BlockName name) {
    // An unnamed block has no renderer, so it is refused here and not only when it closes.
    if (name == BlockName::none)
        throw std::logic_error("opening a block without a name");
    // Must come before the slot is taken and before the table state is reset: closing a table
    // reads the rows' layout from table_, which the new table then starts afresh.
    while (depth_ > 0 && !contains(stack_[depth_ - 1].name, name, barinsidequote_))
        blockout();
    // Growing the stack may move the blocks, so a pointer from top() must not be kept across this
    // call. Below that size, a slot left by a closed block is used again with the room its members
    // have.
    if (depth_ == stack_.size())
        stack_.emplace_back();
    Block& b = stack_[depth_++];
    b.name = name;
    // The outputs of inner blocks the slot held before are empty by now.
    for (Element& e : b.hold) {
        // Outputs with more room than kSpareRoom are dropped rather than kept, so one large inner
        // block does not hold on to its memory through the spares.
        if (Lines* nested = std::get_if<Lines>(&e);
            nested && spare_.size() < kSpares && nested->room() <= kSpareRoom) {
            nested->clear();
            spare_.push_back(std::move(*nested));
        }
    }
    b.hold.clear();
    b.items.clear();
    b.indent.clear();
    b.type.clear();
    b.mapped_table = false;
    // Counts every block ever opened, not the open ones, and is never lowered. A title accepts no
    // inner block, so the count is still that of its own opening when it is rendered.
    ++count_;
    if (name == BlockName::table)
        table_.reset();
}

// Nothing closes the blocks that are still open at the end: the caller has to call this until the
// depth is zero, or their text never reaches the output.
void BlockMaster::blockout() {
    if (depth_ == 0)
        throw std::logic_error("closing a block with no block open");
    // Taken before the block leaves the stack, so it counts the closing block itself: a block at
    // top level renders with depth 1, one directly inside it with depth 2.
    render_depth_ = depth();
    // Rendering reads nothing of the stack: the block closes in place.
    Block& closing = stack_[--depth_];
    // A comment takes the other path even when it is nested: it renders no lines, so its parent
    // gets no empty element and the last block's name stays as it was.
    if (depth_ > 0 && closing.name != BlockName::comment) {
        Lines nested;
        if (!spare_.empty()) {
            nested = std::move(spare_.back());
            spare_.pop_back();
        }
        // Mostly a line per held element, and a few tags around them.
        nested.reserve(closing.hold.size() + closing.items.size() + 4,
                       held_bytes(closing.hold) + 64);
        render(closing, nested);
        Block& parent = stack_[depth_ - 1];
        // A nested output that arrives before any item opens the first one. Its position is noted
        // before the element is added, or the item would begin one element too late.
        if (is_list(parent.name) && parent.items.empty())
            parent.items.push_back(parent.hold.size());
        parent.hold.emplace_back(std::move(nested));
        return;
    }
    // Sizes are compared because a block may render to nothing. Such a block must not count as the
    // last one, since the next block's leading blank line depends on what was really written.
    const std::size_t before = out_.size();
    render(closing, out_);
    if (out_.size() != before)
        last_name_ = closing.name;
}

void BlockMaster::holdadd(std::string line) {
    Block* b = top();
    if (!b)
        throw std::logic_error("holding a line with no block open");
    // In a list each call begins a new item, noted as the position the line is about to take.
    // Holding "a", then "b" through holdaddsub, then "c" here gives items {0, 2}.
    if (is_list(b->name))
        b->items.push_back(b->hold.size());
    b->hold.emplace_back(std::move(line));
}

// Continues the current item instead of beginning one. When there is none yet, the line opens the
// first, so that list(), which walks the items only, does not pass over it.
void BlockMaster::holdaddsub(std::string line) {
    Block* b = top();
    if (!b)
        throw std::logic_error("holding a line with no block open");
    if (b->items.empty())
        b->items.push_back(b->hold.size());
    b->hold.emplace_back(std::move(line));
}

bool BlockMaster::should_add_blank_line(bool before, BlockName name) const {
    // An inner list gets no blank line on either side, whatever the rule says.
    if (is_list(name) && render_depth_ > 1)
        return false;
    bool own = blanks_[static_cast<std::size_t>(name)];
    if (!before)
        return own;
    // One blank line is enough between two blocks that both want them: the earlier one wrote its
    // own after itself, so the later one skips the line before. last_name_ changes only after
    // rendering, so it still means the previous block here.
    if (own && !blanks_[static_cast<std::size_t>(last_name_)])
        return true;
    // Reached when the block before had already asked for blank lines. That block is a top-level
    // one and says nothing about the lines around an inner quote, so the quote's own rule decides.
    if (name == BlockName::quote && render_depth_ > 1)
        return blanks_[static_cast<std::size_t>(BlockName::quote)];
    return false;
}

// Uses up the hold: strings are moved out once escaped. Nested outputs had their escapes when
// their own block was rendered, and a second round would escape the escapes.
template <class Out>
void BlockMaster::escaped_hold(std::vector<Element>& hold, Out& out) const {
    for (Element& e : hold) {
        if (std::string* line = std::get_if<std::string>(&e)) {
            final_escape(cx_.target, *line);
            out.push_back(std::move(*line));
        } else {
            add_lines(out, std::get<Lines>(e));
        }
    }
}

void BlockMaster::render(Block& b, Lines& out) {
    switch (b.name) {
        case BlockName::comment:
            return;
        case BlockName::raw:
            return raw(b, out);
        case BlockName::tagged:
            // Tagged lines go out as they are.
            for_each_text(b.hold, [&out](std::string& l) { out.push_back(l); });
            return;
        case BlockName::para:
            return para(b, out);
        case BlockName::verb:
            return verb(b, out);
        case BlockName::title:
        case BlockName::numtitle:
            return title(b, out);
        case BlockName::table:
            return table(b, out);
        case BlockName::quote:
            return quote(b, out);
        case BlockName::bar:
            return bar(b, out);
        case BlockName::list:
        case BlockName::numlist:
        case BlockName::deflist:
            return list(b, out);
        case BlockName::none:
            break;
    }
    // Only BlockName::none gets here, which blockin refuses to open.
    throw std::logic_error("rendering a block without a name");
}

void BlockMaster::raw(Block& b, Lines& out) {
    for_each_text(b.hold,
                  [&](std::string& l) { out.push_back(doEscapeOwned(cx_.target, std::move(l))); });
}

void BlockMaster::para(Block& b, Lines& out) {
    const HotTables& hot = cx_.tables->hot;
    if (should_add_blank_line(true, BlockName::para))
        out.emplace_back();
    if (!hot.paragraph_open.empty())
        out.push_back(hot.paragraph_open);
    // Some targets want a paragraph on a single line, so all lines, nested ones included, are
    // gathered and joined with spaces: "one" and "two" become "one two".
    if (hot.onelinepara) {
        std::vector<std::string> body;
        escaped_hold(b.hold, body);
        out.push_back(unicode::join(body, " "));
    } else {
        escaped_hold(b.hold, out);
    }
    if (!hot.paragraph_close.empty())
        out.push_back(hot.paragraph_close);
    if (should_add_blank_line(false, BlockName::para))
        out.emplace_back();
}

// The order of the steps shows in the result: the text is escaped before the line tag goes in
// front, so the tag stays intact; the two spaces go before the tag; the final escape, where the
// rule asks for it, covers the whole line.
void BlockMaster::verb(Block& b, Lines& out) {
    const Tags& tags = cx_.tags;
    const Rules& rules = cx_.rules;
    const bool escape = !rules["verbblocknotescaped"];
    const bool indent = rules["indentverbblock"] != 0;
    const bool final_escape = rules["verbblockfinalescape"] != 0;
    const std::string& open = tags["blockVerbOpen"];
    const std::string& each = tags["blockVerbLine"];
    const std::string& close = tags["blockVerbClose"];
    if (should_add_blank_line(true, BlockName::verb))
        out.emplace_back();
    if (!open.empty())
        out.push_back(open);
    for_each_text(b.hold, [&](std::string& l) {
        std::string line = escape ? doEscapeOwned(cx_.target, std::move(l)) : std::move(l);
        if (!each.empty())
            line.insert(0, each);
        if (indent)
            line.insert(0, "  ");
        if (final_escape)
            line = doFinalEscapeOwned(cx_.target, std::move(line));
        out.push_back(std::move(line));
    });
    if (!close.empty())
        out.push_back(close);
    if (should_add_blank_line(false, BlockName::verb))
        out.emplace_back();
}

void BlockMaster::title(Block& b, Lines& out) {
    if (should_add_blank_line(true, b.name))
        out.emplace_back();
    // Without a title master the block leaves only its blank lines.
    if (title_)
        title_->get(count_, out);
    if (should_add_blank_line(false, b.name))
        out.emplace_back();
}

void BlockMaster::table(Block& b, Lines& out) {
    if (should_add_blank_line(true, BlockName::table))
        out.emplace_back();
    // The rows' cells, joined, after the inline pass: one line per row.
    std::vector<std::string> rows;
    rows.reserve(b.hold.size());
    escaped_hold(b.hold, rows);
    table_.dump(rows, out);
    if (should_add_blank_line(false, BlockName::table))
        out.emplace_back();
}

void BlockMaster::quote(Block& b, Lines& out) {
    const Tags& tags = cx_.tags;
    const Rules& rules = cx_.rules;
    // Only quotes accept quotes, so the render depth is the quote's nesting level.
    std::string indent(static_cast<std::size_t>(render_depth_), '\t');
    std::string tagindent = indent;
    if (rules["tagnotindentable"])
        tagindent.clear();
    if (!rules["keepquoteindent"])
        indent.clear();
    // With the indentation kept and a line tag of "> ", a quote at depth 2 begins its lines with
    // two tabs and "> > ".
    const std::string prefix = indent + repeat(tags["blockQuoteLine"], render_depth_);

    if (should_add_blank_line(true, BlockName::quote))
        out.emplace_back();
    if (!tags["blockQuoteOpen"].empty())
        out.push_back(tagindent + tags["blockQuoteOpen"]);
    for (Element& e : b.hold) {
        if (const std::string* line = std::get_if<std::string>(&e)) {
            // The tabs that marked the quote in the text are removed, as the prefix replaces them.
            // Only the text is escaped; the prefix is already in the target's form.
            out.push_back(prefix + doFinalEscape(cx_.target, lstrip_tabs(*line)));
        } else {
            // An inner quote was rendered with the prefix of its own depth, so adding this one
            // would indent it twice.
            out.append(std::move(std::get<Lines>(e)));
        }
    }
    if (!tags["blockQuoteClose"].empty())
        out.push_back(tagindent + tags["blockQuoteClose"]);
    if (should_add_blank_line(false, BlockName::quote))
        out.emplace_back();
}

void BlockMaster::bar(Block& b, Lines& out) {
    const Tags& tags = cx_.tags;
    if (should_add_blank_line(true, BlockName::bar))
        out.emplace_back();
    std::string chars;
    bool first = true;
    // Only the first held line counts. With nothing held, chars stays empty and the bar takes the
    // bar1 tag.
    for_each_text(b.hold, [&](std::string& l) {
        if (first)
            chars = unicode::strip(l);
        first = false;
    });
    const std::string& tag = !chars.empty() && chars[0] == '=' ? tags["bar2"] : tags["bar1"];
    // Dashes would end a comment of the target early.
    if (tags["comment"].find("--") != std::string::npos) {
        chars = unicode::replace_all(chars, "--", "__");
    }
    out.push_back(fill(tag, chars));
    if (should_add_blank_line(false, BlockName::bar))
        out.emplace_back();
}

// The returned reference points into list_shapes_ and lasts until the next call, which may move or
// drop shapes. list() can keep it throughout because inner lists were rendered before their
// parent.
const BlockMaster::ListShape& BlockMaster::list_shape(BlockName name, int depth,
                                                      const std::string& key_indent) {
    for (const ListShape& shape : list_shapes_) {
        if (shape.name == name && shape.depth == depth && shape.key_indent == key_indent)
            return shape;
    }
    // A document has lists of a few kinds and depths: the first ones made
    // are kept.
    if (list_shapes_.size() >= 16)
        list_shapes_.pop_back();

    const HotTables& hot = cx_.tables->hot;
    const bool deflist = name == BlockName::deflist;
    const ListTags& lt = hot.lists[name == BlockName::list      ? 0
                                   : name == BlockName::numlist ? 1
                                                                : 2];
    ListShape shape;
    shape.name = name;
    shape.depth = depth;
    shape.key_indent = key_indent;
    std::string& indent = shape.indent;
    std::string& tagindent = shape.tagindent;
    indent = key_indent;
    tagindent = key_indent;
    std::string& itemopen = shape.itemopen;
    std::string itemclose;
    if (deflist) {
        // A definition item is one run of tags: the term's opening, then itemsep, which closes the
        // term and opens the definition, then the definition's closing at the end of the item.
        itemopen = hot.deflist_item1_open;
        itemclose = hot.deflist_item2_close;
        shape.itemsep = hot.deflist_item1_close + hot.deflist_item2_open;
    } else {
        itemopen = lt.item_open;
        itemclose = lt.item_close;
    }
    // tagnotindentable takes the indentation from the tags only; a target that keeps no list
    // indentation loses it for the text as well.
    if (hot.tagnotindentable)
        tagindent.clear();
    if (!hot.keeplistindent) {
        indent.clear();
        tagindent.clear();
    }
    // Where depth is shown by repeating a mark, an item_line of "*" at depth 3 puts "***" before
    // the item's opening. This is why depth is part of the key.
    if (!lt.item_line.empty())
        itemopen = repeat(lt.item_line, depth) + itemopen;
    if ((name == BlockName::list && hot.spacedlistitemopen) ||
        (name == BlockName::numlist && hot.spacednumlistitemopen)) {
        itemopen += ' ';
    }
    shape.opener_all = tagindent + itemopen;
    // Left without even the indentation when there is no tag, because list() tests for empty and
    // would otherwise write a line of spaces. The list's own tags below are treated the same way.
    shape.closer = itemclose.empty() ? std::string() : tagindent + itemclose;
    for (int compact = 0; compact < 2; ++compact) {
        const std::string& open = compact ? lt.open_compact : lt.open;
        const std::string& close = compact ? lt.close_compact : lt.close;
        if (!open.empty())
            shape.open[compact] = tagindent + open;
        if (!close.empty())
            shape.close[compact] = tagindent + close;
    }
    list_shapes_.push_back(std::move(shape));
    return list_shapes_.back();
}

void BlockMaster::list(Block& b, Lines& out) {
    const HotTables& hot = cx_.tables->hot;
    const bool deflist = b.name == BlockName::deflist;
    const int depth = render_depth_;
    const ListShape& shape = list_shape(b.name, depth, b.indent);
    const std::string& indent = shape.indent;
    const std::string& tagindent = shape.tagindent;
    const std::string& itemopen = shape.itemopen;
    const std::string& itemsep = shape.itemsep;
    const bool numbered = b.name == BlockName::numlist && !hot.autonumberlist;
    // What opens every item (numbered items fill in their number).
    const std::string& opener_all = shape.opener_all;
    const std::string& closer = shape.closer;
    const bool strip = !hot.keeplistindent || (deflist && hot.deflisttextstrip);

    // Two blank lines that ended the list are not part of its last item.
    auto empty_text = [](const Element& e) {
        const std::string* s = std::get_if<std::string>(&e);
        return s && s->empty();
    };
    std::vector<Element>& hold = b.hold;
    // The size test keeps this within the last item. With "a", "b", "", "" held and items {0, 1},
    // the last item has three elements and loses the two empty ones. It must happen before item_at
    // is used, which takes the end of the hold as the end of the last item.
    if (!b.items.empty() && hold.size() - b.items.back() >= 2 && empty_text(hold.back()) &&
        empty_text(hold[hold.size() - 2])) {
        hold.erase(hold.end() - 2, hold.end());
    }
    // The items, each a run of the hold.
    auto item_at = [&](std::size_t k) {
        // With items {0, 3} and five elements held, the runs are 0 to 2 and 3 to 4.
        const std::size_t end = k + 1 < b.items.size() ? b.items[k + 1] : hold.size();
        return std::span<Element>(hold.data() + b.items[k], end - b.items[k]);
    };
    // The item's own line; an item can start with a nested output only when
    // it was opened by one.
    auto own_line = [](std::span<const Element> item) -> std::size_t {
        // The result doubles as the position where the rest of the item begins. An item can be
        // empty here, when both of its lines were the blank ones just removed.
        return !item.empty() && std::holds_alternative<std::string>(item.front()) ? 1 : 0;
    };

    // An empty line inside an item makes the list wide (its items are
    // paragraphs), which its opening tag tells.
    bool wide = false;
    // Has to be known before the first line is written, so all items are searched ahead. Their own
    // lines are skipped: an item without text does not make the list wide.
    if (hot.parainsidelist) {
        for (std::size_t k = 0; k < b.items.size() && !wide; ++k) {
            std::span<const Element> item = item_at(k);
            for (std::size_t i = own_line(item); i < item.size() && !wide; ++i)
                wide = empty_text(item[i]);
        }
    }
    const bool compact = !wide && hot.compactlist;
    // Empty when the tag is.
    const std::string& open = shape.open[compact];
    const std::string& close = shape.close[compact];
    // For targets that do not nest list tags, only the outermost list writes them.
    bool outer_tags = !hot.listnotnested || depth == 1;

    if (should_add_blank_line(true, b.name))
        out.emplace_back();
    if (!open.empty() && outer_tags)
        out.push_back(open);

    std::optional<std::string> empty_para;  // what an empty line becomes
    int count = 0;
    for (std::size_t k = 0; k < b.items.size(); ++k) {
        const std::span<Element> item = item_at(k);
        ++count;
        const std::size_t next = own_line(item);
        if (next == 1) {
            std::string& first = std::get<std::string>(item.front());
            final_escape(cx_.target, first);
            const std::string numbered_opener =
                numbered ? tagindent + fill(itemopen, std::to_string(count)) : std::string();
            const std::string& opener = numbered ? numbered_opener : opener_all;
            if (deflist) {
                // With "|" standing for the separator, "|Tea| hot drink" gives the term "Tea" and
                // the rest " hot drink". With one separator the term is all that follows it, and
                // with none the whole line is the term.
                std::size_t a = first.find(SEPARATOR);
                std::size_t z = a == std::string::npos ? a : first.find(SEPARATOR, a + 1);
                // Both are views into first, which must not be moved or changed until the two
                // lines are built.
                std::string_view term = first, rest;
                if (z != std::string::npos) {
                    term = term.substr(a + 1, z - a - 1);
                    rest = std::string_view(first).substr(z + 1);
                } else if (a != std::string::npos) {
                    term = term.substr(a + 1);
                }
                std::string line;
                line.reserve(opener.size() + term.size() + itemsep.size());
                line += opener;
                line += term;
                line += itemsep;
                out.push_back(std::move(line));
                // The rest of the term line had its final escape with it.
                if (!rest.empty())
                    out.push_back(hot.deflist_item2_line_prefix + std::string(rest));
            } else if (const std::size_t mark = first.find(SEPARATOR); mark == std::string::npos) {
                // The separator marks the place of the opener; a line without one goes out without
                // an opener.
                out.push_back(std::move(first));
            } else {
                // Every separator becomes the opener (mostly the one in front).
                out.push_back_built([&](std::string& line) {
                    std::size_t from = 0;
                    for (std::size_t at = mark; at != std::string::npos;
                         at = first.find(SEPARATOR, from)) {
                        // Copies the text up to the separator, puts the opener in its place and
                        // goes on behind it, so "|milk" with the opener "- " becomes "- milk".
                        line.append(first, from, at - from);
                        line += opener;
                        from = at + 1;
                    }
                    line.append(first, from, std::string::npos);
                });
            }
        }
        for (std::size_t i = next; i < item.size(); ++i) {
            Element& e = item[i];
            if (auto* nested = std::get_if<Lines>(&e)) {
                out.append(std::move(*nested));
                continue;
            }
            std::string& line = std::get<std::string>(e);
            final_escape(cx_.target, line);
            if (line.empty() && hot.parainsidelist) {
                if (!empty_para)
                    empty_para = unicode::rstrip(indent + hot.paragraph_open + hot.paragraph_close);
                // Done before the stripping below, so an empty line turned into a paragraph loses
                // its indentation like any other line.
                line = *empty_para;
            }
            std::size_t after_first = 0;
            // Looks at the first character before stripping, so that a line without leading white
            // space is not built again.
            if (strip && !line.empty() && unicode::is_space(unicode::next(line, after_first)))
                line = unicode::lstrip(line);
            // Comes after the stripping, which would otherwise remove white space that belongs to
            // the prefix.
            if (deflist)
                line.insert(0, hot.deflist_item2_line_prefix);
            out.push_back(std::move(line));
        }
        if (!closer.empty())
            out.push_back(closer);
    }

    if (!close.empty() && outer_tags)
        out.push_back(close);
    if (should_add_blank_line(false, b.name))
        out.emplace_back();
}

}  // namespace dayleaf::quillmark
