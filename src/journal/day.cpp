/*
 * Holds the behaviour of one journal day: its word lists, its categories, replacing in its text,
 * and searching. A search upper-cases its text into a Needle; find_hit compares it with the upper
 * case of the day's text and maps the hit back to the original characters, and text_with_dots cuts
 * the snippet around them. Hashtags are read from the text on first use and cached; changed()
 * drops that cache and takes a new revision number, so it belongs after a change of the content.
 * The category walks join the stored keys with the hashtags, where a hashtag equal to a key hides
 * that key's entries.
 */
#include "journal/day.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "journal/hashtag.h"
#include "journal/month.h"
#include "journal/text_case.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// Taken off both ends of every word counted by the word cloud and statistics:
// these 28 ASCII characters and the degree sign.
constexpr std::string_view kSpecialAscii = ".|-!\"&/()=?*+~#_:;,<>^`{}[]\\";
constexpr std::string_view kDegreeSign = "\xC2\xB0";

// The characters given must be ASCII. A byte of 0x80 or more would index past the 128 entries,
// which stops the build, since both tables below are computed at compile time.
constexpr std::array<bool, 128> make_table(std::string_view chars) {
    std::array<bool, 128> table{};
    for (char c : chars)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 128> kSpecial = make_table(kSpecialAscii);
// White space among the ASCII characters, as str.split sees it.
constexpr std::array<bool, 128> kAsciiSpace = make_table("\t\n\v\f\r\x1c\x1d\x1e\x1f ");

// Only the ends are stripped, so "(e-mail)," becomes "e-mail" and "20°" becomes "20", while "20°C"
// stays whole. A word of nothing but special characters ends up empty. The result is a view into
// the caller's text.
std::string_view strip_special(std::string_view word) {
    auto special_at_front = [&]() {
        if (word.empty())
            return std::size_t{0};
        auto b = static_cast<unsigned char>(word.front());
        if (b < 0x80)
            return kSpecial[b] ? std::size_t{1} : std::size_t{0};
        return word.starts_with(kDegreeSign) ? kDegreeSign.size() : std::size_t{0};
    };
    auto special_at_back = [&]() {
        if (word.empty())
            return std::size_t{0};
        // In UTF-8 a byte below 0x80 is always a character by itself, so looking at the last byte
        // alone is enough to tell an ASCII character from the end of a longer one.
        auto b = static_cast<unsigned char>(word.back());
        if (b < 0x80)
            return kSpecial[b] ? std::size_t{1} : std::size_t{0};
        return word.ends_with(kDegreeSign) ? kDegreeSign.size() : std::size_t{0};
    };
    while (std::size_t n = special_at_front())
        word.remove_prefix(n);
    while (std::size_t n = special_at_back())
        word.remove_suffix(n);
    return word;
}

// Where the character of the original text lies whose upper case holds byte
// `offset` of the upper-cased text.
struct Origin {
    std::size_t index;       // code point index
    std::size_t byte;        // its first byte
    std::size_t byte_after;  // the byte after it
};

// The marks must be in rising order of `out`, and the bytes between two marks must be ASCII, one
// byte in both texts. For "aßb", upper-cased "ASSB", the mark of ß has index 1, in 1, in_length 2,
// out 1 and out_length 2. Offset 2 lies within it and gives ß as a whole; offset 3 is 0 bytes past
// it and gives index 2, byte 3, which is "b".
Origin origin_of(const std::vector<CaseMark>& marks, std::size_t offset) {
    auto it = std::upper_bound(marks.begin(), marks.end(), offset,
                               [](std::size_t o, const CaseMark& m) { return o < m.out; });
    // No mark lies at or before the offset, so everything up to it is ASCII, and code point, byte
    // and upper-cased offset are the same number.
    if (it == marks.begin())
        return {offset, offset, offset + 1};
    const CaseMark& m = *std::prev(it);
    if (offset < m.out + m.out_length)
        return {m.index, m.in, m.in + m.in_length};
    std::size_t ascii = offset - (m.out + m.out_length);
    std::size_t byte = m.in + m.in_length + ascii;
    return {m.index + 1 + ascii, byte, byte + 1};
}

// An occurrence found by comparing upper cases, in code points and in bytes.
struct Hit {
    std::size_t start;
    std::size_t end;
    std::size_t start_byte;
    std::size_t end_byte;
};

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The first offset where `wanted` (upper case, ASCII only)
// stands in `text` with ASCII letters compared without case, or npos.
std::size_t find_ascii_ignoring_case(std::string_view text, std::string_view wanted) {
    char first = wanted[0];
    bool letter = first >= 'A' && first <= 'Z';
    auto next_of = [&](char c, std::size_t from) {
        if (from >= text.size())
            return std::string_view::npos;
        const void* p = std::memchr(text.data() + from, c, text.size() - from);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text.data())
                 : std::string_view::npos;
    };
    std::size_t next_upper = next_of(first, 0);
    std::size_t next_lower =
        letter ? next_of(static_cast<char>(first | 0x20), 0) : std::string_view::npos;
    while (true) {
        std::size_t at = std::min(next_upper, next_lower);
        // The other candidate lies even further on, so when the nearer one leaves too little room,
        // no later match can fit either.
        if (at == std::string_view::npos || at + wanted.size() > text.size())
            return std::string_view::npos;
        bool same = true;
        for (std::size_t i = 1; i < wanted.size() && same; ++i) {
            char c = text[at + i];
            same = (c >= 'a' && c <= 'z' ? static_cast<char>(c ^ 0x20) : c) == wanted[i];
        }
        if (same)
            return at;
        // Only the candidate just tried moves on. The other one still lies ahead and needs no
        // second scan, which keeps the memchr work to one pass over the text for each form.
        if (at == next_upper)
            next_upper = next_of(first, at + 1);
        else
            next_lower = next_of(static_cast<char>(first | 0x20), at + 1);
    }
}

// Whether a character beyond ASCII has an upper case with ASCII in it (ß, ı,
// ﬁ and a dozen more).
bool upper_holds_ascii(char32_t c) {
    const std::string& up = case_of(c, true);
    return std::any_of(up.begin(), up.end(),
                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

// Whether `text` holds, before byte `limit`, a character beyond ASCII whose
// upper case holds ASCII.
bool ascii_from_beyond_before(std::string_view text, std::size_t limit) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // An offset of npos, from a search that found nothing, becomes the text's size here, so that
    // the whole text is checked.
    limit = std::min(limit, text.size());
    std::size_t pos = 0;
    while (pos < limit) {
        // Skips eight bytes at once while none has its top bit set, which means they are all
        // ASCII. The memcpy allows a read from any alignment. A word with a high bit is walked
        // character by character instead.
        if (pos + 8 <= limit) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + pos, 8);
            if (!(w & kHigh)) {
                pos += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (upper_holds_ascii(unicode::next(text, pos)))
            return true;
    }
    return false;
}

// A search text, upper-cased once for many texts.
struct Needle {
    explicit Needle(std::string_view text) {
        upper_into(wanted, text);
        ascii = is_ascii(wanted);
    }
    std::string wanted;
    bool ascii;
};

// Positions refer to the original text even where upper-casing changes lengths. "strasse" is found
// in "Straße" as code points 0 to 6 and bytes 0 to 7.
std::optional<Hit> find_hit(std::string_view text, const Needle& needle) {
    const std::string& wanted = needle.wanted;
    // An empty search text is found at the very beginning of every text, even an empty one. This
    // also keeps it away from find_ascii_ignoring_case, which needs a first character.
    if (wanted.empty())
        return Hit{0, 0, 0, 0};
    if (needle.ascii) {
        // The upper case of an ASCII character is ASCII, and so is that of a
        // few characters beyond ASCII (ß gives SS); every other character
        // gives none. So where no such few characters stand before it, the
        // first ASCII match without case is the first match in the upper-cased
        // text, and none at all means none there either.
        std::size_t at = find_ascii_ignoring_case(text, wanted);
        if (!ascii_from_beyond_before(text, at)) {
            if (at == std::string_view::npos)
                return std::nullopt;
            // The matched characters are all ASCII, so the match is as many code points long as it
            // has bytes; only the characters before it have to be counted.
            std::size_t index = unicode::length(text.substr(0, at));
            return Hit{index, index + wanted.size(), at, at + wanted.size()};
        }
    }
    // Both buffers keep their capacity between calls, one pair for each thread, as a search may go
    // through many texts. A Hit holds offsets only, so nothing returned refers to them.
    thread_local std::string haystack;
    thread_local std::vector<CaseMark> marks;
    marks.clear();
    upper_into(haystack, text, &marks);
    std::size_t at = haystack.find(wanted);
    if (at == std::string::npos)
        return std::nullopt;
    Origin first = origin_of(marks, at);
    // Looks up the last byte of the match rather than the one after it, so a match ending inside a
    // character's upper case takes in that whole character. "s" matches the first S of the SS that
    // stands for ß, and the hit covers both bytes of ß.
    Origin last = origin_of(marks, at + wanted.size() - 1);
    return Hit{first.index, last.index + 1, first.byte, last.byte_after};
}

// The byte offset `count` code points before or after `pos`, or the text's edge.
std::size_t code_points_back(std::string_view s, std::size_t pos, std::size_t count) {
    while (count > 0 && pos > 0) {
        --pos;
        // Continuation bytes have the form 10xxxxxx; stepping over them lands on a character's
        // first byte, so a snippet never begins in the middle of a character.
        while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
            --pos;
        --count;
    }
    return pos;
}

std::size_t code_points_on(std::string_view s, std::size_t pos, std::size_t count) {
    while (count > 0 && pos < s.size()) {
        ++pos;
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
            ++pos;
        --count;
    }
    return pos;
}

// get_text_with_dots with the hit given as byte offsets. Line breaks and
// blanks are single bytes, so looking for them byte by byte within the byte
// range of a span of code points finds what a look at the code points would.
std::string text_with_dots(std::string_view text, std::size_t start, std::size_t end,
                           std::string_view found) {
    constexpr std::size_t kHalf = TEXT_RESULT_LENGTH / 2;
    std::size_t b2 = std::min(start, text.size());
    std::size_t b1 = code_points_back(text, b2, kHalf);
    std::size_t b3 = std::min(end, text.size());
    std::size_t b4 = code_points_on(text, b3, kHalf);

    std::size_t from = b1;
    std::string_view before = b1 < b2 ? text.substr(b1, b2 - b1) : std::string_view();
    // The line break nearest to the hit wins, so the snippet does not reach back into earlier
    // lines. Without one, the first blank of the window is taken, which drops a word that the
    // window's edge may have cut in two.
    if (std::size_t p = before.rfind('\n'); p != std::string_view::npos) {
        from = b1 + p;
    } else if (std::size_t q = before.find(' '); q != std::string_view::npos) {
        from = b1 + q;
    }
    std::size_t to = b4;
    std::string_view after = b3 < b4 ? text.substr(b3, b4 - b3) : std::string_view();
    // The mirror of the rule above: the first line break after the hit, or else the last blank of
    // the window. With neither, the window's full width is kept.
    if (std::size_t p = after.find('\n'); p != std::string_view::npos) {
        to = b3 + p;
    } else if (std::size_t q = after.rfind(' '); q != std::string_view::npos) {
        to = b3 + q;
    }

    std::string result;
    if (from > 0)
        result += "... ";
    if (from < to) {
        std::size_t at = result.size();
        result.append(text.substr(from, to - from));
        std::replace(result.begin() + static_cast<std::ptrdiff_t>(at), result.end(), '\n', ' ');
    }
    if (to < text.size())
        result += " ...";
    if (!found.empty()) {
        result = unicode::replace_all(result, found, "STARTBOLD" + std::string(found) + "ENDBOLD");
    }
    return result;
}

bool contains_upper(std::string_view haystack, const Needle& needle) {
    return find_hit(haystack, needle).has_value();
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
            lowered += case_of(unicode::next(line, pos), false);
        }
        // A character's lower case can be several bytes long and run past the end of `prefix`, so
        // only the part that fits is compared here; the size check after the loop then turns such
        // an overrun down.
        if (!prefix.starts_with(std::string_view(lowered).substr(0, prefix.size()))) {
            return std::string::npos;
        }
    }
    return lowered.size() == prefix.size() ? pos : std::string::npos;
}

// The length of the line break at `pos`, or 0: the breaks of unicode::splitlines.
std::size_t line_break_at(std::string_view s, std::size_t pos) {
    // Positions past the end read as 0, which is part of no line break, so a sequence cut off by
    // the end of the text needs no checks of its own.
    auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    unsigned char b = at(pos);
    // "\r\n" counts as one break of two bytes; taken singly, it would yield an extra empty line.
    if (b == '\r')
        return at(pos + 1) == '\n' ? 2 : 1;
    if (b == '\n' || b == '\v' || b == '\f' || (b >= 0x1C && b <= 0x1E))
        return 1;
    if (b == 0xC2 && at(pos + 1) == 0x85)
        return 2;
    if (b == 0xE2 && at(pos + 1) == 0x80 && (at(pos + 2) == 0xA8 || at(pos + 2) == 0xA9))
        return 3;
    return 0;
}

// Calls `fn` with each line of `text`, as unicode::splitlines cuts them,
// without copying.
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& fn) {
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t n = line_break_at(text, pos);
        if (n == 0) {
            ++pos;
            continue;
        }
        fn(text.substr(start, pos - start));
        pos += n;
        start = pos;
    }
    if (start < text.size())
        fn(text.substr(start));
}

// Treats the first TEXT_RESULT_LENGTH characters as the hit, so line breaks among them become
// blanks, and the snippet may run on for up to half that length until a line break or blank.
std::string first_snippet(std::string_view text) {
    return get_text_with_dots(text, 0, TEXT_RESULT_LENGTH);
}

}  // namespace

namespace {

// One counter serves all days and is atomic, so no two calls get the same number, even from
// different threads. A revision therefore differs between days as well as between states of one
// day.
std::uint64_t next_revision() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

Day::Day(Month& month, int day_number, DayContent content)
    : month_(month),
      day_number_(day_number),
      content_(std::move(content)),
      revision_(next_revision()) {
    // Journals of old kept their tags in a map under "Tags"; each becomes a
    // category of its own, and the month is written in the current form at the
    // next save.
    if (DayContent::Entries* legacy = content_.find("Tags")) {
        // Copied before the erase, because `legacy` points into content_. Erasing first also means
        // that an old tag itself called "Tags" is kept as a category.
        std::vector<std::string> tags = legacy->value_or(std::vector<std::string>{});
        content_.erase("Tags");
        for (const std::string& tag : tags)
            content_.set(tag, std::nullopt);
        month_.set_edited(true);
    }
}

// Without the reset, hashtags() would go on returning the tags of the former text. References it
// handed out earlier must not be used after this.
void Day::changed() {
    hashtags_.reset();
    revision_ = next_revision();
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

// A category counts even without entries, so a day whose text is blank but which carries one tag
// is not empty.
bool Day::empty() const {
    return content_.categories.empty() && !has_text();
}

// Tags are in lower case, without the sign, in order of appearance and with repeats; callers that
// want each once must filter. The reference stays good until changed() drops the cache.
const std::vector<std::string>& Day::hashtags() const {
    if (hashtags_)
        return *hashtags_;
    std::vector<std::string> tags;
    const std::string_view text(content_.text);
    for_each_hashtag(text, [&](const HashtagSpan& tag) {
        tags.push_back(unicode::lower(text.substr(tag.text, tag.end - tag.text)));
    });
    hashtags_ = std::move(tags);
    return *hashtags_;
}

std::vector<std::string> Day::categories() const {
    // The keys of get_category_content_pairs, without copying the entries.
    std::vector<std::string> out;
    out.reserve(content_.categories.size());
    for (const auto& [name, entries] : content_.categories)
        out.push_back(name);
    for (const std::string& tag : hashtags()) {
        // The comparison is exact and hashtags are in lower case, so a key "Work" beside "#work"
        // in the text gives both "Work" and "work".
        if (std::find(out.begin(), out.end(), tag) == out.end())
            out.push_back(tag);
    }
    return out;
}

// Reads the stored entries directly, so they are returned even when a hashtag of the same name
// hides them in get_category_content_pairs. An unknown category and one without entries both give
// an empty list.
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
    for_each_category_content(
        [&](const std::string& name, const std::vector<std::string>* entries) {
            pairs.emplace_back(name, entries ? *entries : std::vector<std::string>{});
        });
    return pairs;
}

// Calls `f` with a null pointer where there is nothing to show: a key without entries, a key that
// is also a hashtag, or a hashtag that is no key. With the keys work (one entry) and home (one
// entry) and the text "#work #fun", the calls are work with null, home with its entries, and fun
// with null. `f` must not change the day, since the walk holds references into it.
void Day::for_each_category_content(
    const std::function<void(const std::string& name, const std::vector<std::string>* entries)>& f)
    const {
    const std::vector<std::string>& tags = hashtags();
    auto is_tag = [&](const std::string& name) {
        return std::find(tags.begin(), tags.end(), name) != tags.end();
    };
    const auto& keys = content_.categories;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const std::string& name = it->first;
        const DayContent::Entries& entries = it->second;
        // A hashtag empties the first key of its name only.
        bool emptied = is_tag(name) && std::none_of(keys.begin(), it, [&](const auto& pair) {
                           return pair.first == name;
                       });
        f(name, entries && !entries->empty() && !emptied ? &*entries : nullptr);
    }
    // The hashtags that are no key, each once, in order of first appearance.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string& tag = tags[i];
        if (std::find(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(i), tag) !=
            tags.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        const bool key = std::any_of(content_.categories.begin(), content_.categories.end(),
                                     [&](const auto& pair) { return pair.first == tag; });
        if (!key)
            f(tag, nullptr);
    }
}

std::vector<std::string> Day::get_words(bool with_special_chars) const {
    std::vector<std::string> words;
    for_each_word(with_special_chars, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

// With `with_special_chars` false, words are stripped at both ends and those left empty are
// dropped, so a lone "-" is a word only when it is true.
void Day::for_each_word(bool with_special_chars,
                        const std::function<void(std::string_view)>& fn) const {
    // The words of the text, then of each category and its entries: the same
    // as splitting the text, a blank and all of those joined by blanks.
    auto emit = [&](std::string_view word) {
        if (!with_special_chars)
            word = strip_special(word);
        if (!word.empty())
            fn(word);
    };
    auto split = [&](std::string_view text) {
        std::size_t start = std::string_view::npos;
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t here = pos;
            auto b = static_cast<unsigned char>(text[pos]);
            bool space;
            if (b < 0x80) {
                space = kAsciiSpace[b];
                ++pos;
            } else {
                space = unicode::is_space(unicode::next(text, pos));
            }
            if (space) {
                if (start != std::string_view::npos)
                    emit(text.substr(start, here - start));
                start = std::string_view::npos;
            } else if (start == std::string_view::npos) {
                start = here;
            }
        }
        if (start != std::string_view::npos)
            emit(text.substr(start));
    };
    split(content_.text);
    // The pairs are a temporary copy that lives as long as this loop. The views given to `fn` for
    // names and entries end with it, so a callback that keeps words must copy them, as get_words
    // does.
    for (const auto& [name, entries] : get_category_content_pairs()) {
        split(name);
        for (const std::string& entry : entries)
            split(entry);
    }
}

std::size_t Day::get_number_of_words() const {
    // Counts the words unstripped, so a dash standing alone between blanks adds one.
    return get_words(true).size();
}

std::size_t Day::replace_all(std::string_view old_text, std::string_view new_text) {
    // An empty pattern would match between all characters, so an empty search text replaces
    // nothing.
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
    // A day without a match is left alone, so its text is not set again for nothing.
    if (count > 0)
        set_text(std::move(replaced));
    return count;
}

// An empty `text` asks for tags; otherwise `tags` plays no part. Tags must come in the form
// escape_tag gives, as they are compared with escaped names. An empty result list means that the
// day does not match.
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
                // A category without entries has nothing of its own to show, so the day's text has
                // to supply the results.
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
            // The tag may stand in no line of the text, for instance when it is only a stored
            // category. The beginning of the text then keeps the day among the results.
            if (results.empty())
                results.push_back(first_snippet(content_.text));
        }
    } else if (date_text.find(text) != std::string::npos) {
        // The search text is part of the day's date, so the beginning of the day is the one
        // result, and neither its text nor its categories are searched.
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
    std::optional<Hit> hit = find_hit(content_.text, Needle(text));
    if (!hit)
        return std::nullopt;
    // Taken from the day's own text and not from the search text, so that the bold part keeps its
    // spelling: searching "strasse" marks "Straße".
    std::string_view found =
        std::string_view(content_.text).substr(hit->start_byte, hit->end_byte - hit->start_byte);
    return text_with_dots(content_.text, hit->start_byte, hit->end_byte, found);
}

std::vector<std::string> Day::search_in_categories(std::string_view text) const {
    // The pairs of get_category_content_pairs, walked without copying them:
    // the keys (a key that is also a hashtag has no entries there), then the
    // hashtags that are no key, each once.
    Needle needle(text);
    std::vector<std::string> results;
    const std::vector<std::string>& tags = hashtags();
    auto is_tag = [&](const std::string& name) {
        return std::find(tags.begin(), tags.end(), name) != tags.end();
    };
    for (const auto& [name, entries] : content_.categories) {
        bool name_matches = contains_upper(name, needle);
        if (!entries || entries->empty() || is_tag(name)) {
            if (name_matches)
                results.push_back(name);
            continue;
        }
        for (const std::string& entry : *entries) {
            // A matching category name brings in all its entries; otherwise each entry has to
            // match by itself.
            if (name_matches || contains_upper(entry, needle))
                results.push_back(entry);
        }
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string& tag = tags[i];
        if (content_.find(tag) ||
            std::find(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(i), tag) !=
                tags.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        if (contains_upper(tag, needle))
            results.push_back(tag);
    }
    return results;
}

std::string_view strip_special_chars(std::string_view word) {
    return strip_special(word);
}

// Escaping makes signs such as "." or "(" stand for themselves. A caller replacing in many days
// can build the pattern once and pass it to the Regex form of replace_all.
Regex literal_pattern_ignoring_case(std::string_view text) {
    return Regex(Regex::escape(text), kIgnoreCase);
}

// Takes positions in code points. The end is counted on from the start's byte rather than from the
// beginning of the text, and an end at or before the start gives an empty hit at the start.
std::string get_text_with_dots(std::string_view text, std::size_t start, std::size_t end,
                               std::string_view found) {
    std::size_t start_byte = unicode::byte_offset(text, start);
    std::size_t end_byte =
        end <= start ? start_byte
                     : start_byte + unicode::byte_offset(text.substr(start_byte), end - start);
    return text_with_dots(text, start_byte, end_byte, found);
}

std::vector<std::string> get_search_results_for_tags(std::string_view text,
                                                     const std::vector<std::string>& tags) {
    std::vector<std::string> results;
    bool text_wanted = false;
    std::string lowered;
    for_each_line(text, [&](std::string_view raw_line) {
        // A line can only name a tag when it holds a sign.
        if (raw_line.find('#') == std::string_view::npos)
            return;
        std::string line = unicode::strip(raw_line);
        lower_into(lowered, line);
        bool alone = false;
        bool inside = false;
        for (const std::string& tag : tags) {
            std::string sign_and_tag = "#" + tag;
            alone = alone || lowered == sign_and_tag;
            inside = inside || lowered.find(sign_and_tag) != std::string::npos;
        }
        if (alone) {
            text_wanted = true;
            return;
        }
        if (!inside)
            return;
        std::string_view rest = line;
        for (const std::string& tag : tags) {
            // The longest form comes first; with the bare tag tried first, the colon and blank
            // would be left at the front of the result.
            for (const char* suffix : {": ", ":", ""}) {
                std::size_t n = prefix_ignoring_case(rest, "#" + tag + suffix);
                if (n != std::string::npos)
                    rest.remove_prefix(n);
            }
        }
        results.push_back(unicode::substr(unicode::strip(rest), 0, TEXT_RESULT_LENGTH));
    });
    // However many lines hold nothing but a tag, the beginning of the text is added once, after
    // the results of single lines.
    if (text_wanted)
        results.push_back(first_snippet(text));
    return results;
}

// Gives the start and the end (exclusive) in code points of `text`. The range can differ in length
// from the needle, as with the 7 letters of "strasse" covering the 6 of "Straße"; an empty needle
// gives 0 and 0.
std::optional<std::pair<std::size_t, std::size_t>> find_ignoring_case(std::string_view text,
                                                                      std::string_view needle) {
    std::optional<Hit> hit = find_hit(text, Needle(needle));
    if (!hit)
        return std::nullopt;
    return std::pair{hit->start, hit->end};
}

}  // namespace dayleaf
