// The table parser: cuts table rows into cells with their spans and
// alignments, collects the rows of one table and lays the table out when it
// is closed.
//
// A row's cells travel through the inline pass as one line, joined by
// CELL_SEP; the row itself keeps only their shapes. At the end the finished
// line is read piece by piece, so a cell is never copied out of it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/context.h"
#include "quillmark/lines.h"

namespace dayleaf::quillmark {

inline constexpr char CELL_SEP = '\x01';

enum class CellAlign : unsigned char { left, center, right };

struct CellShape {
    CellAlign align = CellAlign::left;
    int span = 1;
};

struct TableRow {
    bool border = false;
    bool title = false;
    bool center = false;  // the row's alignment: left or centred
    std::vector<CellShape> cells;
};

class TableMaster {
  public:
    explicit TableMaster(const Context& cx) : cx_(&cx) {}
    // Empties the table for a new one (keeping what was allocated).
    void reset();
    // Takes the table's border, alignment and columns from its first row.
    void setup(const TableRow& first_row);

    // Reads the row `line` into `row` (refilled) and `cells`, which gets the
    // row's cells joined by CELL_SEP.
    void parse_row(std::string_view line, TableRow& row, std::string& cells);
    void add_row(const TableRow& row);
    // Appends the table's output lines (tag texts may hold line breaks);
    // `lines` are the rows' cells after the inline pass, one per row, in
    // order.
    void dump(const std::vector<std::string>& lines, Lines& out) const;

  private:
    struct Row {
        bool title;
        std::size_t first, count;  // its cells in shapes_
    };
    void tag_cells(const Row& row, std::string_view cells, std::string& out) const;

    const Context* cx_;
    std::vector<Row> rows_;
    std::vector<CellShape> shapes_;
    bool border_ = false;
    bool center_ = false;
    std::vector<CellAlign> colalign_;
    std::string scratch_;             // the row being read
    mutable std::string row_buffer_;  // the row being laid out
    // The opening tags of one-column cells by alignment, for plain rows [0]
    // and title rows with their own tags [1], made when first needed.
    mutable std::optional<std::string> plain_open_[2][3];
    // Without a border, the opening tag loses its column separators.
    std::string remove_colsep(std::string open) const;

    // The table's opening tag by border and alignment: whole for a table
    // without column alignments [1], else waiting for them [0]. The column
    // alignments' tags by alignment.
    mutable std::optional<std::string> open_[2][2][2];
    mutable std::optional<std::array<std::string, 3>> col_tags_;
};

}  // namespace dayleaf::quillmark
