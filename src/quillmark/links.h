// The links of one body line: plain addresses (web and e-mail) and named
// links «[label target]», found in one left-to-right pass.
//
// Each match is the one the link patterns of the regex bank give at its
// start (`link` for plain, `linkmark` for named links), and the order is the
// masking order: the earliest match next, a named link when it starts
// strictly before the plain one. Later matches are looked for after the end
// of the last one, in the line as written, so a link never takes in the mask
// word that stands for an earlier one.
//
// Time is proportional to the length of the line, whatever it holds: plain
// addresses are matched by hand (the patterns are small), and a named link,
// whose label may run far, is tried once per closing bracket rather than once
// per opening one.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "quillmark/regex_bank.h"

namespace dayleaf::quillmark {

struct LinkMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    bool named = false;
    // For a plain link: an e-mail address found from its "@" that begins with
    // a word character (starts_with_email would say yes to it).
    bool mail = false;
    // For a named link: its label (not yet stripped) and its target. For a
    // plain link both are empty; the address is the whole match.
    std::string_view label;
    std::string_view target;
};

// Calls `fn` for every link of `line` (valid UTF-8), in order.
void for_each_link(const RegexBank& rx, std::string_view line,
                   const std::function<void(const LinkMatch&)>& fn);

// The first plain link that starts at or after `from`, as the `link` pattern
// finds it; end == start when there is none. For tests and callers that only
// want addresses.
LinkMatch find_plain_link(std::string_view line, std::size_t from = 0);

// Whether `text` begins with an e-mail address (what the `email` pattern
// matches at its start).
bool starts_with_email(std::string_view text);
// Whether `text` begins like a host name: "www.", "www2.", "www3." or "ftp."
// in any case (the `guess` pattern).
bool starts_like_host(std::string_view text);

}  // namespace dayleaf::quillmark
