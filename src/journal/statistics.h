// The counts of the statistics dialog (and of `dayleaf-cli stats`): the whole
// journal's and one day's, as rows of a translated label and a value text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dayleaf {

class Day;
class JournalCounts;

// (label, value) rows in display order.
using StatisticsRows = std::vector<std::pair<std::string, std::string>>;

// The journal's figures over its non-empty days in date order, with the word
// counts already brought up to date for exactly those days. Both must
// outlive the object.
class JournalStatistics {
  public:
    JournalStatistics(const std::vector<Day*>& days, const JournalCounts& counts)
        : days_(days), counts_(counts) {}

    long get_number_of_words() const;
    long get_number_of_distinct_words() const;
    // Edited days.
    long get_number_of_entries() const;
    long get_number_of_chars() const;
    // Calendar days from the first to the last non-empty day, both included.
    long get_number_of_usage_days() const;
    std::string get_average_number_of_words() const;
    std::string get_edit_percentage() const;

    StatisticsRows overall_pairs() const;
    // The rows of one day: words, lines and letters.
    static StatisticsRows day_pairs(const Day& day);

  private:
    const std::vector<Day*>& days_;
    const JournalCounts& counts_;
};

// The double nearest to `value` rounded to two decimal places, as the
// shortest text that reads back as it, with at least one digit after the
// point (12.5, 12.0, 33.33).
std::string format_rounded(double value);

// Lines of a text, split at every line boundary of Unicode; a final boundary
// starts no further line and an empty text has none.
std::size_t count_lines(std::string_view text);

}  // namespace dayleaf
