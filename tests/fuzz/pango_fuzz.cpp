// Any text as a tag-pane entry: the Pango conversion gives valid Pango markup
// or the text itself, never a crash or a sanitizer report; and the way back
// from any stored label never fails.
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "markup/pango_markup.h"
#include "util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dayleaf::log::set_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Entries are texts from the tag pane or a month file: valid UTF-8.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return 0;
    std::string pango = dayleaf::markup::convert_to_pango(text);
    if (pango != text &&
        !pango_parse_markup(pango.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) {
        std::abort();
    }
    (void)dayleaf::markup::convert_from_pango(text);
    return 0;
}
