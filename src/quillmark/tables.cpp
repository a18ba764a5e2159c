#include "quillmark/tables.h"

#include "util/unicode.h"

namespace dayleaf::quillmark {

void TableMaster::setup(std::string_view first_row) {
    TableRow row = parse_row(first_row);
    border_ = row.border;
    align_ = row.align;
    cellalign_ = row.cellalign;
    cellspan_ = row.cellspan;
    colalign_.clear();
    for (std::size_t i = 0; i < cellalign_.size(); ++i) {
        for (int k = 0; k < cellspan_[i]; ++k)
            colalign_.push_back(cellalign_[i]);
    }
}

TableRow TableMaster::parse_row(std::string_view source) const {
    TableRow row;
    if (!source.empty() && source.front() == ' ')
        row.align = "Center";
    std::string line = unicode::lstrip(source);
    row.title = line.size() > 1 && line[1] == '|';
    if (cx_->rx.tableBorder.contains(line, Utf::kTrusted)) {
        row.border = true;
        line += ' ';
    } else {
        line += " | ";
    }
    line = cx_->rx.table.sub("", line, 1);
    // A run of bars between cells: the cell before it spans one column more
    // per extra bar; the extra bars are kept after a content mark.
    line = cx_->rx.tableSpan.sub(
        [](const Match& m) { return std::string(1, CONTENT) + m.str(1) + " | "; }, line);

    std::vector<std::string> pieces = unicode::split(line, " | ");
    pieces.pop_back();  // the text after the last separator
    for (std::string& cell : pieces) {
        int span = 1;
        std::size_t bars = cell.size();
        while (bars > 0 && cell[bars - 1] == '|')
            --bars;
        if (bars < cell.size() && bars > 0 && cell[bars - 1] == CONTENT) {
            span = static_cast<int>(cell.size() - bars) + 1;
            cell.resize(bars - 1);
        }
        std::string align = "Left";
        bool blank = unicode::strip(cell).empty();
        if (!blank && cell.front() == ' ' && cell.back() == ' ') {
            align = "Center";
        } else if (!cell.empty() && cell.front() == ' ') {
            align = "Right";
        }
        row.cells.push_back(std::move(cell));
        row.cellalign.push_back(align);
        row.cellspan.push_back(span);
    }
    return row;
}

std::string TableMaster::tag_cells(const TableRow& row) const {
    const Tags& tags = cx_->tags;
    const Rules& rules = cx_->rules;
    std::string open = tags["tableCellOpen"];
    std::string close = tags["tableCellClose"];
    std::string sep = tags["tableCellSep"];
    if (row.title) {
        if (!tags["tableTitleCellOpen"].empty())
            open = tags["tableTitleCellOpen"];
        if (!tags["tableTitleCellClose"].empty())
            close = tags["tableTitleCellClose"];
        if (!tags["tableTitleCellSep"].empty())
            sep = tags["tableTitleCellSep"];
    }
    if (rules["breaktablecell"])
        close += '\n';
    bool by_cell = rules.text("tablecellaligntype") == "cell";

    std::string out;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::string align = i < row.cellalign.size() ? row.cellalign[i] : "Left";
        int span = i < row.cellspan.size() ? row.cellspan[i] : 1;
        const std::string& align_tag = tags["_tableCellAlign" + align];
        std::string span_tag;
        std::string multicol;
        if (span > 1) {
            span_tag = fill(tags["_tableCellColSpan"], std::to_string(span));
            multicol = fill(tags["_tableCellMulticolOpen"], std::to_string(span));
        }
        std::string cell = row.cells[i];
        if (rules["tablecellstrip"])
            cell = unicode::strip(cell);
        if (rules["tabletitlerowinbold"] && row.title) {
            cell = tags["fontBoldOpen"] + cell + tags["fontBoldClose"];
        }
        std::string copen = open;
        std::string cclose = close;
        if (by_cell)
            copen = replace_mark(copen, "~A~", align_tag);
        if (rules["tablecellspannable"])
            copen = replace_mark(copen, "~S~", span_tag);
        if (rules["tablecellmulticol"] && span > 1) {
            copen = replace_mark(multicol, "~C~", align_tag);
            cclose = tags["_tableCellMulticolClose"];
        }
        if (i > 0)
            out += sep;
        out += copen + cell + cclose;
    }
    return out;
}

std::vector<std::string> TableMaster::dump() const {
    const Tags& tags = cx_->tags;
    const Rules& rules = cx_->rules;
    std::string border = border_ ? tags["_tableBorder"] : std::string();
    const std::string& align = tags["_tableAlign" + align_];
    std::string cols;
    if (rules.text("tablecellaligntype") == "column") {
        // The first row aligns the columns; a later row with more columns
        // gets left-aligned ones, since LaTeX refuses a row wider than its
        // table.
        std::vector<std::string> colalign = colalign_;
        for (const TableRow& row : rows_) {
            std::size_t width = 0;
            for (std::size_t i = 0; i < row.cells.size(); ++i)
                width += static_cast<std::size_t>(i < row.cellspan.size() ? row.cellspan[i] : 1);
            if (width > colalign.size())
                colalign.resize(width, "Left");
        }
        const std::string& colsep = tags["tableColAlignSep"];
        for (std::size_t i = 0; i < colalign.size(); ++i) {
            if (i > 0)
                cols += colsep;
            cols += tags["_tableColAlign" + colalign[i]];
        }
    }
    std::string open = replace_mark(tags["tableOpen"], "~A~", align);
    open = replace_mark(open, "~B~", border);
    open = replace_mark(open, "~C~", cols);
    const std::string& colsep = tags["tableColAlignSep"];
    if (!colsep.empty() && !border_)
        open = unicode::replace_all(open, colsep, "");

    std::vector<std::string> out;
    if (!open.empty())
        out.push_back(open);
    for (const TableRow& row : rows_) {
        std::string ropen = tags["tableRowOpen"];
        std::string rclose = tags["tableRowClose"];
        if (row.title) {
            if (!tags["tableTitleRowOpen"].empty())
                ropen = tags["tableTitleRowOpen"];
            if (!tags["tableTitleRowClose"].empty())
                rclose = tags["tableTitleRowClose"];
        }
        if (rules["breaktablelineopen"])
            ropen += '\n';
        out.push_back(ropen + tag_cells(row) + rclose);
    }
    if (!tags["tableClose"].empty())
        out.push_back(tags["tableClose"]);
    return out;
}

}  // namespace dayleaf::quillmark
