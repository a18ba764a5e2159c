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

// The tags and rules that the engine reads for every paragraph, list and
// table row, looked up once per target rather than by name each time.
struct ListTags {
    std::string open, close, open_compact, close_compact;
    std::string item_open, item_close, item_line;
};

struct TableTags {
    std::string cell_open, cell_close, cell_sep;
    std::string title_cell_open, title_cell_close, title_cell_sep;
    std::string row_open, row_close, title_row_open, title_row_close;
    std::string align_left, align_center, align_right;  // _tableCellAlign...
    std::string col_span, multicol_open, multicol_close;
    std::string bold_open, bold_close;
    bool by_cell = false;     // tablecellaligntype is "cell"
    bool by_column = false;   // tablecellaligntype is "column"
    bool break_cell = false;  // breaktablecell
    bool break_line_open = false;
    bool strip = false;
    bool title_in_bold = false;
    bool spannable = false;
    bool multicol = false;
};

struct HotTables {
    std::string paragraph_open, paragraph_close;
    bool onelinepara = false;
    ListTags lists[3];  // list, numlist, deflist
    std::string deflist_item1_open, deflist_item1_close, deflist_item2_open, deflist_item2_close;
    std::string deflist_item2_line_prefix;
    bool tagnotindentable = false;
    bool keeplistindent = false;
    bool spacedlistitemopen = false;
    bool spacednumlistitemopen = false;
    bool autonumberlist = false;
    bool parainsidelist = false;
    bool deflisttextstrip = false;
    bool compactlist = false;
    bool listnotnested = false;
    TableTags table;
};

struct TargetTables {
    std::string name;
    Tags tags;  // backslashes already replaced by ESCCHAR, derived bar tags set
    Rules rules;
    HotTables hot;  // read from tags and rules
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
