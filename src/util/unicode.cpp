/*
 * Checks, decodes, encodes and cuts up UTF-8 text, counting in code points where an index is given
 * or returned. Raw bytes can be tested by is_valid or repaired by make_valid, which share one
 * strict scanner; next relies on that having been done and only does the bit arithmetic. The
 * stripping, white-space and line splitting code walks a string by calling next with a byte
 * position, then copies byte ranges of the original text instead of encoding it again. Nothing is
 * kept between calls. Letter classes and non-ASCII case mapping come from GLib.
 */
#include "util/unicode.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dayleaf::unicode {

namespace {

// The length of the well-formed UTF-8 sequence at p[i], or 0 when the bytes
// there are no well-formed sequence; `end` is where a broken sequence stops.
std::size_t sequence_length(const unsigned char* p, std::size_t n, std::size_t i,
                            std::size_t& end) {
    unsigned char c = p[i];
    end = i + 1;
    if (c < 0x80)
        return 1;
    int len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 to FF would lie beyond U+10FFFF,
    // so no range takes them. A stray continuation byte (80 to BF) also matches none and leaves
    // len at 0.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // After E0, a second byte below A0 would spell a value under U+0800, which belongs in two
        // bytes.
        if (c == 0xE0)
            lo = 0xA0;
        // After ED, second bytes from A0 up would give the surrogates U+D800 to U+DFFF.
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        // After F0, a second byte below 90 would give a value under U+10000, which belongs in
        // three bytes.
        if (c == 0xF0)
            lo = 0x90;
        // F4 90 would already be U+110000, past the last code point.
        if (c == 0xF4)
            hi = 0x8F;
    }
    if (len == 0)
        return 0;
    std::size_t j = i + 1;
    for (int k = 1; k < len; ++k, ++j) {
        unsigned char lower_bound = k == 1 ? lo : 0x80;
        unsigned char upper_bound = k == 1 ? hi : 0xBF;
        // The byte that fails is not consumed, so it can still begin a sequence of its own. For E2
        // 82 41 the loop stops at 41 with end at i + 2: E2 82 is one broken part and the A
        // survives.
        if (j >= n || p[j] < lower_bound || p[j] > upper_bound) {
            end = j;
            return 0;
        }
    }
    end = j;
    return static_cast<std::size_t>(len);
}

}  // namespace

std::string make_valid(std::string_view bytes) {
    // Each maximal invalid subpart becomes one U+FFFD, the substitution that
    // Unicode recommends (and that Python's "replace" error handler does).
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = 0;
        std::size_t len = sequence_length(p, n, i, end);
        if (len) {
            out.append(bytes.substr(i, len));
        } else {
            out += "\xEF\xBF\xBD";
        }
        // end lies past i in both cases, so the loop moves on over broken bytes too.
        i = end;
    }
    return out;
}

bool is_valid(std::string_view bytes) {
    // Without building a copy: this runs on every line the converter reads.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII eight bytes at a time.
        std::uint64_t word = 0;
        // Eight bytes are all ASCII when none has its top bit set, a test that byte order does not
        // affect. memcpy allows the read at an unaligned address. When the block fails, or fewer
        // than eight bytes are left, one character is handled below and the block test is tried
        // again after it.
        if (i + 8 <= n) {
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t end = 0;
        if (!sequence_length(p, n, i, end))
            return false;
        i = end;
    }
    return true;
}

// The caller keeps pos below s.size() and on the first byte of a character; that byte is read
// without a bounds check.
char32_t next(std::string_view s, std::size_t& pos) {
    auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4, and each later byte adds
    // six. E2 82 AC gives 0x2, then 0x82, then 0x20AC, the euro sign.
    char32_t cp = c & (0x3F >> (len - 1));
    for (int i = 1; i < len && pos + i < s.size(); ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    }
    pos += len;
    if (pos > s.size())
        pos = s.size();
    return cp;
}

// Picks the number of bytes from the size of the value alone, so c must be a real code point, not
// a surrogate, for the result to pass is_valid. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(char32_t c) {
    std::string out;
    append(out, c);
    return out;
}

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is always room enough.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();)
        out.push_back(next(s, pos));
    return out;
}

std::string from_u32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        append(out, c);
    return out;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes have the form 10xxxxxx; counting the others counts the characters
        // without decoding them.
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

std::size_t byte_offset(std::string_view s, std::size_t index) {
    std::size_t pos = 0;
    while (index > 0 && pos < s.size()) {
        next(s, pos);
        --index;
    }
    return pos;
}

std::size_t char_index(std::string_view s, std::size_t offset) {
    // An offset inside a character counts that character as well, because its lead byte is in the
    // prefix: offset 1 in a text starting with a two-byte character gives 1.
    return length(s.substr(0, std::min(offset, s.size())));
}

std::string substr(std::string_view s, std::size_t start, std::size_t end) {
    if (end <= start)
        return {};
    std::size_t b = byte_offset(s, start);
    // The second search starts at b, so the text before it is not walked again. A start past the
    // end makes b equal to s.size(), and the result is empty.
    std::size_t e = end == std::string::npos ? s.size() : b + byte_offset(s.substr(b), end - start);
    return std::string(s.substr(b, e - b));
}

// clang-format off
bool is_space(char32_t c) {
    // Python's str.isspace: bidirectional types WS, B and S, and category Zs.
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The range U+2000 to U+200A holds the typographic spaces; the zero-width space U+200B
            // is just outside it.
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_line_break(char32_t c) {
    switch (c) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}
// clang-format on

bool has_line_break(std::string_view s) {
    // next needs valid input, so the text is repaired first; U+FFFD is no line break and cannot
    // cause a false hit.
    const std::string valid = make_valid(s);
    for (std::size_t pos = 0; pos < valid.size();) {
        if (is_line_break(next(valid, pos)))
            return true;
    }
    return false;
}

bool is_alpha(char32_t c) {
    return g_unichar_isalpha(c);
}

bool is_digit(char32_t c) {
    GUnicodeType t = g_unichar_type(c);
    return t == G_UNICODE_DECIMAL_NUMBER;
}

bool is_alnum(char32_t c) {
    GUnicodeType t = g_unichar_type(c);
    // Besides letters and decimal digits this takes number characters such as Roman numerals and
    // fractions.
    return g_unichar_isalpha(c) || t == G_UNICODE_DECIMAL_NUMBER || t == G_UNICODE_LETTER_NUMBER ||
           t == G_UNICODE_OTHER_NUMBER;
}

namespace {

template <typename Pred>
std::string strip_if(std::string_view s, bool left, bool right, Pred pred) {
    std::size_t b = 0;
    std::size_t e = s.size();
    if (left) {
        while (b < e) {
            // Decoding moves a copy of the position, so b stays in front of the first character
            // that pred refuses.
            std::size_t p = b;
            if (!pred(next(s, p)))
                break;
            b = p;
        }
    }
    if (right) {
        while (e > b) {
            std::size_t start = e - 1;
            // Stepping back over continuation bytes finds the lead byte of the last character. The
            // bound b keeps this from reaching into what the left side has already removed.
            while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
                --start;
            std::size_t p = start;
            if (!pred(next(s, p)))
                break;
            e = start;
        }
    }
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string strip(std::string_view s) {
    return strip_if(s, true, true, is_space);
}
std::string lstrip(std::string_view s) {
    return strip_if(s, true, false, is_space);
}
std::string rstrip(std::string_view s) {
    return strip_if(s, false, true, is_space);
}

std::string strip_chars(std::string_view s, std::u32string_view chars) {
    // With chars empty the predicate is false for every character, and s comes back whole.
    return strip_if(s, true, true,
                    [chars](char32_t c) { return chars.find(c) != std::u32string_view::npos; });
}

std::vector<std::string> split_whitespace(std::string_view s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // npos means that the walk is between words; otherwise this is the byte offset where the
    // current word began.
    std::size_t word_start = std::string_view::npos;
    while (pos < s.size()) {
        std::size_t here = pos;
        char32_t c = next(s, pos);
        if (is_space(c)) {
            if (word_start != std::string_view::npos) {
                out.emplace_back(s.substr(word_start, here - word_start));
                word_start = std::string_view::npos;
            }
        } else if (word_start == std::string_view::npos) {
            word_start = here;
        }
    }
    // A word that runs to the end of the text meets no white space to close it.
    if (word_start != std::string_view::npos)
        out.emplace_back(s.substr(word_start));
    return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        // The rest after the last separator is always added, even when empty, so there is one
        // piece more than there are separators: "a//b" at "/" gives "a", "" and "b", and an empty
        // text gives one empty piece.
        if (at == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, at - start));
        // An empty sep would leave start where it is and the loop would not end.
        start = at + sep.size();
    }
}

std::vector<std::string> splitlines(std::string_view s, bool keepends) {
    std::vector<std::string> out;
    std::size_t line_start = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t here = pos;
        char32_t c = next(s, pos);
        if (!is_line_break(c))
            continue;
        // The LF of a CR LF pair is taken here, or it would end a second, empty line. For
        // "a\r\nb\n" the lines are "a" and "b", or "a\r\n" and "b\n" with keepends.
        if (c == '\r' && pos < s.size() && s[pos] == '\n')
            ++pos;
        out.emplace_back(s.substr(line_start, (keepends ? pos : here) - line_start));
        line_start = pos;
    }
    // Only an unfinished last line is left to add; after a closing line break line_start equals
    // s.size().
    if (line_start < s.size())
        out.emplace_back(s.substr(line_start));
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    // Without the test for empty, size() - 1 would wrap round to a huge unsigned number.
    std::size_t size = parts.empty() ? 0 : sep.size() * (parts.size() - 1);
    for (const std::string& p : parts)
        size += p.size();
    out.reserve(size);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += sep;
        out += parts[i];
    }
    return out;
}

namespace {

// Plain ASCII, the bulk of most texts, needs no case tables.
bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

std::string lower(std::string_view s) {
    if (is_ascii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        }
        return out;
    }
    // The length is passed because a string_view need not end in NUL. GLib returns a newly
    // allocated string, copied and then freed.
    gchar* r = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
    std::string out(r);
    g_free(r);
    return out;
}

std::string upper(std::string_view s) {
    if (is_ascii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
        return out;
    }
    // Upper-casing can change the length, as "ß" to "SS" does, so positions in s do not carry over
    // to the result.
    gchar* r = g_utf8_strup(s.data(), static_cast<gssize>(s.size()));
    std::string out(r);
    g_free(r);
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(from, start);
        if (at == std::string_view::npos)
            break;
        out.append(s.substr(start, at - start));
        out.append(to);
        // The search goes on after the match in s, so text that came from `to` is not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

std::string printable(std::string_view s) {
    std::string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t here = pos;
        char32_t c = next(s, pos);
        switch (c) {
            // Doubling the backslash keeps a backslash and n in the text apart from an escaped
            // line feed.
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The value is at most 0x7F here, so the escape is four characters plus NUL and
                // fits buf; DEL becomes \x7f.
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out.append(s.substr(here, pos - here));
                }
        }
    }
    return out;
}

}  // namespace dayleaf::unicode
