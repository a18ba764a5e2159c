// Any bytes as a month file: the reader gives a clean error or a month, never
// a crash, a hang or a sanitizer report. A month it reads must also survive a
// write and a second read unchanged, and the program's own YAML writer must
// give libyaml's bytes for it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "journal/month.h"
#include "journal/month_files.h"
#include "util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        dayleaf::log::set_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    // The first byte picks the month, so that short months and leap years are met.
    int month = size > 0 ? data[0] % 12 + 1 : 1;
    int year = size > 1 && data[1] % 2 ? 2024 : 2023;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    dayleaf::MonthContent content;
    try {
        content = dayleaf::parse_month_content(text, year, month, "fuzz");
    } catch (const dayleaf::MonthFileSyntaxError&) {
        return 0;
    } catch (const dayleaf::MonthFileContentError&) {
        return 0;
    } catch (const dayleaf::MonthFileReadError&) {
        return 0;
    }
    dayleaf::Month built(year, month, content);
    (void)built.content();
    std::string written = dayleaf::emit_month_content(content);
    if (dayleaf::parse_month_content(written, year, month, "fuzz") != content)
        std::abort();
    if (written != dayleaf::emit_month_content_with_libyaml(content))
        std::abort();
    return 0;
}
