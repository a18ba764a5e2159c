/*
 * Turns title lines into output lines and keeps the section nesting, numbering and anchors that
 * link one title to the next. A title passes through add, which reads its mark run, text and
 * label, moves the level and the counters, and queues section tags in tag_hold_; get then writes
 * the queue and the title itself. get reads only the state that the latest add left, so the two
 * are called in pairs. After the last title, close_all empties the queue and closes the open
 * levels, while dump_marked_toc writes the saved titles as marked list lines.
 */
#include "quillmark/titles.h"

#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

// A tag with one content mark as what comes before it and after it.
void split_at_content(const std::string& tag, std::string& open, std::string& close) {
    // A tag such as "<b>\a</b>" splits into "<b>" and "</b>". With no content mark, or with two,
    // both results stay as they were, and get takes two empty parts as the sign to use fill.
    const std::size_t at = tag.find(CONTENT);
    if (at == std::string::npos || tag.find(CONTENT, at + 1) != std::string::npos)
        return;
    open = tag.substr(0, at);
    close = tag.substr(at + 1);
}

// The range test comes first because a byte from 0x80 up is part of a UTF-8 sequence, not a
// character by itself.
bool ascii_space(char c) {
    return static_cast<unsigned char>(c) < 0x80 && unicode::is_space(static_cast<char32_t>(c));
}

// unicode::strip of a title's text into `out`, without a new string where
// the text begins and ends in ASCII.
void assign_stripped(std::string& out, std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ascii_space(text[begin]))
        ++begin;
    while (end > begin && ascii_space(text[end - 1]))
        --end;
    // A byte beyond ASCII at either end may belong to a wider space character, so the whole text
    // goes to unicode::strip. Text of blanks alone leaves begin equal to end and gives an empty
    // string.
    if (begin < end && (static_cast<unsigned char>(text[begin]) >= 0x80 ||
                        static_cast<unsigned char>(text[end - 1]) >= 0x80)) {
        out = unicode::strip(text);
        return;
    }
    out.assign(text, begin, end - begin);
}

}  // namespace

// The context is held by reference and must outlive this object.
TitleMaster::TitleMaster(const Context& cx)
    : cx_(cx),
      blocks_(cx.rules["titleblocks"] != 0),
      enum_title_(cx.config->flag("enum-title")),
      toc_flag_(cx.config->flag("toc")),
      autonumber_(cx.rules["autonumbertitle"] != 0),
      final_escape_(cx.rules["finalescapetitle"] != 0),
      anchor_tag_(cx.tags["anchor"]) {
    for (bool numbered : {false, true}) {
        const Regex& re = numbered ? cx.rx.numtitle : cx.rx.title;
        groups_[numbered] = {re.group_index("id"), re.group_index("txt"), re.group_index("label")};
    }
    const Tags& tags = cx.tags;
    // Levels index the array directly, so slot 0 keeps empty tags.
    for (int l = 1; l <= 5; ++l) {
        const std::string lv = std::to_string(l);
        LevelTags& t = level_tags_[static_cast<std::size_t>(l)];
        t.title = blocks_ ? tags["title" + lv + "Open"] : tags["title" + lv];
        t.numtitle = blocks_ ? tags["numtitle" + lv + "Open"] : tags["numtitle" + lv];
        // Without a numbered tag of its own, a numbered title borrows the plain one; its number
        // still comes from count_id_.
        if (t.numtitle.empty())
            t.numtitle = t.title;
        t.close = tags["title" + lv + "Close"];
        t.block_open = tags["blockTitle" + lv + "Open"];
        t.block_close = tags["blockTitle" + lv + "Close"];
        std::string bare;
        for (char c : tags["title" + lv + "Open"]) {
            if (c != CONTENT)
                bare.push_back(c);
        }
        // "~A~" marks the place of the anchor. It is removed here so that it cannot show in titles
        // without one; title and numtitle keep it for get to fill.
        t.untitled = replace_mark(bare, "~A~", "");
        t.title_bare = replace_mark(t.title, "~A~", "");
        t.numtitle_bare = replace_mark(t.numtitle, "~A~", "");
        split_at_content(t.title_bare, t.title_open, t.title_close);
        split_at_content(t.numtitle_bare, t.numtitle_open, t.numtitle_close);
    }
}

// A line that does not match changes nothing: the level, the counters and the held tags stay those
// of the title before.
void TitleMaster::add(std::string_view line) {
    if (line.empty())
        return;
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return;
    const bool numbered = line[first] == '+';
    const Regex& re = numbered ? cx_.rx.numtitle : cx_.rx.title;
    std::optional<Match> m = re.search(line, 0, Utf::kTrusted);
    if (!m)
        return;  // only title lines reach here
    add(*m, numbered);
}

// Writes parts only when it returns kTitle, and then as views into line, which must outlive them.
// For "== Intro ==[top]" the run is 2 long, the label is "top", close_end is 11 and close is 9, so
// the text is " Intro " with its blanks; add strips them later.
TitleRead read_title(std::string_view line, char mark, TitleParts& parts) {
    // "^ *(M{1,5})([^M](|.*[^M]))\1(\[([\w-]*)\])?\s*$" with M the mark.
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t') || b >= 0x7f)
            return TitleRead::kAsk;
    }
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return TitleRead::kNone;
    std::size_t n = 0;
    while (i + n < line.size() && line[i + n] == mark)
        ++n;
    // A longer run of marks leaves no text that begins with another
    // character after up to five of them.
    const std::size_t text = i + n;
    if (n == 0 || n > 5 || text >= line.size())
        return TitleRead::kNone;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t end = line.size();
    while (end > text && blank(line[end - 1]))
        --end;
    // The closing run of exactly n marks ends where the trailing blanks
    // begin, or just before a label there; the text is the longest one, so
    // the run at the very end is tried first. Only one of the two can hold:
    // the last character is a mark or a bracket.
    std::size_t close_end = end;
    std::string_view label;
    if (end > text && line[end - 1] == ']') {
        std::size_t open = end - 1;
        auto word = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-';
        };
        while (open > text && word(line[open - 1]))
            --open;
        // A line that ends in a bracket but holds no label cannot end in a closing run either. An
        // empty "[]" does pass, and reads the same as no label.
        if (open == text || line[open - 1] != '[')
            return TitleRead::kNone;
        label = line.substr(open, end - 1 - open);
        close_end = open - 1;
    }
    // Room for the closing run and at least one character of text: "==a==" has close_end 5 and
    // needs 2 + 1 + 2, while "==a=" has only 4.
    if (close_end < text + 1 + n)
        return TitleRead::kNone;
    const std::size_t close = close_end - n;
    for (std::size_t k = close; k < close_end; ++k) {
        if (line[k] != mark)
            return TitleRead::kNone;
    }
    // A closing run longer than the opening one is refused, as in "= a ==", where the text would
    // end in a mark.
    if (line[close - 1] == mark)
        return TitleRead::kNone;
    parts.id = line.substr(i, n);
    parts.txt = line.substr(text, close - text);
    parts.label = label;
    return TitleRead::kTitle;
}

void TitleMaster::add(const Match& m, bool numbered) {
    const Groups& g = groups_[numbered];
    add(m.group(g.id), m.group(g.txt), m.group(g.label), numbered);
}

// The length of id is the level and indexes the tag and counter arrays, so it must lie between 1
// and 5.
void TitleMaster::add(std::string_view id, std::string_view raw_txt, std::string_view label,
                      bool numbered) {
    int level = static_cast<int>(id.size());
    if (enum_title_)
        numbered = true;

    const LevelTags& lt = level_tags_[static_cast<std::size_t>(level)];
    last_level_ = level_;
    numbered_ = numbered;
    level_ = level;
    assign_stripped(txt_, raw_txt);
    tag_ = numbered ? &lt.numtitle : &lt.title;

    // Going from level 1 to 3 holds the block open and untitled tags of level 2, then the block
    // open tag of level 3. Going back from 3 to 1 closes level 3 and its block, level 2 and its
    // block, and last the earlier section of level 1.
    if (blocks_) {
        int curr = level;
        int last = last_level_;
        auto at = [this](int l) -> const LevelTags& {
            return level_tags_[static_cast<std::size_t>(l)];
        };
        if (curr == last)
            hold(at(last).close);
        while (curr > last) {
            ++last;
            hold(at(last).block_open);
            if (curr > last) {
                // An untitled section for a level that was skipped.
                hold(at(last).untitled);
            }
        }
        while (curr < last) {
            hold(at(last).close);
            hold(at(last).block_close);
            --last;
            if (curr == last)
                hold(at(last).close);
        }
    }

    // After "2.3." a title of level 2 becomes "2.4.", and one of level 1 becomes "3." and resets
    // the deeper counters. A skipped level counts as 0, so a first title of level 3 is "0.0.1.".
    if (numbered_ && !autonumber_) {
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
    // The text is saved before any escaping, since the table of contents is written as marked
    // lines that are still to be converted.
    if (keep_toc_)
        toc_.push_back({level_, count_id_, txt_, label_});
}

void TitleMaster::get(int block_count, Lines& out) {
    std::string anchor;
    if (!anchor_tag_.empty()) {
        if (!label_.empty()) {
            anchor = fill(anchor_tag_, label_);
        } else if (toc_flag_) {
            anchor = fill(anchor_tag_, anchor_prefix_ + std::to_string(anchor_count_ + 1));
        }
    }
    // Labelled titles advance the count too. That keeps "toc3" on the third title, which is the
    // number dump_marked_toc gives it when the titles are all kept and written.
    if (toc_flag_)
        ++anchor_count_;
    const LevelTags& lt = level_tags_[static_cast<std::size_t>(level_)];
    std::string with_anchor;
    if (!anchor.empty())
        with_anchor = replace_mark(*tag_, "~A~", anchor);
    const std::string& tag = !anchor.empty() ? with_anchor
                             : numbered_     ? lt.numtitle_bare
                                             : lt.title_bare;

    // The text in a buffer kept from title to title.
    full_.clear();
    if (!count_id_.empty())
        full_.append(count_id_).append(" ");
    full_.append(txt_);
    full_ = doEscapeOwned(cx_.target, std::move(full_));
    if (final_escape_)
        full_ = doFinalEscapeOwned(cx_.target, std::move(full_));

    // The underline repeats the tag with as many "=" as unicode::length finds in the escaped text,
    // so it also covers the number in front.
    if (cx_.target == Target::txt) {
        if (block_count > 1)
            out.emplace_back();
        out.push_back(fill(tag, full_));
        out.push_back(fill(tag, std::string(unicode::length(full_), '=')));
        return;
    }
    // The held tags close earlier sections and open new ones, so they must come out before the
    // title.
    put_held(out);
    // Most titles have no anchor, and a tag with one content mark: the text
    // goes between what comes before it and after it.
    const std::string& open = numbered_ ? lt.numtitle_open : lt.title_open;
    const std::string& close = numbered_ ? lt.numtitle_close : lt.title_close;
    if (anchor.empty() && (!open.empty() || !close.empty())) {
        out.push_back_built(
            [&](std::string& line) { line.append(open).append(full_).append(close); });
        return;
    }
    out.push_back(fill(tag, full_));
}

void TitleMaster::put_held(Lines& out) {
    for (std::string& held : tag_hold_)
        out.push_back(std::move(held));
    // Moving the strings out leaves their entries behind; without the clear, the next title would
    // write them again.
    tag_hold_.clear();
}

// Tags held for a title that was never written come first, then the levels close from the
// innermost outwards. Setting level_ to 0 makes a second call return nothing.
std::vector<std::string> TitleMaster::close_all() {
    std::vector<std::string> out;
    out.swap(tag_hold_);
    for (int l = level_; l > 0; --l) {
        const LevelTags& lt = level_tags_[static_cast<std::size_t>(l)];
        if (!lt.close.empty())
            out.push_back(lt.close);
        if (!lt.block_close.empty())
            out.push_back(lt.block_close);
    }
    level_ = 0;
    return out;
}

std::vector<std::string> TitleMaster::dump_marked_toc() const {
    std::vector<std::string> out;
    bool anchors = !cx_.tags["anchor"].empty();
    bool enum_title = enum_title_;
    int n = 0;
    for (const Saved& t : toc_) {
        ++n;
        std::string indent(static_cast<std::size_t>(t.level) * 2, ' ');
        // A title without a number leaves a leading space here, which lstrip removes.
        std::string item = unicode::lstrip(t.count_id + " " + t.txt);
        std::string label = t.label.empty() ? anchor_prefix_ + std::to_string(n) : t.label;
        if (anchors) {
            // With enumerated titles the top level becomes a numbered list item, so its text goes
            // in without count_id to avoid a second number.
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
