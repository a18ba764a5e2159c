// An output stream that copies every write to several targets, in order, and
// hands each write to the system at once, so a record is in the log file even
// when the process is killed right after writing it.
//
// Targets are file descriptors the duplicator does not own exclusively (the
// log file and the process's standard streams); it closes them only when
// close() is called. A target that fails (a closed terminal, a full disk) is
// skipped for that write; the others still get it.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace dayleaf {

class StreamDuplicator : public std::streambuf {
  public:
    explicit StreamDuplicator(std::vector<int> fds);
    StreamDuplicator(const StreamDuplicator&) = delete;
    StreamDuplicator& operator=(const StreamDuplicator&) = delete;

    // Writes `text` to each target in order; safe to call from any thread.
    void write(std::string_view text);
    // Nothing is buffered: each write has already reached every target.
    void flush() {}
    // Closes every target; later writes go nowhere.
    void close();

    // A std::ostream over this duplicator (for std::cout and std::cerr).
    std::ostream& stream() { return stream_; }
    const std::vector<int>& targets() const { return fds_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

  private:
    std::vector<int> fds_;
    std::mutex mutex_;
    std::ostream stream_{this};
};

}  // namespace dayleaf
