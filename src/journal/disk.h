// The file access of the journal layer. Month files are read and written only
// through a Disk, so that tests can put a fault-injecting one in its place and
// see how saving copes with a full disk, a refused permission or a failed
// rename, without root tricks.
//
// Every failure throws DiskError carrying the system error number.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf {

class DiskError : public std::runtime_error {
  public:
    // The message reads "[Errno {code}] {system text}: '{path}'".
    DiskError(int code, const std::string& path);
    int code() const { return code_; }

  private:
    int code_;
};

struct FileInfo {
    bool is_directory = false;
    // Modification time in seconds since 1970, with fraction.
    double mtime = 0;
};

class Disk {
  public:
    virtual ~Disk() = default;

    // Names in a directory, without "." and "..", in no particular order.
    virtual std::vector<std::string> list_directory(const std::string& directory) = 0;
    // nullopt when nothing is there; other failures throw.
    virtual std::optional<FileInfo> stat(const std::string& path) = 0;
    virtual std::string read_file(const std::string& path) = 0;
    // Creates or truncates `path` (a new file gets mode 0600), writes `data`
    // and flushes the file's data to the storage device before returning.
    virtual void write_file(const std::string& path, std::string_view data) = 0;
    // Copies a file with its modification time and permissions, replacing
    // `to`; with `flush`, the copy is flushed to the storage device.
    virtual void copy_file(const std::string& from, const std::string& to, bool flush) = 0;
    // Moves `from` to `to`, atomically replacing any file at `to`.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual void chmod(const std::string& path, unsigned mode) = 0;
    // Flushes a directory's entries (created, renamed, removed names) to the
    // storage device.
    virtual void sync_directory(const std::string& directory) = 0;
};

// The operating system's file system.
Disk& real_disk();

}  // namespace dayleaf
