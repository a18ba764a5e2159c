// The pieces around the body: header, footer, table of contents, and the final
// pass over the assembled document.
#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <initializer_list>
#include <optional>

#include "quillmark/context.h"
#include "quillmark/filter_gate.h"
#include "quillmark/quillmark.h"
#include "quillmark/targets.h"
#include "util/unicode.h"

namespace dayleaf::quillmark {

namespace {

constexpr std::size_t DFT_TEXT_WIDTH = 72;

// os.path.splitext on the name: the extension is the last dot and what follows
// it in the last path component, unless the component starts with that dot.
std::string drop_extension(const std::string& name) {
    std::size_t slash = name.find_last_of('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < base)
        return name;
    std::size_t first = name.find_first_not_of('.', base);
    if (first == std::string::npos || dot < first)
        return name;
    return name.substr(0, dot);
}

// Fills "%(NAME)s" placeholders from `values` and turns "%%" into "%", in
// one pass (inserted values are not read again). Unknown names stay.
std::string format_template(std::string_view text,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t pct = text.find('%', i);
        if (pct == std::string_view::npos || pct + 1 >= text.size()) {
            out.append(text, i, std::string_view::npos);
            break;
        }
        out.append(text, i, pct - i);
        i = pct;
        if (text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        if (text[i + 1] == '(') {
            std::size_t close = text.find(")s", i + 2);
            if (close != std::string_view::npos) {
                std::string_view key = text.substr(i + 2, close - i - 2);
                auto found = std::find_if(values.begin(), values.end(),
                                          [key](const auto& kv) { return kv.first == key; });
                if (found != values.end()) {
                    out += found->second;
                    i = close + 2;
                    continue;
                }
            }
        }
        out.push_back('%');
        ++i;
    }
    return out;
}

bool has_placeholder(std::string_view line) {
    static const Regex placeholder(R"(%\([A-Z0-9]+\)s)");
    return placeholder.contains(line);
}

}  // namespace

namespace {

std::vector<std::string> build_header(std::array<std::string, 3> texts, const Settings& config) {
    const Context cx(config);

    std::vector<std::string> lines = cx.tables->header_lines;
    std::vector<std::string> styles = config.list("style");
    if (cx.target == Target::tex) {
        for (std::string& s : styles)
            s = drop_extension(s);
    }
    // A header text is text for every target. LaTeX once let a header through
    // unescaped unless it held a command, and a title such as "A & B" or
    // "50%" broke the document; its backslashes are text as well.
    for (std::string& h : texts) {
        if (cx.target == Target::tex)
            h = doFinalEscape(cx.target, doEscape(cx.target, maskEscapeChar(h)));
        else
            h = doEscape(cx.target, h);
    }

    const std::array<std::pair<std::string, bool>, 5> empties = {{
        {"STYLE", styles.empty()},
        {"ENCODING", cx.tables->encoding.empty()},
        {"HEADER1", texts[0].empty()},
        {"HEADER2", texts[1].empty()},
        {"HEADER3", texts[2].empty()},
    }};
    for (const auto& [key, empty] : empties) {
        if (!empty)
            continue;
        std::string placeholder = "%(" + key + ")s";
        std::erase_if(lines, [&](const std::string& line) {
            return line.find(placeholder) != std::string::npos &&
                   !has_placeholder(unicode::replace_all(line, placeholder, ""));
        });
    }

    std::string style = styles.size() == 1 ? styles.front() : std::string();
    if (styles.size() > 1) {
        std::vector<std::string> expanded;
        for (const std::string& line : lines) {
            if (line.find("%(STYLE)s") == std::string::npos) {
                expanded.push_back(line);
                continue;
            }
            for (const std::string& s : styles) {
                expanded.push_back(
                    unicode::replace_all(line, "%(STYLE)s", unicode::replace_all(s, "%", "%%")));
            }
        }
        lines = std::move(expanded);
    }

    std::string text =
        format_template(unicode::join(lines, "\n"), {{"STYLE", style},
                                                     {"ENCODING", std::string(cx.tables->encoding)},
                                                     {"HEADER1", texts[0]},
                                                     {"HEADER2", texts[1]},
                                                     {"HEADER3", texts[2]}});
    return unicode::split(text, "\n");
}

}  // namespace

std::vector<std::string> Converter::doHeader(const std::vector<std::string>& headers,
                                             const Settings& config) const {
    if (!config.flag("headers"))
        return {};
    std::array<std::string, 3> texts;
    // Bad bytes become U+FFFD, as in the body.
    for (std::size_t i = 0; i < texts.size() && i < headers.size(); ++i)
        texts[i] = unicode::is_valid(headers[i]) ? headers[i] : unicode::make_valid(headers[i]);
    // A document after a document mostly has the same header (the preview of
    // one day after another): the last one is kept.
    struct Memo {
        std::string target;
        std::array<std::string, 3> texts;
        std::vector<std::string> styles;
        std::vector<std::string> lines;
    };
    thread_local std::optional<Memo> memo;
    std::string target = config.text("target");
    std::vector<std::string> styles = config.list("style");
    if (!memo || memo->target != target || memo->texts != texts || memo->styles != styles) {
        std::vector<std::string> lines = build_header(texts, config);
        memo = Memo{std::move(target), std::move(texts), std::move(styles), std::move(lines)};
    }
    return memo->lines;
}

std::vector<std::string> Converter::doFooter(const Settings& config) const {
    if (!config.flag("headers"))
        return {};
    const TargetTables& t = target_tables(config.text("target"));
    std::vector<std::string> out;
    if (!t.rules["blanksaround" + last_])
        out.emplace_back();
    if (!t.tags["EOD"].empty())
        out.push_back(t.tags["EOD"]);
    return out;
}

std::vector<std::string> Converter::toc_tagger(const std::vector<std::string>& marked_toc,
                                               const Settings& config) {
    if (!config.flag("toc"))
        return {};
    const TargetTables& t = target_tables(config.text("target"));
    if (!t.tags["TOC"].empty())
        return {t.tags["TOC"]};
    // A conversion of its own, so this converter's state (the last block of
    // the body) stays as the body left it.
    Settings inner = config;
    inner.set("headers", 0L);
    inner.set("preproc", FilterList{});
    inner.set("postproc", FilterList{});
    Converter nested;
    return nested.convert(marked_toc, inner).lines;
}

std::vector<std::string> Converter::toc_formatter(std::vector<std::string> toc,
                                                  const Settings& config) const {
    if (!config.flag("toc"))
        return {};
    const TargetTables& t = target_tables(config.text("target"));
    const Tags& tags = t.tags;
    const Rules& rules = t.rules;
    if (!tags["tocOpen"].empty())
        toc.insert(toc.begin(), tags["tocOpen"]);
    if (!tags["tocClose"].empty())
        toc.push_back(tags["tocClose"]);
    if (rules["autotocwithbars"]) {
        std::string para = tags["paragraphOpen"] + tags["paragraphClose"];
        std::string bar = fill(tags["bar1"], std::string(DFT_TEXT_WIDTH, '-'));
        toc.insert(toc.begin(), {para, bar, para});
        toc.insert(toc.end(), {para, bar, para});
    }
    if (rules["blankendautotoc"])
        toc.emplace_back();
    if (rules["autotocnewpagebefore"])
        toc.insert(toc.begin(), tags["pageBreak"]);
    if (rules["autotocnewpageafter"])
        toc.push_back(tags["pageBreak"]);
    return toc;
}

namespace {

// The post-processing filters over one finished line. With a gate, the line
// is known to be valid UTF-8, `open` holds the filters the gate lets through,
// and the gate is asked again after a change. Returns whether a filter
// written in code was run on the line (without one, the result is that of
// patterns alone, the same for the same line).
bool postprocess(const FilterList& postproc, const FilterGate* gate, std::uint64_t open,
                 std::string& line) {
    // Header texts come from the caller and are checked; the rest is ours.
    // Whether the line is valid UTF-8 is asked when a filter is about to run
    // (before that nothing has changed the line, and filters keep it so).
    int valid = gate ? 1 : -1;
    auto utf = [&]() {
        if (valid < 0)
            valid = unicode::is_valid(line) ? 1 : 0;
        return valid ? Utf::kTrusted : Utf::kCheck;
    };
    // The line's bytes, read when a pattern first asks.
    std::optional<AsciiSet> present;
    // After a change, the gate is asked again for the filters that follow.
    auto changed = [&]() {
        present.reset();
        if (gate)
            open = gate->candidates(line);
    };
    bool code = false;
    for (std::size_t i = 0; i < postproc.size(); ++i) {
        // On to the next filter the gate lets through (bit 63 stands for
        // that filter and every one after it).
        if (i < 63) {
            const std::uint64_t ahead = open >> i << i;
            if (ahead == 0)
                break;
            i = static_cast<std::size_t>(std::countr_zero(ahead));
            if (i >= postproc.size())
                break;
        } else if (!(open >> 63 & 1)) {
            break;
        }
        const Filter& f = postproc[i];
        if (!f.may_match(line))
            continue;
        if (f.apply) {
            // Code filters trust the line to be valid UTF-8.
            if (utf() == Utf::kTrusted) {
                f.apply(line);
                code = true;
                changed();
            }
            continue;
        }
        if (!present)
            present = AsciiSet::of_short(line);
        if (!f.regex->may_match(*present))
            continue;
        if (f.literal && utf() == Utf::kTrusted) {
            if (f.replace_literal(line))
                changed();
            continue;
        }
        try {
            if (f.regex->replace_in(line, f.replacement, utf()))
                changed();
        } catch (const RegexError&) {
            throw error("Invalid PostProc filter replacement: '" + f.replacement + "'");
        }
    }
    return code;
}

// Whether a filter of `open` may change `line` (valid UTF-8): each is asked
// what its pattern needs, without running it. When none may, the filters
// leave the line as it is (none changes it, so none makes a match for the
// next).
bool may_change(const FilterList& postproc, std::uint64_t open, std::string_view line) {
    for (std::size_t i = 0; i < postproc.size(); ++i) {
        if (!(open >> std::min<std::size_t>(i, 63) & 1))
            continue;
        const Filter& f = postproc[i];
        if (!f.may_match(line))
            continue;
        if (f.apply) {
            if (f.required.empty() || line.find(f.required) != std::string_view::npos)
                return true;
        } else if (!f.regex->cannot_match(line)) {
            return true;
        }
    }
    return false;
}

// Lines joined with line feeds onto the end of `out`: a line feed before
// every line but the first.
struct Joined {
    std::string& out;
    bool first = true;
    void operator()(std::string_view line) {
        if (!first)
            out += '\n';
        first = false;
        out += line;
    }
};

// The final pass, line by line: escape characters back to backslashes, lines
// cut at line feeds, the post-processing filters; each finished line goes to
// `put`.
class Finisher {
  public:
    explicit Finisher(Settings& config) {
        if (config.flag("postproc")) {
            FilterList& postproc = config.filters("postproc");
            compile_filters(postproc, "Invalid PostProc filter regex");
            postproc_ = &postproc;
            // The converter's lines are valid UTF-8 (it repairs its input,
            // and its tags are), and filters whose replacements are valid
            // keep them so.
            auto valid = [](const FilterList* filters) {
                return !filters ||
                       std::all_of(filters->begin(), filters->end(), [](const Filter& f) {
                           return unicode::is_valid(f.replacement);
                       });
            };
            if (valid(&postproc) && valid(config.filters_if_any("preproc")))
                gate_.emplace(postproc);
        }
    }

    // With `ours`, the lines are the converter's own (not texts of the
    // caller's, such as the header's) and known to be valid UTF-8.
    template <class Put>
    void run(std::vector<std::string>& lines, bool ours, Put&& put) const {
        const FilterGate* gate = ours && gate_ ? &*gate_ : nullptr;
        for (std::string& line : lines) {
            unmask_escapes(line);
            if (line.find('\n') == std::string::npos)
                finish(line, gate, put);
            else
                finish_pieces(line, gate, put);  // a tag text with line feeds
        }
    }

    // The same over the converter's body: every line of its texts to `put`.
    template <class Put>
    void run(Lines& body, Put&& put) const {
        const FilterGate* gate = gate_ ? &*gate_ : nullptr;
        body.for_each_text([&](std::string& text) {
            unmask_escapes(text);
            finish_pieces(std::string_view(text.data(), text.size() - 1), gate, put);
        });
    }

    // The body's finished lines appended to `out`. The body's texts are used
    // up: one may become the finished text itself (take_over).
    void append(Lines& body, Joined& out) const {
        body.for_each_text([&](std::string& text) {
            unmask_escapes(text);
            append_text(text, out);
        });
    }

  private:
    // Each piece of `text` between line feeds (the last one too) finished as
    // a line of its own.
    template <class Put>
    void finish_pieces(std::string_view text, const FilterGate* gate, Put& put) const {
        std::string line;
        for (std::size_t from = 0;;) {
            const std::size_t feed = text.find('\n', from);
            line.assign(text, from, feed == std::string_view::npos ? feed : feed - from);
            finish(line, gate, put);
            if (feed == std::string_view::npos)
                return;
            from = feed + 1;
        }
    }

    // Lines joined with line feeds, each followed by one, finished onto
    // `out`. Where the gate can tell, only the lines in which it finds a key
    // are filtered; the rest of the text is copied as it is.
    void append_text(std::string& text, Joined& joined) const {
        const std::string_view all(text.data(), text.size() - 1);
        if (postproc_ && (!gate_ || gate_->lets_every_line_through())) {
            finish_pieces(all, gate_ ? &*gate_ : nullptr, joined);
            return;
        }
        std::size_t first = postproc_ ? gate_->find(all, 0) : std::string_view::npos;
        std::string line;
        bool changed = false;
        // A text of one line (a long line, taken over whole) is filtered as
        // one: when nothing changes it, it may be taken over in turn.
        if (first != std::string_view::npos && all.size() >= kLongText &&
            all.find('\n') == std::string_view::npos) {
            changed = filter_found(all, line);
            first = std::string_view::npos;
        }
        if (!changed && first == std::string_view::npos && take_over(text, joined))
            return;
        joined(std::string_view());  // the line feed before these lines
        std::string& out = joined.out;
        if (changed) {
            out.append(line);
            return;
        }
        std::size_t copied = 0;
        for (std::size_t hit = first; hit != std::string_view::npos;) {
            const std::size_t before = hit == 0 ? std::string_view::npos : all.rfind('\n', hit - 1);
            const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
            std::size_t end = all.find('\n', hit);
            if (end == std::string_view::npos)
                end = all.size();
            if (filter_found(all.substr(start, end - start), line)) {
                out.append(all, copied, start - copied).append(line);
                copied = end;
            }
            if (end >= all.size())
                break;
            hit = gate_->find(all, end + 1);
        }
        out.append(all, copied, std::string_view::npos);
    }

    // A line found by the gate, filtered into `line`; false when no filter
    // can change it (a long line is then not copied: a LaTeX line of a
    // thousand links holds the local-link filter's key at every link).
    bool filter_found(std::string_view found, std::string& line) const {
        if (found.size() <= kShortLine) {
            line.assign(found);
            return filter_short(line, &*gate_);
        }
        const std::uint64_t open = gate_->candidates(found);
        if (open == 0 || !may_change(*postproc_, open, found))
            return false;
        line.assign(found);
        postprocess(*postproc_, &*gate_, open, line);
        return true;
    }

    // A text of megabytes that no filter changes, far longer than what is
    // finished before it, becomes the finished text, with that put in front
    // of it in its own room: a line of megabytes (made of links, mostly) is
    // then not copied to fresh memory, whose first touch costs more than
    // moving the line along. Only where the text has the room, and as much
    // room as the finished text would have had after the copy (it grows to
    // twice its room when it must grow), so that what follows finds as much.
    static bool take_over(std::string& text, Joined& joined) {
        std::string& out = joined.out;
        const std::size_t front = out.size() + (joined.first ? 0 : 1);
        const std::size_t size = front + text.size() - 1;
        const std::size_t room =
            size <= out.capacity() ? out.capacity() : std::max(size, 2 * out.capacity());
        if (text.size() < kLongText || front > text.size() / 64 || text.capacity() < room)
            return false;
        if (!joined.first)
            out.push_back('\n');
        text.pop_back();  // its last line feed
        text.insert(0, out);
        out.swap(text);
        text.clear();
        joined.first = false;
        return true;
    }

    // Escape characters back to backslashes (a line holding one is never
    // blank, which unmaskEscapeChar leaves alone).
    static void unmask_escapes(std::string& text) {
        for (std::size_t at = text.find(ESCCHAR); at != std::string::npos;
             at = text.find(ESCCHAR, at + 1))
            text[at] = '\\';
    }

    template <class Put>
    void finish(std::string& line, const FilterGate* gate, Put& put) const {
        if (postproc_)
            filter(line, gate);
        put(line);
    }

    // The post-processing filters over a line; false when none of them can
    // have changed it.
    bool filter(std::string& line, const FilterGate* gate) const {
        if (line.size() <= kShortLine)
            return filter_short(line, gate);
        const std::uint64_t open = gate ? gate->candidates(line) : FilterGate::kAll;
        if (open == 0)
            return false;
        postprocess(*postproc_, gate, open, line);
        return true;
    }

    // Short lines repeat (blank lines, tags alone on their line, list items
    // of the same tags): the last result for such a line is kept, and found
    // again before the gate is asked. Pattern filters give the same line for
    // the same line, so the kept result is what filtering it again would
    // give; a result that a filter written in code had a part in is not
    // kept, as such a filter promises nothing of the kind.
    bool filter_short(std::string& line, const FilterGate* gate) const {
        Memo& slot = memo_[std::hash<std::string_view>{}(line) % memo_.size()];
        if (slot.used && slot.in == line) {
            if (slot.same)
                return false;
            line = slot.out;
            return true;
        }
        const std::uint64_t open = gate ? gate->candidates(line) : FilterGate::kAll;
        std::string in = line;
        if (open != 0 && postprocess(*postproc_, gate, open, line))
            return true;
        slot.same = in == line;
        slot.in = std::move(in);
        if (!slot.same)
            slot.out = line;
        slot.used = true;
        return !slot.same;
    }

    static constexpr std::size_t kShortLine = 48;
    // Texts that may be taken over rather than copied.
    static constexpr std::size_t kLongText = std::size_t{1} << 20;
    struct Memo {
        std::string in, out;  // out: when not the same as in
        bool same = false;
        bool used = false;
    };
    const FilterList* postproc_ = nullptr;
    std::optional<FilterGate> gate_;  // when the converter's lines stay valid UTF-8
    mutable std::array<Memo, 256> memo_;
};

}  // namespace

std::vector<std::string> Converter::finish_him(std::vector<std::string> lines,
                                               Settings& config) const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    // The lines may be anybody's.
    Finisher(config).run(lines, false,
                         [&out](std::string& line) { out.push_back(std::move(line)); });
    return out;
}

namespace {

// The document's four parts in their order, each converted in the order
// the converter needs: the footer reads what the body left, the table of
// contents what the body marked.
struct DocumentParts {
    std::vector<std::string> header, toc;
    Lines body;
    std::vector<std::string> footer;

    // Finishes the parts in order, each line to `put`; each part is let go
    // once it is finished. The header holds the caller's texts, the rest is
    // the converter's own.
    template <class Put>
    void finish(Settings& config, Put&& put) {
        const Finisher finisher(config);
        finisher.run(header, false, put);
        std::vector<std::string>().swap(header);
        finisher.run(toc, true, put);
        std::vector<std::string>().swap(toc);
        finisher.run(body, put);
        body = Lines();
        finisher.run(footer, true, put);
        std::vector<std::string>().swap(footer);
    }
};

}  // namespace

std::vector<std::string> convert_document(const std::vector<std::string>& bodylines,
                                          const std::vector<std::string>& headers,
                                          Settings& config) {
    return convert_document(std::vector<std::string_view>(bodylines.begin(), bodylines.end()),
                            headers, config);
}

namespace {

DocumentParts document_parts(Converter& c, const std::vector<std::string_view>& bodylines,
                             const std::vector<std::string>& headers, Settings& config,
                             bool valid_utf8) {
    DocumentParts parts;
    parts.header = c.doHeader(headers, config);
    const bool toc = config.flag("toc");
    BodyResult body = c.convert_body(bodylines, config, valid_utf8, toc);
    parts.body = std::move(body.body);
    parts.footer = c.doFooter(config);
    parts.toc = c.toc_formatter(c.toc_tagger(body.marked_toc, config), config);
    return parts;
}

}  // namespace

std::vector<std::string> convert_document(const std::vector<std::string_view>& bodylines,
                                          const std::vector<std::string>& headers, Settings& config,
                                          bool valid_utf8) {
    Converter c;
    DocumentParts parts = document_parts(c, bodylines, headers, config, valid_utf8);
    std::vector<std::string> out;
    out.reserve(parts.header.size() + parts.toc.size() + parts.body.size() + parts.footer.size());
    parts.finish(config, [&out](std::string& line) { out.push_back(std::move(line)); });
    return out;
}

namespace {

// The document as one text, or with `put` handed over in pieces as it goes
// (then the text returned is empty).
std::string finish_document(const std::vector<std::string_view>& bodylines,
                            const std::vector<std::string>& headers, Settings& config,
                            bool valid_utf8, const std::function<void(std::string_view)>* put) {
    // The body is finished piece by piece while it is converted, straight
    // onto the end of the text, so that a long document is never held twice.
    Converter c;
    std::vector<std::string> header = c.doHeader(headers, config);
    compile_filters(config.filters("preproc"), "Invalid PreProc filter regex");
    const Finisher finisher(config);
    const bool toc = config.flag("toc");
    if (toc)
        put = nullptr;  // the whole text is needed to put the contents in

    std::size_t size = 64;
    for (std::string_view line : bodylines)
        size += line.size() + 1;
    std::string text;
    // Tags make the body longer (an html paragraph gains a direction, a
    // web address is written twice): a journal's html is a fifth to a third
    // longer than its text. Room for twice the text, which a large document
    // never used, came as new pages from the system on every conversion,
    // where the allocator would have given the memory it kept from the last
    // one; a document that outgrows its room is moved once. Handed over in
    // pieces, the text is a buffer for some of them.
    constexpr std::size_t kPut = 256 * 1024;
    text.reserve(put ? 2 * kPut : size + size / 2);
    Joined joined{text};
    finisher.run(header, false, joined);
    const std::size_t toc_at = text.size();
    const bool before_toc = !joined.first;

    auto hand_over = [&](std::size_t least) {
        if (put && text.size() >= least) {
            (*put)(text);
            text.clear();
        }
    };
    auto flush = [&](Lines& piece) {
        finisher.append(piece, joined);
        hand_over(kPut);
    };
    BodyResult body = c.convert_body(bodylines, config, valid_utf8, toc, flush);
    flush(body.body);
    std::vector<std::string> footer = c.doFooter(config);
    finisher.run(footer, true, joined);
    hand_over(0);

    // The table of contents comes between the header and the body, and is
    // known once the body is.
    std::vector<std::string> toc_lines =
        c.toc_formatter(c.toc_tagger(body.marked_toc, config), config);
    if (!toc_lines.empty()) {
        std::string toc_text;
        Joined toc_joined{toc_text};
        finisher.run(toc_lines, true, toc_joined);
        if (before_toc)
            toc_text.insert(0, 1, '\n');
        else if (!joined.first)
            toc_text += '\n';  // before the first line after it
        text.insert(toc_at, toc_text);
    }
    return text;
}

}  // namespace

std::string convert_document_text(const std::vector<std::string_view>& bodylines,
                                  const std::vector<std::string>& headers, Settings& config,
                                  bool valid_utf8) {
    return finish_document(bodylines, headers, config, valid_utf8, nullptr);
}

void convert_document_text(const std::vector<std::string_view>& bodylines,
                           const std::vector<std::string>& headers, Settings& config,
                           bool valid_utf8, const std::function<void(std::string_view)>& put) {
    std::string whole = finish_document(bodylines, headers, config, valid_utf8, &put);
    if (!whole.empty())
        put(whole);
}

}  // namespace dayleaf::quillmark
