#include "quillmark/inline.h"

#include <limits>

#include "quillmark/block_master.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

constexpr std::string_view kTexUnder = "vvvvTexUndervvvv";
constexpr std::string_view kRawUnder = "vvvUnderscoreInRawTextvvv";
constexpr std::string_view kTaggedUnder = "vvvUnderscoreInTaggedTextvvv";
constexpr std::string_view kSquareBracket = "vvvvEscapeSquareBracketvvvv";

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

// Spans of one kind: the two-character mark that opens them.
bool has_pair(std::string_view line, char c) {
    const char pair[2] = {c, c};
    return line.find(std::string_view(pair, 2)) != std::string_view::npos;
}

}  // namespace

Context::Context(const Settings& cfg)
    : config(&cfg),
      tables(&target_tables(cfg.text("target"))),
      tags(tables->tags),
      rules(tables->rules),
      rx(getRegexes()),
      target(target_of(tables->name)) {}

bool Context::innermost_is_table() const {
    return block && block->block() == BlockName::table;
}

std::string fill(std::string_view tag, std::string_view value) {
    std::string out;
    out.reserve(tag.size() + value.size());
    for (char c : tag) {
        if (c == CONTENT) {
            out.append(value);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string fill2(std::string_view tag, std::string_view first, std::string_view second) {
    std::string out;
    out.reserve(tag.size() + first.size() + second.size());
    int seen = 0;
    for (char c : tag) {
        if (c == CONTENT && seen < 2) {
            out.append(seen++ == 0 ? first : second);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string replace_mark(std::string_view text, std::string_view mark, std::string_view value,
                         bool all) {
    std::string out;
    std::size_t i = 0;
    bool done = false;
    while (i < text.size()) {
        bool hit = !done && i + mark.size() <= text.size();
        for (std::size_t k = 0; hit && k < mark.size(); ++k)
            hit = ieq(text[i + k], mark[k]);
        if (hit) {
            out.append(value);
            i += mark.size();
            done = !all;
        } else {
            out.push_back(text[i++]);
        }
    }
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
        case Target::html:
            out.reserve(text.size() + 8);
            for (char c : text) {
                switch (c) {
                    case '&':
                        out += "&amp;";
                        break;
                    case '<':
                        out += "&lt;";
                        break;
                    case '>':
                        out += "&gt;";
                        break;
                    default:
                        out.push_back(c);
                }
            }
            return out;
        case Target::tex:
            out.reserve(text.size() + 8);
            for (char c : text) {
                switch (c) {
                    case ESCCHAR:
                        out += '$';
                        out += ESCCHAR;
                        out += "backslash$";
                        break;
                    case '#':
                    case '$':
                    case '&':
                    case '%':
                    case '{':
                    case '}':
                        out += ESCCHAR;
                        out += c;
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
                    default:
                        out.push_back(c);
                }
            }
            return out;
    }
    return std::string(text);
}

std::string doFinalEscape(Target target, std::string_view text) {
    if (target != Target::tex)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '_')
            out += '\\';
        out.push_back(c);
    }
    if (out.find("vvv") == std::string::npos)
        return out;
    out = unicode::replace_all(out, kTexUnder, "_");
    out = unicode::replace_all(out, kRawUnder, "_");
    return unicode::replace_all(out, kTaggedUnder, "_");
}

std::string doEscape(std::string_view target, std::string_view text) {
    return doEscape(target_of(target_tables(target).name), text);
}

std::string doFinalEscape(std::string_view target, std::string_view text) {
    return doFinalEscape(target_of(target_tables(target).name), text);
}

void MaskMaster::reset() {
    links_.clear();
    mono_.clear();
    raw_.clear();
    tagged_.clear();
}

std::string MaskMaster::mask(const Context& cx, std::string line) {
    const RegexBank& rx = cx.rx;
    // Spans: the earliest of the three kinds first, until none is left. Every
    // round takes at least four mark characters out of the line (the mask
    // words hold none), so the loop ends.
    for (;;) {
        std::optional<Match> best;
        int kind = -1;
        const Regex* pats[3] = {&rx.tagged, &rx.raw, &rx.fontMono};
        const char marks[3] = {'\'', '"', '`'};
        for (int k = 0; k < 3; ++k) {
            if (!has_pair(line, marks[k]))
                continue;
            std::optional<Match> m = pats[k]->search(line);
            if (m && (!best || m->start() < best->start())) {
                best = std::move(m);
                kind = k;
            }
        }
        if (!best)
            break;
        std::string text = best->str(1);
        std::string_view word;
        if (kind == 0) {
            if (cx.target == Target::tex)
                text = unicode::replace_all(text, "_", kTaggedUnder);
            tagged_.push_back(std::move(text));
            word = MASK_TAGGED;
        } else if (kind == 1) {
            text = doEscape(cx.target, text);
            if (cx.target == Target::tex)
                text = unicode::replace_all(text, "_", kRawUnder);
            raw_.push_back(std::move(text));
            word = MASK_RAW;
        } else {
            mono_.push_back(doEscape(cx.target, text));
            word = MASK_MONO;
        }
        line = line.substr(0, best->start()) + std::string(word) + line.substr(best->end());
    }

    // Links: a named link wins when it starts strictly before the plain one.
    // Each round takes a match out of the line; the guard only bounds rounds
    // that would leave the line as it was.
    for (std::size_t guard = line.size() + 1; guard > 0; --guard) {
        bool maybe_plain = line.find_first_of(":.@") != std::string::npos;
        bool maybe_named = line.find('[') != std::string::npos;
        std::optional<Match> named = maybe_named ? rx.linkmark.search(line) : std::nullopt;
        std::optional<Match> plain = maybe_plain ? rx.link.search(line) : std::nullopt;
        if (!named && !plain)
            break;
        bool take_named = named && (!plain || named->start() < plain->start());
        const Match& m = take_named ? *named : *plain;
        if (take_named) {
            links_.emplace_back(unicode::rstrip(m.group("label")), m.str("link"));
        } else {
            links_.emplace_back(std::string(), m.str(0));
        }
        std::string next =
            line.substr(0, m.start()) + std::string(MASK_LINK) + line.substr(m.end());
        if (next == line)
            break;
        line = std::move(next);
    }
    return line;
}

std::string MaskMaster::undo(const Context& cx, std::string line) const {
    for (const auto& [label, url] : links_) {
        line = replace_first(line, MASK_LINK, get_tagged_link(cx, label, url));
    }
    if (!mono_.empty()) {
        const std::string& open = cx.tags["fontMonoOpen"];
        const std::string& close = cx.tags["fontMonoClose"];
        for (const std::string& t : mono_)
            line = replace_first(line, MASK_MONO, open + t + close);
    }
    for (const std::string& t : raw_)
        line = replace_first(line, MASK_RAW, t);
    for (const std::string& t : tagged_)
        line = replace_first(line, MASK_TAGGED, t);
    return line;
}

std::string add_inline_tags(const Context& cx, std::string line) {
    struct Font {
        const Regex RegexBank::*rx;
        char mark;
        const char* open;
        const char* close;
    };
    static constexpr Font kFonts[] = {
        {&RegexBank::fontBold, '*', "fontBoldOpen", "fontBoldClose"},
        {&RegexBank::fontItalic, '/', "fontItalicOpen", "fontItalicClose"},
        {&RegexBank::fontUnderline, '_', "fontUnderlineOpen", "fontUnderlineClose"},
        {&RegexBank::fontStrike, '-', "fontStrikeOpen", "fontStrikeClose"},
    };
    for (const Font& f : kFonts) {
        if (!has_pair(line, f.mark))
            continue;
        const Regex& re = cx.rx.*f.rx;
        // A bar line keeps its dashes.
        if (f.mark == '-' && cx.rx.bar.contains(line))
            continue;
        const std::string& open = cx.tags[f.open];
        const std::string& close = cx.tags[f.close];
        line = re.sub([&](const Match& m) { return open + m.str(1) + close; }, line);
    }
    return parse_images(cx, std::move(line));
}

std::string parse_images(const Context& cx, std::string line) {
    const std::string& img = cx.tags["img"];
    if (img == "[\a]")
        return line;  // the target shows images as written
    if (line.find('[') == std::string::npos)
        return line;
    bool escaped = false;
    // Every round replaces one bracketed name by a tag without brackets.
    for (;;) {
        std::optional<Match> m = cx.rx.img.search(line);
        if (!m)
            break;
        std::string name = m->str(1);
        std::string tag = img;
        if (cx.rules["imgalignable"]) {
            std::string_view align = get_image_align(cx, line);
            std::string cap = align == "left" ? "Left" : align == "right" ? "Right" : "Center";
            const std::string& own = cx.tags["imgAlign" + cap];
            if (!own.empty()) {
                tag = own;
            } else {
                tag = replace_mark(tag, "~A~", cx.tags["_imgAlign" + cap], false);
            }
        }
        if (cx.target == Target::tex)
            name = unicode::replace_all(name, "_", kTexUnder);
        if (tag.find('[') != std::string::npos) {
            tag = unicode::replace_all(tag, "[", kSquareBracket);
            escaped = true;
        }
        tag = replace_first(tag, std::string_view("\a", 1), name);
        line = line.substr(0, m->start()) + tag + line.substr(m->end());
    }
    if (escaped)
        line = unicode::replace_all(line, kSquareBracket, "[");
    return line;
}

std::string_view get_image_align(const Context& cx, std::string_view line) {
    if (!line.empty() && line.back() == SEPARATOR)
        line.remove_suffix(1);
    if (!line.empty() && line.front() == SEPARATOR)
        line.remove_prefix(1);
    while (!line.empty() && line.front() == '\t')
        line.remove_prefix(1);
    if (cx.innermost_is_table())
        return "center";
    std::optional<Match> m = cx.rx.img.search(line);
    if (!m)
        return "center";
    bool at_start = m->start() == 0;
    bool at_end = m->end() == line.size();
    if (at_start && !at_end)
        return "left";
    if (!at_start && at_end)
        return "right";
    return "center";
}

std::string parse_deflist_term(const Context& cx, std::string_view line) {
    std::optional<Match> m = cx.rx.deflist.search(line);
    if (!m)
        return {};
    std::string term = m->str(3);
    if (!cx.rules["imgasdefterm"] && term.find('[') != std::string::npos) {
        term = cx.rx.img.sub([](const Match& i) { return "(" + i.str(1) + ")"; }, term);
    }
    return term;
}

std::string get_tagged_link(const Context& cx, std::string label, std::string url) {
    const Rules& rules = cx.rules;
    bool is_email = cx.rx.email.match(url).has_value();
    label = doEscape(cx.target, label);
    if (!rules["linkable"] || rules["escapeurl"])
        url = doEscape(cx.target, url);

    std::string guessurl;
    if (!is_email && cx.rx.guess.match(url)) {
        guessurl = (url[0] == 'W' || url[0] == 'w') ? "http://" + url : "ftp://" + url;
        if (!rules["linkable"])
            guessurl.clear();
    }
    std::string_view kind = is_email ? "email" : "url";
    if (label.empty() && guessurl.empty())
        return fill(cx.tags[kind], url);

    if (label.empty())
        label = url;
    if (!guessurl.empty())
        url = guessurl;
    if (std::optional<Match> m = cx.rx.img.match(label)) {
        if (rules["imglinkable"]) {
            label = parse_images(cx, label);
        } else {
            label = label.substr(0, m->start()) + "(" + m->str(1) + ")" + label.substr(m->end());
        }
    }
    const std::string& tag = cx.tags[std::string(kind) + "Mark"];
    if (rules["labelbeforelink"] || !rules["linkable"])
        return fill2(tag, label, url);
    return fill2(tag, url, label);
}

}  // namespace dayleaf::quillmark
