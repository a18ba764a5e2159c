#include "journal/yaml_writer.h"

#include <cstdint>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dayleaf {

namespace {

// libyaml folds a long line at a space once the column passes this width.
constexpr int kBestWidth = 80;
// A simple key is at most this many bytes long; a longer one becomes "? key".
constexpr std::size_t kMaxSimpleKey = 128;

// One character of a UTF-8 text; width 0 where the bytes are no UTF-8.
struct Char {
    char32_t code;
    int width;
};

Char decode(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    int width = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || width == 0 || pos + width > s.size())
        return {0, 0};
    char32_t code = lead & (0xFF >> (width + 1));
    for (int k = 1; k < width; ++k) {
        unsigned char b = byte(pos + k);
        if ((b & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (b & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[width] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, width};
}

// libyaml's printable characters; those beyond U+FFFF count too, as month
// files write them as they are.
bool printable(char32_t c) {
    return c == 0x0A || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || c > 0xFFFF;
}

bool is_break(char32_t c) {
    return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_blankz(char32_t c) {
    return c == ' ' || c == '\t' || is_break(c) || c == 0;
}

struct Analysis {
    bool valid = true;
    bool multiline = false;
    bool block_plain_allowed = true;
    bool single_quoted_allowed = true;
};

// Byte classes for the quick paths: an ordinary byte is a printable ASCII
// character that is neither a space nor one that matters after the first
// place of a scalar (":" and "#"), nor a quote or backslash.
enum : unsigned char { kOrdinary = 0, kSpecial = 1 };

struct ByteTable {
    unsigned char analysis[256];  // kSpecial: look closer while analysing
    unsigned char plain[256];     // kSpecial: a space
    unsigned char single[256];    // kSpecial: space, line break, quote
    unsigned char dquote[256];  // kSpecial: anything but printable ASCII other than " and backslash
    constexpr ByteTable() : analysis(), plain(), single(), dquote() {
        for (int b = 0; b < 256; ++b) {
            bool printable_ascii = b >= 0x21 && b <= 0x7E;
            analysis[b] = printable_ascii && b != ':' && b != '#' ? kOrdinary : kSpecial;
            plain[b] = b == ' ' ? kSpecial : kOrdinary;
            single[b] = b == ' ' || b == '\n' || b == '\'' ? kSpecial : kOrdinary;
            dquote[b] = printable_ascii && b != '"' && b != '\\' ? kOrdinary : kSpecial;
        }
    }
};
constexpr ByteTable kBytes;

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

#ifdef __SSE2__
// Of the 16 bytes at `p`, a bit for each that is printable ASCII other than
// ":" and "#": after a scalar's first place only a blank among them changes
// what the analysis finds.
unsigned plain_ascii(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')), _mm_cmpeq_epi8(v, _mm_set1_epi8('#')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(marks, printable)));
}
#endif

// Whether the character at `pos` is a blank, a line break or the end, as
// libyaml sees what follows a character (its strings end in a NUL).
bool blankz_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size())
        return true;
    unsigned char b = static_cast<unsigned char>(s[pos]);
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == 0)
        return true;
    if (b == 0xC2)
        return pos + 1 < s.size() && static_cast<unsigned char>(s[pos + 1]) == 0x85;
    if (b == 0xE2) {
        return pos + 2 < s.size() && static_cast<unsigned char>(s[pos + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[pos + 2]) & 0xFE) == 0xA8;
    }
    return false;
}

// What libyaml's scalar analysis finds, for a writer in block context. Not
// valid: no UTF-8, U+2028 or U+2029 (line breaks this writer leaves to
// libyaml), or a private-use character (see the header).
Analysis analyze(std::string_view s) {
    Analysis a;
    if (s.empty())
        return a;
    bool block_indicators = false;
    bool leading_space = false, leading_break = false;
    bool trailing_space = false, trailing_break = false;
    bool break_space = false, space_break = false;
    bool special_characters = false, line_breaks = false;
    bool previous_space = false, previous_break = false;
    if (s.size() >= 3 && ((s[0] == '-' && s[1] == '-' && s[2] == '-') ||
                          (s[0] == '.' && s[1] == '.' && s[2] == '.'))) {
        block_indicators = true;
    }
    bool preceded_by_whitespace = true;
    std::size_t pos = 0;
    while (pos < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[pos]);
        if (pos != 0 && kBytes.analysis[b] == kOrdinary) {
            previous_space = previous_break = preceded_by_whitespace = false;
            ++pos;
            continue;
        }
#ifdef __SSE2__
        // Words and the blanks between them, 16 bytes at a time: of such a
        // run only its first byte (a blank after a break) and its last (a
        // blank or not) matter. The run ends before the last byte of all.
        if (pos != 0 && pos + 16 < s.size()) {
            unsigned run = static_cast<unsigned>(__builtin_ctz(~plain_ascii(s.data() + pos)));
            if (run > 0) {
                break_space |= previous_break && b == ' ';
                previous_space = s[pos + run - 1] == ' ';
                previous_break = false;
                preceded_by_whitespace = previous_space;
                pos += run;
                continue;
            }
        }
#endif
        // Blanks and line breaks between words, the next most common bytes,
        // without the general path below (which gives the same for them).
        if (pos != 0 && pos + 1 < s.size() && (b == ' ' || b == '\n')) {
            if (b == ' ') {
                break_space |= previous_break;
            } else {
                line_breaks = true;
                space_break |= previous_space;
            }
            previous_space = b == ' ';
            previous_break = b == '\n';
            preceded_by_whitespace = true;
            ++pos;
            continue;
        }
        Char ch = b < 0x80 ? Char{b, 1} : decode(s, pos);
        char32_t c = ch.code;
        if (ch.width == 0 || c == 0x2028 || c == 0x2029 || (c >= 0xE000 && c <= 0xF8FF)) {
            a.valid = false;
            return a;
        }
        std::size_t next = pos + ch.width;
        if (pos == 0) {
            // Characters that open some other node at the start of a scalar.
            static constexpr std::string_view kIndicators = "#,[]{}&*!|>'\"%@`";
            if (c < 0x80 && kIndicators.find(static_cast<char>(c)) != std::string_view::npos)
                block_indicators = true;
            if ((c == '?' || c == ':' || c == '-') && blankz_at(s, next))
                block_indicators = true;
        } else if ((c == ':' && blankz_at(s, next)) || (c == '#' && preceded_by_whitespace)) {
            block_indicators = true;
        }
        if (!printable(c))
            special_characters = true;
        bool last = next == s.size();
        if (c == ' ') {
            leading_space |= pos == 0;
            trailing_space |= last;
            break_space |= previous_break;
            previous_space = true;
            previous_break = false;
        } else if (is_break(c)) {
            line_breaks = true;
            leading_break |= pos == 0;
            trailing_break |= last;
            space_break |= previous_space;
            previous_space = false;
            previous_break = true;
        } else {
            previous_space = false;
            previous_break = false;
        }
        preceded_by_whitespace = is_blankz(c);
        pos = next;
    }
    a.multiline = line_breaks;
    if (leading_space || leading_break || trailing_space || trailing_break || break_space ||
        space_break || special_characters || line_breaks || block_indicators) {
        a.block_plain_allowed = false;
    }
    if (break_space || space_break || special_characters)
        a.single_quoted_allowed = false;
    return a;
}

// The one-letter escape of a character in double quotes, or 0.
char short_escape(char32_t c) {
    static constexpr std::pair<char32_t, char> kEscapes[] = {
        {0x00, '0'}, {0x07, 'a'}, {0x08, 'b'}, {0x09, 't'},  {0x0A, 'n'}, {0x0B, 'v'}, {0x0C, 'f'},
        {0x0D, 'r'}, {0x1B, 'e'}, {0x22, '"'}, {0x5C, '\\'}, {0x85, 'N'}, {0xA0, '_'}};
    for (const auto& [code, letter] : kEscapes) {
        if (code == c)
            return letter;
    }
    return 0;
}

void append_hex(std::string& out, char32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        unsigned d = (value >> shift) & 0xF;
        out.push_back(static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
    }
}

}  // namespace

void YamlWriter::mapping_start() {
    if (failed_)
        return;
    if (levels_.empty()) {
        levels_.push_back({0});
        return;
    }
    Level& parent = levels_.back();
    parent.expect_key = true;
    levels_.push_back({parent.indent + 2});
}

void YamlWriter::mapping_end() {
    if (failed_)
        return;
    if (levels_.back().empty) {
        // libyaml writes an empty mapping in flow style.
        write_indicator("{", true, true, false);
        write_indicator("}", false, false, false);
    }
    levels_.pop_back();
}

void YamlWriter::document_end() {
    if (failed_)
        return;
    write_indent(0);
}

YamlWriter::Style YamlWriter::choose_style(std::string_view value, bool plain_allowed,
                                           bool is_key) {
    Analysis a = analyze(value);
    if (!a.valid || (is_key && (a.multiline || value.size() > kMaxSimpleKey))) {
        failed_ = true;
        return Style::kPlain;
    }
    Style style = Style::kPlain;
    if (!a.block_plain_allowed || (value.empty() && is_key) || !plain_allowed)
        style = Style::kSingle;
    if (style == Style::kSingle && !a.single_quoted_allowed)
        style = Style::kDouble;
    return style;
}

void YamlWriter::scalar(std::string_view value, bool plain_allowed) {
    if (failed_)
        return;
    Level& level = levels_.back();
    bool is_key = level.expect_key;
    Style style = choose_style(value, plain_allowed, is_key);
    if (failed_)
        return;
    if (is_key) {
        level.empty = false;
        write_indent(level.indent);
    }
    // A scalar's folded lines are indented one step deeper than its mapping.
    int indent = level.indent + 2;
    bool allow_breaks = !is_key;
    switch (style) {
        case Style::kPlain:
            write_plain(value, allow_breaks, indent);
            break;
        case Style::kSingle:
            write_single_quoted(value, allow_breaks, indent);
            break;
        case Style::kDouble:
            write_double_quoted(value, allow_breaks, indent);
            break;
    }
    if (is_key) {
        write_indicator(":", false, false, false);
        level.expect_key = false;
    } else {
        level.expect_key = true;
    }
}

void YamlWriter::write_indent(int indent) {
    if (!indention_ || column_ > indent || (column_ == indent && !whitespace_))
        put_break();
    while (column_ < indent)
        put(' ');
    whitespace_ = true;
    indention_ = true;
}

void YamlWriter::write_indicator(std::string_view indicator, bool need_whitespace,
                                 bool is_whitespace, bool is_indention) {
    if (need_whitespace && !whitespace_)
        put(' ');
    for (char c : indicator)
        put(c);
    whitespace_ = is_whitespace;
    indention_ = indention_ && is_indention;
}

// Appends the bytes from `pos` up to the next byte that `table` marks (or the
// end), counting their characters into the column; returns where it stopped.
std::size_t YamlWriter::write_run(std::string_view s, std::size_t pos, const unsigned char* table) {
    std::size_t end = pos;
    int chars = 0;
    while (end < s.size() && table[static_cast<unsigned char>(s[end])] == kOrdinary) {
        chars += !is_continuation(static_cast<unsigned char>(s[end]));
        ++end;
    }
    out_.append(s.data() + pos, end - pos);
    column_ += chars;
    return end;
}

// Within the width no blank folds: everything up to the first blank past it is
// written as it comes, in one piece. Returns where it stopped: at that blank, a
// line break or a single quote (which the caller writes), or the end.
// `spaces` tells whether the last byte written is a blank; anything else
// written ends the indention.
std::size_t YamlWriter::write_unfolded(std::string_view s, std::size_t pos, bool& spaces) {
    const std::size_t start = pos;
    int column = column_;
    bool other = false;
#ifdef __SSE2__
    // While no blank of the next 16 bytes can be past the width, they go as
    // they are unless a line break or a quote is among them.
    while (pos + 16 <= s.size() && column + 15 <= kBestWidth) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
        if (_mm_movemask_epi8(stops) != 0)
            break;
        // Characters are the bytes that do not continue one; summed as
        // bytes of 1, without a call to count bits.
        const __m128i leads = _mm_andnot_si128(
            _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(1));
        const __m128i sums = _mm_sad_epu8(leads, _mm_setzero_si128());
        column += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
        other |= _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) != 0xFFFF;
        pos += 16;
    }
#endif
    while (pos < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[pos]);
        if (b == ' ') {
            if (column > kBestWidth)
                break;
        } else if (b == '\n' || b == '\'') {
            break;
        } else {
            other = true;
        }
        column += !is_continuation(b);
        ++pos;
    }
    if (pos == start)
        return pos;
    out_.append(s.data() + start, pos - start);
    column_ = column;
    spaces = s[pos - 1] == ' ';
    if (other)
        indention_ = false;
    return pos;
}

void YamlWriter::write_plain(std::string_view s, bool allow_breaks, int indent) {
    if (!whitespace_ && !s.empty())
        put(' ');
    bool spaces = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (std::size_t next = write_unfolded(s, pos, spaces); next != pos) {
            pos = next;
            continue;
        }
        if (s[pos] == ' ') {
            if (allow_breaks && !spaces && column_ > kBestWidth &&
                !(pos + 1 < s.size() && s[pos + 1] == ' ')) {
                write_indent(indent);
            } else {
                put(' ');
            }
            spaces = true;
            ++pos;
        } else {
            pos = write_run(s, pos, kBytes.plain);
            indention_ = false;
            spaces = false;
        }
    }
    whitespace_ = false;
    indention_ = false;
}

void YamlWriter::write_single_quoted(std::string_view s, bool allow_breaks, int indent) {
    write_indicator("'", true, false, false);
    bool spaces = false;
    bool breaks = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (!breaks) {
            if (std::size_t next = write_unfolded(s, pos, spaces); next != pos) {
                pos = next;
                continue;
            }
        }
        char c = s[pos];
        if (c == ' ') {
            if (allow_breaks && !spaces && column_ > kBestWidth && pos != 0 &&
                pos != s.size() - 1 && s[pos + 1] != ' ') {
                write_indent(indent);
            } else {
                put(' ');
            }
            spaces = true;
            ++pos;
        } else if (c == '\n') {
            // The only line break a single-quoted scalar holds here: \r and
            // U+0085 are not printable, U+2028 and U+2029 were turned away.
            if (!breaks)
                put_break();
            put_break();
            indention_ = true;
            breaks = true;
            ++pos;
        } else {
            if (breaks)
                write_indent(indent);
            if (c == '\'') {
                put('\'');
                put('\'');
                ++pos;
            } else {
                pos = write_run(s, pos, kBytes.single);
            }
            indention_ = false;
            spaces = false;
            breaks = false;
        }
    }
    if (breaks)
        write_indent(indent);
    write_indicator("'", false, false, false);
    whitespace_ = false;
    indention_ = false;
}

void YamlWriter::write_double_quoted(std::string_view s, bool allow_breaks, int indent) {
    write_indicator("\"", true, false, false);
    bool spaces = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (kBytes.dquote[static_cast<unsigned char>(s[pos])] == kOrdinary) {
            pos = write_run(s, pos, kBytes.dquote);
            spaces = false;
            continue;
        }
        Char ch = decode(s, pos);
        char32_t c = ch.code;
        if (!printable(c) || is_break(c) || c == '"' || c == '\\') {
            put('\\');
            char code = short_escape(c);
            if (code) {
                put(code);
            } else {
                int digits = c <= 0xFF ? 2 : c <= 0xFFFF ? 4 : 8;
                put(digits == 2 ? 'x' : digits == 4 ? 'u' : 'U');
                append_hex(out_, c, digits);
                column_ += digits;
            }
            spaces = false;
        } else if (c == ' ') {
            if (allow_breaks && !spaces && column_ > kBestWidth && pos != 0 &&
                pos != s.size() - 1) {
                write_indent(indent);
                if (s[pos + 1] == ' ')
                    put('\\');
            } else {
                put(' ');
            }
            spaces = true;
        } else {
            out_.append(s.substr(pos, ch.width));
            ++column_;
            spaces = false;
        }
        pos += ch.width;
    }
    write_indicator("\"", false, false, false);
    whitespace_ = false;
    indention_ = false;
}

}  // namespace dayleaf
