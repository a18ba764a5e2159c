// The word and tag counts of a whole journal, kept from one call to the next
// so that counting again after an edit reads only the days that changed.
//
// Each day's counts are stored under the day's address together with its
// revision (Day::revision); update() counts a day again only when the
// revision moved, drops the days that are gone, and sums the stored counts.
// Words are those of Day::for_each_word without special characters,
// lower-cased; a tag is "#" and the escaped name (escape_tag) of each of the
// day's categories and hashtags, counted once per day.
//
// The texts handed out by words() and tags() stay valid until the object is
// destroyed; the counts are those of the last update().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dayleaf {

class Day;

struct Counted {
    std::string_view text;
    long count;
};

class JournalCounts {
  public:
    JournalCounts();
    ~JournalCounts();
    JournalCounts(const JournalCounts&) = delete;
    JournalCounts& operator=(const JournalCounts&) = delete;

    // Brings the counts in line with `days`: the journal's non-empty days in
    // date order (the order decides which word appears first).
    void update(const std::vector<Day*>& days);

    // Every word with its number of occurrences, in order of first appearance.
    std::vector<Counted> words() const;
    // Every tag key ("#" and the escaped tag) with the number of days that
    // carry it, in order of first appearance.
    std::vector<Counted> tags() const;
    // words() as owned texts (the journal's word count map).
    std::vector<std::pair<std::string, long>> word_count_dict() const;

    std::size_t distinct_words() const { return word_order_.size(); }
    // The sum of the days' get_number_of_words.
    long total_words() const { return total_words_; }
    // The sum of the lengths of the days' texts, in code points.
    long total_letters() const { return total_letters_; }
    // How many days the last update() had to count.
    std::size_t recounted_days() const { return recounted_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint32_t> word_order_;
    std::vector<std::uint32_t> tag_order_;
    long total_words_ = 0;
    long total_letters_ = 0;
    std::size_t recounted_ = 0;
};

}  // namespace dayleaf
