// Which filters of a list may match a line by their needles, found in one
// pass over the line.
//
// Every body line goes through the pre-processing filters, and most hold
// none of their needles. Asked filter by filter, each needle byte of each
// filter cost a search of the whole line, a dozen searches for a line of
// three bytes. Here a short line is read once, byte by byte, against a table
// of the filters each byte is a needle of; a longer one is searched once for
// each needle byte, up to where it is first found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quillmark/quillmark.h"

namespace dayleaf::quillmark {

class NeedleGate {
  public:
    // Only the first 64 filters are gated; may_match() decides for the rest.
    explicit NeedleGate(const FilterList& filters);

    // Bit i is set exactly when filters[i].may_match(line), for i below 64.
    std::uint64_t candidates(std::string_view line) const {
        if (line.size() > kShort)
            return candidates_long(line);
        std::uint64_t open = always_;
        for (char c : line)
            open |= filters_of_[static_cast<unsigned char>(c)];
        return open;
    }

    static constexpr std::size_t kGated = 64;

  private:
    // Lines up to this long are read byte by byte.
    static constexpr std::size_t kShort = 32;

    std::uint64_t candidates_long(std::string_view line) const;

    std::array<std::uint64_t, 256> filters_of_{};  // the filters a byte is a needle of
    std::uint64_t always_ = 0;                     // filters without needles
    std::vector<unsigned char> needles_;           // every needle byte, once
};

}  // namespace dayleaf::quillmark
