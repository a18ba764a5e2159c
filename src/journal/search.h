// Journal search below the window: what a query typed into the search box
// means, which days a search looks at, and the result snippets in the forms
// the result list and the command line show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "journal/day.h"

namespace dayleaf {

// A parsed query: the text to look for and the escaped tags the days must
// carry.
struct SearchQuery {
    std::string text;
    std::vector<std::string> tags;

    bool operator==(const SearchQuery&) const = default;
};

// Words starting with "#" are tags (every leading "#" dropped, the rest
// lower-cased). With at least one tag the text is the other words joined by
// single blanks; without tags it is the query exactly as typed.
SearchQuery parse_search_query(std::string_view query);

// The days (of `days`, in their order) whose escaped categories include
// every tag; all of `days` when there are no tags.
std::vector<Day*> days_with_tags(const std::vector<Day*>& days,
                                 const std::vector<std::string>& tags);

// Day::search for every day of days_with_tags, newest day first (`days` in
// date order); days without results are included with an empty list.
std::vector<SearchResult> search_days(const std::vector<Day*>& days, std::string_view text,
                                      const std::vector<std::string>& tags);

// A result snippet as Pango markup: the text escaped, the hit in bold.
std::string snippet_markup(std::string_view snippet);

// A result snippet as one line of plain text: the hit between `open` and
// `close`, line breaks and tabs as blanks.
std::string snippet_plain(std::string_view snippet, std::string_view open, std::string_view close);

}  // namespace dayleaf
