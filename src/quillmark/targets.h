// What the converter knows about each target, held as data: the tag table (the
// texts put around content), the rule table (switches of the engine) and the
// header template. All three tables of all targets live in targets.cpp.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillmark/quillmark.h"

namespace dayleaf::quillmark {

// Control characters that carry structure through a line; none of them
// reaches the output as itself.
inline constexpr char ESCCHAR = '\0';      // a backslash until the final pass
inline constexpr char SEPARATOR = '\x01';  // list marks, term ends, cell boundaries
inline constexpr char CONTENT = '\a';      // where content goes in a tag

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// A tag table; a key the target does not list reads as the empty text.
class Tags {
  public:
    const std::string& operator[](std::string_view key) const;
    StringMap<std::string> map;
};

// A rule table; a rule the target does not list reads as 0 (or "").
class Rules {
  public:
    long operator[](std::string_view key) const;
    std::string text(std::string_view key) const;
    StringMap<long> numbers;
    StringMap<std::string> texts;
};

struct TargetTables {
    std::string name;
    Tags tags;  // backslashes already replaced by ESCCHAR, derived bar tags set
    Rules rules;
    std::string_view header_template;
    std::vector<std::string> header_lines;  // the template cut at line feeds
    std::string_view encoding;
};

// The tables of a target ("html", "tex" or "txt"), built once and shared.
// Throws std::invalid_argument for any other name.
const TargetTables& target_tables(std::string_view target);

// The tag and rule tables of the settings map's target.
const Tags& getTags(const Settings& config);
const Rules& getRules(const Settings& config);

// The address in the html generator line and the maintainer's contact.
inline constexpr std::string_view HOME_PAGE = "https://dayleaf.example.org/quillmark";
inline constexpr std::string_view MAINTAINER = "quillmark@dayleaf.example.org";

}  // namespace dayleaf::quillmark
