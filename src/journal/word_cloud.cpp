/*
 * Chooses the tags and words for the cloud and renders them as an HTML page. select_cloud_content
 * ranks the journal's counts by frequency, lets CloudFilter reject entries and returns the
 * survivors in collation order; cloud_page then turns them into links with sizes. Tags come before
 * words in both steps, because the shown tags decide which words are left out and because the link
 * numbers run on from one list to the other.
 */
#include "journal/word_cloud.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"
#include "util/utils.h"

namespace dayleaf {

namespace {

// Addresses of files and web pages are no words worth showing.
constexpr std::string_view kSpecialIgnore[] = {"file://.*", "https?://.*"};

bool any_matches(const std::vector<Regex>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const Regex& r) { return r.match(text).has_value(); });
}

// An invalid entry still yields a pattern, so the result matches the entries index by index.
std::vector<Regex> compile_all(const std::vector<std::string>& entries) {
    std::vector<Regex> out;
    out.reserve(entries.size());
    for (const std::string& entry : entries)
        out.push_back(compile_cloud_entry(entry));
    return out;
}

// Walks the items from the most to the least frequent (ties in their order)
// and keeps the first `count` that `keep` accepts, ordered by collation.
// Filtering while walking is the same as filtering first, and asks the
// patterns only about the items near the top.
template <typename Keep>
CloudItems select_filtered(const std::vector<Counted>& items, long count, Keep keep) {
    if (count <= 0)
        return {};
    std::vector<std::uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, so the items themselves stay in place. The index breaks ties, which makes the
    // order definite although std::sort is not stable: counts 3, 5, 3 give the order 1, 0, 2.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return items[a].count != items[b].count ? items[a].count > items[b].count : a < b;
    });
    std::vector<std::pair<std::string, CloudItem>> keyed;
    for (std::uint32_t i : order) {
        // The limit counts accepted items, so a rejected one takes no place in the cloud.
        if (static_cast<long>(keyed.size()) >= count)
            break;
        if (!keep(items[i].text))
            continue;
        keyed.emplace_back(safe_strxfrm(items[i].text),
                           CloudItem{std::string(items[i].text), items[i].count});
    }
    // Stable, so items with equal collation keys stay in order of frequency.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    CloudItems out;
    out.reserve(keyed.size());
    for (auto& [key, item] : keyed)
        out.push_back(std::move(item));
    return out;
}

std::string cloud_list(const CloudItems& items, std::size_t& link_index) {
    if (items.empty())
        return {};
    // Sizes are relative to the list being rendered, so tags and words are scaled apart from each
    // other.
    auto [smallest, largest] = std::minmax_element(
        items.begin(), items.end(),
        [](const CloudItem& a, const CloudItem& b) { return a.frequency < b.frequency; });
    std::vector<std::string> elements;
    elements.reserve(items.size());
    for (const CloudItem& item : items) {
        int size = cloud_font_size(item.frequency, smallest->frequency, largest->frequency);
        // The counter belongs to the caller and goes on across lists: after three tags, numbered 0
        // to 2, the first word gets "search-3". Resolving a link means counting through the tags
        // and then the words in this same order.
        elements.push_back("<a href=\"/#search-" + std::to_string(link_index++) +
                           "\"><span style=\"font-size:" + std::to_string(size) + "px\">" +
                           escape_html(item.text) + "</span></a>&#160;");
    }
    return unicode::join(elements, "\n");
}

}  // namespace

Regex compile_cloud_entry(std::string_view entry) {
    try {
        // The added "$" makes the match reach the end of the text, so the entry "work" does not
        // hit "workshop".
        return Regex(std::string(entry) + "$", kIgnoreCase);
    } catch (const RegexError&) {
        log::warning("\"" + std::string(entry) + "\" is not a valid regular expression");
        // This pattern matches only an empty text, so a bad entry filters no word and the other
        // entries keep working.
        return Regex("^$");
    }
}

std::string escape_cloud_entry(std::string_view text) {
    static constexpr std::string_view kSpecial = "()[]{}?*+-|^$\\.&~#";
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        char32_t c = unicode::next(text, pos);
        // The stored list is split at commas and semicolons; written as
        // character codes they survive being read back.
        if (c == ',' || c == ';') {
            out += c == ',' ? "\\x2c" : "\\x3b";
            continue;
        }
        if ((c < 0x80 && kSpecial.find(static_cast<char>(c)) != std::string_view::npos) ||
            unicode::is_space(c))
            out += '\\';
        out.append(text.substr(start, pos - start));
    }
    return out;
}

CloudFilter::CloudFilter() {
    // Kept apart from the user's lists, so set_lists and add_ignore leave these patterns as they
    // are.
    for (std::string_view pattern : kSpecialIgnore)
        regexes_special_ignore_words_.emplace_back(pattern);
}

void CloudFilter::set_lists(std::vector<std::string> ignore, std::vector<std::string> include) {
    for (auto* list : {&ignore, &include}) {
        for (std::string& entry : *list)
            entry = unicode::lower(entry);
    }
    ignore_ = std::move(ignore);
    include_ = std::move(include);
    // The parameters have been moved from by now, so the patterns are compiled from the members.
    regexes_ignore_ = compile_all(ignore_);
    regexes_include_ = compile_all(include_);
}

void CloudFilter::add_ignore(std::string entry) {
    // Compiled before the entry is moved away. The entry is stored in the case it was given,
    // unlike in set_lists, but matching ignores case anyway.
    regexes_ignore_.push_back(compile_cloud_entry(entry));
    ignore_.push_back(std::move(entry));
}

bool CloudFilter::ignores(std::string_view text) const {
    return any_matches(regexes_ignore_, text);
}

bool CloudFilter::includes(std::string_view text) const {
    return any_matches(regexes_include_, text);
}

bool CloudFilter::special_ignores(std::string_view text) const {
    return any_matches(regexes_special_ignore_words_, text);
}

CloudItems select_most_frequent_words(const std::vector<Counted>& items, long count) {
    return select_filtered(items, count, [](std::string_view) { return true; });
}

int cloud_font_size(long frequency, long smallest, long largest) {
    // With equal frequencies the divisor becomes 1 and the numerator is 0, so every item gets the
    // smallest size.
    double delta = largest - smallest == 0 ? 1.0 : static_cast<double>(largest - smallest);
    // Linear between the two sizes and cut to whole pixels: frequency 6 in a range of 2 to 10 lies
    // at 4 / 8, halfway up.
    return static_cast<int>(CLOUD_MIN_FONT_SIZE + static_cast<double>(frequency - smallest) /
                                                      delta *
                                                      (CLOUD_MAX_FONT_SIZE - CLOUD_MIN_FONT_SIZE));
}

CloudContent select_cloud_content(const JournalCounts& counts, const CloudFilter& filter,
                                  long max_tags) {
    CloudContent content;
    content.tags = select_filtered(counts.tags(), max_tags,
                                   [&](std::string_view tag) { return !filter.ignores(tag); });
    std::unordered_set<std::string> shown_tags;
    for (const CloudItem& tag : content.tags)
        shown_tags.insert(tag.text);
    std::string key;
    content.words = select_filtered(counts.words(), CLOUD_WORDS, [&](std::string_view word) {
        // The include list only lifts the length limit. An included word can still be dropped by
        // the ignore patterns below.
        if (unicode::length(word) < CLOUD_MIN_WORD_LENGTH && !filter.includes(word))
            return false;
        if (filter.ignores(word) || filter.special_ignores(word))
            return false;
        // A word is left out when the same text with "#" in front is among the shown tags:
        // "#garden" hides "garden". A tag that was filtered out or fell below the limit hides
        // nothing.
        key.assign("#").append(word);
        return !shown_tags.contains(key);
    });
    return content;
}

std::string cloud_page(const CloudContent& content, const CloudStyle& style) {
    std::size_t link_index = 0;
    // The tags must be rendered before the words, since both calls advance the same link counter.
    std::string tags = cloud_list(content.tags, link_index);
    std::string words = cloud_list(content.words, link_index);
    std::vector<std::string> parts = {
        "<html><head>",
        "<style type=\"text/css\">\n"
        ":root { color-scheme: light dark; --fgcolor: " +
            style.foreground + "; --bgcolor: " + style.background +
            "; }\n"
            "body { font-family: " +
            style.font +
            "; text-align: center; background: var(--bgcolor); color: var(--fgcolor); }\n"
            "a { color: var(--fgcolor); text-decoration: none; }\n"
            "h1 { border-bottom: 1px solid grey; margin: 0; margin-bottom: 8px; padding: 0; "
            "font-size: 15px; line-height: 1; text-align: left; font-weight: normal; }\n"
            "</style>",
        "</head>",
        "<body>",
    };
    auto heading = [](const char* translated) {
        return std::string("<h1>&#160;") + translated + "</h1>";
    };
    // An empty list loses its heading too, so a cloud without tags starts directly with the words.
    if (!content.tags.empty()) {
        parts.push_back(heading(_("Tags")));
        parts.push_back(tags);
        parts.push_back("");
        parts.push_back("<br />\n<br />\n<br />\n");
    }
    if (!content.words.empty()) {
        parts.push_back(heading(_("Words")));
        parts.push_back(words);
    }
    parts.push_back("</body></html>");
    return unicode::join(parts, "\n");
}

}  // namespace dayleaf
