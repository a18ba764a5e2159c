// Helpers shared by the converter tests: run a conversion the way callers do
// and return the finished lines.
#pragma once

#include <string>
#include <vector>

#include "quillmark/quillmark.h"
#include "util/unicode.h"

namespace dayleaf::quillmark::test {

inline Settings settings(const std::string& target) {
    Settings s = ConfigMaster()._get_defaults();
    s.set("target", target);
    s.set("outfile", std::string(MODULEOUT));
    return s;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    return unicode::split(text, "\n");
}

// The body alone, through the final pass, as one text. The html body
// wrapper (first and last line) is left out so that cases show only what
// the construct made.
inline std::string body(const std::string& target, const std::string& input,
                        Settings* custom = nullptr) {
    Settings s = custom ? *custom : settings(target);
    Converter c;
    std::vector<std::string> out = c.finish_him(c.convert(lines_of(input), s).lines, s);
    if (target == "html" && out.size() >= 2) {
        out.erase(out.begin());
        out.pop_back();
    }
    return unicode::join(out, "\n");
}

// The whole document as callers assemble it.
inline std::string document(Settings& s, const std::string& input,
                            const std::vector<std::string>& headers = {}) {
    return unicode::join(convert_document(lines_of(input), headers, s), "\n");
}

}  // namespace dayleaf::quillmark::test
