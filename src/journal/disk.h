// The file access of the journal layer. Month files are read and written only
// through a Disk, so that tests can put a fault-injecting one in its place and
// see how saving copes with a full disk, a refused permission or a failed
// rename, without root tricks.
//
// A journal directory may come from someone else, so a Disk never follows a
// symbolic link by itself and reads nothing but regular files: a link, a named
// pipe, a device or a socket at a name is reported, never opened, written
// through or waited for. The one way through a link is resolve(), which the
// caller uses deliberately.
//
// Every failure throws DiskError carrying the system error number.
#pragma once

#include <cstdint>
#include <functional>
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
    // The message reads "{reason}: '{path}'".
    DiskError(int code, const std::string& path, const std::string& reason);
    int code() const { return code_; }
    // What went wrong, without the path: the system's text or the reason.
    const std::string& reason() const { return reason_; }

  private:
    int code_;
    std::string reason_;
};

// No journal file is anywhere near this size; a larger one (or a device that
// never ends) is refused rather than read into memory.
inline constexpr std::int64_t kMaxJournalFileSize = std::int64_t{1} << 30;

enum class FileKind { kRegular, kDirectory, kLink, kOther };

// Which file is at a name, beyond its modification time: a file that
// another program renamed over it, or rewrote keeping the time, is another.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileInfo {
    FileKind kind = FileKind::kRegular;
    // Modification time in seconds since 1970, with fraction.
    double mtime = 0;
    FileIdentity identity;
};

// Where the content of a file being made goes, piece by piece.
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    // Appends `data` to what was written.
    virtual void write(std::string_view data) = 0;
    // Drops everything written so far: the file holds nothing again.
    virtual void restart() = 0;
};

// The content of a file, made by writing it to a FileWriter.
using FileContent = std::function<void(FileWriter&)>;

class Disk {
  public:
    virtual ~Disk() = default;

    // Names in a directory, without "." and "..", in no particular order.
    virtual std::vector<std::string> list_directory(const std::string& directory) = 0;
    // What is at `path` itself (a link is reported as a link, not followed);
    // nullopt when nothing is there; other failures throw.
    virtual std::optional<FileInfo> stat(const std::string& path) = 0;
    // The absolute path with every symbolic link resolved; throws when a link
    // on the way leads nowhere.
    virtual std::string resolve(const std::string& path) = 0;
    // The content of the regular file at `path`, which is opened without
    // following a link and without waiting (a named pipe is not waited for).
    // Anything but a regular file, and a file larger than
    // kMaxJournalFileSize, throws. With `info`, it receives the kind and
    // modification time of the file that was read, taken before its content.
    virtual std::string read_file(const std::string& path, FileInfo* info = nullptr) = 0;
    // Creates `path`, which must not exist (anything there, a link or a
    // leftover file, fails with EEXIST and is left alone), with mode 0600 set
    // on the open file, writes `data` and flushes the file's data to the
    // storage device before returning.
    virtual void create_file(const std::string& path, std::string_view data) = 0;
    // The same with the data that `content` writes, written to the file as it
    // comes, so that a long document need not be held whole. Here the pieces
    // are gathered and given to create_file.
    virtual void create_file_with(const std::string& path, const FileContent& content);
    // Reads `from` as read_file does and creates `to` as create_file does,
    // with the modification time and permissions of `from`; with `flush`, the
    // copy is flushed to the storage device.
    virtual void copy_file(const std::string& from, const std::string& to, bool flush) = 0;
    // Gives the file at `from` the second name `to`, which must not exist (a
    // link at `from` gets the second name itself; nothing is followed). Fails
    // with EPERM, EOPNOTSUPP or EMLINK where the file system or its settings
    // allow no such name; then a copy serves instead.
    virtual void link_file(const std::string& from, const std::string& to) = 0;
    // Moves `from` to `to`, atomically replacing any file at `to` (a link at
    // `to` is replaced, not followed).
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Removes the name (a link itself, never its target).
    virtual void remove(const std::string& path) = 0;
    // Flushes a directory's entries (created, renamed, removed names) to the
    // storage device.
    virtual void sync_directory(const std::string& directory) = 0;
};

// The operating system's file system.
Disk& real_disk();

// Writes `text` to `path` as a month file is written: into a new hidden file
// beside it (".{name}.part", or ".{name}.{n}.part" when that name is taken by
// someone else's file), flushed to the storage device, renamed over `path` (a
// link there is replaced, not followed), then the directory is flushed. On
// failure throws DiskError and leaves `path` as it was and no new file behind.
// The written file is readable by its owner only, as the journal's files are.
void write_whole_file(const std::string& path, std::string_view text, Disk& disk = real_disk());
// The same with the text that `content` writes, piece by piece.
void write_whole_file(const std::string& path, const FileContent& content,
                      Disk& disk = real_disk());

}  // namespace dayleaf
