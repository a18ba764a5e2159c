/*
 * Single characters (overflow) and runs (xsputn) both end in write, whose mutex spans all targets,
 * so texts from different threads do not interleave.
 */
#include "util/stream_duplicator.h"

#include <unistd.h>

#include "util/filesystem.h"

namespace dayleaf {

StreamDuplicator::StreamDuplicator(std::vector<int> fds) : fds_(std::move(fds)) {}

void StreamDuplicator::write(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A failing target (a terminal that went away) is skipped.
    for (int fd : fds_)
        write_all(fd, text);
}

void StreamDuplicator::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : fds_)
        ::close(fd);
    fds_.clear();
}

StreamDuplicator::int_type StreamDuplicator::overflow(int_type c) {
    // An eof argument carries no character; not_eof turns it into a value that means success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    write(std::string_view(&ch, 1));
    return c;
}

std::streamsize StreamDuplicator::xsputn(const char* s, std::streamsize n) {
    write(std::string_view(s, static_cast<std::size_t>(n)));
    // Reports full success even when a target failed, so the ostream does not enter an error state
    // and stop writing.
    return n;
}

}  // namespace dayleaf
