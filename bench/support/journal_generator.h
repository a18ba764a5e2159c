// A deterministic synthetic journal for benchmarks: thirty years of daily
// entries (about 11,000 days, 15-20 MB of day text) with hashtags, categories
// with entries, titles, lists, tables, links, formatting and non-ASCII text.
// The same options give the same journal, byte for byte, on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "journal/month.h"

namespace dayleaf::bench {

struct GeneratorOptions {
    int first_year = 1995;
    int years = 30;
    std::uint64_t seed = 20240501;
};

struct JournalSize {
    std::size_t months = 0;
    std::size_t days = 0;
    // Bytes of day text (the "text" entries only).
    std::size_t text_bytes = 0;
};

// The journal in memory, every month unedited.
MonthMap generate_journal(const GeneratorOptions& options = {});

JournalSize measure(const MonthMap& months);

// Writes every month into `directory` (created when missing) with the month
// file protocol. Returns the bytes of the month files.
std::size_t write_journal(MonthMap& months, const std::string& directory);

}  // namespace dayleaf::bench
