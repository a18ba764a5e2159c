// Upper and lower case for the journal's searches and word counts: the same
// results as unicode::upper and unicode::lower, computed one code point at a
// time from cached per-character mappings, with runs of ASCII converted eight
// bytes at a step. Working per code point is what lets a position in an
// upper-cased text be traced back to the character it came from.
//
// Like unicode::upper and unicode::lower, the full mappings apply (ß becomes
// SS, İ becomes i and a combining dot). Only the locale-specific rules of
// Turkish, Azeri and Lithuanian for the ASCII letters I and J are not followed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf {

// The upper (or lower) case of one code point, cached.
const std::string& case_of(char32_t c, bool upper);

// Where a character beyond ASCII went in an upper-cased text: its offset and
// length there, its code point index and its byte range in the original.
struct CaseMark {
    std::size_t out;
    std::size_t out_length;
    std::size_t index;
    std::size_t in;
    std::size_t in_length;
};

// The upper case of `text` into `out` (replaced). `marks`, when given,
// receives a mark for every character beyond ASCII; an ASCII character stays
// one byte, so the marks place every byte of `out`.
void upper_into(std::string& out, std::string_view text, std::vector<CaseMark>* marks = nullptr);

// The lower case of `text` into `out` (replaced).
void lower_into(std::string& out, std::string_view text);

}  // namespace dayleaf
