// The title state of one conversion: numbering, the section tags that open
// and close around titles, anchors, and the list of titles from which the
// table of contents is made.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "quillmark/context.h"
#include "quillmark/lines.h"

namespace dayleaf::quillmark {

// The groups of a title line as the title pattern (mark '=') or the numbered
// title pattern (mark '+') reads them, found by hand for lines of printable
// ASCII: the mark run, the text and the label (empty when none).
struct TitleParts {
    std::string_view id, txt, label;
};
enum class TitleRead { kTitle, kNone, kAsk };
// kAsk: the line holds a character outside printable ASCII and tabs, which
// the pattern reads as it will.
TitleRead read_title(std::string_view line, char mark, TitleParts& parts);

class TitleMaster {
  public:
    struct Saved {
        int level;
        std::string count_id;
        std::string txt;
        std::string label;
    };

    explicit TitleMaster(const Context& cx);

    // Whether the titles are kept for the table of contents (they are
    // unless told otherwise).
    void keep_toc(bool keep) { keep_toc_ = keep; }

    // Reads a title line (an empty line is ignored).
    void add(std::string_view line);
    // The same for a line the title or numbered title pattern (`numbered`)
    // has matched already: `m` is that match.
    void add(const Match& m, bool numbered);
    // The same from the groups of such a match: the mark run, the text and
    // the label.
    void add(std::string_view id, std::string_view txt, std::string_view label, bool numbered);
    // Appends the output lines of the current title; `block_count` is the
    // number of blocks opened so far in the conversion.
    void get(int block_count, Lines& out);
    // The section close tags still owed at the end of the body.
    std::vector<std::string> close_all();
    // The table of contents as Quillmark lines (of the titles kept for it).
    std::vector<std::string> dump_marked_toc() const;

  private:
    // The section tags held for the next title, onto `out`.
    void put_held(Lines& out);
    void hold(const std::string& tag) {
        if (!tag.empty())
            tag_hold_.push_back(tag);
    }

    // The tags of one title level, looked up once per conversion: every
    // title reads them.
    struct LevelTags {
        std::string title;                    // the title tag ("title1", or "title1Open" in blocks)
        std::string numtitle;                 // the same for numbered titles
        std::string close;                    // "title1Close"
        std::string block_open, block_close;  // "blockTitle1Open", "blockTitle1Close"
        std::string untitled;                 // the open tag of an untitled section
        // The title tags without an anchor (most titles have none).
        std::string title_bare, numtitle_bare;
        // The same around their one content mark; both empty when a tag has
        // none or several.
        std::string title_open, title_close, numtitle_open, numtitle_close;
    };

    const Context& cx_;
    // The places of the named groups in the title patterns, plain [0] and
    // numbered [1].
    struct Groups {
        std::size_t id, txt, label;
    };
    std::array<Groups, 2> groups_{};
    std::array<LevelTags, 6> level_tags_;  // levels 1 to 5
    bool blocks_;
    bool enum_title_;
    bool toc_flag_;
    bool autonumber_;
    bool final_escape_;
    std::string anchor_tag_;      // "anchor"
    std::array<int, 6> count_{};  // levels 1 to 5
    std::vector<Saved> toc_;
    int level_ = 0;
    int last_level_ = 0;
    bool numbered_ = false;
    std::string txt_;
    std::string label_;
    const std::string* tag_ = nullptr;  // a title tag of level_tags_
    std::string full_;                  // the text of the title being written
    bool keep_toc_ = true;
    std::vector<std::string> tag_hold_;
    std::string count_id_;
    int anchor_count_ = 0;
    std::string anchor_prefix_ = "toc";
};

}  // namespace dayleaf::quillmark
