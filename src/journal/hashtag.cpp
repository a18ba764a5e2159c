#include "journal/hashtag.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "util/unicode.h"

namespace dayleaf {

const std::string& CPP_DIRECTIVES() {
    static const std::string pieces = [] {
        std::string out;
        for (std::string_view word : CPP_DIRECTIVE_WORDS) {
            if (!out.empty())
                out += '|';
            out += word;
            out += R"(\b)";
        }
        return out;
    }();
    return pieces;
}

const std::string& HASHTAG_EXCLUDES() {
    static const std::string excludes = std::string(HEX_COLOR) + "|" + CPP_DIRECTIVES();
    return excludes;
}

const std::string& HASHTAG_TEXT() {
    static const std::string text = std::string(ALPHA_NUMERIC) + "*" + std::string(ALPHA) + "+" +
                                    std::string(ALPHA_NUMERIC) + "*";
    return text;
}

const std::string& HASHTAG_PATTERN() {
    static const std::string pattern = "(^|[^" + std::string(ALPHA_NUMERIC) + "&#])(#|\\uFF03)(?!" +
                                       HASHTAG_EXCLUDES() + ")(" + HASHTAG_TEXT() + ")";
    return pattern;
}

const Regex& HASHTAG() {
    static const Regex regex(HASHTAG_PATTERN(), kIgnoreCase);
    return regex;
}

namespace {

bool ascii_word(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool ascii_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20) && ascii_letter(static_cast<unsigned char>(x));
           });
}

enum class Verdict { kTag, kNone, kAsk };

// Reads the hashtag whose sign stands before `tag.text` as the expression
// does, where all that decides is ASCII: the character before the sign and
// the tag text with the character after it. A run of ASCII word characters
// ends at the first other ASCII character; the expression takes all of it
// when it holds a letter, except a colour (six hexadecimal digits) or a
// directive word. Anything else outside ASCII (a Unicode letter, digit or
// blank) is left to the expression: kAsk.
Verdict hashtag_by_hand(std::string_view line, bool fold_case, HashtagSpan& tag) {
    if (tag.sign > 0) {
        const auto before = static_cast<unsigned char>(line[tag.sign - 1]);
        if (before >= 0x80)
            return Verdict::kAsk;
        if (ascii_word(before) || before == '&' || before == '#')
            return Verdict::kNone;
    }
    bool letter = false;
    std::size_t e = tag.text;
    for (; e < line.size(); ++e) {
        const auto c = static_cast<unsigned char>(line[e]);
        if (c >= 0x80)
            return Verdict::kAsk;
        if (!ascii_word(c))
            break;
        letter = letter || ascii_letter(c);
    }
    if (!letter)
        return Verdict::kNone;
    const std::string_view word = line.substr(tag.text, e - tag.text);
    if (word.size() == 6 && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
        }))
        return Verdict::kNone;
    for (std::string_view directive : CPP_DIRECTIVE_WORDS) {
        if (fold_case ? equal_ignoring_ascii_case(word, directive) : word == directive)
            return Verdict::kNone;
    }
    tag.end = e;
    return Verdict::kTag;
}

}  // namespace

void for_each_hashtag(std::string_view text, const std::function<void(const HashtagSpan&)>& fn,
                      bool fold_case, Utf utf) {
    static const Regex case_sensitive(HASHTAG_PATTERN());
    const Regex& pattern = fold_case ? HASHTAG() : case_sensitive;
    // Reading by hand agrees with the expression on valid UTF-8 only; on a
    // text that is not, every sign is left to the expression, which refuses
    // such a subject as it always did.
    const bool by_hand = utf == Utf::kTrusted || unicode::is_valid(text);
    // Every match holds a sign, with the one character before it (or the
    // start of the text) in front. Matches never overlap that character: a
    // match ends with a run of word characters, and a sign after a word
    // character is no hashtag. So each sign decides alone.
    std::size_t end_of_last = 0;
    // The next "#" and the next lead byte of the fullwidth sign.
    std::size_t next_hash = text.find('#');
    std::size_t next_wide = text.find('\xEF');
    while (next_hash != next_wide) {  // both npos at the end
        const std::size_t sign = std::min(next_hash, next_wide);
        if (sign == next_hash)
            next_hash = text.find('#', sign + 1);
        else
            next_wide = text.find('\xEF', sign + 1);
        HashtagSpan tag;
        tag.sign = sign;
        if (text[sign] == '#') {
            tag.text = sign + 1;
        } else if (text.compare(sign, 3, "\xEF\xBC\x83") == 0) {
            tag.text = sign + 3;
        } else {
            continue;
        }
        tag.start = sign;
        if (sign > 0) {
            --tag.start;
            while (tag.start > 0 && (static_cast<unsigned char>(text[tag.start]) & 0xC0) == 0x80)
                --tag.start;
        }
        if (tag.start < end_of_last)
            continue;
        Verdict verdict = by_hand ? hashtag_by_hand(text, fold_case, tag) : Verdict::kAsk;
        if (verdict == Verdict::kAsk) {
            // A match reaches no further than the first ASCII character that
            // is no word character: cutting the subject there keeps the work
            // local to the sign (the expression checks the UTF-8 of the
            // subject up to its end).
            std::size_t cut = tag.text;
            while (cut < text.size() && (static_cast<unsigned char>(text[cut]) >= 0x80 ||
                                         ascii_word(static_cast<unsigned char>(text[cut]))))
                ++cut;
            std::optional<Match> m = pattern.match(text.substr(0, cut), tag.start,
                                                   by_hand ? Utf::kTrusted : Utf::kCheck);
            verdict = m ? Verdict::kTag : Verdict::kNone;
            if (m)
                tag = HashtagSpan{m->start(), m->start(2), m->start(3), m->end()};
        }
        if (verdict != Verdict::kTag)
            continue;
        end_of_last = tag.end;
        fn(tag);
    }
}

std::string escape_tag(std::string_view tag) {
    std::string out = unicode::lower(tag);
    for (char& c : out) {
        if (c == ' ')
            c = '_';
    }
    return out;
}

}  // namespace dayleaf
