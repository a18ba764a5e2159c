#include "journal/hashtag.h"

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

std::string escape_tag(std::string_view tag) {
    std::string out = unicode::lower(tag);
    for (char& c : out) {
        if (c == ' ')
            c = '_';
    }
    return out;
}

}  // namespace dayleaf
