#include "quillmark/tables.h"

#include <optional>

#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

const std::string kLeft = "Left";
const std::string kCenter = "Center";
const std::string kRight = "Right";

// The table patterns, read by hand: every row meets them.

// " (\|+) *$" somewhere in the row: bars before its trailing blanks.
bool has_border(const RegexBank& rx, std::string_view line) {
    if (line.find('\n') != std::string_view::npos)  // "$" may hold before a final one
        return rx.tableBorder.contains(line, Utf::kTrusted);
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::size_t bars = end;
    while (bars > 0 && line[bars - 1] == '|')
        --bars;
    return bars < end && bars > 0 && line[bars - 1] == ' ';
}

// Removes what "^ *\|([|_/])? " matches: the row's opening bar.
void drop_row_opening(std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '|')
        return;
    auto at = [&line](std::size_t k) { return k < line.size() ? line[k] : '\0'; };
    const char kind = at(i + 1);
    if ((kind == '|' || kind == '_' || kind == '/') && at(i + 2) == ' ') {
        line.erase(0, i + 3);
    } else if (kind == ' ') {
        line.erase(0, i + 2);
    }
}

// Every " (\|+)\| " becomes CONTENT, the bars but one, and " | ".
std::string mark_spans(const std::string& line) {
    std::string out;
    std::size_t copied = 0;
    std::size_t from = 0;
    for (std::size_t at = line.find(" |"); at != std::string::npos; at = line.find(" |", from)) {
        std::size_t end = at + 1;
        while (end < line.size() && line[end] == '|')
            ++end;
        const std::size_t bars = end - (at + 1);
        if (bars >= 2 && end < line.size() && line[end] == ' ') {
            out.append(line, copied, at - copied);
            out += CONTENT;
            out.append(bars - 1, '|');
            out += " | ";
            copied = from = end + 1;
        } else {
            from = at + 1;
        }
    }
    if (copied == 0)
        return line;
    out.append(line, copied, std::string::npos);
    return out;
}

}  // namespace

void TableMaster::setup(std::string_view first_row) {
    setup(parse_row(first_row));
}

void TableMaster::setup(const TableRow& row) {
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
    if (has_border(cx_->rx, line)) {
        row.border = true;
        line += ' ';
    } else {
        line += " | ";
    }
    drop_row_opening(line);
    // A run of bars between cells: the cell before it spans one column more
    // per extra bar; the extra bars are kept after a content mark.
    line = mark_spans(line);

    // The cells are the pieces before each " | "; the text after the last
    // one is no cell.
    std::size_t from = 0;
    for (std::size_t sep = line.find(" | "); sep != std::string::npos;
         from = sep + 3, sep = line.find(" | ", from)) {
        std::string cell = line.substr(from, sep - from);
        int span = 1;
        std::size_t bars = cell.size();
        while (bars > 0 && cell[bars - 1] == '|')
            --bars;
        if (bars < cell.size() && bars > 0 && cell[bars - 1] == CONTENT) {
            span = static_cast<int>(cell.size() - bars) + 1;
            cell.resize(bars - 1);
        }
        std::string align = "Left";
        bool blank = true;
        for (std::size_t pos = 0; blank && pos < cell.size();) {
            const auto byte = static_cast<unsigned char>(cell[pos]);
            if (byte < 0x80) {
                // The blanks among ASCII characters, as for strip().
                blank =
                    byte == ' ' || (byte >= '\t' && byte <= '\r') || (byte >= 0x1c && byte <= 0x1f);
                ++pos;
            } else {
                blank = unicode::is_space(unicode::next(cell, pos));
            }
        }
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
    const TableTags& t = cx_->tables->hot.table;
    auto pick = [&row](const std::string& title, const std::string& plain) -> const std::string& {
        return row.title && !title.empty() ? title : plain;
    };
    const std::string& open = pick(t.title_cell_open, t.cell_open);
    std::string close = pick(t.title_cell_close, t.cell_close);
    const std::string& sep = pick(t.title_cell_sep, t.cell_sep);
    if (t.break_cell)
        close += '\n';

    // The opening tag of a cell that spans one column, by alignment, kept
    // for the table's later rows.
    std::optional<std::string>* plain_open = plain_open_[row.title && !t.title_cell_open.empty()];

    std::string out;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::string& align = i < row.cellalign.size() ? row.cellalign[i] : kLeft;
        int span = i < row.cellspan.size() ? row.cellspan[i] : 1;
        const int which = align == kLeft ? 0 : align == kCenter ? 1 : align == kRight ? 2 : -1;
        const std::string& align_tag = which == 0   ? t.align_left
                                       : which == 1 ? t.align_center
                                       : which == 2 ? t.align_right
                                                    : cx_->tags["_tableCellAlign" + align];
        auto open_for = [&](std::string_view span_tag) {
            std::string copen = open;
            if (t.by_cell)
                copen = replace_mark(copen, "~A~", align_tag);
            if (t.spannable)
                copen = replace_mark(copen, "~S~", span_tag);
            return copen;
        };
        if (i > 0)
            out += sep;
        if (t.multicol && span > 1) {
            out += replace_mark(fill(t.multicol_open, std::to_string(span)), "~C~", align_tag);
        } else if (span > 1) {
            out += open_for(fill(t.col_span, std::to_string(span)));
        } else if (which >= 0) {
            if (!plain_open[which])
                plain_open[which] = open_for({});
            out += *plain_open[which];
        } else {
            out += open_for({});
        }
        const bool bold = t.title_in_bold && row.title;
        if (bold)
            out += t.bold_open;
        if (t.strip) {
            out += unicode::strip(row.cells[i]);
        } else {
            out += row.cells[i];
        }
        if (bold)
            out += t.bold_close;
        out += t.multicol && span > 1 ? t.multicol_close : close;
    }
    return out;
}

std::vector<std::string> TableMaster::dump() const {
    const Tags& tags = cx_->tags;
    std::string border = border_ ? tags["_tableBorder"] : std::string();
    const std::string& align = tags["_tableAlign" + align_];
    std::string cols;
    if (cx_->tables->hot.table.by_column) {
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
    const TableTags& t = cx_->tables->hot.table;
    for (const TableRow& row : rows_) {
        std::string line = row.title && !t.title_row_open.empty() ? t.title_row_open : t.row_open;
        if (t.break_line_open)
            line += '\n';
        line += tag_cells(row);
        line += row.title && !t.title_row_close.empty() ? t.title_row_close : t.row_close;
        out.push_back(std::move(line));
    }
    if (!tags["tableClose"].empty())
        out.push_back(tags["tableClose"]);
    return out;
}

}  // namespace dayleaf::quillmark
