// A writer of block-style YAML that produces, byte for byte, what libyaml's
// emitter produces with the month files' settings (UTF-8, Unicode characters
// unescaped, line breaks "\n", width 80, indentation 2): the same choice of
// plain, single- or double-quoted scalars, the same folding of long lines and
// the same escapes. It exists because libyaml's emitter looks at every
// character several times and costs more than the rest of a save; this one
// looks at each character once for the choice of style and once to write it.
//
// It covers what month files hold: nested block mappings whose keys are
// scalars and whose values are scalars or mappings. Where its result could
// differ from libyaml's, it gives up instead (failed() becomes true) and the
// caller writes the document with libyaml: a key that libyaml would write as
// a complex key ("? "), a scalar with U+2028 or U+2029, text that is no UTF-8,
// and a document holding private-use characters (libyaml's writer in
// month_files.cpp passes characters beyond U+FFFF through private-use stand-ins,
// which this writer need not do: it writes them as they are; only a month with
// more than 6,400 different such characters, where libyaml's path runs out of
// stand-ins and escapes them, reads the same but looks different).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dayleaf {

class YamlWriter {
  public:
    // A mapping begins: the document's root, or the value of the last key.
    void mapping_start();
    void mapping_end();
    // A key or a value. `plain_allowed` is false for a string whose plain
    // form would read back as another type (a number, a boolean, null...).
    void scalar(std::string_view value, bool plain_allowed);
    void null_value() { scalar("null", true); }
    void integer(int n) { scalar(std::to_string(n), true); }
    // Ends the document: a final line break.
    void document_end();

    bool failed() const { return failed_; }
    std::string take() { return std::move(out_); }

  private:
    enum class Style { kPlain, kSingle, kDouble };

    struct Level {
        int indent;
        bool expect_key = true;
        bool empty = true;
    };

    Style choose_style(std::string_view value, bool plain_allowed, bool is_key);
    void write_indent(int indent);
    void write_indicator(std::string_view indicator, bool need_whitespace, bool is_whitespace,
                         bool is_indention);
    void put(char c) {
        out_.push_back(c);
        ++column_;
    }
    void put_break() {
        out_.push_back('\n');
        column_ = 0;
    }
    std::size_t write_run(std::string_view s, std::size_t pos, const unsigned char* table);
    std::size_t write_unfolded(std::string_view s, std::size_t pos, bool& spaces);
    void write_plain(std::string_view value, bool allow_breaks, int indent);
    void write_single_quoted(std::string_view value, bool allow_breaks, int indent);
    void write_double_quoted(std::string_view value, bool allow_breaks, int indent);

    std::string out_;
    std::vector<Level> levels_;
    int column_ = 0;
    bool whitespace_ = true;
    bool indention_ = true;
    bool failed_ = false;
};

}  // namespace dayleaf
