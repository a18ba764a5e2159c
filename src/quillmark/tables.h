// The table parser: cuts table rows into cells with their spans and
// alignments, collects the rows of one table and lays the table out when it
// is closed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/context.h"

namespace dayleaf::quillmark {

struct TableRow {
    bool border = false;
    bool title = false;
    std::string align = "Left";  // Left or Center
    std::vector<std::string> cells;
    std::vector<std::string> cellalign;  // Left, Center or Right
    std::vector<int> cellspan;
};

class TableMaster {
  public:
    explicit TableMaster(const Context& cx) : cx_(&cx) {}
    // Takes the table's border, alignment and columns from its first row.
    void setup(std::string_view first_row);
    // The same from the first row already parsed.
    void setup(const TableRow& first_row);

    TableRow parse_row(std::string_view line) const;
    void add_row(TableRow row) { rows_.push_back(std::move(row)); }
    std::vector<TableRow>& rows() { return rows_; }
    // The table's output lines (tag texts may hold line breaks).
    std::vector<std::string> dump() const;

  private:
    std::string tag_cells(const TableRow& row) const;

    const Context* cx_;
    std::vector<TableRow> rows_;
    bool border_ = false;
    std::string align_ = "Left";
    std::vector<std::string> cellalign_;
    std::vector<int> cellspan_;
    std::vector<std::string> colalign_;
    // The opening tags of one-column cells by alignment, for plain rows [0]
    // and title rows with their own tags [1], made when first needed.
    mutable std::optional<std::string> plain_open_[2][3];
};

}  // namespace dayleaf::quillmark
