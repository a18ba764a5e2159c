// The block stack of one conversion. Blocks are opened and closed as lines are
// read; a closed block is rendered at once, and its output goes into the
// enclosing block's hold (a nested output) or, at top level, to the caller.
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
    // `title` may be null for a stack that never holds titles.
    BlockMaster(const Context& cx, TitleMaster* title);

    std::vector<std::string> blockin(BlockName name);
    std::vector<std::string> blockout();
    void holdadd(std::string line);
    void holdaddsub(std::string line);
    void holdextend(const std::vector<std::string>& lines);

    BlockName block() const { return stack_.empty() ? BlockName::none : stack_.back().name; }
    bool isblock(BlockName b) const { return block() == b; }
    Block* top() { return stack_.empty() ? nullptr : &stack_.back(); }
    const Block* top() const { return stack_.empty() ? nullptr : &stack_.back(); }
    int depth() const { return static_cast<int>(stack_.size()); }
    int count() const { return count_; }
    const std::string& last() const { return last_; }
    TableMaster& table() { return table_; }

  private:
    std::vector<std::string> render(Block& b);
    bool should_add_blank_line(bool before, BlockName name) const;
    std::vector<std::string> escaped_hold(std::vector<Element>& hold) const;

    std::vector<std::string> para(Block& b);
    std::vector<std::string> verb(Block& b);
    std::vector<std::string> raw(Block& b);
    std::vector<std::string> tagged(Block& b);
    std::vector<std::string> quote(Block& b);
    std::vector<std::string> bar(Block& b);
    std::vector<std::string> title(Block& b);
    std::vector<std::string> table(Block& b);
    std::vector<std::string> list(Block& b);

    const Context& cx_;
    TitleMaster* title_;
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
