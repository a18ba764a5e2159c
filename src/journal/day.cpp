#include "journal/day.h"

#include <algorithm>
#include <unordered_map>

#include "journal/hashtag.h"
#include "journal/month.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// Taken off both ends of every word counted by the word cloud and statistics.
constexpr std::u32string_view kSpecialChars = U".|-!\"&/()=?*+~#_:;,<>^°`{}[]\\";

// Upper and lower case one code point at a time, so that a position in the
// converted text can be traced back to the code point it came from. The full
// mappings apply (ß becomes SS), as for unicode::upper on the whole text.
const std::string& converted(char32_t c, bool to_upper) {
    thread_local std::unordered_map<char32_t, std::string> upper_cache;
    thread_local std::unordered_map<char32_t, std::string> lower_cache;
    auto& cache = to_upper ? upper_cache : lower_cache;
    auto it = cache.find(c);
    if (it == cache.end()) {
        std::string one = unicode::encode(c);
        it = cache.emplace(c, to_upper ? unicode::upper(one) : unicode::lower(one)).first;
    }
    return it->second;
}

void append_upper(std::string& out, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
            ++pos;
        } else {
            out += converted(unicode::next(text, pos), true);
        }
    }
}

std::string upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_upper(out, text);
    return out;
}

bool contains_upper(std::string_view haystack, std::string_view needle_upper) {
    return upper(haystack).find(needle_upper) != std::string::npos;
}

// The byte length of `line`'s beginning whose lower case is `prefix` (which is
// lower case), or npos.
std::size_t prefix_ignoring_case(std::string_view line, std::string_view prefix) {
    std::string lowered;
    std::size_t pos = 0;
    while (lowered.size() < prefix.size()) {
        if (pos >= line.size())
            return std::string::npos;
        auto b = static_cast<unsigned char>(line[pos]);
        if (b < 0x80) {
            lowered.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++pos;
        } else {
            lowered += converted(unicode::next(line, pos), false);
        }
        if (!prefix.starts_with(std::string_view(lowered).substr(0, prefix.size()))) {
            return std::string::npos;
        }
    }
    return lowered.size() == prefix.size() ? pos : std::string::npos;
}

std::string first_snippet(std::string_view text) {
    return get_text_with_dots(text, 0, TEXT_RESULT_LENGTH);
}

}  // namespace

Day::Day(Month& month, int day_number, DayContent content)
    : month_(month), day_number_(day_number), content_(std::move(content)) {
    // Journals of old kept their tags in a map under "Tags"; each becomes a
    // category of its own, and the month is written in the current form at the
    // next save.
    if (DayContent::Entries* legacy = content_.find("Tags")) {
        std::vector<std::string> tags = legacy->value_or(std::vector<std::string>{});
        content_.erase("Tags");
        for (const std::string& tag : tags)
            content_.set(tag, std::nullopt);
        month_.set_edited(true);
    }
}

Date Day::date() const {
    return Date{month_.year_number(), month_.month_number(), day_number_};
}

bool Day::has_text() const {
    const std::string& t = content_.text;
    for (std::size_t pos = 0; pos < t.size();) {
        if (!unicode::is_space(unicode::next(t, pos)))
            return true;
    }
    return false;
}

bool Day::empty() const {
    return content_.categories.empty() && !has_text();
}

std::vector<std::string> Day::hashtags() const {
    std::vector<std::string> tags;
    const std::string& t = content_.text;
    // Every hashtag starts with "#" or the fullwidth sign, whose UTF-8 form
    // ends in 0x83; a text with neither needs no scan.
    if (t.find('#') == std::string::npos && t.find("\xEF\xBC\x83") == std::string::npos) {
        return tags;
    }
    HASHTAG().for_each(t, [&](const Match& m) { tags.push_back(unicode::lower(m.group(3))); });
    return tags;
}

std::vector<std::string> Day::categories() const {
    std::vector<std::string> out;
    for (auto& [name, entries] : get_category_content_pairs())
        out.push_back(std::move(name));
    return out;
}

std::vector<std::string> Day::get_entries(const std::string& category) const {
    const DayContent::Entries* entries = content_.find(category);
    if (!entries || !*entries)
        return {};
    std::vector<std::string> out = **entries;
    std::sort(out.begin(), out.end());
    return out;
}

CategoryPairs Day::get_category_content_pairs() const {
    CategoryPairs pairs;
    pairs.reserve(content_.categories.size());
    for (const auto& [name, entries] : content_.categories) {
        pairs.emplace_back(name, entries.value_or(std::vector<std::string>{}));
    }
    for (std::string& tag : hashtags()) {
        auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const auto& pair) { return pair.first == tag; });
        if (it != pairs.end()) {
            it->second.clear();
        } else {
            pairs.emplace_back(std::move(tag), std::vector<std::string>{});
        }
    }
    return pairs;
}

std::vector<std::string> Day::get_words(bool with_special_chars) const {
    std::string all = content_.text;
    all += ' ';
    bool first = true;
    for (const auto& [name, entries] : get_category_content_pairs()) {
        if (!first)
            all += ' ';
        first = false;
        all += name;
        for (const std::string& entry : entries) {
            all += ' ';
            all += entry;
        }
    }
    std::vector<std::string> words = unicode::split_whitespace(all);
    if (with_special_chars)
        return words;
    std::vector<std::string> stripped;
    stripped.reserve(words.size());
    for (const std::string& word : words) {
        std::string w = unicode::strip_chars(word, kSpecialChars);
        if (!w.empty())
            stripped.push_back(std::move(w));
    }
    return stripped;
}

std::size_t Day::get_number_of_words() const {
    return get_words(true).size();
}

std::size_t Day::replace_all(std::string_view old_text, std::string_view new_text) {
    if (old_text.empty())
        return 0;
    return replace_all(literal_pattern_ignoring_case(old_text), new_text);
}

std::size_t Day::replace_all(const Regex& old_pattern, std::string_view new_text) {
    std::size_t count = 0;
    std::string replaced = old_pattern.sub(
        [&](const Match&) {
            ++count;
            return std::string(new_text);
        },
        content_.text);
    if (count > 0)
        content_.text = std::move(replaced);
    return count;
}

SearchResult Day::search(std::string_view text, const std::vector<std::string>& tags) const {
    std::string date_text = str();
    std::vector<std::string> results;
    if (text.empty()) {
        bool text_wanted = false;
        for (const auto& [name, entries] : get_category_content_pairs()) {
            std::string escaped = escape_tag(name);
            for (const std::string& tag : tags) {
                if (escaped != tag)
                    continue;
                if (entries.empty()) {
                    text_wanted = true;
                } else {
                    results.insert(results.end(), entries.begin(), entries.end());
                }
            }
        }
        if (text_wanted) {
            std::vector<std::string> lines = get_search_results_for_tags(content_.text, tags);
            results.insert(results.end(), lines.begin(), lines.end());
            if (results.empty())
                results.push_back(first_snippet(content_.text));
        }
    } else if (date_text.find(text) != std::string::npos) {
        results.push_back(first_snippet(content_.text));
    } else {
        if (auto snippet = search_in_text(text))
            results.push_back(std::move(*snippet));
        std::vector<std::string> more = search_in_categories(text);
        results.insert(results.end(), more.begin(), more.end());
    }
    return {std::move(date_text), std::move(results)};
}

std::optional<std::string> Day::search_in_text(std::string_view text) const {
    auto range = find_ignoring_case(content_.text, text);
    if (!range)
        return std::nullopt;
    std::string found = unicode::substr(content_.text, range->first, range->second);
    return get_text_with_dots(content_.text, range->first, range->second, found);
}

std::vector<std::string> Day::search_in_categories(std::string_view text) const {
    std::string needle = upper(text);
    std::vector<std::string> results;
    for (const auto& [name, entries] : get_category_content_pairs()) {
        bool name_matches = contains_upper(name, needle);
        if (entries.empty()) {
            if (name_matches)
                results.push_back(name);
            continue;
        }
        for (const std::string& entry : entries) {
            if (name_matches || contains_upper(entry, needle))
                results.push_back(entry);
        }
    }
    return results;
}

Regex literal_pattern_ignoring_case(std::string_view text) {
    return Regex(Regex::escape(text), kIgnoreCase);
}

std::string get_text_with_dots(std::string_view text, std::size_t start, std::size_t end,
                               std::string_view found) {
    constexpr std::size_t kHalf = TEXT_RESULT_LENGTH / 2;
    std::u32string t = unicode::to_u32(text);
    std::size_t length = t.size();
    std::size_t b1 = std::min(start > kHalf ? start - kHalf : 0, length);
    std::size_t b2 = std::min(start, length);
    std::size_t b3 = std::min(end, length);
    std::size_t b4 = std::min(length, end + kHalf);

    std::size_t from = b1;
    bool found_break = false;
    for (std::size_t i = b2; i > b1; --i) {
        if (t[i - 1] == U'\n') {
            from = i - 1;
            found_break = true;
            break;
        }
    }
    if (!found_break) {
        for (std::size_t i = b1; i < b2; ++i) {
            if (t[i] == U' ') {
                from = i;
                break;
            }
        }
    }

    std::size_t to = b4;
    found_break = false;
    for (std::size_t i = b3; i < b4; ++i) {
        if (t[i] == U'\n') {
            to = i;
            found_break = true;
            break;
        }
    }
    if (!found_break) {
        for (std::size_t i = b4; i > b3; --i) {
            if (t[i - 1] == U' ') {
                to = i - 1;
                break;
            }
        }
    }

    std::u32string piece = from < to ? t.substr(from, to - from) : std::u32string();
    std::replace(piece.begin(), piece.end(), U'\n', U' ');
    std::string result;
    if (from > 0)
        result += "... ";
    result += unicode::from_u32(piece);
    if (to < length)
        result += " ...";
    if (!found.empty()) {
        result = unicode::replace_all(result, found, "STARTBOLD" + std::string(found) + "ENDBOLD");
    }
    return result;
}

std::vector<std::string> get_search_results_for_tags(std::string_view text,
                                                     const std::vector<std::string>& tags) {
    std::vector<std::string> results;
    bool text_wanted = false;
    for (const std::string& raw_line : unicode::splitlines(text)) {
        std::string line = unicode::strip(raw_line);
        std::string lowered = unicode::lower(line);
        bool alone = false;
        bool inside = false;
        for (const std::string& tag : tags) {
            std::string sign_and_tag = "#" + tag;
            alone = alone || lowered == sign_and_tag;
            inside = inside || lowered.find(sign_and_tag) != std::string::npos;
        }
        if (alone) {
            text_wanted = true;
            continue;
        }
        if (!inside)
            continue;
        std::string_view rest = line;
        for (const std::string& tag : tags) {
            for (const char* suffix : {": ", ":", ""}) {
                std::size_t n = prefix_ignoring_case(rest, "#" + tag + suffix);
                if (n != std::string::npos)
                    rest.remove_prefix(n);
            }
        }
        results.push_back(unicode::substr(unicode::strip(rest), 0, TEXT_RESULT_LENGTH));
    }
    if (text_wanted)
        results.push_back(first_snippet(text));
    return results;
}

std::optional<std::pair<std::size_t, std::size_t>> find_ignoring_case(std::string_view text,
                                                                      std::string_view needle) {
    std::string wanted = upper(needle);
    if (wanted.empty())
        return std::pair<std::size_t, std::size_t>{0, 0};
    thread_local std::string haystack;
    haystack.clear();
    haystack.reserve(text.size());
    append_upper(haystack, text);
    std::size_t at = haystack.find(wanted);
    if (at == std::string::npos)
        return std::nullopt;

    // Trace the hit back to the code points whose upper case it covers.
    std::size_t produced = 0;
    std::size_t index = 0;
    std::size_t first = std::string::npos;
    std::string one;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        std::size_t here = pos;
        unicode::next(text, pos);
        one.clear();
        append_upper(one, text.substr(here, pos - here));
        produced += one.size();
        if (first == std::string::npos && produced > at)
            first = index;
        if (produced >= at + wanted.size())
            return std::pair{first, index + 1};
    }
    return std::nullopt;
}

}  // namespace dayleaf
