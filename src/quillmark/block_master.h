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

using Lines = std::vector<std::string>;

// A hold element: a text line, or the output lines of a closed inner block.
using Element = std::variant<std::string, std::vector<std::string>>;
using Item = std::vector<Element>;  // a list item; its first element is its own line

struct Block {
    BlockName name = BlockName::none;
    std::vector<Element> hold;  // every block but lists
    std::vector<Item> items;    // lists
    std::string indent;         // lists: the items' indentation (spaces)
    std::string type;           // lists: the item mark
    bool mapped_table = false;  // a verbatim block that holds table rows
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

    BlockName block() const { return stack_.empty() ? BlockName::none : stack_.back().name; }
    bool isblock(BlockName b) const { return block() == b; }
    Block* top() { return stack_.empty() ? nullptr : &stack_.back(); }
    const Block* top() const { return stack_.empty() ? nullptr : &stack_.back(); }
    int depth() const { return static_cast<int>(stack_.size()); }
    int count() const { return count_; }
    const std::string& last() const { return last_; }
    TableMaster& table() { return table_; }

  private:
    // Each renderer appends the block's output lines to `out`.
    void render(Block& b, Lines& out);
    bool should_add_blank_line(bool before, BlockName name) const;
    void escaped_hold(std::vector<Element>& hold, Lines& out) const;

    void para(Block& b, Lines& out);
    void verb(Block& b, Lines& out);
    void raw(Block& b, Lines& out);
    void quote(Block& b, Lines& out);
    void bar(Block& b, Lines& out);
    void title(Block& b, Lines& out);
    void table(Block& b, Lines& out);
    void list(Block& b, Lines& out);

    const Context& cx_;
    TitleMaster* title_;
    Lines& out_;
    std::vector<Block> stack_;
    int count_ = 0;
    int render_depth_ = 0;  // depth seen by the renderer of the closing block
    std::string last_;
    BlockName last_name_ = BlockName::none;
    // The rule blanksaround + name of each block name ("blanksaround" alone,
    // for none, is never set).
    std::array<bool, 14> blanks_{};
    TableMaster table_;
};

}  // namespace dayleaf::quillmark
