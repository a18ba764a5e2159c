// Any text through the program's front end to the converter, as a day is
// shown or exported: the day's filters (hashtags, coloured text, line breaks,
// day links, picture widths, formulas) and the converter after them. The
// first byte picks the target and the table of contents; the rest is the
// text, any bytes. A conversion gives a text (the document, or an error text
// for a forbidden settings line), never a crash, an exception or a sanitizer
// report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "markup/markup.h"
#include "util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dayleaf::log::set_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    static const char* const kTargets[] = {"html", "tex", "txt"};
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    dayleaf::markup::Options options{{"toc", (control >> 2) & 1 ? "1" : "0"}};
    // A directory that is not there: relative paths stay as written.
    (void)dayleaf::markup::convert(text, kTargets[control % 3], "/nonexistent-dayleaf-fuzz", {},
                                   options);
    return 0;
}
