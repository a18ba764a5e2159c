#include "journal/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "util/dates.h"
#include "util/filesystem.h"
#include "util/log.h"

namespace dayleaf {

namespace {

std::string system_error(int code, const std::string& path) {
    return "[Errno " + std::to_string(code) + "] " + std::strerror(code) + ": '" + path + "'";
}

// A zip archive without entries: the end-of-central-directory record alone.
constexpr std::string_view kEmptyZip{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};

bool belongs_in_backup(std::string_view name) {
    return !name.ends_with("~") && name.find("Dayleaf-Backup") == std::string_view::npos;
}

void walk(const std::string& directory, std::vector<std::string>& files) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        throw BackupError(system_error(errno, directory));
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0)
        throw BackupError(system_error(read_error, directory));
    std::sort(names.begin(), names.end());

    std::vector<std::string> subdirectories;
    for (const std::string& name : names) {
        const std::string path = path_join(directory, name);
        struct stat st {};
        // lstat: a link is neither followed nor archived.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            subdirectories.push_back(path);
        else if (S_ISREG(st.st_mode) && belongs_in_backup(name))
            files.push_back(path);
        else if (!S_ISREG(st.st_mode))
            log::debug("Not backed up (no regular file): " + path);
    }
    for (const std::string& sub : subdirectories)
        walk(sub, files);
}

// A zip source that reads one file only when the archive is written: opened
// without following links and refused unless it is a regular file, so a file
// replaced by a link after the walk is not read through it. Only one file is
// open at a time, however many the archive holds.
class FileSource {
  public:
    explicit FileSource(std::string path, time_t mtime) : path_(std::move(path)), mtime_(mtime) {
        zip_error_init(&error_);
    }
    ~FileSource() {
        close_fd();
        zip_error_fini(&error_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static zip_int64_t callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* self = static_cast<FileSource*>(user);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                return self->open();
            case ZIP_SOURCE_READ:
                return self->read(data, length);
            case ZIP_SOURCE_CLOSE:
                self->close_fd();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->mtime = self->mtime_;
                st->valid |= ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error_, data, length);
            case ZIP_SOURCE_FREE:
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    const std::string& path() const { return path_; }

  private:
    zip_int64_t open() {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return fail(ZIP_ER_OPEN, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            close_fd();
            return fail(ZIP_ER_OPEN, EINVAL);
        }
        return 0;
    }
    zip_int64_t read(void* data, zip_uint64_t length) {
        for (;;) {
            ssize_t n = ::read(fd_, data, static_cast<size_t>(length));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return fail(ZIP_ER_READ, errno);
        }
    }
    zip_int64_t fail(int zip_code, int system_code) {
        zip_error_set(&error_, zip_code, system_code);
        log::error("Cannot read " + path_ + " for the backup: " + std::strerror(system_code));
        return -1;
    }
    void close_fd() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::string path_;
    time_t mtime_;
    int fd_ = -1;
    zip_error_t error_;
};

std::string zip_message(zip_error_t* error) {
    return zip_error_strerror(error);
}

// The entry name of `file` below `base_dir`: the base's text cut off, then
// any leading separator.
std::string entry_name(const std::string& file, const std::string& base_dir) {
    std::string_view name = file;
    if (name.starts_with(base_dir))
        name.remove_prefix(base_dir.size());
    while (name.starts_with("/"))
        name.remove_prefix(1);
    return std::string(name);
}

// Makes the finished archive private (like the month files it holds) and
// flushes it to the storage device; the file is opened without following a
// link.
void seal_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw BackupError(system_error(errno, path));
    const bool ok = ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!ok)
        throw BackupError(system_error(code, path));
}

// Writes the archive at `path` (a fresh file of ours); throws BackupError.
void write_zip(const std::string& path, const std::vector<std::string>& files,
               const std::string& base_dir) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = zip_message(&error);
        zip_error_fini(&error);
        throw BackupError(message + ": '" + path + "'");
    }
    auto discard = [&](const std::string& message) {
        zip_discard(archive);
        throw BackupError(message);
    };
    for (const std::string& file : files) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0)
            discard(system_error(errno, file));
        auto* state = new FileSource(file, st.st_mtime);
        zip_source_t* source = zip_source_function(archive, FileSource::callback, state);
        if (source == nullptr) {
            delete state;
            discard(zip_message(zip_get_error(archive)));
        }
        const std::string name = entry_name(file, base_dir);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            discard(zip_message(zip_get_error(archive)) + ": '" + name + "'");
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     0) != 0)
            discard(zip_message(zip_get_error(archive)));
    }
    if (zip_close(archive) != 0) {
        std::string message = zip_message(zip_get_error(archive)) + ": '" + path + "'";
        discard(message);
    }
}

}  // namespace

std::string get_backup_file_name(const std::string& journal_title, const Date& today) {
    std::string name = "Dayleaf-Backup-";
    if (journal_title != "data")
        name += journal_title + "-";
    return name + today.iso() + ".zip";
}

std::vector<std::string> get_backup_files(const std::string& directory) {
    std::vector<std::string> files;
    walk(directory, files);
    return files;
}

void write_archive(const std::string& archive_path, const std::vector<std::string>& files,
                   const std::string& base_dir, Disk& disk) {
    const std::string target = abspath(archive_path);
    const std::string folder = dirname(target);
    // A fresh name of our own beside the target: on the same file system, so
    // the final rename is atomic, and never a file someone else made.
    std::string temp = path_join(folder, "." + basename(target) + ".XXXXXX");
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw BackupError(system_error(errno, target));
    // libzip removes an archive without entries instead of writing it; an
    // empty journal still gets a valid (empty) archive.
    const bool empty_written = !files.empty() || write_all(fd, kEmptyZip);
    const int write_error = errno;
    ::close(fd);
    try {
        if (!empty_written)
            throw BackupError(system_error(write_error, temp));
        if (!files.empty())
            write_zip(temp, files, base_dir);
        seal_file(temp);
        disk.rename(temp, target);
    } catch (const DiskError& e) {
        ::unlink(temp.c_str());
        throw BackupError(e.what());
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    try {
        disk.sync_directory(folder);
    } catch (const DiskError& e) {
        // The archive is complete under its name; only its directory entry
        // may not have reached the disk yet.
        log::warning(std::string("The backup's folder could not be flushed: ") + e.what());
    }
}

std::optional<long> get_backup_age(std::string_view stored_date, const Date& today,
                                   std::string* error) {
    std::optional<Date> date = get_date_from_date_string(stored_date);
    if (!date) {
        if (error != nullptr) {
            *error = "time data '" + std::string(stored_date) + "' does not match format '" +
                     DATE_FORMAT + "'";
        }
        return std::nullopt;
    }
    return today.ordinal() - date->ordinal();
}

}  // namespace dayleaf
