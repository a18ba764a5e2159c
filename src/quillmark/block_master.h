// The block stack of one conversion. Blocks are opened and closed as lines are
// read; a closed block is rendered at once, and its output goes into the
// enclosing block's hold (a nested output) or, at top level, straight onto the
// end of the caller's output lines.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmark/context.h"
#include "quillmark/lines.h"
#include "quillmark/tables.h"

namespace dayleaf::quillmark {

class TitleMaster;

enum class BlockName {
    none,
    para,
    verb,
    table,
    raw,
    tagged,
    comment,
    quote,
    list,
    numlist,
    deflist,
    bar,
    title,
    numtitle
};

std::string_view block_name(BlockName b);
bool is_list(BlockName b);

// A hold element: a text line, or the output lines of a closed inner block.
using Element = std::variant<std::string, Lines>;

struct Block {
    BlockName name = BlockName::none;
    // What the block holds; a list's items one after another, each
    // beginning with its own line (or with a nested output that opened it).
    std::vector<Element> hold;
    std::vector<std::size_t> items;  // lists: where each item begins in hold
    std::string indent;              // lists: the items' indentation (spaces)
    std::string type;                // lists: the item mark
    bool mapped_table = false;       // a verbatim block that holds table rows
};

class BlockMaster {
  public:
    // `title` may be null for a stack that never holds titles. What is
    // closed at top level is appended to `out`.
    BlockMaster(const Context& cx, TitleMaster* title, Lines& out);

    // Opens a block, closing first the blocks that cannot hold it.
    void blockin(BlockName name);
    void blockout();
    void holdadd(std::string line);
    void holdaddsub(std::string line);

    BlockName block() const { return depth_ == 0 ? BlockName::none : stack_[depth_ - 1].name; }
    bool isblock(BlockName b) const { return block() == b; }
    Block* top() { return depth_ == 0 ? nullptr : &stack_[depth_ - 1]; }
    const Block* top() const { return depth_ == 0 ? nullptr : &stack_[depth_ - 1]; }
    int depth() const { return static_cast<int>(depth_); }
    int count() const { return count_; }
    // The name of the last block closed at top level that had output.
    std::string_view last() const { return block_name(last_name_); }
    TableMaster& table() { return table_; }

  private:
    // Each renderer appends the block's output lines to `out`.
    void render(Block& b, Lines& out);
    bool should_add_blank_line(bool before, BlockName name) const;
    // Each text line of the hold with its last escapes, and nested outputs
    // as they are, onto `out` (Lines, or a vector of lines).
    template <class Out>
    void escaped_hold(std::vector<Element>& hold, Out& out) const;

    void para(Block& b, Lines& out);
    void verb(Block& b, Lines& out);
    void raw(Block& b, Lines& out);
    void quote(Block& b, Lines& out);
    void bar(Block& b, Lines& out);
    void title(Block& b, Lines& out);
    void table(Block& b, Lines& out);
    void list(Block& b, Lines& out);

    // What a list of one kind, depth and indentation opens and closes with.
    struct ListShape {
        BlockName name;
        int depth;
        std::string key_indent;  // the list's indentation
        std::string indent, tagindent;
        std::string itemopen, itemsep;
        std::string opener_all;         // what opens every item
        std::string closer;             // what closes every item
        std::string open[2], close[2];  // the list's tags, wide [0] and compact [1]
    };
    const ListShape& list_shape(BlockName name, int depth, const std::string& key_indent);

    const Context& cx_;
    TitleMaster* title_;
    Lines& out_;
    // The open blocks are the first depth_; the ones after them were closed
    // and are kept for their room.
    std::vector<Block> stack_;
    std::size_t depth_ = 0;
    int count_ = 0;
    int render_depth_ = 0;  // depth seen by the renderer of the closing block
    BlockName last_name_ = BlockName::none;
    // Emptied outputs of inner blocks, kept for their room: most blocks
    // inside others (a list in a list) are small, and the output of each
    // would cost its allocations.
    std::vector<Lines> spare_;
    static constexpr std::size_t kSpares = 8;
    static constexpr std::size_t kSpareRoom = 4096;  // bytes of text kept at most
    // The rule blanksaround + name of each block name ("blanksaround" alone,
    // for none, is never set).
    std::array<bool, 14> blanks_{};
    bool barinsidequote_;
    std::vector<ListShape> list_shapes_;
    TableMaster table_;
};

}  // namespace dayleaf::quillmark
