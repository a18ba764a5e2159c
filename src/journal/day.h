// One day of a journal: its date, its text and its categories (the day content
// map), and the per-day operations that search, the word cloud, statistics and
// replace-all are built on.
//
// A Day belongs to exactly one Month, which owns it; the reference back to the
// month stays valid for the day's whole life. Texts are UTF-8; every position
// and length here is in code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal/day_content.h"
#include "util/date.h"

namespace dayleaf {

class Month;
class Regex;

// The length of search snippets.
inline constexpr std::size_t TEXT_RESULT_LENGTH = 42;

// Category name to its entries, in order; a category without entries (and a
// hashtag) has an empty list.
using CategoryPairs = std::vector<std::pair<std::string, std::vector<std::string>>>;
// A day's search results: the date as YYYY-MM-DD and the result snippets.
using SearchResult = std::pair<std::string, std::vector<std::string>>;

class Day {
  public:
    // A content map with a legacy "Tags" map is migrated: each tag becomes a
    // category without entries, and the month is marked edited.
    Day(Month& month, int day_number, DayContent content = {});
    Day(const Day&) = delete;
    Day& operator=(const Day&) = delete;

    Month& month() const { return month_; }
    int day_number() const { return day_number_; }
    Date date() const;

    const DayContent& content() const { return content_; }
    void set_content(DayContent content) {
        content_ = std::move(content);
        changed();
    }
    const std::string& text() const { return content_.text; }
    void set_text(std::string text) {
        content_.text = std::move(text);
        changed();
    }
    // Changes with every change of the content, and no two days (alive or
    // gone) ever share a value: caches keyed by a day's address and revision
    // cannot mistake a new day for an old one.
    std::uint64_t revision() const { return revision_; }

    // The text holds a character that is not white space.
    bool has_text() const;
    // No category and no text beyond white space.
    bool empty() const;
    // The tag texts of every hashtag of the text, lower-cased, in order, repeats kept.
    const std::vector<std::string>& hashtags() const;
    // The keys of get_category_content_pairs, in its order.
    std::vector<std::string> categories() const;
    // The entries of a category key, sorted by code point; empty when the key
    // is missing or holds no entries.
    std::vector<std::string> get_entries(const std::string& category) const;
    // Every category key in the map's order with its entries, then every
    // hashtag in order of first appearance with no entries; a hashtag equal to
    // a category key empties that key's list.
    CategoryPairs get_category_content_pairs() const;
    // The same pairs one by one, without copying them: f(name, entries),
    // where entries is null for a name without entries.
    void for_each_category_content(
        const std::function<void(const std::string& name, const std::vector<std::string>* entries)>&
            f) const;
    // The words of the text and of the categories with their entries. Without
    // special characters, each word loses the punctuation around it and words
    // that become empty are dropped.
    std::vector<std::string> get_words(bool with_special_chars) const;
    // Calls `fn` with each word of get_words, in order, without copying them.
    void for_each_word(bool with_special_chars,
                       const std::function<void(std::string_view)>& fn) const;
    std::size_t get_number_of_words() const;
    // Replaces every occurrence of old_text in the text, ignoring case, both
    // texts taken literally; categories are not touched. Returns the count.
    std::size_t replace_all(std::string_view old_text, std::string_view new_text);
    // The same with the old text already made a pattern (literal_pattern_ignoring_case),
    // for replacing in many days.
    std::size_t replace_all(const Regex& old_pattern, std::string_view new_text);

    // The results for a search text and a list of escaped tags (which the day
    // carries; the caller selects the days).
    SearchResult search(std::string_view text, const std::vector<std::string>& tags) const;
    // The snippet around the first occurrence of text, comparing in upper case.
    std::optional<std::string> search_in_text(std::string_view text) const;
    // Matching categories and entries, comparing in upper case.
    std::vector<std::string> search_in_categories(std::string_view text) const;

    // The date as YYYY-MM-DD.
    std::string str() const { return date().iso(); }

  private:
    void changed();

    Month& month_;
    int day_number_;
    DayContent content_;
    // The text's hashtags, found on first use after the text changed: search,
    // the tag pane and the word cloud ask for them again and again.
    mutable std::optional<std::vector<std::string>> hashtags_;
    std::uint64_t revision_;
};

// The snippet of `text` around the code points [start, end): at most about
// TEXT_RESULT_LENGTH / 2 code points on either side, cut at a line break or a
// blank, with "... " and " ..." where text was left out and line breaks as
// blanks. Every occurrence of `found` in the snippet is wrapped in STARTBOLD
// and ENDBOLD.
std::string get_text_with_dots(std::string_view text, std::size_t start, std::size_t end,
                               std::string_view found = {});

// The lines of `text` that carry one of the escaped tags as a hashtag, with
// the tag and a following colon taken off the front, each cut to
// TEXT_RESULT_LENGTH; the text's first snippet when a line is the tag alone.
std::vector<std::string> get_search_results_for_tags(std::string_view text,
                                                     const std::vector<std::string>& tags);

// `word` without the punctuation that word counts take off both of its ends.
std::string_view strip_special_chars(std::string_view word);

// A pattern that finds `text` literally, ignoring case.
Regex literal_pattern_ignoring_case(std::string_view text);

// Finds `needle` in `text` comparing the upper-case forms of both. Returns the
// occurrence as a code point range of `text`.
std::optional<std::pair<std::size_t, std::size_t>> find_ignoring_case(std::string_view text,
                                                                      std::string_view needle);

}  // namespace dayleaf
