#include "quillmark/needle_gate.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dayleaf::quillmark {

namespace {

std::string ascii_needles(const FilterList& filters) {
    std::string bytes;
    for (std::size_t i = 0; i < filters.size() && i < NeedleGate::kGated; ++i) {
        for (char c : filters[i].needles) {
            if (static_cast<unsigned char>(c) < 0x80)
                bytes.push_back(c);
        }
    }
    return bytes;
}

}  // namespace

NeedleGate::NeedleGate(const FilterList& filters)
    : ascii_bytes_(ascii_needles(filters)), ascii_(ascii_bytes_) {
    for (std::size_t i = 0; i < filters.size() && i < kGated; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (filters[i].needles.empty())
            always_ |= bit;
        for (char c : filters[i].needles) {
            const auto b = static_cast<unsigned char>(c);
            filters_of_[b] |= bit;
            if (b < 0x80) {
                ascii_keyed_ |= bit;
            } else if (std::find(others_.begin(), others_.end(), b) == others_.end()) {
                others_.push_back(b);
            }
        }
    }
}

std::uint64_t NeedleGate::candidates_long(std::string_view line) const {
    std::uint64_t open = always_;
    // Once every filter keyed within ASCII is let through, the other bytes
    // of ASCII tell nothing more; and a byte found is not looked for again
    // (its filters are all let through), so that a long line full of one
    // needle, a "[" in every link, is read once rather than stopped at each.
    AsciiByteSet wanted = ascii_;
    for (std::size_t at = wanted.find(line); at != AsciiByteSet::npos;
         at = wanted.find(line, at + 1)) {
        open |= filters_of_[static_cast<unsigned char>(line[at])];
        if ((open & ascii_keyed_) == ascii_keyed_)
            break;
        std::string rest;
        for (char c : ascii_bytes_) {
            const std::uint64_t keyed = filters_of_[static_cast<unsigned char>(c)];
            if ((open & keyed) != keyed)
                rest.push_back(c);
        }
        wanted = AsciiByteSet(rest);
    }
    for (unsigned char b : others_) {
        const std::uint64_t keyed = filters_of_[b];
        if ((open & keyed) != keyed && std::memchr(line.data(), b, line.size()) != nullptr)
            open |= keyed;
    }
    return open;
}

}  // namespace dayleaf::quillmark
