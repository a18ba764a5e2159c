#include "quillmark/block_master.h"

#include <stdexcept>

#include "quillmark/titles.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

bool contains(BlockName outer, BlockName inner, const Rules& rules) {
    using B = BlockName;
    switch (outer) {
        case B::para:
            return inner == B::comment || inner == B::raw || inner == B::tagged;
        case B::table:
            return inner == B::comment;
        case B::quote:
            return inner == B::quote || inner == B::comment || inner == B::raw ||
                   inner == B::tagged || (inner == B::bar && rules["barinsidequote"]);
        case B::list:
        case B::numlist:
        case B::deflist:
            return is_list(inner) || inner == B::para || inner == B::verb || inner == B::comment ||
                   inner == B::raw || inner == B::tagged;
        default:
            return false;
    }
}

void append(std::vector<std::string>& out, std::vector<std::string>&& more) {
    if (out.empty()) {
        out = std::move(more);
        return;
    }
    out.reserve(out.size() + more.size());
    for (std::string& s : more)
        out.push_back(std::move(s));
}

std::string lstrip_tabs(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == '\t')
        ++i;
    return std::string(s.substr(i));
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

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
    return "";
}

bool is_list(BlockName b) {
    return b == BlockName::list || b == BlockName::numlist || b == BlockName::deflist;
}

BlockMaster::BlockMaster(const Context& cx, TitleMaster* title)
    : cx_(cx), title_(title), table_(cx) {
    for (std::size_t i = 0; i < blanks_.size(); ++i) {
        blanks_[i] = cx.rules["blanksaround" + std::string(block_name(BlockName(i)))] != 0;
    }
}

std::vector<std::string> BlockMaster::blockin(BlockName name) {
    if (name == BlockName::none)
        throw std::logic_error("opening a block without a name");
    std::vector<std::string> out;
    while (!stack_.empty() && !contains(stack_.back().name, name, cx_.rules)) {
        append(out, blockout());
    }
    Block b;
    b.name = name;
    stack_.push_back(std::move(b));
    ++count_;
    if (name == BlockName::table)
        table_.reset();
    return out;
}

std::vector<std::string> BlockMaster::blockout() {
    if (stack_.empty())
        throw std::logic_error("closing a block with no block open");
    render_depth_ = depth();
    Block closing = std::move(stack_.back());
    stack_.pop_back();
    std::vector<std::string> out = render(closing);
    if (!stack_.empty() && closing.name != BlockName::comment) {
        Block& parent = stack_.back();
        if (is_list(parent.name)) {
            if (parent.items.empty())
                parent.items.emplace_back();
            parent.items.back().emplace_back(std::move(out));
        } else {
            parent.hold.emplace_back(std::move(out));
        }
        return {};
    }
    if (!out.empty()) {
        last_name_ = closing.name;
        last_ = std::string(block_name(closing.name));
    }
    return out;
}

void BlockMaster::holdadd(std::string line) {
    Block* b = top();
    if (!b)
        throw std::logic_error("holding a line with no block open");
    if (is_list(b->name)) {
        b->items.emplace_back();
        b->items.back().emplace_back(std::move(line));
    } else {
        b->hold.emplace_back(std::move(line));
    }
}

void BlockMaster::holdaddsub(std::string line) {
    Block* b = top();
    if (!b)
        throw std::logic_error("holding a line with no block open");
    if (b->items.empty())
        b->items.emplace_back();
    b->items.back().emplace_back(std::move(line));
}

void BlockMaster::holdextend(const std::vector<std::string>& lines) {
    Block* b = top();
    if (!b)
        throw std::logic_error("holding lines with no block open");
    if (is_list(b->name)) {
        Item item;
        for (const std::string& l : lines)
            item.emplace_back(l);
        b->items.push_back(std::move(item));
    } else {
        for (const std::string& l : lines)
            b->hold.emplace_back(l);
    }
}

bool BlockMaster::should_add_blank_line(bool before, BlockName name) const {
    if (is_list(name) && render_depth_ > 1)
        return false;
    bool own = blanks_[static_cast<std::size_t>(name)];
    if (!before)
        return own;
    if (own && !blanks_[static_cast<std::size_t>(last_name_)])
        return true;
    if (name == BlockName::quote && render_depth_ > 1)
        return blanks_[static_cast<std::size_t>(BlockName::quote)];
    return false;
}

std::vector<std::string> BlockMaster::escaped_hold(std::vector<Element>& hold) const {
    std::vector<std::string> out;
    for (Element& e : hold) {
        if (std::string* line = std::get_if<std::string>(&e)) {
            out.push_back(doFinalEscapeOwned(cx_.target, std::move(*line)));
        } else {
            for (std::string& l : std::get<std::vector<std::string>>(e))
                out.push_back(std::move(l));
        }
    }
    return out;
}

std::vector<std::string> BlockMaster::render(Block& b) {
    switch (b.name) {
        case BlockName::comment:
            return {};
        case BlockName::raw:
            return raw(b);
        case BlockName::tagged:
            return tagged(b);
        case BlockName::para:
            return para(b);
        case BlockName::verb:
            return verb(b);
        case BlockName::title:
        case BlockName::numtitle:
            return title(b);
        case BlockName::table:
            return table(b);
        case BlockName::quote:
            return quote(b);
        case BlockName::bar:
            return bar(b);
        case BlockName::list:
        case BlockName::numlist:
        case BlockName::deflist:
            return list(b);
        case BlockName::none:
            break;
    }
    throw std::logic_error("rendering a block without a name");
}

namespace {

// The text lines of a hold that holds no nested output (areas).
std::vector<std::string> texts(std::vector<Element>& hold) {
    std::vector<std::string> out;
    for (Element& e : hold) {
        if (std::string* line = std::get_if<std::string>(&e)) {
            out.push_back(std::move(*line));
        } else {
            for (std::string& l : std::get<std::vector<std::string>>(e))
                out.push_back(std::move(l));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> BlockMaster::raw(Block& b) {
    std::vector<std::string> out;
    for (std::string& l : texts(b.hold))
        out.push_back(doEscapeOwned(cx_.target, std::move(l)));
    return out;
}

std::vector<std::string> BlockMaster::tagged(Block& b) {
    return texts(b.hold);
}

std::vector<std::string> BlockMaster::para(Block& b) {
    const HotTables& hot = cx_.tables->hot;
    std::vector<std::string> out;
    if (should_add_blank_line(true, BlockName::para))
        out.emplace_back();
    if (!hot.paragraph_open.empty())
        out.push_back(hot.paragraph_open);
    std::vector<std::string> body = escaped_hold(b.hold);
    if (hot.onelinepara)
        body = {unicode::join(body, " ")};
    append(out, std::move(body));
    if (!hot.paragraph_close.empty())
        out.push_back(hot.paragraph_close);
    if (should_add_blank_line(false, BlockName::para))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::verb(Block& b) {
    const Tags& tags = cx_.tags;
    const Rules& rules = cx_.rules;
    std::vector<std::string> out;
    if (should_add_blank_line(true, BlockName::verb))
        out.emplace_back();
    if (!tags["blockVerbOpen"].empty())
        out.push_back(tags["blockVerbOpen"]);
    for (std::string line : texts(b.hold)) {
        if (!rules["verbblocknotescaped"])
            line = doEscapeOwned(cx_.target, std::move(line));
        line = tags["blockVerbLine"] + line;
        if (rules["indentverbblock"])
            line = "  " + line;
        if (rules["verbblockfinalescape"])
            line = doFinalEscapeOwned(cx_.target, std::move(line));
        out.push_back(std::move(line));
    }
    if (!tags["blockVerbClose"].empty())
        out.push_back(tags["blockVerbClose"]);
    if (should_add_blank_line(false, BlockName::verb))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::title(Block& b) {
    std::vector<std::string> out;
    if (should_add_blank_line(true, b.name))
        out.emplace_back();
    if (title_)
        append(out, title_->get(count_));
    if (should_add_blank_line(false, b.name))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::table(Block& b) {
    std::vector<std::string> out;
    if (should_add_blank_line(true, BlockName::table))
        out.emplace_back();
    // The rows' cells, joined, after the inline pass: one line per row.
    table_.dump(escaped_hold(b.hold), out);
    if (should_add_blank_line(false, BlockName::table))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::quote(Block& b) {
    const Tags& tags = cx_.tags;
    const Rules& rules = cx_.rules;
    std::string indent(static_cast<std::size_t>(render_depth_), '\t');
    std::string tagindent = indent;
    if (rules["tagnotindentable"])
        tagindent.clear();
    if (!rules["keepquoteindent"])
        indent.clear();
    std::string prefix = repeat(tags["blockQuoteLine"], render_depth_);

    std::vector<std::string> out;
    if (should_add_blank_line(true, BlockName::quote))
        out.emplace_back();
    if (!tags["blockQuoteOpen"].empty())
        out.push_back(tagindent + tags["blockQuoteOpen"]);
    for (Element& e : b.hold) {
        if (const std::string* line = std::get_if<std::string>(&e)) {
            out.push_back(indent + prefix + doFinalEscape(cx_.target, lstrip_tabs(*line)));
        } else {
            for (std::string& l : std::get<std::vector<std::string>>(e))
                out.push_back(std::move(l));
        }
    }
    if (!tags["blockQuoteClose"].empty())
        out.push_back(tagindent + tags["blockQuoteClose"]);
    if (should_add_blank_line(false, BlockName::quote))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::bar(Block& b) {
    const Tags& tags = cx_.tags;
    std::vector<std::string> out;
    if (should_add_blank_line(true, BlockName::bar))
        out.emplace_back();
    std::vector<std::string> held = texts(b.hold);
    std::string chars = held.empty() ? std::string() : unicode::strip(held.front());
    const std::string& tag = !chars.empty() && chars[0] == '=' ? tags["bar2"] : tags["bar1"];
    // Dashes would end a comment of the target early.
    if (tags["comment"].find("--") != std::string::npos) {
        chars = unicode::replace_all(chars, "--", "__");
    }
    out.push_back(fill(tag, chars));
    if (should_add_blank_line(false, BlockName::bar))
        out.emplace_back();
    return out;
}

std::vector<std::string> BlockMaster::list(Block& b) {
    const HotTables& hot = cx_.tables->hot;
    const bool deflist = b.name == BlockName::deflist;
    const ListTags& lt = hot.lists[b.name == BlockName::list      ? 0
                                   : b.name == BlockName::numlist ? 1
                                                                  : 2];
    const int depth = render_depth_;

    std::string indent = b.indent;
    std::string tagindent = b.indent;
    std::string itemopen, itemclose, itemsep;
    if (deflist) {
        itemopen = hot.deflist_item1_open;
        itemclose = hot.deflist_item2_close;
        itemsep = hot.deflist_item1_close + hot.deflist_item2_open;
    } else {
        itemopen = lt.item_open;
        itemclose = lt.item_close;
    }
    if (hot.tagnotindentable)
        tagindent.clear();
    if (!hot.keeplistindent) {
        indent.clear();
        tagindent.clear();
    }
    if (!lt.item_line.empty())
        itemopen = repeat(lt.item_line, depth) + itemopen;
    if ((b.name == BlockName::list && hot.spacedlistitemopen) ||
        (b.name == BlockName::numlist && hot.spacednumlistitemopen)) {
        itemopen += ' ';
    }
    const bool numbered = b.name == BlockName::numlist && !hot.autonumberlist;
    // What opens every item (numbered items fill in their number).
    const std::string opener_all = tagindent + itemopen;
    const std::string closer = itemclose.empty() ? std::string() : tagindent + itemclose;
    const bool strip = !hot.keeplistindent || (deflist && hot.deflisttextstrip);

    // Two blank lines that ended the list are not part of its last item.
    if (!b.items.empty()) {
        Item& last = b.items.back();
        auto empty_text = [](const Element& e) {
            const std::string* s = std::get_if<std::string>(&e);
            return s && s->empty();
        };
        if (last.size() >= 2 && empty_text(last[last.size() - 1]) &&
            empty_text(last[last.size() - 2])) {
            last.resize(last.size() - 2);
        }
    }

    bool wide = false;
    std::vector<std::string> items;
    std::size_t lines = 0;
    for (const Item& item : b.items)
        lines += item.size() + 1;
    items.reserve(lines);
    int count = 0;
    for (Item& item : b.items) {
        ++count;
        std::size_t next = 0;
        // The item's own line; an item can start with a nested output only
        // when it was opened by one.
        if (!item.empty() && std::holds_alternative<std::string>(item.front())) {
            std::string first =
                doFinalEscapeOwned(cx_.target, std::move(std::get<std::string>(item.front())));
            next = 1;
            const std::string numbered_opener =
                numbered ? tagindent + fill(itemopen, std::to_string(count)) : std::string();
            const std::string& opener = numbered ? numbered_opener : opener_all;
            if (deflist) {
                std::size_t a = first.find(SEPARATOR);
                std::size_t z = a == std::string::npos ? a : first.find(SEPARATOR, a + 1);
                std::string term, rest;
                if (z != std::string::npos) {
                    term = first.substr(a + 1, z - a - 1);
                    rest = first.substr(z + 1);
                } else if (a != std::string::npos) {
                    term = first.substr(a + 1);
                } else {
                    term = first;
                }
                items.push_back(opener + term + itemsep);
                // The rest of the term line had its final escape with it.
                if (!rest.empty())
                    items.push_back(hot.deflist_item2_line_prefix + rest);
            } else if (first.find(SEPARATOR) == std::string::npos) {
                items.push_back(std::move(first));
            } else {
                // Every separator becomes the opener (mostly the one in front).
                std::string line;
                line.reserve(first.size() + opener.size());
                std::size_t from = 0;
                for (std::size_t at = first.find(SEPARATOR); at != std::string::npos;
                     at = first.find(SEPARATOR, from)) {
                    line.append(first, from, at - from);
                    line += opener;
                    from = at + 1;
                }
                line.append(first, from, std::string::npos);
                items.push_back(std::move(line));
            }
        }
        for (std::size_t i = next; i < item.size(); ++i) {
            Element& e = item[i];
            if (auto* nested = std::get_if<std::vector<std::string>>(&e)) {
                for (std::string& l : *nested)
                    items.push_back(std::move(l));
                continue;
            }
            std::string line = doFinalEscapeOwned(cx_.target, std::move(std::get<std::string>(e)));
            if (line.empty() && hot.parainsidelist) {
                line = unicode::rstrip(indent + hot.paragraph_open + hot.paragraph_close);
                wide = true;
            }
            std::size_t after_first = 0;
            if (strip && !line.empty() && unicode::is_space(unicode::next(line, after_first)))
                line = unicode::lstrip(line);
            if (deflist)
                line = hot.deflist_item2_line_prefix + line;
            items.push_back(std::move(line));
        }
        if (!closer.empty())
            items.push_back(closer);
    }

    const bool compact = !wide && hot.compactlist;
    const std::string& open = compact ? lt.open_compact : lt.open;
    const std::string& close = compact ? lt.close_compact : lt.close;
    bool outer_tags = !hot.listnotnested || depth == 1;

    std::vector<std::string> out;
    out.reserve(items.size() + 4);
    if (should_add_blank_line(true, b.name))
        out.emplace_back();
    if (!open.empty() && outer_tags)
        out.push_back(tagindent + open);
    append(out, std::move(items));
    if (!close.empty() && outer_tags)
        out.push_back(tagindent + close);
    if (should_add_blank_line(false, b.name))
        out.emplace_back();
    return out;
}

}  // namespace dayleaf::quillmark
