#include "quillmark/inline.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "quillmark/block_master.h"
#include "quillmark/links.h"
#include "util/byte_set.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

constexpr std::string_view kTexUnder = "vvvvTexUndervvvv";
constexpr std::string_view kRawUnder = "vvvUnderscoreInRawTextvvv";
constexpr std::string_view kTaggedUnder = "vvvUnderscoreInTaggedTextvvv";

bool is_blank(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (!unicode::is_space(unicode::next(s, pos)))
            return false;
    }
    return true;
}

bool ieq(char a, char b) {
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return low(a) == low(b);
}

Target target_of(std::string_view name) {
    if (name == "tex")
        return Target::tex;
    if (name == "txt")
        return Target::txt;
    return Target::html;
}

std::size_t find_any(std::string_view text, const AsciiByteSet& set, std::size_t pos = 0) {
    return set.find(text, pos);
}

constexpr AsciiByteSet kHtmlSpecial("&<>");
constexpr AsciiByteSet kTexSpecial(std::string_view("\0#$&%{}~^<|>", 12));

// Bytes without which the steps below leave a line as it is. Masking: the
// marks of raw, tagged and monospace spans, and what every link holds ("@",
// "[", the ":" of "://", the dot after www or ftp). Escaping and inline tags:
// besides those, the font marks, an image's bracket and the target's special
// characters. Many lines (tag lists, dates, short items) hold none of them.
constexpr AsciiByteSet kMaskBytes("'\"`@[:.");
constexpr AsciiByteSet kInlineBytes = kMaskBytes | AsciiByteSet("*/_-");
constexpr AsciiByteSet kInlineHtml = kInlineBytes | kHtmlSpecial;
constexpr AsciiByteSet kInlineTex = kInlineBytes | kTexSpecial;

bool has_html_special(std::string_view text) {
    // Three vectorised scans beat one byte-by-byte scan on all but tiny texts.
    return text.find('&') != std::string_view::npos || text.find('<') != std::string_view::npos ||
           text.find('>') != std::string_view::npos;
}

// Whether a link may be in the line. Every link holds "@" (e-mail), "["
// (named links), "://" (after a protocol), or a dot right after www, www2,
// www3 or ftp in any case.
bool may_hold_link(std::string_view line) {
    constexpr auto npos = std::string_view::npos;
    if (line.find('@') != npos || line.find('[') != npos || line.find("://") != npos)
        return true;
    auto word_before = [line](std::size_t end, std::string_view word) {
        if (end < word.size())
            return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = line[end - word.size() + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            if (c != word[k])
                return false;
        }
        return true;
    };
    for (std::size_t dot = line.find('.'); dot != npos; dot = line.find('.', dot + 1)) {
        if (word_before(dot, "www") || word_before(dot, "ftp") ||
            (dot > 0 && (line[dot - 1] == '2' || line[dot - 1] == '3') &&
             word_before(dot - 1, "www")))
            return true;
    }
    return false;
}

// Spans of one kind: the two-character mark that opens them.
bool has_pair(std::string_view line, char c) {
    const char pair[2] = {c, c};
    return line.find(std::string_view(pair, 2)) != std::string_view::npos;
}

// White space as the patterns see it (\s); ASCII from a table read off the
// pattern engine itself, other characters by asking it.
bool space_at(std::string_view s, std::size_t p) {
    static const Regex space(R"(\s)");
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> t{};
        for (std::size_t c = 0; c < t.size(); ++c) {
            const char ch = static_cast<char>(c);
            t[c] = space.match(std::string_view(&ch, 1), 0, Utf::kTrusted).has_value();
        }
        return t;
    }();
    const auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80)
        return ascii[c];
    return space.match(s, p, Utf::kTrusted).has_value();
}

std::size_t char_size(unsigned char c) {
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// A span of one mark M as its pattern "MM([^\s](|.*?[^\s])M*)MM" finds it
// (font marks, and the monospace, raw and tagged spans) in a line without
// line feeds: its start, its content and its end.
struct Span {
    std::size_t start, content, content_end, end;
};

// The first span of `mark` that opens at or after `from`.
//
// A span that opens at i (an "MM") needs a character that is no blank at
// j = i + 2; it closes at the first "MM" at or after the end k of that
// character whose preceding character is no blank (at k that is the one at
// j), and it takes in the whole run of marks there, of which the last two
// close it. When no such "MM" follows k, none follows any later opening
// either, so a line is read once whatever it holds.
std::optional<Span> next_span(std::string_view s, char mark, std::size_t from) {
    const char pair[2] = {mark, mark};
    const std::string_view mm(pair, 2);
    for (std::size_t i = s.find(mm, from); i != std::string_view::npos; i = s.find(mm, i + 1)) {
        const std::size_t j = i + 2;
        if (j >= s.size())
            return std::nullopt;
        if (space_at(s, j))
            continue;
        const std::size_t k = j + char_size(static_cast<unsigned char>(s[j]));
        std::size_t p = s.find(mm, k);
        while (p != std::string_view::npos && p > k) {
            std::size_t before = p - 1;
            while ((static_cast<unsigned char>(s[before]) & 0xC0) == 0x80)
                --before;
            if (!space_at(s, before))
                break;
            p = s.find(mm, p + 1);
        }
        if (p == std::string_view::npos)
            return std::nullopt;
        std::size_t end = p + 2;
        while (end < s.size() && s[end] == mark)
            ++end;
        return Span{i, j, end - 2, end};
    }
    return std::nullopt;
}

// Tags every span of one font mark; the result goes to `out`. Returns whether
// there was a span.
bool tag_spans(std::string_view s, char mark, std::string_view open, std::string_view close,
               std::string& out) {
    std::size_t pos = 0;  // copied up to here
    for (std::optional<Span> m = next_span(s, mark, 0); m; m = next_span(s, mark, m->end)) {
        if (pos == 0) {
            // Room for two spans: the line is kept until the document is
            // done, and growing the text by doubling would keep the slack.
            out.clear();
            out.reserve(s.size() + 2 * (open.size() + close.size()));
        }
        out.append(s, pos, m->start - pos)
            .append(open)
            .append(s, m->content, m->content_end - m->content)
            .append(close);
        pos = m->end;
    }
    if (pos == 0)
        return false;
    out.append(s, pos, std::string_view::npos);
    return true;
}

}  // namespace

Context::Context(const Settings& cfg)
    : config(&cfg),
      tables(&target_tables(cfg.text("target"))),
      tags(tables->tags),
      rules(tables->rules),
      rx(getRegexes()),
      target(target_of(tables->name)) {
    static constexpr const char* kFontOpen[] = {"fontBoldOpen", "fontItalicOpen",
                                                "fontUnderlineOpen", "fontStrikeOpen"};
    static constexpr const char* kFontClose[] = {"fontBoldClose", "fontItalicClose",
                                                 "fontUnderlineClose", "fontStrikeClose"};
    InlineTags& t = inline_tags;
    for (int k = 0; k < 4; ++k) {
        t.font_open[k] = &tags[kFontOpen[k]];
        t.font_close[k] = &tags[kFontClose[k]];
    }
    t.mono_open = &tags["fontMonoOpen"];
    t.mono_close = &tags["fontMonoClose"];
    t.url = &tags["url"];
    t.email = &tags["email"];
    t.url_mark = &tags["urlMark"];
    t.email_mark = &tags["emailMark"];
    t.img = &tags["img"];
    t.url_filled = FilledTag(*t.url);
    t.email_filled = FilledTag(*t.email);
    t.url_mark_filled = FilledTag(*t.url_mark);
    t.email_mark_filled = FilledTag(*t.email_mark);
    t.linkable = rules["linkable"] != 0;
    t.escapeurl = rules["escapeurl"] != 0;
    t.imglinkable = rules["imglinkable"] != 0;
    t.labelbeforelink = rules["labelbeforelink"] != 0;
}

bool Context::innermost_is_table() const {
    return block && block->block() == BlockName::table;
}

namespace {

// fill and fill2, appending to `out`.
void append_fill(std::string& out, std::string_view tag, std::string_view value) {
    std::size_t pos = 0;
    for (std::size_t at = tag.find(CONTENT); at != std::string_view::npos;
         at = tag.find(CONTENT, pos)) {
        out.append(tag, pos, at - pos).append(value);
        pos = at + 1;
    }
    out.append(tag, pos, std::string_view::npos);
}

void append_fill2(std::string& out, std::string_view tag, std::string_view first,
                  std::string_view second) {
    std::size_t pos = 0;
    for (std::string_view value : {first, second}) {
        std::size_t at = tag.find(CONTENT, pos);
        if (at == std::string_view::npos)
            break;
        out.append(tag, pos, at - pos).append(value);
        pos = at + 1;
    }
    out.append(tag, pos, std::string_view::npos);
}

}  // namespace

FilledTag::FilledTag(const std::string& tag) : tag_(tag) {
    for (std::size_t at = tag_.find(CONTENT); at != std::string_view::npos;
         at = tag_.find(CONTENT, at + 1))
        marks_.push_back(at);
}

void FilledTag::append(std::string& out, std::string_view value) const {
    std::size_t pos = 0;
    for (std::size_t at : marks_) {
        out.append(tag_, pos, at - pos).append(value);
        pos = at + 1;
    }
    out.append(tag_, pos, std::string_view::npos);
}

void FilledTag::append2(std::string& out, std::string_view first, std::string_view second) const {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < marks_.size() && k < 2; ++k) {
        out.append(tag_, pos, marks_[k] - pos).append(k == 0 ? first : second);
        pos = marks_[k] + 1;
    }
    out.append(tag_, pos, std::string_view::npos);
}

std::string fill(std::string_view tag, std::string_view value) {
    std::string out;
    out.reserve(tag.size() + value.size());
    append_fill(out, tag, value);
    return out;
}

std::string fill2(std::string_view tag, std::string_view first, std::string_view second) {
    std::string out;
    out.reserve(tag.size() + first.size() + second.size());
    append_fill2(out, tag, first, second);
    return out;
}

std::string replace_mark(std::string_view text, std::string_view mark, std::string_view value,
                         bool all) {
    std::string out;
    out.reserve(text.size() + value.size());
    std::size_t pos = 0;  // copied up to here
    std::size_t i = 0;
    while (!mark.empty() && i + mark.size() <= text.size()) {
        bool hit = true;
        for (std::size_t k = 0; hit && k < mark.size(); ++k)
            hit = ieq(text[i + k], mark[k]);
        if (!hit) {
            ++i;
            continue;
        }
        out.append(text, pos, i - pos).append(value);
        i += mark.size();
        pos = i;
        if (!all)
            break;
    }
    out.append(text, pos, std::string_view::npos);
    return out;
}

std::string replace_first(std::string_view text, std::string_view from, std::string_view to) {
    std::size_t pos = text.find(from);
    if (pos == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() - from.size() + to.size());
    out.append(text.substr(0, pos)).append(to).append(text.substr(pos + from.size()));
    return out;
}

std::string maskEscapeChar(std::string_view text) {
    std::string out(text);
    if (out.find('\\') == std::string::npos || is_blank(out))
        return out;
    for (char& c : out) {
        if (c == '\\')
            c = ESCCHAR;
    }
    return out;
}

std::string unmaskEscapeChar(std::string_view text) {
    std::string out(text);
    if (out.find(ESCCHAR) == std::string::npos || is_blank(out))
        return out;
    for (char& c : out) {
        if (c == ESCCHAR)
            c = '\\';
    }
    return out;
}

std::string doEscape(Target target, std::string_view text) {
    std::string out;
    switch (target) {
        case Target::txt:
            return std::string(text);
        case Target::html: {
            std::size_t pos = 0;
            for (std::size_t at = find_any(text, kHtmlSpecial); at != std::string_view::npos;
                 at = find_any(text, kHtmlSpecial, pos)) {
                out.append(text, pos, at - pos);
                out += text[at] == '&' ? "&amp;" : text[at] == '<' ? "&lt;" : "&gt;";
                pos = at + 1;
            }
            if (pos == 0)
                return std::string(text);
            out.append(text, pos, std::string_view::npos);
            return out;
        }
        case Target::tex: {
            // One pass: the runs between special characters are copied whole.
            out.reserve(text.size() + 16);
            std::size_t pos = 0;
            for (std::size_t at = find_any(text, kTexSpecial); at != std::string_view::npos;
                 at = find_any(text, kTexSpecial, pos)) {
                out.append(text, pos, at - pos);
                const char c = text[at];
                switch (c) {
                    case ESCCHAR:
                        out += '$';
                        out += ESCCHAR;
                        out += "backslash$";
                        break;
                    case '~':
                    case '^':
                        out += ESCCHAR;
                        out += c;
                        out += "{}";
                        break;
                    case '<':
                    case '|':
                    case '>':
                        out += '$';
                        out += c;
                        out += '$';
                        break;
                    default:  // # $ & % { }
                        out += ESCCHAR;
                        out += c;
                }
                pos = at + 1;
            }
            out.append(text, pos, std::string_view::npos);
            return out;
        }
    }
    return std::string(text);
}

std::string doFinalEscape(Target target, std::string_view text) {
    if (target != Target::tex)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 4);
    std::size_t pos = 0;
    for (std::size_t at = text.find('_'); at != std::string_view::npos; at = text.find('_', pos)) {
        out.append(text, pos, at - pos);
        out += "\\_";
        pos = at + 1;
    }
    out.append(text, pos, std::string_view::npos);
    if (out.find("vvv") == std::string::npos)
        return out;
    out = unicode::replace_all(out, kTexUnder, "_");
    out = unicode::replace_all(out, kRawUnder, "_");
    return unicode::replace_all(out, kTaggedUnder, "_");
}

std::string doEscapeOwned(Target target, std::string&& text) {
    if (target == Target::txt || (target == Target::html && !has_html_special(text)) ||
        (target == Target::tex && find_any(text, kTexSpecial) == std::string::npos))
        return std::move(text);
    return doEscape(target, std::string_view(text));
}

std::string doFinalEscapeOwned(Target target, std::string&& text) {
    // Only LaTeX has final escapes: underscores, and the stand-ins for them.
    if (target != Target::tex ||
        (text.find('_') == std::string::npos && text.find("vvv") == std::string::npos))
        return std::move(text);
    return doFinalEscape(target, std::string_view(text));
}

namespace {

// The text escaped for the target: the text itself when there is nothing to
// escape, else its escaped copy in `buffer`.
std::string_view escaped(Target target, std::string_view text, std::string& buffer) {
    if (target == Target::txt || (target == Target::html && !has_html_special(text)) ||
        (target == Target::tex && find_any(text, kTexSpecial) == std::string_view::npos))
        return text;
    buffer = doEscape(target, text);
    return buffer;
}

// unicode::rstrip as a part of the text.
std::string_view rstrip_view(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0) {
        std::size_t start = e - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        std::size_t p = start;
        if (!unicode::is_space(unicode::next(s, p)))
            break;
        e = start;
    }
    return s.substr(0, e);
}

}  // namespace

bool may_mask(std::string_view line) {
    return kMaskBytes.find(line) != AsciiByteSet::npos;
}

bool may_tag_inline(Target target, std::string_view line) {
    const AsciiByteSet& bytes = target == Target::html  ? kInlineHtml
                                : target == Target::tex ? kInlineTex
                                                        : kInlineBytes;
    return bytes.find(line) != AsciiByteSet::npos;
}

std::string doEscape(std::string_view target, std::string_view text) {
    return doEscape(target_of(target_tables(target).name), text);
}

std::string doFinalEscape(std::string_view target, std::string_view text) {
    return doFinalEscape(target_of(target_tables(target).name), text);
}

void MaskMaster::reset() {
    link_line_.clear();
    links_.clear();
    mono_.clear();
    raw_.clear();
    tagged_.clear();
}

void MaskMaster::reserve_for_links(std::string_view line, std::string& masked) {
    // A long line gets room for its masked text and for about as many links
    // as it has bytes that a link holds (every address has a ":" or an "@",
    // every named link a "]"): room that is not used is never touched, while
    // growing by doubling touches every size on the way, which on a line of
    // megabytes costs more than finding the links.
    constexpr std::size_t kLong = 64 * 1024;
    if (line.size() < kLong)
        return;
    // Counted in runs of 240 bytes, which a byte-wide count holds (a byte is
    // one of the three at most), so that the compiler counts 16 bytes at once:
    // a run a whole number of 16 bytes long is vectorised at -O2 as well.
    constexpr std::size_t kRun = 240;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t marks = 0;
    std::size_t i = 0;
    for (; i + kRun <= line.size(); i += kRun) {
        std::uint8_t run = 0;
        for (std::size_t k = 0; k < kRun; ++k) {
            const std::uint8_t c = p[i + k];
            run += static_cast<std::uint8_t>((c == ':') + (c == '@') + (c == ']'));
        }
        marks += run;
    }
    for (; i < line.size(); ++i)
        marks += static_cast<std::size_t>((p[i] == ':') + (p[i] == '@') + (p[i] == ']'));
    masked.reserve(line.size());
    links_.reserve(marks);
}

std::string MaskMaster::mask(const Context& cx, std::string line) {
    const RegexBank& rx = cx.rx;
    // Spans: the earliest of the three kinds first, until none is left. A
    // mask word holds no mark, so no span can begin before the end of the last
    // one; the line is read once, left to right.
    const Regex* pats[3] = {&rx.tagged, &rx.raw, &rx.fontMono};
    const char marks[3] = {'\'', '"', '`'};
    bool present[3];
    for (int k = 0; k < 3; ++k)
        present[k] = has_pair(line, marks[k]);
    if (present[0] || present[1] || present[2]) {
        // By hand, or by the patterns on a line with a line feed ("." stops
        // there).
        const bool by_hand = line.find('\n') == std::string::npos;
        auto find = [&](int k, std::size_t from) -> std::optional<Span> {
            if (by_hand)
                return next_span(line, marks[k], from);
            std::optional<Match> m = pats[k]->search(line, from, Utf::kTrusted);
            if (!m)
                return std::nullopt;
            return Span{m->start(), m->start(1), m->end(1), m->end()};
        };
        // Each kind's next span, kept while it lies ahead: a span found from
        // an earlier place is the first one from any later place before it.
        std::optional<Span> next[3];
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            int kind = -1;
            for (int k = 0; k < 3; ++k) {
                if (!present[k])
                    continue;
                if (!next[k] || next[k]->start < pos)
                    next[k] = find(k, pos);
                if (!next[k]) {
                    present[k] = false;
                } else if (kind < 0 || next[k]->start < next[kind]->start) {
                    kind = k;
                }
            }
            if (kind < 0)
                break;
            const Span best = *next[kind];
            std::string text = line.substr(best.content, best.content_end - best.content);
            std::string_view word;
            if (kind == 0) {
                if (cx.target == Target::tex)
                    text = unicode::replace_all(text, "_", kTaggedUnder);
                tagged_.push_back(std::move(text));
                word = MASK_TAGGED;
            } else if (kind == 1) {
                text = doEscapeOwned(cx.target, std::move(text));
                if (cx.target == Target::tex)
                    text = unicode::replace_all(text, "_", kRawUnder);
                raw_.push_back(std::move(text));
                word = MASK_RAW;
            } else {
                mono_.push_back(doEscapeOwned(cx.target, std::move(text)));
                word = MASK_MONO;
            }
            out.append(line, pos, best.start - pos).append(word);
            pos = best.end;
        }
        if (pos > 0) {
            out.append(line, pos, std::string::npos);
            line = std::move(out);
        }
    }

    // Links: a named link wins when it starts strictly before the plain one;
    // each next link is looked for after the last one.
    if (!may_hold_link(line))
        return line;
    std::string out;
    reserve_for_links(line, out);
    std::size_t pos = 0;
    const char* base = line.data();
    for_each_link(rx, line, [&](const LinkMatch& m) {
        if (m.named) {
            std::string_view label = rstrip_view(m.label);
            links_.push_back({static_cast<std::size_t>(label.data() - base), label.size(),
                              static_cast<std::size_t>(m.target.data() - base), m.target.size(),
                              false});
        } else {
            links_.push_back({0, 0, m.start, m.end - m.start, m.mail});
        }
        out.append(line, pos, m.start - pos).append(MASK_LINK);
        pos = m.end;
    });
    if (pos == 0)
        return line;
    out.append(line, pos, std::string::npos);
    link_line_ = std::move(line);
    return out;
}

namespace {

// Replaces the occurrences of `word`, left to right, by the texts that
// `next(out, i)` appends for i = 0 .. count - 1; occurrences beyond them stay.
template <class Next>
std::string put_back(const std::string& line, std::string_view word, std::size_t count,
                     std::size_t extra, Next next) {
    std::string out;
    // A line of megabytes gets twice the room: room it does not use is never
    // touched, and the finished document takes such a line over where it has
    // the room the document would have had (Finisher::take_over).
    const std::size_t room = line.size() + extra;
    out.reserve(room < (std::size_t{1} << 20) ? room : 2 * room);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = line.find(word, pos);
        if (at == std::string::npos)
            break;
        out.append(line, pos, at - pos);
        next(out, i);
        pos = at + word.size();
    }
    out.append(line, pos, std::string::npos);
    return out;
}

}  // namespace

std::string MaskMaster::undo(const Context& cx, std::string line) const {
    if (!links_.empty()) {
        const std::string_view source = link_line_;
        // Every link text is a part of the line: one look at the whole of it
        // tells whether any of them has a character to escape.
        const bool plain =
            cx.target == Target::txt || (cx.target == Target::html && !has_html_special(source)) ||
            (cx.target == Target::tex && find_any(source, kTexSpecial) == std::string_view::npos);
        line = put_back(line, MASK_LINK, links_.size(), links_.size() * 64,
                        [&](std::string& out, std::size_t i) {
                            const LinkText& l = links_[i];
                            append_tagged_link(out, cx, source.substr(l.label_start, l.label_size),
                                               source.substr(l.address_start, l.address_size),
                                               l.mail, plain);
                        });
    }
    if (!mono_.empty()) {
        const std::string& open = *cx.inline_tags.mono_open;
        const std::string& close = *cx.inline_tags.mono_close;
        line = put_back(line, MASK_MONO, mono_.size(), 64, [&](std::string& out, std::size_t i) {
            out.append(open).append(mono_[i]).append(close);
        });
    }
    if (!raw_.empty()) {
        line = put_back(line, MASK_RAW, raw_.size(), 64,
                        [&](std::string& out, std::size_t i) { out.append(raw_[i]); });
    }
    if (!tagged_.empty()) {
        line = put_back(line, MASK_TAGGED, tagged_.size(), 64,
                        [&](std::string& out, std::size_t i) { out.append(tagged_[i]); });
    }
    return line;
}

std::string add_inline_tags(const Context& cx, std::string line) {
    struct Font {
        const Regex RegexBank::*rx;
        char mark;
    };
    static constexpr Font kFonts[] = {
        {&RegexBank::fontBold, '*'},
        {&RegexBank::fontItalic, '/'},
        {&RegexBank::fontUnderline, '_'},
        {&RegexBank::fontStrike, '-'},
    };
    for (int k = 0; k < 4; ++k) {
        const Font& f = kFonts[k];
        if (!has_pair(line, f.mark))
            continue;
        // A bar line keeps its dashes.
        if (f.mark == '-' && cx.rx.bar.contains(line, Utf::kTrusted))
            continue;
        const std::string& open = *cx.inline_tags.font_open[k];
        const std::string& close = *cx.inline_tags.font_close[k];
        if (line.find('\n') == std::string::npos) {
            std::string tagged;
            if (tag_spans(line, f.mark, open, close, tagged))
                line = std::move(tagged);
        } else {
            // "." stops at a line feed; such a line is left to the pattern.
            line = (cx.rx.*f.rx)
                       .sub([&](const Match& m) { return open + m.str(1) + close; }, line, 0,
                            Utf::kTrusted);
        }
    }
    return parse_images(cx, std::move(line));
}

std::string parse_images(const Context& cx, std::string line) {
    const std::string& img = *cx.inline_tags.img;
    if (img == "[\a]")
        return line;  // the target shows images as written
    if (line.find('[') == std::string::npos)
        return line;
    // An image tag is never read again for images, so the line is read once,
    // left to right. The alignment of an image looks at the line as it is
    // when the image's turn comes: images before it are tags by then.
    std::size_t first = 0;
    std::size_t last = line.size();
    if (last > first && line[last - 1] == SEPARATOR)
        --last;
    if (last > first && line[first] == SEPARATOR)
        ++first;
    while (first < last && line[first] == '\t')
        ++first;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::optional<Match> m = cx.rx.img.search(line, pos, Utf::kTrusted);
        if (!m)
            break;
        std::string name = m->str(1);
        std::string tag = img;
        if (cx.rules["imgalignable"]) {
            std::string cap = "Center";
            if (!cx.innermost_is_table()) {
                bool at_start = pos == 0 && m->start() == first;
                bool at_end = m->end() == last;
                if (at_start && !at_end)
                    cap = "Left";
                if (!at_start && at_end)
                    cap = "Right";
            }
            const std::string& own = cx.tags["imgAlign" + cap];
            if (!own.empty()) {
                tag = own;
            } else {
                tag = replace_mark(tag, "~A~", cx.tags["_imgAlign" + cap], false);
            }
        }
        if (cx.target == Target::tex)
            name = unicode::replace_all(name, "_", kTexUnder);
        tag = replace_first(tag, std::string_view("\a", 1), name);
        out.append(line, pos, m->start() - pos).append(tag);
        pos = m->end();
    }
    if (pos == 0)
        return line;
    out.append(line, pos, std::string::npos);
    return out;
}

std::string_view get_image_align(const Context& cx, std::string_view line) {
    if (cx.innermost_is_table())
        return "center";
    std::size_t first = 0;
    std::size_t last = line.size();
    if (last > first && line[last - 1] == SEPARATOR)
        --last;
    if (last > first && line[first] == SEPARATOR)
        ++first;
    while (first < last && line[first] == '\t')
        ++first;
    std::optional<Match> m = cx.rx.img.search(line, 0, Utf::kTrusted);
    if (!m)
        return "center";
    bool at_start = m->start() == first;
    bool at_end = m->end() == last;
    if (at_start && !at_end)
        return "left";
    if (!at_start && at_end)
        return "right";
    return "center";
}

std::string parse_deflist_term(const Context& cx, std::string_view line) {
    std::optional<Match> m = cx.rx.deflist.search(line, 0, Utf::kTrusted);
    if (!m)
        return {};
    std::string term = m->str(3);
    if (!cx.rules["imgasdefterm"] && term.find('[') != std::string::npos) {
        term = cx.rx.img.sub([](const Match& i) { return "(" + i.str(1) + ")"; }, term);
    }
    return term;
}

std::string get_tagged_link(const Context& cx, std::string label, std::string url) {
    std::string out;
    append_tagged_link(out, cx, label, url);
    return out;
}

void append_tagged_link(std::string& out, const Context& cx, std::string_view label,
                        std::string_view url, bool known_mail, bool plain) {
    const InlineTags& t = cx.inline_tags;
    // Every e-mail address holds "@"; most links are web addresses.
    const bool is_email =
        known_mail || (url.find('@') != std::string_view::npos && starts_with_email(url));
    std::string label_buffer;
    std::string url_buffer;
    if (!plain) {
        label = escaped(cx.target, label, label_buffer);
        if (!t.linkable || t.escapeurl)
            url = escaped(cx.target, url, url_buffer);
    }

    std::string guessurl;
    if (!is_email && t.linkable && starts_like_host(url)) {
        guessurl = (url[0] == 'W' || url[0] == 'w') ? "http://" : "ftp://";
        guessurl.append(url);
    }
    if (label.empty() && guessurl.empty()) {
        (is_email ? t.email_filled : t.url_filled).append(out, url);
        return;
    }

    if (label.empty())
        label = url;
    if (!guessurl.empty())
        url = guessurl;
    std::string image_label;
    if (label[0] == '[') {
        if (std::optional<Match> m = cx.rx.img.match(label, 0, Utf::kTrusted)) {
            if (t.imglinkable) {
                image_label = parse_images(cx, std::string(label));
            } else {
                image_label.append(label.substr(0, m->start()))
                    .append("(")
                    .append(m->group(1))
                    .append(")")
                    .append(label.substr(m->end()));
            }
            label = image_label;
        }
    }
    const FilledTag& tag = is_email ? t.email_mark_filled : t.url_mark_filled;
    if (t.labelbeforelink || !t.linkable) {
        tag.append2(out, label, url);
    } else {
        tag.append2(out, url, label);
    }
}

}  // namespace dayleaf::quillmark
