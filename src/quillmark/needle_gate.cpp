#include "quillmark/needle_gate.h"

#include <algorithm>
#include <cstring>

namespace dayleaf::quillmark {

NeedleGate::NeedleGate(const FilterList& filters) {
    for (std::size_t i = 0; i < filters.size() && i < kGated; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (filters[i].needles.empty())
            always_ |= bit;
        for (char c : filters[i].needles) {
            const auto b = static_cast<unsigned char>(c);
            filters_of_[b] |= bit;
            if (std::find(needles_.begin(), needles_.end(), b) == needles_.end())
                needles_.push_back(b);
        }
    }
}

std::uint64_t NeedleGate::candidates_long(std::string_view line) const {
    // One search for each needle byte, which stops where it first finds the
    // byte: a needle that is common in a line (a "#" in every hashtag, a "["
    // in every link) stops it once, and a byte whose filters are all let
    // through already is not looked for.
    std::uint64_t open = always_;
    for (unsigned char b : needles_) {
        const std::uint64_t keyed = filters_of_[b];
        if ((open & keyed) != keyed && std::memchr(line.data(), b, line.size()) != nullptr)
            open |= keyed;
    }
    return open;
}

}  // namespace dayleaf::quillmark
