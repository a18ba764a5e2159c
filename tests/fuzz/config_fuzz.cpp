// Any bytes as a configuration file: the reader gives a map, never a crash, a
// hang or a sanitizer report, and what the writer makes of that map reads
// back to the same file again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/config.h"
#include "util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dayleaf::log::set_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    dayleaf::Config::Map read = dayleaf::Config::parse(text);
    std::string written = dayleaf::Config::serialize(read);
    std::string again = dayleaf::Config::serialize(dayleaf::Config::parse(written));
    if (again != written)
        std::abort();
    return 0;
}
