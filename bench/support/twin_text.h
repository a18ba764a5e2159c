// Twin texts for converter benchmarks: the same journal written once in
// Quillmark markup and once in CommonMark, generated together from one random
// stream, so that the two differ only in how the marks are spelled (titles,
// italics, numbered items, links, quotes). A yardstick converter then reads the
// same words, paragraphs, lists and links as ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dayleaf::bench {

enum class TwinKind {
    // Days of plain paragraphs (80 words, one bold and one italic word each),
    // a title per day and a two-item list: what a diary mostly holds.
    diary,
    // Days heavy in lists (nested and numbered), tables, links, e-mail
    // addresses, quotes and verbatim blocks.
    structured,
};

struct TwinPair {
    std::string quillmark;
    std::string markdown;
};

// At least `bytes` of Quillmark text, whole days only. The same arguments give
// the same texts on every machine.
TwinPair make_twins(TwinKind kind, std::size_t bytes, std::uint64_t seed = 20240501);

}  // namespace dayleaf::bench
