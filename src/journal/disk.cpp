/*
 * Implements Disk on POSIX calls and builds the replace-by-rename write on top of that interface.
 * RealDisk opens descriptors through open_regular or create_exclusive, holds them in Fd, and moves
 * data with read_fd, write_all or the buffering FdWriter; failed system calls end up as a
 * DiskError made from errno. New files are written, synced and closed in that order, so that a
 * late write error still surfaces. write_whole_file uses only Disk's virtual methods, so it works
 * the same with a substitute disk.
 */
#include "journal/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/filesystem.h"
#include "util/log.h"

namespace dayleaf {

namespace {

std::string errno_message(int code, const std::string& path) {
    return "[Errno " + std::to_string(code) + "] " + std::strerror(code) + ": '" + path + "'";
}

// Reads errno at the moment of the call, so nothing that could change errno may run between the
// failed system call and this.
[[noreturn]] void fail(const std::string& path) {
    throw DiskError(errno, path);
}

double seconds(const struct timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size)};
}

// Owns one descriptor and closes it on every way out, exceptions included. The destructor ignores
// a failing close, so code that has written data calls close(path) itself.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failure of close (the last chance for some file
    // systems to report a write error) is seen.
    void close(const std::string& path) {
        int fd = fd_;
        // Cleared before closing, so that the destructor does not close the same number again when
        // fail throws; by then it could belong to another file.
        fd_ = -1;
        if (::close(fd) != 0)
            fail(path);
    }

  private:
    int fd_;
};

int open_or_fail(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    // A signal can interrupt open before it finishes; EINTR is therefore retried and not reported.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(path);
    return fd;
}

const char* kind_name(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "of an unknown kind";
}

[[noreturn]] void fail_not_regular(const std::string& path, mode_t mode) {
    throw DiskError(S_ISDIR(mode) ? EISDIR : EINVAL, path,
                    std::string("Not a regular file but ") + kind_name(mode));
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::kRegular;
    if (S_ISDIR(mode))
        return FileKind::kDirectory;
    if (S_ISLNK(mode))
        return FileKind::kLink;
    return FileKind::kOther;
}

// Opens a regular file for reading. O_NOFOLLOW refuses a link at the name
// itself; O_NONBLOCK makes the open of a named pipe return at once instead of
// waiting for a writer, and fstat then refuses it, a device or a directory.
int open_regular(const std::string& path, struct stat& st) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // With O_NOFOLLOW a link at the name gives ELOOP, which is reported as a wrong kind of
        // file, not as a bare system error.
        if (errno == ELOOP)
            fail_not_regular(path, S_IFLNK);
        fail(path);
    }
    // Callers pass a zeroed st. If fstat fails, st_mode is still 0, and that is how the branches
    // below tell a failed call from a file of the wrong kind.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournalFileSize) {
        // Saved before the close below, which may overwrite errno.
        int code = errno;
        mode_t mode = st.st_mode;
        bool too_large = S_ISREG(mode) && st.st_size > kMaxJournalFileSize;
        ::close(fd);
        if (too_large)
            throw DiskError(EFBIG, path);
        if (mode != 0)
            fail_not_regular(path, mode);
        throw DiskError(code, path);
    }
    return fd;
}

void write_all(int fd, std::string_view data, const std::string& path) {
    const char* p = data.data();
    std::size_t left = data.size();
    // write may take fewer bytes than asked. With 10 bytes left and a return of 4, p moves on by 4
    // and the next round offers the remaining 6.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void sync_fd(int fd, const std::string& path) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            fail(path);
    }
}

// Reads to the end, but never past the size limit: the file may grow while
// it is read.
std::string read_fd(int fd, const struct stat& st, const std::string& path) {
    std::string out;
    // The size only serves to reserve memory; the loop ends at end of file, so a file that grew or
    // shrank since fstat is still read as it is now.
    if (st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        if (n == 0)
            return out;
        // Checked before appending, so out never exceeds the limit; a file of exactly
        // kMaxJournalFileSize bytes still passes.
        if (static_cast<std::int64_t>(out.size()) + n > kMaxJournalFileSize)
            throw DiskError(EFBIG, path);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// Writes to an open file in pieces of some size: many small pieces cost one
// system call for each piece of the buffer's size.
class FdWriter : public FileWriter {
  public:
    FdWriter(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kBuffer); }
    void write(std::string_view data) override {
        // Pending bytes go out first when the new piece does not fit, which keeps the order. With
        // 200000 bytes held and 100000 arriving, the sum exceeds 262144, so the buffer is flushed
        // and then holds the 100000. A piece of at least kBuffer bytes finds the buffer empty at
        // this point and is written directly.
        if (buffer_.size() + data.size() > kBuffer)
            flush();
        if (data.size() >= kBuffer)
            write_all(fd_, data, path_);
        else
            buffer_.append(data);
    }
    void restart() override {
        // Buffered bytes are dropped along with those in the file. The seek is needed because
        // ftruncate leaves the offset where it was, and the next write would otherwise leave a gap
        // of zero bytes before it.
        buffer_.clear();
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            fail(path_);
    }
    // The destructor does not do this: whoever uses the writer must call flush at the end, or the
    // last buffered bytes never reach the file.
    void flush() {
        write_all(fd_, buffer_, path_);
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kBuffer = 256 * 1024;
    int fd_;
    // A reference, used only for error messages; the string must outlive the writer.
    const std::string& path_;
    std::string buffer_;
};

class RealDisk : public Disk {
  public:
    std::vector<std::string> list_directory(const std::string& directory) override {
        DIR* dir = ::opendir(directory.c_str());
        if (!dir)
            fail(directory);
        std::vector<std::string> names;
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it has to be 0 beforehand.
        errno = 0;
        while (struct dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(std::move(name));
        }
        int code = errno;
        ::closedir(dir);
        if (code != 0)
            throw DiskError(code, directory);
        return names;
    }

    std::optional<FileInfo> stat(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // ENOTDIR means that a leading part of the path is not a directory, so nothing can
            // exist at the name either.
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            fail(path);
        }
        return FileInfo{kind_of(st.st_mode), seconds(st.st_mtim), identity_of(st)};
    }

    std::string resolve(const std::string& path) override {
        // Given a null buffer, realpath allocates the result itself, hence the free after copying
        // it.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            fail(path);
        std::string out = resolved;
        std::free(resolved);
        return out;
    }

    std::string read_file(const std::string& path, FileInfo* info) override {
        struct stat st {};
        Fd fd(open_regular(path, st));
        // Taken from the open descriptor, not from the name, so it describes the file actually
        // read even if another one is renamed over the path meanwhile.
        if (info)
            *info = FileInfo{FileKind::kRegular, seconds(st.st_mtim), identity_of(st)};
        return read_fd(fd.get(), st, path);
    }

    void create_file(const std::string& path, std::string_view data) override {
        Fd fd(create_exclusive(path));
        write_all(fd.get(), data, path);
        sync_fd(fd.get(), path);
        fd.close(path);
    }

    void create_file_with(const std::string& path, const FileContent& content) override {
        Fd fd(create_exclusive(path));
        FdWriter writer(fd.get(), path);
        content(writer);
        // Must come before the sync, which covers only what has already been handed to the system.
        writer.flush();
        sync_fd(fd.get(), path);
        fd.close(path);
    }

    void copy_file(const std::string& from, const std::string& to, bool flush) override {
        struct stat st {};
        Fd in(open_regular(from, st));
        // The source is read completely before the target is created, so a source that cannot be
        // read leaves no file at `to`.
        std::string data = read_fd(in.get(), st, from);
        Fd out(create_exclusive(to));
        write_all(out.get(), data, to);
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            fail(to);
        // Set after the content is written, since writing would move the modification time forward
        // again.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0)
            fail(to);
        if (flush)
            sync_fd(out.get(), to);
        out.close(to);
    }

    void link_file(const std::string& from, const std::string& to) override {
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
            fail(to);
    }

    void rename(const std::string& from, const std::string& to) override {
        if (std::rename(from.c_str(), to.c_str()) != 0)
            fail(from);
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0)
            fail(path);
    }

    void sync_directory(const std::string& directory) override {
        // O_DIRECTORY makes the open fail if the name is not a directory.
        Fd fd(open_or_fail(directory, O_RDONLY | O_DIRECTORY));
        sync_fd(fd.get(), directory);
    }

  private:
    // A new file only: O_EXCL with O_NOFOLLOW fails on any name that exists,
    // a link to someone's other file included. The mode is set on the open
    // file, whatever the umask; where the file system refuses modes, the
    // file keeps the one it got.
    static int create_exclusive(const std::string& path) {
        // The umask can only take bits away from 0600 here: 0277 would leave 0400. The fchmod that
        // follows restores the full mode.
        int fd = open_or_fail(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        (void)::fchmod(fd, 0600);
        return fd;
    }
};

}  // namespace

DiskError::DiskError(int code, const std::string& path)
    : std::runtime_error(errno_message(code, path)), code_(code), reason_(std::strerror(code)) {}

DiskError::DiskError(int code, const std::string& path, const std::string& reason)
    : std::runtime_error(reason + ": '" + path + "'"), code_(code), reason_(reason) {}

Disk& real_disk() {
    // Created on the first call and shared by all callers; it has no data members, so calls share
    // no state through it.
    static RealDisk disk;
    return disk;
}

// The content is complete before create_file is called, so if producing it throws, no file has
// been created.
void Disk::create_file_with(const std::string& path, const FileContent& content) {
    struct Gathered : FileWriter {
        std::string text;
        void write(std::string_view data) override { text.append(data); }
        void restart() override { text.clear(); }
    } gathered;
    content(gathered);
    create_file(path, std::string_view(gathered.text));
}

void write_whole_file(const std::string& path, std::string_view text, Disk& disk) {
    write_whole_file(
        path, [text](FileWriter& w) { w.write(text); }, disk);
}

void write_whole_file(const std::string& path, const FileContent& content, Disk& disk) {
    // (Texts are appended to rather than assigned or added up here: GCC 12
    // warns falsely of overlapping copies at -O3.)
    std::string directory = dirname(path);
    // A bare file name has no directory part; the current directory then stands in, both for the
    // hidden file and for the sync at the end.
    if (directory.empty())
        directory.push_back('.');
    // A hidden name beside the target that holds nothing yet.
    std::string hidden = ".";
    hidden.append(basename(path));
    const std::string stem = path_join(directory, hidden);
    std::string part = stem;
    part.append(".part");
    // Tries ".{name}.part", then ".{name}.1.part", ".{name}.2.part" and so on until stat finds
    // nothing there.
    for (int n = 1; disk.stat(part); ++n) {
        part = stem;
        part.append(".").append(std::to_string(n)).append(".part");
    }
    try {
        // By the time of the rename the new file is complete and flushed, so `path` goes from the
        // old content straight to the new. Both names lie in the same directory, so the rename
        // does not cross file systems.
        disk.create_file_with(part, content);
        disk.rename(part, path);
    } catch (const DiskError&) {
        try {
            // Creation may have failed before any file existed, so its presence is checked before
            // removing it.
            if (disk.stat(part))
                disk.remove(part);
        } catch (const DiskError& e) {
            log::warning(std::string("Could not remove an unfinished new file: ") + e.what());
        }
        // Rethrows the error from writing or renaming; a failed cleanup was only logged above and
        // does not replace it.
        throw;
    }
    try {
        disk.sync_directory(directory);
    } catch (const DiskError& e) {
        // The whole file is there under its name; only its surviving a crash
        // right now is in doubt.
        log::warning(std::string("Could not flush the directory of a new file: ") + e.what());
    }
}

}  // namespace dayleaf
