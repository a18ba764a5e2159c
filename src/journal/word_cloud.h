// The word cloud's content below the window: which tags and words it shows,
// how large, and the page that shows them. The cloud component loads the page
// into its web view and maps clicks back through the link numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "journal/word_counts.h"
#include "util/regex.h"

namespace dayleaf {

inline constexpr long CLOUD_WORDS = 30;
inline constexpr int CLOUD_MIN_FONT_SIZE = 10;
inline constexpr int CLOUD_MAX_FONT_SIZE = 40;
// A word is shown only when it is longer than this (in characters), unless an
// include entry matches it.
inline constexpr std::size_t CLOUD_MIN_WORD_LENGTH = 5;

struct CloudItem {
    std::string text;
    long frequency;

    bool operator==(const CloudItem&) const = default;
};
using CloudItems = std::vector<CloudItem>;

// The ignore and include lists, compiled. An entry matches a whole word or
// tag, ignoring case; words that start with a file or web address never show.
class CloudFilter {
  public:
    CloudFilter();
    // Entries are lower-cased before they are compiled; an entry that is not
    // a valid expression is logged and matches nothing.
    void set_lists(std::vector<std::string> ignore, std::vector<std::string> include);
    void add_ignore(std::string entry);
    const std::vector<std::string>& ignore_list() const { return ignore_; }
    const std::vector<std::string>& include_list() const { return include_; }

    bool ignores(std::string_view text) const;
    bool includes(std::string_view text) const;
    bool special_ignores(std::string_view text) const;

  private:
    std::vector<std::string> ignore_;
    std::vector<std::string> include_;
    std::vector<Regex> regexes_ignore_;
    std::vector<Regex> regexes_include_;
    std::vector<Regex> regexes_special_ignore_words_;
};

// The pattern of one ignore or include entry: the entry with "$" appended,
// ignoring case; one that matches only the empty text when the entry is no
// valid expression (logged).
Regex compile_cloud_entry(std::string_view entry);

// `text` made an entry that matches only itself: a backslash before each of
// ()[]{}?*+-|^$\.&~# and before white space; commas and semicolons, which
// separate the stored entries, as the codes \x2c and \x3b.
std::string escape_cloud_entry(std::string_view text);

// The `count` most frequent items (ties in order of first appearance),
// ordered by the locale's collation of their texts. Empty for count <= 0.
CloudItems select_most_frequent_words(const std::vector<Counted>& items, long count);

// The font size in pixels of an item of a list whose frequencies range from
// `smallest` to `largest`: 10 for the least, 40 for the most frequent.
int cloud_font_size(long frequency, long smallest, long largest);

struct CloudContent {
    CloudItems tags;
    CloudItems words;
};

// The tags not ignored, at most `max_tags`; the words of at least five
// characters (or included), neither ignored nor shown as a tag, at most
// CLOUD_WORDS.
CloudContent select_cloud_content(const JournalCounts& counts, const CloudFilter& filter,
                                  long max_tags);

struct CloudStyle {
    std::string font;
    std::string foreground;
    std::string background;
};

// The cloud's page: headings "Tags" and "Words" (each only with items), every
// item a link "/#search-N" where N is its place among the tags followed by
// the words.
std::string cloud_page(const CloudContent& content, const CloudStyle& style);

}  // namespace dayleaf
