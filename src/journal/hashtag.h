// The hashtag grammar: the one definition of what a hashtag is, used by every
// part of the program that finds, lists or colours hashtags.
//
// A hashtag is "#" or the fullwidth sign U+FF03, at the start of the text or
// after one character that is neither a word character nor "&" nor "#",
// followed by a run of word characters that holds at least one letter.
// Colours (#ff0000) and C preprocessor words (#include) are not hashtags.
// Word characters, letters and digits are those of Unicode; matching ignores
// case. The compiled expression has three groups: the character before the
// sign (empty at the start of the text), the sign, and the tag text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/regex.h"

namespace dayleaf {

inline constexpr std::string_view HEX_COLOR = R"([0-9a-fA-F]{6}\b)";
inline constexpr std::string_view CPP_DIRECTIVE_WORDS[] = {"include", "define", "ifdef", "ifndef",
                                                           "endif"};
inline constexpr std::string_view ALPHA = R"([^\W\d_])";
inline constexpr std::string_view ALPHA_NUMERIC = R"(\w)";

// The assembled pieces; built once, on first use.
const std::string& CPP_DIRECTIVES();
const std::string& HASHTAG_EXCLUDES();
const std::string& HASHTAG_TEXT();
const std::string& HASHTAG_PATTERN();
// HASHTAG_PATTERN compiled with case-insensitive matching.
const Regex& HASHTAG();

// Where one hashtag lies in its text, by the expression's groups: the
// character before the sign from `start` to `sign` (empty at the start of the
// text), the sign from `sign` to `text`, the tag text from `text` to `end`.
struct HashtagSpan {
    std::size_t start = 0;
    std::size_t sign = 0;
    std::size_t text = 0;
    std::size_t end = 0;
};

// Calls `fn` for every match of HASHTAG_PATTERN in `text`, left to right: the
// same matches as a scan with the expression finds, found faster (only where
// a sign stands, and read by hand where all that decides is ASCII). With
// `fold_case` the expression ignores case, as HASHTAG() does (#Include is no
// tag); without, it is the converter's, which colours #Include. `utf` tells
// whether `text` is known to be valid UTF-8.
void for_each_hashtag(std::string_view text, const std::function<void(const HashtagSpan&)>& fn,
                      bool fold_case = true, Utf utf = Utf::kCheck);

// The form in which tags are compared everywhere: lower case, blanks as "_".
std::string escape_tag(std::string_view tag);

}  // namespace dayleaf
