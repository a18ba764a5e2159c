// libFuzzer target for the Quillmark converter, built once per output target
// (DAYLEAF_FUZZ_TARGET 0, 1, 2: html, tex, txt; without it the first byte
// picks the target). The first byte picks the table of contents and the
// header; the rest is the text. A
// conversion may end with the converter's own error (a forbidden settings
// line), never with any other exception; its lines are valid UTF-8, and the
// structure characters that the converter uses inside a line never reach the
// output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/quillmark.h"
#include "util/unicode.h"

namespace qm = dayleaf::quillmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const char* const kTargets[] = {"html", "tex", "txt"};
    uint8_t control = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    qm::Settings config = qm::ConfigMaster()._get_defaults();
#ifdef DAYLEAF_FUZZ_TARGET
    config.set("target", std::string(kTargets[DAYLEAF_FUZZ_TARGET]));
#else
    config.set("target", std::string(kTargets[control % 3]));
#endif
    config.set("outfile", std::string(qm::MODULEOUT));
    config.set("toc", static_cast<long>((control >> 2) & 1));
    config.set("headers", static_cast<long>((control >> 3) & 1));
    config.set("enum-title", static_cast<long>((control >> 4) & 1));
    // A few post-processing filters of the kinds the program uses (plain
    // text, text outside ASCII, a pattern), so that the pass that decides
    // which of them look at a line runs too.
    config.set("postproc", qm::FilterList{{"LINEBREAK", "<br />"},
                                          {"<p>", "<p dir=\"auto\">"},
                                          {"„", "\""},
                                          {"BEGINMATH(.+?)ENDMATH", "$\\1$"}});
    std::vector<std::string> headers;
    if (control & 0x20)
        headers = {"Title & <x>", "a_b \\c{d}", ""};

    std::vector<std::string> lines;
    try {
        lines = qm::convert_document(dayleaf::unicode::split(text, "\n"), headers, config);
    } catch (const qm::error&) {
        return 0;
    }
    // That pass trusts the converter's lines to be valid UTF-8.
    for (const std::string& line : lines) {
        if (!dayleaf::unicode::is_valid(line))
            std::abort();
    }
    bool plain_input = text.find_first_of(std::string_view("\0\x01\a", 3)) == std::string::npos;
    if (plain_input) {
        for (const std::string& line : lines) {
            if (line.find_first_of(std::string_view("\0\x01\a", 3)) != std::string::npos) {
                std::abort();
            }
        }
    }
    return 0;
}
