#include "quillmark/tables.h"

#include <algorithm>
#include <optional>

#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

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

// The name of an alignment in the tags' names ("_tableColAlignLeft"...).
std::string_view align_name(CellAlign a) {
    switch (a) {
        case CellAlign::left:
            return "Left";
        case CellAlign::center:
            return "Center";
        case CellAlign::right:
            return "Right";
    }
    return "Left";
}

// The blanks among ASCII characters, as for strip().
bool ascii_blank(unsigned char b) {
    return b == ' ' || (b >= '\t' && b <= '\r') || (b >= 0x1c && b <= 0x1f);
}

// unicode::strip without a copy when both ends are ASCII; `buffer` holds the
// result otherwise.
std::string_view strip_view(std::string_view s, std::string& buffer) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 0x80 &&
           ascii_blank(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 0x80 &&
           ascii_blank(static_cast<unsigned char>(s[e - 1])))
        --e;
    if ((b < e && static_cast<unsigned char>(s[b]) >= 0x80) ||
        (e > b && static_cast<unsigned char>(s[e - 1]) >= 0x80)) {
        buffer = unicode::strip(s);
        return buffer;
    }
    return s.substr(b, e - b);
}

}  // namespace

void TableMaster::reset() {
    rows_.clear();
    shapes_.clear();
    border_ = false;
    center_ = false;
    colalign_.clear();
}

void TableMaster::setup(const TableRow& row) {
    border_ = row.border;
    center_ = row.center;
    colalign_.clear();
    for (const CellShape& c : row.cells) {
        for (int k = 0; k < c.span; ++k)
            colalign_.push_back(c.align);
    }
}

void TableMaster::parse_row(std::string_view source, TableRow& row, std::string& cells) {
    row.cells.clear();
    row.center = !source.empty() && source.front() == ' ';
    // Only spaces come before the row's first bar.
    std::string& line = scratch_;
    line.assign(source.substr(std::min(source.find_first_not_of(' '), source.size())));
    row.title = line.size() > 1 && line[1] == '|';
    row.border = has_border(cx_->rx, line);
    line += row.border ? " " : " | ";
    drop_row_opening(line);
    // A run of bars between cells: the cell before it spans one column more
    // per extra bar; the extra bars are kept after a content mark.
    if (line.find("||") != std::string::npos)
        line = mark_spans(line);

    // The cells are the pieces before each " | "; the text after the last
    // one is no cell.
    cells.clear();
    std::size_t from = 0;
    for (std::size_t sep = line.find(" | "); sep != std::string::npos;
         from = sep + 3, sep = line.find(" | ", from)) {
        std::string_view cell(line.data() + from, sep - from);
        int span = 1;
        std::size_t bars = cell.size();
        while (bars > 0 && cell[bars - 1] == '|')
            --bars;
        if (bars < cell.size() && bars > 0 && cell[bars - 1] == CONTENT) {
            span = static_cast<int>(cell.size() - bars) + 1;
            cell = cell.substr(0, bars - 1);
        }
        bool blank = true;
        for (std::size_t pos = 0; blank && pos < cell.size();) {
            const auto byte = static_cast<unsigned char>(cell[pos]);
            if (byte < 0x80) {
                blank = ascii_blank(byte);
                ++pos;
            } else {
                blank = unicode::is_space(unicode::next(cell, pos));
            }
        }
        CellAlign align = CellAlign::left;
        if (!blank && cell.front() == ' ' && cell.back() == ' ') {
            align = CellAlign::center;
        } else if (!cell.empty() && cell.front() == ' ') {
            align = CellAlign::right;
        }
        if (!row.cells.empty())
            cells += CELL_SEP;
        cells += cell;
        row.cells.push_back({align, span});
    }
}

void TableMaster::add_row(const TableRow& row) {
    rows_.push_back({row.title, shapes_.size(), row.cells.size()});
    shapes_.insert(shapes_.end(), row.cells.begin(), row.cells.end());
}

void TableMaster::tag_cells(const Row& row, std::string_view cells, std::string& out) const {
    const TableTags& t = cx_->tables->hot.table;
    auto pick = [&row](const std::string& title, const std::string& plain) -> const std::string& {
        return row.title && !title.empty() ? title : plain;
    };
    const std::string& open = pick(t.title_cell_open, t.cell_open);
    const std::string& close = pick(t.title_cell_close, t.cell_close);
    const std::string& sep = pick(t.title_cell_sep, t.cell_sep);

    // The opening tag of a cell that spans one column, by alignment, kept
    // for the table's later rows.
    std::optional<std::string>* plain_open = plain_open_[row.title && !t.title_cell_open.empty()];

    std::string stripped;
    std::size_t from = 0;
    for (std::size_t i = 0;; ++i) {
        const std::size_t end = std::min(cells.find(CELL_SEP, from), cells.size());
        const std::string_view cell = cells.substr(from, end - from);
        // A cell sign in the text itself makes a cell of its own, without a
        // shape.
        const CellShape shape = i < row.count ? shapes_[row.first + i] : CellShape{};
        const std::string& align_tag = shape.align == CellAlign::left     ? t.align_left
                                       : shape.align == CellAlign::center ? t.align_center
                                                                          : t.align_right;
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
        const int span = shape.span;
        if (t.multicol && span > 1) {
            out += replace_mark(fill(t.multicol_open, std::to_string(span)), "~C~", align_tag);
        } else if (span > 1) {
            out += open_for(fill(t.col_span, std::to_string(span)));
        } else {
            std::optional<std::string>& tag = plain_open[static_cast<int>(shape.align)];
            if (!tag)
                tag = open_for({});
            out += *tag;
        }
        const bool bold = t.title_in_bold && row.title;
        if (bold)
            out += t.bold_open;
        out += t.strip ? strip_view(cell, stripped) : cell;
        if (bold)
            out += t.bold_close;
        if (t.multicol && span > 1) {
            out += t.multicol_close;
        } else {
            out += close;
            if (t.break_cell)
                out += '\n';
        }
        if (end == cells.size())
            break;
        from = end + 1;
    }
}

std::string TableMaster::remove_colsep(std::string open) const {
    const std::string& colsep = cx_->tags["tableColAlignSep"];
    if (!colsep.empty() && !border_)
        return unicode::replace_all(open, colsep, "");
    return open;
}

void TableMaster::dump(const std::vector<std::string>& lines, Lines& out) const {
    const Tags& tags = cx_->tags;
    const std::size_t count = std::min(lines.size(), rows_.size());
    std::string cols;
    if (cx_->tables->hot.table.by_column) {
        // The first row aligns the columns; a later row with more columns
        // gets left-aligned ones, since LaTeX refuses a row wider than its
        // table.
        std::vector<CellAlign> colalign = colalign_;
        for (std::size_t r = 0; r < count; ++r) {
            const Row& row = rows_[r];
            const std::size_t pieces =
                static_cast<std::size_t>(std::count(lines[r].begin(), lines[r].end(), CELL_SEP)) +
                1;
            std::size_t width = 0;
            for (std::size_t i = 0; i < pieces; ++i)
                width += static_cast<std::size_t>(i < row.count ? shapes_[row.first + i].span : 1);
            if (width > colalign.size())
                colalign.resize(width, CellAlign::left);
        }
        const std::string& colsep = tags["tableColAlignSep"];
        if (!col_tags_) {
            col_tags_.emplace();
            for (CellAlign a : {CellAlign::left, CellAlign::center, CellAlign::right})
                (*col_tags_)[static_cast<int>(a)] =
                    tags["_tableColAlign" + std::string(align_name(a))];
        }
        for (std::size_t i = 0; i < colalign.size(); ++i) {
            if (i > 0)
                cols += colsep;
            cols += (*col_tags_)[static_cast<int>(colalign[i])];
        }
    }
    // The opening tag depends on the table's border and alignment, and on
    // its columns' alignments when it has them: what depends on the first
    // two is made once for each.
    std::optional<std::string>& kept = open_[border_][center_][cols.empty()];
    std::string open;
    if (kept) {
        open = *kept;
    } else {
        const std::string& align = center_ ? tags["_tableAlignCenter"] : tags["_tableAlignLeft"];
        static const std::string kNone;
        const std::string& border = border_ ? tags["_tableBorder"] : kNone;
        open = replace_mark(tags["tableOpen"], "~A~", align);
        open = replace_mark(open, "~B~", border);
        if (cols.empty()) {
            open = replace_mark(open, "~C~", cols);
            open = remove_colsep(open);
        }
        kept = open;
    }
    if (!cols.empty()) {
        open = replace_mark(open, "~C~", cols);
        open = remove_colsep(open);
    }

    if (!open.empty())
        out.push_back(std::move(open));
    const TableTags& t = cx_->tables->hot.table;
    for (std::size_t r = 0; r < count; ++r) {
        const Row& row = rows_[r];
        // Made in a buffer kept for the next row, and copied out at its
        // size: the rows stay until the document is finished.
        std::string& line = row_buffer_;
        line = row.title && !t.title_row_open.empty() ? t.title_row_open : t.row_open;
        if (t.break_line_open)
            line += '\n';
        tag_cells(row, lines[r], line);
        line += row.title && !t.title_row_close.empty() ? t.title_row_close : t.row_close;
        out.push_back(line);
    }
    if (!tags["tableClose"].empty())
        out.push_back(tags["tableClose"]);
}

}  // namespace dayleaf::quillmark
