// A set of ASCII bytes and the search for the first of them in a text, 32
// bytes at a time where the processor can (the library's find_first_of asks
// memchr once per byte of the set and position, and a plain loop reads one
// byte at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 32-byte searches are written for x86-64 with AVX2, chosen at run time;
// everywhere else a plain loop does the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DAYLEAF_AVX2_SEARCH 1
#endif

namespace dayleaf {

#ifdef DAYLEAF_AVX2_SEARCH
// Whether this processor has AVX2 (asked once).
inline bool cpu_has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

class AsciiByteSet {
  public:
    // Bytes of 0x80 and above are never in the set.
    explicit constexpr AsciiByteSet(std::string_view bytes) {
        for (char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80)
                continue;
            in_[c] = true;
            // A byte is in the set when the row of its low half holds the
            // bit of its high half.
            rows_[c & 15] = static_cast<std::uint8_t>(rows_[c & 15] | (1u << (c >> 4)));
        }
    }

    // The bytes of both sets.
    constexpr AsciiByteSet operator|(const AsciiByteSet& other) const {
        AsciiByteSet both = *this;
        for (std::size_t c = 0; c < 256; ++c)
            both.in_[c] = in_[c] || other.in_[c];
        for (std::size_t r = 0; r < 16; ++r)
            both.rows_[r] = static_cast<std::uint8_t>(rows_[r] | other.rows_[r]);
        return both;
    }

    bool contains(char c) const { return in_[static_cast<unsigned char>(c)]; }

    // The first position at or after `pos` that holds a byte of the set, or
    // npos. Most texts searched are short lines, read here byte by byte
    // without a call.
    std::size_t find(std::string_view text, std::size_t pos = 0) const {
        if (pos + 32 > text.size())
            return find_plain(text, pos);
        return find_long(text, pos);
    }

    static constexpr std::size_t npos = std::string_view::npos;

  private:
    std::size_t find_plain(std::string_view text, std::size_t pos) const {
        for (; pos < text.size(); ++pos) {
            if (in_[static_cast<unsigned char>(text[pos])])
                return pos;
        }
        return npos;
    }
    std::size_t find_long(std::string_view text, std::size_t pos) const;
    std::size_t find_avx2(std::string_view text, std::size_t pos) const;

    bool in_[256] = {};
    std::uint8_t rows_[16] = {};
};

}  // namespace dayleaf
