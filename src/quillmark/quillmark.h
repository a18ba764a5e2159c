// The Quillmark converter: turns the body lines of a Quillmark text into an HTML
// page, a LaTeX document or plain text (targets "html", "tex" and "txt").
//
// A conversion is configured by a settings map (ConfigMaster::_get_defaults gives
// a fresh one; callers set `target`, `outfile` = MODULEOUT and their filters). A
// caller assembles a document in this order, on one Converter:
//     header = doHeader(headers, config)
//     [body, marked_toc] = convert(body_lines, config)
//     footer = doFooter(config)                      // reads what convert left
//     toc = toc_formatter(toc_tagger(marked_toc, config), config)
//     lines = finish_him(header + toc + body + footer, config)
// convert_document() does exactly that.
//
// Failures: a conversion that cannot go on (a filter that does not compile or
// fails, a forbidden settings line) throws quillmark::error, whose what() is
// "Error: " and the reason; nothing of the document is returned. Any other
// exception is a bug; a caller reports it with getUnknownErrorMessage() from
// inside its catch handler.
//
// Conversions run on one thread at a time per Converter; Converters share only
// immutable tables, so separate Converters may run on separate threads.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmark/lines.h"
#include "util/regex.h"

namespace dayleaf::quillmark {

// The value of `outfile` that makes finish_him return the finished lines.
inline constexpr std::string_view MODULEOUT = "-module-";

// A pre- or post-processing filter: every match of `pattern` in a line is
// replaced by `replacement`, a template in which \1 and \g<name> stand for
// groups. `regex` is filled in by compile_filters. `needles`, when not empty,
// are bytes of which every match holds at least one: a line without any of
// them is passed over (a hint for patterns that begin with a broad class).
// A filter with `apply` is written in code: `apply` changes the line (valid
// UTF-8, kept so) in place of the pattern and replacement, which then only
// name the filter.
struct Filter {
    Filter() = default;
    Filter(std::string p, std::string r, std::string n = {})
        : pattern(std::move(p)), replacement(std::move(r)), needles(std::move(n)) {}
    std::string pattern;
    std::string replacement;
    std::string needles;
    std::shared_ptr<const Regex> regex;
    std::function<void(std::string& line)> apply;
    // For a filter with `apply`: a text that every line it changes holds
    // (empty: unknown). Lines without it are passed over as for a pattern.
    std::string required;
    // Set by compile_filters when the pattern is plain text and the
    // replacement holds no group or escape: such a filter replaces every
    // occurrence without the pattern engine (see replace_literal).
    bool literal = false;

    // For a literal filter over a line of valid UTF-8: replaces every
    // occurrence of the pattern, left to right, as the pattern engine would;
    // returns whether there was one.
    bool replace_literal(std::string& line) const;

    // False when `line` holds none of the needles.
    bool may_match(std::string_view line) const {
        for (char c : needles) {
            if (line.find(c) != std::string_view::npos)
                return true;
        }
        return needles.empty();
    }
};
using FilterList = std::vector<Filter>;

// A setting is a number (flags are 0 and 1), a text, a list of texts (`style`)
// or a list of filters (`preproc`, `postproc`).
using SettingValue = std::variant<long, std::string, std::vector<std::string>, FilterList>;

// The settings map of one conversion. Keys keep the order in which they were
// first set; keys the converter does not know are carried along and ignored.
class Settings {
  public:
    void set(std::string_view key, SettingValue value);
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const SettingValue* find(std::string_view key) const;
    SettingValue* find(std::string_view key);
    void erase(std::string_view key);
    std::vector<std::string> keys() const;

    // Typed reads. A missing key reads as 0, "", an empty list. number() of a
    // text is 1 when the text is not empty (a truth value), of a list its
    // emptiness likewise; text() of a number is its decimal form.
    long number(std::string_view key) const;
    bool flag(std::string_view key) const { return number(key) != 0; }
    std::string text(std::string_view key) const;
    // A text setting reads as a list of one text (none when empty).
    std::vector<std::string> list(std::string_view key) const;
    // The filters of `key`; an empty text (the default) becomes an empty list.
    FilterList& filters(std::string_view key);
    // The filters of `key` as they are; nullptr when it holds none.
    const FilterList* filters_if_any(std::string_view key) const;

  private:
    std::vector<std::pair<std::string, SettingValue>> entries_;
};

// Makes settings maps with the converter's defaults.
class ConfigMaster {
  public:
    ConfigMaster() = default;
    // A new map with every default; nothing is shared between maps.
    Settings _get_defaults() const;
};

// A fatal conversion error; what() is "Error: " followed by the reason.
class error : public std::runtime_error {
  public:
    explicit error(const std::string& reason);
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// Compiles every filter of `filters` that is not compiled yet, in order; a
// pattern that does not compile throws error(errmsg + ": '" + pattern + "'").
void compile_filters(FilterList& filters, const std::string& errmsg);

// The text that reports an unexpected failure; call it inside the catch handler
// of that failure so that the description of the exception is included.
std::string getUnknownErrorMessage();
// The description of the exception being handled (type and message), or "".
std::string getTraceback();

struct ConvertResult {
    std::vector<std::string> lines;       // the target's body
    std::vector<std::string> marked_toc;  // the titles as Quillmark lines
};

// The same with the body kept as Lines, from which a document is assembled.
struct BodyResult {
    Lines body;
    std::vector<std::string> marked_toc;
};

class Converter {
  public:
    Converter();
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts body lines (no line ends needed; trailing CR/LF are removed).
    // `config` is changed in place only by compiling its filters.
    ConvertResult convert(const std::vector<std::string>& bodylines, Settings& config,
                          int firstlinenr = 1);
    // The same over lines that live elsewhere (a text cut without copies).
    // With `valid_utf8` the caller vouches that every line is valid UTF-8,
    // and the lines are not checked again.
    // Without `marked_toc` the result's marked_toc stays empty (a document
    // without a table of contents has no use for it).
    ConvertResult convert(const std::vector<std::string_view>& bodylines, Settings& config,
                          bool valid_utf8, bool marked_toc = true);
    // The same with the body kept as Lines. With `flush`, the body's lines
    // are handed to it in pieces, in order, as they are done, and the result
    // holds only the last piece (a long document is never held whole).
    BodyResult convert_body(const std::vector<std::string_view>& bodylines, Settings& config,
                            bool valid_utf8, bool marked_toc,
                            const std::function<void(Lines&)>& flush = {});
    // The header lines for the three header texts (fewer count as empty).
    std::vector<std::string> doHeader(const std::vector<std::string>& headers,
                                      const Settings& config) const;
    // The footer lines; uses the last block of the most recent convert().
    std::vector<std::string> doFooter(const Settings& config) const;
    // The table of contents, tagged for the target (a nested conversion for
    // targets without a table-of-contents command), then placed.
    std::vector<std::string> toc_tagger(const std::vector<std::string>& marked_toc,
                                        const Settings& config);
    std::vector<std::string> toc_formatter(std::vector<std::string> toc,
                                           const Settings& config) const;
    // The final pass: escape characters back to backslashes, lines split at
    // line feeds, post-processing filters.
    std::vector<std::string> finish_him(std::vector<std::string> lines, Settings& config) const;

  private:
    // The last block closed at top level by the most recent convert().
    std::string last_;
};

// The whole document as a caller assembles it: header, table of contents,
// body, footer, final pass. `headers` may be empty (three empty texts).
std::vector<std::string> convert_document(const std::vector<std::string>& bodylines,
                                          const std::vector<std::string>& headers,
                                          Settings& config);
std::vector<std::string> convert_document(const std::vector<std::string_view>& bodylines,
                                          const std::vector<std::string>& headers, Settings& config,
                                          bool valid_utf8 = false);
// The same document as one text, its lines joined with line feeds, made
// without holding the finished lines apart first.
std::string convert_document_text(const std::vector<std::string_view>& bodylines,
                                  const std::vector<std::string>& headers, Settings& config,
                                  bool valid_utf8 = false);
// The same document handed to `put` in pieces, in order, as it is finished,
// so that it is never held whole (with a table of contents, which goes in
// after the header once the body is known, it comes as one piece).
void convert_document_text(const std::vector<std::string_view>& bodylines,
                           const std::vector<std::string>& headers, Settings& config,
                           bool valid_utf8, const std::function<void(std::string_view)>& put);

// The target's special characters made literal, and the last escapes of a
// line (for callers that put their own text into a document).
std::string doEscape(std::string_view target, std::string_view text);
std::string doFinalEscape(std::string_view target, std::string_view text);

}  // namespace dayleaf::quillmark
