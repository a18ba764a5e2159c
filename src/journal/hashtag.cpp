#include "journal/hashtag.h"

#include <algorithm>
#include <cstring>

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

void for_each_hashtag(std::string_view text, const std::function<void(const Match&)>& fn) {
    // Every match holds a sign, with the one character before it (or the
    // start of the text) in front. Matches never overlap that character: a
    // match ends with a run of word characters, and a sign after a word
    // character is no hashtag. So the expression is tried, anchored, at the
    // character before each sign.
    const Regex& hashtag = HASHTAG();
    auto next_of = [&](char c, std::size_t from) {
        if (from >= text.size())
            return text.size();
        const void* p = std::memchr(text.data() + from, c, text.size() - from);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text.data())
                 : text.size();
    };
    // The next "#" and the next lead byte of the fullwidth sign.
    std::size_t next_hash = next_of('#', 0);
    std::size_t next_wide = next_of('\xEF', 0);
    std::size_t end_of_last = 0;
    while (true) {
        std::size_t sign = std::min(next_hash, next_wide);
        if (sign >= text.size())
            return;
        std::size_t after_sign;
        if (sign == next_hash) {
            after_sign = sign + 1;
            next_hash = next_of('#', after_sign);
        } else {
            next_wide = next_of('\xEF', sign + 1);
            if (text.substr(sign, 3) != "\xEF\xBC\x83")
                continue;
            after_sign = sign + 3;
        }
        std::size_t start = sign;
        if (sign > 0) {
            --start;
            while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                --start;
        }
        if (start < end_of_last)
            continue;
        // A match cannot reach past the first ASCII character that is no word
        // character; cutting the subject there keeps the work local to the
        // sign (PCRE2 checks the UTF-8 of the subject up to its end).
        std::size_t cut = after_sign;
        while (cut < text.size()) {
            auto c = static_cast<unsigned char>(text[cut]);
            bool word = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '_';
            if (!word)
                break;
            ++cut;
        }
        if (std::optional<Match> m = hashtag.match(text.substr(0, cut), start)) {
            end_of_last = m->end();
            fn(*m);
        }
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
