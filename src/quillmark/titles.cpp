#include "quillmark/titles.h"

#include "util/unicode.h"

namespace dayleaf::quillmark {

void TitleMaster::add(std::string_view line) {
    if (line.empty())
        return;
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return;
    std::string kind = line[first] == '+' ? "numtitle" : "title";
    const Regex& re = kind == "title" ? cx_.rx.title : cx_.rx.numtitle;
    std::optional<Match> m = re.search(line, 0, Utf::kTrusted);
    if (!m)
        return;  // only title lines reach here
    int level = static_cast<int>(m->group("id").size());
    std::string txt = unicode::strip(m->group("txt"));
    std::string label = m->str("label");
    if (cx_.config->flag("enum-title"))
        kind = "numtitle";

    const Tags& tags = cx_.tags;
    std::string lv = std::to_string(level);
    bool blocks = cx_.rules["titleblocks"] != 0;
    std::string tag = blocks ? tags[kind + lv + "Open"] : tags[kind + lv];
    if (tag.empty())
        tag = blocks ? tags["title" + lv + "Open"] : tags["title" + lv];

    last_level_ = level_;
    kind_ = kind;
    level_ = level;
    txt_ = txt;
    tag_ = tag;

    if (blocks) {
        int curr = level;
        int last = last_level_;
        auto n = [](int l) { return std::to_string(l); };
        if (curr == last)
            hold(tags["title" + n(last) + "Close"]);
        while (curr > last) {
            ++last;
            hold(tags["blockTitle" + n(last) + "Open"]);
            if (curr > last) {
                // An untitled section for a level that was skipped.
                std::string open = tags["title" + n(last) + "Open"];
                std::string bare;
                for (char c : open) {
                    if (c != CONTENT)
                        bare.push_back(c);
                }
                hold(replace_mark(bare, "~A~", ""));
            }
        }
        while (curr < last) {
            hold(tags["title" + n(last) + "Close"]);
            hold(tags["blockTitle" + n(last) + "Close"]);
            --last;
            if (curr == last)
                hold(tags["title" + n(last) + "Close"]);
        }
    }

    if (kind_ == "numtitle" && !cx_.rules["autonumbertitle"]) {
        count_[level] += 1;
        for (int l = level + 1; l <= 5; ++l)
            count_[l] = 0;
        count_id_.clear();
        for (int l = 1; l <= level; ++l)
            count_id_ += std::to_string(count_[l]) + ".";
    } else {
        count_id_.clear();
    }

    label_.clear();
    for (char c : label) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            label_.push_back(c);
        }
    }
    toc_.push_back({level_, count_id_, txt_, label_});
}

std::vector<std::string> TitleMaster::get(int block_count) {
    std::string anchor = label_;
    if (cx_.config->flag("toc")) {
        ++anchor_count_;
        if (anchor.empty())
            anchor = anchor_prefix_ + std::to_string(anchor_count_);
    }
    const std::string& anchor_tag = cx_.tags["anchor"];
    anchor = !anchor.empty() && !anchor_tag.empty() ? fill(anchor_tag, anchor) : std::string();
    std::string tag = replace_mark(tag_, "~A~", anchor);

    std::string full = count_id_.empty() ? txt_ : count_id_ + " " + txt_;
    full = doEscapeOwned(cx_.target, std::move(full));
    if (cx_.rules["finalescapetitle"])
        full = doFinalEscapeOwned(cx_.target, std::move(full));

    std::vector<std::string> out;
    if (cx_.target == Target::txt) {
        if (block_count > 1)
            out.emplace_back();
        out.push_back(fill(tag, full));
        out.push_back(fill(tag, std::string(unicode::length(full), '=')));
        return out;
    }
    out.swap(tag_hold_);
    out.push_back(fill(tag, full));
    return out;
}

std::vector<std::string> TitleMaster::close_all() {
    std::vector<std::string> out;
    out.swap(tag_hold_);
    for (int l = level_; l > 0; --l) {
        const std::string& close = cx_.tags["title" + std::to_string(l) + "Close"];
        if (!close.empty())
            out.push_back(close);
        const std::string& block = cx_.tags["blockTitle" + std::to_string(l) + "Close"];
        if (!block.empty())
            out.push_back(block);
    }
    level_ = 0;
    return out;
}

std::vector<std::string> TitleMaster::dump_marked_toc() const {
    std::vector<std::string> out;
    bool anchors = !cx_.tags["anchor"].empty();
    bool enum_title = cx_.config->flag("enum-title");
    int n = 0;
    for (const Saved& t : toc_) {
        ++n;
        std::string indent(static_cast<std::size_t>(t.level) * 2, ' ');
        std::string item = unicode::lstrip(t.count_id + " " + t.txt);
        std::string label = t.label.empty() ? anchor_prefix_ + std::to_string(n) : t.label;
        if (anchors) {
            if (enum_title && t.level == 1) {
                out.push_back(indent + "+ [\"\"" + t.txt + "\"\" #" + label + "]");
            } else {
                out.push_back(indent + "- [\"\"" + item + "\"\" #" + label + "]");
            }
        } else if (cx_.target == Target::txt) {
            out.push_back(indent + "\"\"" + item + "\"\"");
        } else {
            out.push_back(indent + "- \"\"" + item + "\"\"");
        }
    }
    return out;
}

}  // namespace dayleaf::quillmark
