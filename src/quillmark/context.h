// The context of one conversion: its settings, the target's tables and the
// pattern bank, shared by the block engine, inline processing, titles and
// tables. Also the small text helpers that put content into tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillmark/quillmark.h"
#include "quillmark/regex_bank.h"
#include "quillmark/targets.h"

namespace dayleaf::quillmark {

enum class Target { html, tex, txt };

class BlockMaster;

// A tag with the places of its content marks, found once: a line of a
// thousand links fills the same few tags a thousand times.
class FilledTag {
  public:
    FilledTag() = default;
    explicit FilledTag(const std::string& tag);
    // fill(): every mark replaced by `value`, appended to `out`.
    void append(std::string& out, std::string_view value) const;
    // fill2(): the first two marks replaced by `first` and `second`.
    void append2(std::string& out, std::string_view first, std::string_view second) const;

  private:
    std::string_view tag_;
    std::vector<std::size_t> marks_;
};

// The tags and rules that inline processing reads for every mark and link,
// looked up once per conversion instead of by name each time.
struct InlineTags {
    // Bold, italic, underline and strike.
    const std::string* font_open[4] = {};
    const std::string* font_close[4] = {};
    const std::string* mono_open = nullptr;
    const std::string* mono_close = nullptr;
    const std::string* url = nullptr;
    const std::string* email = nullptr;
    const std::string* url_mark = nullptr;
    const std::string* email_mark = nullptr;
    const std::string* img = nullptr;
    FilledTag url_filled, email_filled, url_mark_filled, email_mark_filled;
    bool linkable = false;
    bool escapeurl = false;
    bool imglinkable = false;
    bool labelbeforelink = false;
};

struct Context {
    // Sets the context up from a settings map (its target decides the tables).
    explicit Context(const Settings& config);

    const Settings* config;
    const TargetTables* tables;
    const Tags& tags;
    const Rules& rules;
    const RegexBank& rx;
    Target target;
    InlineTags inline_tags;
    // The block stack of the running conversion, when there is one: images are
    // centred inside tables.
    const BlockMaster* block = nullptr;

    bool innermost_is_table() const;
};

// The tag with every content mark replaced by `value` (one pass: the value is
// never searched for marks).
std::string fill(std::string_view tag, std::string_view value);
// The tag with its first content mark replaced by `first` and its second by
// `second`; further marks stay.
std::string fill2(std::string_view tag, std::string_view first, std::string_view second);
// Replaces a mark such as "~A~" in any letter case; all of them, or the first.
std::string replace_mark(std::string_view text, std::string_view mark, std::string_view value,
                         bool all = true);
// The first occurrence of `from` replaced by `to`; unchanged when absent.
std::string replace_first(std::string_view text, std::string_view from, std::string_view to);

// Escape characters: every backslash becomes ESCCHAR and back. A text that is
// empty or white space only is returned unchanged.
std::string maskEscapeChar(std::string_view text);
std::string unmaskEscapeChar(std::string_view text);

std::string doEscape(Target target, std::string_view text);
std::string doFinalEscape(Target target, std::string_view text);
// The same for a text the caller gives away: returned as it is (no copy) when
// there is nothing to escape.
std::string doEscapeOwned(Target target, std::string&& text);
std::string doFinalEscapeOwned(Target target, std::string&& text);

}  // namespace dayleaf::quillmark
