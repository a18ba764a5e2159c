// The grammar of Quillmark as a bank of compiled patterns. The bank does not
// depend on the settings, so it is compiled once and shared by every
// conversion.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "util/regex.h"

namespace dayleaf::quillmark {

struct RegexBank {
    RegexBank();

    // Areas.
    Regex blockVerbOpen, blockVerbClose, blockRawOpen, blockRawClose;
    Regex blockTaggedOpen, blockTaggedClose, blockCommentOpen, blockCommentClose;
    Regex oneLineVerb, oneLineRaw, oneLineTagged;  // keys 1lineVerb, 1lineRaw, 1lineTagged
    // Single-line blocks.
    Regex quote, list, numlist, deflist, listclose, bar, table, blankline, comment, special;
    Regex title, numtitle;
    // Inline.
    Regex fontMono, raw, tagged, fontBold, fontItalic, fontUnderline, fontStrike;
    Regex img, email, link, linkmark;
    // A named link whose label is an image, anchored at its "["; the target
    // of a named link and its closing bracket, anchored after the blank.
    Regex namedImageLink, namedLinkTarget;
    // Parsing helpers of settings lines, tables and links.
    Regex setting;      // %!name(target): value
    Regex tableBorder;  // a row that ends with bars: " (\|+) *$"
    Regex tableSpan;    // " (\|+)\| "
    Regex guess;        // an address that begins like a host name

    // The parts of the link patterns, by name (proto, guess, login, pass,
    // chars, anchor, form, punct).
    std::map<std::string, std::string, std::less<>> urlskel;

    // The pattern of a key of the bank (for diagnostics and tests); nullptr
    // when the key is unknown.
    const Regex* get(std::string_view key) const;
};

// The shared bank.
const RegexBank& getRegexes();

// False when the bar pattern cannot match `line` (most lines): its run of
// bar characters begins at the line's first character that is no blank, and
// is 20 long at least.
bool may_be_bar(std::string_view line);

}  // namespace dayleaf::quillmark
