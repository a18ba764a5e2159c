#include "journal/search.h"

#include <algorithm>

#include "journal/hashtag.h"
#include "util/unicode.h"
#include "util/utils.h"

namespace dayleaf {

namespace {

constexpr std::string_view kStart = "STARTBOLD";
constexpr std::string_view kEnd = "ENDBOLD";

// Walks a snippet: plain pieces go to `text`, the markers to `bold` (true
// for the start). A marker that does not fit (a second start, an end without
// start, which only a day text naming the markers itself can produce) is
// plain text, so that every start has its end.
template <typename Text, typename Bold>
void walk_snippet(std::string_view snippet, Text text, Bold bold) {
    bool open = false;
    while (!snippet.empty()) {
        std::string_view marker = open ? kEnd : kStart;
        std::size_t at = snippet.find(marker);
        if (at == std::string_view::npos) {
            text(snippet);
            break;
        }
        text(snippet.substr(0, at));
        open = !open;
        bold(open);
        snippet.remove_prefix(at + marker.size());
    }
    if (open)
        bold(false);
}

}  // namespace

SearchQuery parse_search_query(std::string_view query) {
    SearchQuery parsed;
    std::vector<std::string> words;
    for (std::string& word : unicode::split_whitespace(query)) {
        if (word.front() == '#') {
            std::size_t first = word.find_first_not_of('#');
            parsed.tags.push_back(first == std::string::npos ? std::string()
                                                             : unicode::lower(word.substr(first)));
        } else {
            words.push_back(std::move(word));
        }
    }
    parsed.text = parsed.tags.empty() ? std::string(query) : unicode::join(words, " ");
    return parsed;
}

std::vector<Day*> days_with_tags(const std::vector<Day*>& days,
                                 const std::vector<std::string>& tags) {
    if (tags.empty())
        return days;
    std::vector<Day*> out;
    std::vector<std::string> keys;
    for (Day* d : days) {
        // The escaped categories are the escaped keys and the hashtags, which
        // are lower case and hold no blanks already.
        const std::vector<std::string>& hashtags = d->hashtags();
        keys.clear();
        for (const auto& [name, entries] : d->content().categories)
            keys.push_back(escape_tag(name));
        bool has_all = std::all_of(tags.begin(), tags.end(), [&](const std::string& tag) {
            return std::find(hashtags.begin(), hashtags.end(), tag) != hashtags.end() ||
                   std::find(keys.begin(), keys.end(), tag) != keys.end();
        });
        if (has_all)
            out.push_back(d);
    }
    return out;
}

std::vector<SearchResult> search_days(const std::vector<Day*>& days, std::string_view text,
                                      const std::vector<std::string>& tags) {
    std::vector<Day*> found = days_with_tags(days, tags);
    std::vector<SearchResult> results;
    results.reserve(found.size());
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        results.push_back((*it)->search(text, tags));
    return results;
}

std::string snippet_markup(std::string_view snippet) {
    std::string out;
    out.reserve(snippet.size() + 8);
    walk_snippet(
        snippet, [&](std::string_view piece) { out += escape_html(piece); },
        [&](bool start) { out += start ? "<b>" : "</b>"; });
    return out;
}

std::string snippet_plain(std::string_view snippet, std::string_view open, std::string_view close) {
    std::string out;
    out.reserve(snippet.size() + 8);
    walk_snippet(
        snippet,
        [&](std::string_view piece) {
            for (char c : piece)
                out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        },
        [&](bool start) { out += start ? open : close; });
    return out;
}

}  // namespace dayleaf
