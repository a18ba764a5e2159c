#include "journal/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dayleaf {

namespace {

std::string errno_message(int code, const std::string& path) {
    return "[Errno " + std::to_string(code) + "] " + std::strerror(code) + ": '" + path + "'";
}

[[noreturn]] void fail(const std::string& path) {
    throw DiskError(errno, path);
}

double seconds(const struct timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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
        fd_ = -1;
        if (::close(fd) != 0)
            fail(path);
    }

  private:
    int fd_;
};

int open_or_fail(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(path);
    return fd;
}

void write_all(int fd, std::string_view data, const std::string& path) {
    const char* p = data.data();
    std::size_t left = data.size();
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

std::string read_fd(int fd, const std::string& path) {
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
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
        out.append(buf, static_cast<std::size_t>(n));
    }
}

class RealDisk : public Disk {
  public:
    std::vector<std::string> list_directory(const std::string& directory) override {
        DIR* dir = ::opendir(directory.c_str());
        if (!dir)
            fail(directory);
        std::vector<std::string> names;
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
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            fail(path);
        }
        return FileInfo{S_ISDIR(st.st_mode), seconds(st.st_mtim)};
    }

    std::string read_file(const std::string& path) override {
        Fd fd(open_or_fail(path, O_RDONLY));
        return read_fd(fd.get(), path);
    }

    void write_file(const std::string& path, std::string_view data) override {
        Fd fd(open_or_fail(path, O_WRONLY | O_CREAT | O_TRUNC, 0600));
        write_all(fd.get(), data, path);
        sync_fd(fd.get(), path);
        fd.close(path);
    }

    void copy_file(const std::string& from, const std::string& to, bool flush) override {
        Fd in(open_or_fail(from, O_RDONLY));
        struct stat st {};
        if (::fstat(in.get(), &st) != 0)
            fail(from);
        std::string data = read_fd(in.get(), from);
        Fd out(open_or_fail(to, O_WRONLY | O_CREAT | O_TRUNC, 0600));
        write_all(out.get(), data, to);
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            fail(to);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0)
            fail(to);
        if (flush)
            sync_fd(out.get(), to);
        out.close(to);
    }

    void rename(const std::string& from, const std::string& to) override {
        if (std::rename(from.c_str(), to.c_str()) != 0)
            fail(from);
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0)
            fail(path);
    }

    void chmod(const std::string& path, unsigned mode) override {
        if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0)
            fail(path);
    }

    void sync_directory(const std::string& directory) override {
        Fd fd(open_or_fail(directory, O_RDONLY | O_DIRECTORY));
        sync_fd(fd.get(), directory);
    }
};

}  // namespace

DiskError::DiskError(int code, const std::string& path)
    : std::runtime_error(errno_message(code, path)), code_(code) {}

Disk& real_disk() {
    static RealDisk disk;
    return disk;
}

}  // namespace dayleaf
