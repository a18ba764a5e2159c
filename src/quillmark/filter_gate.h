// Which filters of a list can change a line, found in one pass over the line.
//
// A list of post-processing filters runs over every finished line, and most
// lines are left alone by every filter. Each filter is given two adjacent
// bytes that every match of its pattern holds (chosen rare in journal text
// and in the HTML and LaTeX made of it); one vectorised pass over a line looks
// for all of these pairs at once, and a filter whose pair is missing is passed
// over. Before, each filter searched the line for its own literal, a dozen
// searches per line that stopped at every common letter of the literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quillmark/quillmark.h"

namespace dayleaf::quillmark {

class FilterGate {
  public:
    // The filters must be compiled (compile_filters). Only the first 64 are
    // gated; the rest, filters written in code that name no `required` text
    // and filters without a known literal are always let through.
    explicit FilterGate(const FilterList& filters);

    // Bit i is set when filter i may change `line`. A filter left out holds
    // no match in the line, provided the line is valid UTF-8 (a filter of
    // plain text is keyed on its bytes; in valid UTF-8 they are found where
    // its characters are).
    std::uint64_t candidates(std::string_view line) const;

    // Every filter let through.
    static constexpr std::uint64_t kAll = ~std::uint64_t{0};

    // Whether some filter is let through on every line, so that no line can
    // be passed over without asking.
    bool lets_every_line_through() const { return always_ != 0; }

    // The first place at or after `from` in a text of many lines where some
    // filter's key is found, or npos. A line in which no key is found has no
    // candidates (a key that is found may lie across the end of a line;
    // candidates() of the line decides).
    std::size_t find(std::string_view text, std::size_t from) const;

  private:
    // One key: a byte, or two adjacent bytes; the filters keyed on it.
    struct Key {
        unsigned char first = 0;
        unsigned char second = 0;
        bool pair = false;
        std::uint64_t filters = 0;
    };
    // The filters of the keys in `buckets` that are found at `at`.
    std::uint64_t resolve(const unsigned char* data, std::size_t size, std::size_t at,
                          std::uint8_t buckets) const;
    // The buckets that hold a key with a filter not in `found`.
    std::uint8_t wanted_buckets(std::uint64_t found) const;
    std::uint64_t scan_plain(const unsigned char* data, std::size_t size, std::size_t from) const;
    std::uint64_t scan_avx2(const unsigned char* data, std::size_t size) const;
    std::size_t find_plain(const unsigned char* data, std::size_t size, std::size_t from) const;
    std::size_t find_avx2(const unsigned char* data, std::size_t size, std::size_t from) const;

    std::vector<Key> keys_;
    std::uint64_t always_ = 0;
    // Key k is in bucket k % 8. The buckets of a byte as the first of a key
    // and as the second (every bucket of a key of one byte), by the byte and
    // by its low and high half; `last_`: the buckets a line's last byte
    // completes.
    std::uint8_t first_[256] = {};
    std::uint8_t second_[256] = {};
    std::uint8_t lo1_[16] = {}, hi1_[16] = {}, lo2_[16] = {}, hi2_[16] = {};
    std::uint8_t last_ = 0;
};

}  // namespace dayleaf::quillmark
