// The title state of one conversion: numbering, the section tags that open
// and close around titles, anchors, and the list of titles from which the
// table of contents is made.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "quillmark/context.h"

namespace dayleaf::quillmark {

class TitleMaster {
  public:
    struct Saved {
        int level;
        std::string count_id;
        std::string txt;
        std::string label;
    };

    explicit TitleMaster(const Context& cx) : cx_(cx) {}

    // Reads a title line (an empty line is ignored).
    void add(std::string_view line);
    // The output lines of the current title; `block_count` is the number of
    // blocks opened so far in the conversion.
    std::vector<std::string> get(int block_count);
    // The section close tags still owed at the end of the body.
    std::vector<std::string> close_all();
    // The table of contents as Quillmark lines.
    std::vector<std::string> dump_marked_toc() const;

    const std::vector<Saved>& toc() const { return toc_; }

  private:
    void hold(const std::string& tag) {
        if (!tag.empty())
            tag_hold_.push_back(tag);
    }

    const Context& cx_;
    std::array<int, 6> count_{};  // levels 1 to 5
    std::vector<Saved> toc_;
    int level_ = 0;
    int last_level_ = 0;
    std::string kind_;
    std::string txt_;
    std::string label_;
    std::string tag_;
    std::vector<std::string> tag_hold_;
    std::string count_id_;
    int anchor_count_ = 0;
    std::string anchor_prefix_ = "toc";
};

}  // namespace dayleaf::quillmark
