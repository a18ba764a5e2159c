/*
 * Works out where the program's data and the user's files live, creates what is missing, and
 * supplies the path and file helpers for it. FixedDirs::detect picks the directories from the
 * executable's place and the environment; the Filenames constructor takes them, adds the user's
 * directory from the configuration, then makes the directories and after them the files. The path
 * helpers work on the text alone, except that abspath may ask for the working directory. Reading
 * and plain writing log their failures and report them by return value, while replace_file and the
 * directory makers throw. Both writers go through write_all, which leaves the reason in errno.
 */
#include "util/filesystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "util/config.h"
#include "util/log.h"
#include "util/unicode.h"

namespace fs = std::filesystem;

namespace dayleaf {

namespace {

// An unset variable and an empty one both come back as "", so callers need just one test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string executable_dir() {
    std::error_code ec;
    // The error code form does not throw. An empty result makes both the build tree and the
    // relocated test in detect() fail, which leaves the installed paths.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "";
    return exe.parent_path().string();
}

bool is_within(const std::string& path, const std::string& dir) {
    if (dir.empty())
        return false;
    // The slash after the prefix matters: with dir "/a/build", "/a/build/src" is inside but
    // "/a/build2" is not.
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

std::string home_directory() {
    std::string home = env("HOME");
    if (!home.empty())
        return home;
    // Reached when HOME is unset or empty; the account database may still know the directory.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// A Windows path begins with a drive letter and a colon.
bool has_drive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Touches A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

// Components of a path, "." dropped and ".." folded where possible.
std::vector<std::string> components(std::string_view p, bool windows) {
    std::vector<std::string> parts;
    std::string cur;
    auto flush = [&] {
        // Empty components come from a leading, trailing or doubled separator. A ".." with nothing
        // left to cancel is kept: "a/../../b" gives "..", "b".
        if (cur.empty() || cur == ".") {
        } else if (cur == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else {
            parts.push_back(cur);
        }
        cur.clear();
    };
    for (char c : p) {
        if (c == '/' || (windows && c == '\\')) {
            flush();
        } else {
            cur += c;
        }
    }
    // The last component has no separator after it to trigger the flush.
    flush();
    return parts;
}

std::string relative_from_parts(const std::vector<std::string>& from,
                                const std::vector<std::string>& to, bool windows) {
    std::size_t common = 0;
    while (common < from.size() && common < to.size() &&
           (windows ? ascii_lower(from[common]) == ascii_lower(to[common])
                    : from[common] == to[common])) {
        ++common;
    }
    // One ".." climbs out of each component of `from` that is not shared. From a/b/c to a/d, one
    // component is common, so two ".." and then "d" give "../../d".
    std::vector<std::string> out(from.size() - common, "..");
    out.insert(out.end(), to.begin() + static_cast<long>(common), to.end());
    if (out.empty())
        return ".";
    return unicode::join(out, windows ? "\\" : "/");
}

}  // namespace

FixedDirs FixedDirs::with(const std::string& app_dir, const std::string& locale_dir,
                          const std::string& user_home_dir) {
    FixedDirs d;
    // Must come first, since the image and files directories are built from the absolute form.
    d.app_dir = abspath(app_dir);
    d.locale_dir = abspath(locale_dir);
    d.image_dir = path_join(d.app_dir, "images");
    d.frame_icon_dir = path_join(d.image_dir, "dayleaf-icon");
    d.files_dir = path_join(d.app_dir, "files");
    d.user_home_dir = abspath(user_home_dir);
    return d;
}

FixedDirs FixedDirs::detect() {
    const std::string exe_dir = executable_dir();
    // Being below the build directory is not enough: the source data must still be there, or the
    // installed layout is tried.
    const bool in_build_tree = is_within(exe_dir, DAYLEAF_BINARY_DIR) &&
                               is_directory(std::string(DAYLEAF_SOURCE_DATA_DIR) + "/files");
    // An installation moved to another prefix (a staged DESTDIR, a package
    // unpacked elsewhere) finds its data and catalogues beside the program.
    const bool relocated =
        !in_build_tree && !exe_dir.empty() && is_directory(exe_dir + "/../share/dayleaf/files");
    // The variable replaces the data directory alone; the catalogues below are still chosen by
    // where the executable lies.
    std::string app_dir = env("DAYLEAF_APP_DIR");
    if (app_dir.empty()) {
        if (in_build_tree) {
            app_dir = DAYLEAF_SOURCE_DATA_DIR;
        } else if (relocated) {
            // The ".." is folded when with() calls abspath: /opt/x/bin becomes
            // /opt/x/share/dayleaf.
            app_dir = exe_dir + "/../share/dayleaf";
        } else {
            app_dir = DAYLEAF_INSTALL_DATA_DIR;
        }
    }
    std::string locale_dir = in_build_tree ? std::string(DAYLEAF_BINARY_DIR) + "/locale"
                             : relocated   ? exe_dir + "/../share/locale"
                                           : std::string(DAYLEAF_LOCALE_DIR);
    return with(app_dir, locale_dir, home_directory());
}

Filenames::Filenames(Config& default_config) : Filenames(default_config, FixedDirs::detect()) {}

std::optional<std::string> local_mathjax_file(const std::string& app_dir) {
    std::string path = path_join(path_join(app_dir, "mathjax"), "tex-svg.js");
    if (!is_regular_file(path))
        return std::nullopt;
    return path;
}

Filenames::Filenames(Config& default_config, FixedDirs fixed)
    : app_dir(std::move(fixed.app_dir)),
      locale_dir(std::move(fixed.locale_dir)),
      image_dir(std::move(fixed.image_dir)),
      frame_icon_dir(std::move(fixed.frame_icon_dir)),
      files_dir(std::move(fixed.files_dir)),
      user_home_dir(std::move(fixed.user_home_dir)) {
    // The order counts from here on: get_user_dir reads `portable` and the directories initialised
    // above, and the paths that follow are built from journal_user_dir.
    portable = default_config.read("portable").truthy();
    journal_user_dir = get_user_dir(default_config);
    data_dir = default_data_dir();
    // Directories come before files because write_file does not create parents. A directory that
    // cannot be made throws out of the constructor, while a file that cannot be written is merely
    // logged.
    make_directories({journal_user_dir, data_dir, template_dir(), temp_dir()});
    make_files({{config_file(), ""}, {log_file(), ""}});
    last_pic_dir = user_home_dir;
    last_file_dir = user_home_dir;
}

std::string Filenames::template_dir() const {
    return path_join(journal_user_dir, "templates");
}
std::string Filenames::temp_dir() const {
    return path_join(journal_user_dir, "tmp");
}
std::string Filenames::default_data_dir() const {
    return path_join(journal_user_dir, "data");
}
std::string Filenames::config_file() const {
    return path_join(journal_user_dir, "configuration.cfg");
}
std::string Filenames::log_file() const {
    return path_join(journal_user_dir, "dayleaf.log");
}

std::vector<std::string> Filenames::forbidden_dirs() const {
    return {user_home_dir, journal_user_dir};
}

std::string Filenames::get_user_dir(Config& config) const {
    std::string user_dir = config.read("userDir").str();
    if (!user_dir.empty())
        return path_join(app_dir, user_dir);
    if (portable)
        return path_join(app_dir, "user");
    return path_join(user_home_dir, ".dayleaf");
}

bool is_system_directory(const std::string& absolute) {
    // The operating system's own trees, with everything below them.
    static constexpr std::string_view kTrees[] = {"/etc",  "/usr", "/bin", "/sbin",
                                                  "/proc", "/sys", "/dev", "/boot"};
    // Top-level directories whose subdirectories may well hold a user's
    // data (/var/home on some systems, removable drives below /run/media),
    // refused only themselves.
    static constexpr std::string_view kItself[] = {"/", "/var", "/run", "/home"};
    for (std::string_view dir : kItself) {
        if (absolute == dir)
            return true;
    }
    // Matches the directory itself or something under it: "/usr" and "/usr/share", but not
    // "/usrdata".
    auto below = [&](std::string_view dir) {
        return absolute.compare(0, dir.size(), dir) == 0 &&
               (absolute.size() == dir.size() || absolute[dir.size()] == '/');
    };
    for (std::string_view dir : kTrees) {
        if (below(dir))
            return true;
    }
    // /lib, /lib32, /lib64, /libx32 and the like.
    std::size_t end = absolute.find('/', 1);
    // Without a second slash `end` is npos and the whole path is taken; "/lib64/x" is cut to
    // "/lib64".
    std::string_view first = std::string_view(absolute).substr(0, end);
    return first.size() >= 4 && first.compare(0, 4, "/lib") == 0;
}

bool Filenames::is_valid_journal_path(const std::string& path) const {
    // The empty path would be the working directory, whatever that is; a
    // line break would break the configuration file that remembers it.
    if (path.empty() || unicode::has_line_break(path))
        return false;
    if (!is_directory(path))
        return false;
    // Both sides normalised: "~/" or a user directory given as "app/../shared"
    // must still be recognised.
    const std::string absolute = abspath(path);
    std::error_code ec;
    // Resolving catches a harmless-looking name that links into a system tree. When it fails
    // `resolved` is empty, so `ec` is checked before it is judged.
    const std::string resolved = fs::canonical(absolute, ec).string();
    if (is_system_directory(absolute) || (!ec && is_system_directory(resolved)))
        return false;
    // Equality, not containment: the default journal lies inside the user's program directory and
    // has to stay valid.
    for (const std::string& dir : forbidden_dirs()) {
        if (absolute == abspath(dir))
            return false;
    }
    return true;
}

std::string path_join(std::string_view a, std::string_view b) {
    // An empty `a` adds no slash, so a relative `b` stays relative. An empty `b` leaves a trailing
    // one: "/a" and "" give "/a/".
    if (a.empty() || (!b.empty() && b[0] == '/'))
        return std::string(b);
    std::string out(a);
    if (out.back() != '/')
        out += '/';
    out += b;
    return out;
}

std::string abspath(std::string_view path) {
    std::error_code ec;
    fs::path p = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(path), ec);
    // When the working directory cannot be found, the path is normalised as given and may stay
    // relative.
    if (ec)
        p = fs::path(path);
    std::string out = p.lexically_normal().string();
    // Normalising keeps a trailing slash, which would spoil the comparisons and basename() calls
    // made on the result. The size test spares the root.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string dirname(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    // The slash is kept at first so that "/a" yields "/" rather than an empty text; "/a//b" is
    // trimmed to "/a".
    std::string_view head = path.substr(0, slash + 1);
    // Trailing slashes go, unless the head is the root.
    while (head.size() > 1 && head.back() == '/')
        head.remove_suffix(1);
    return std::string(head);
}

// A path that ends in a slash gives the empty text, which is why get_journal_title normalises
// first.
std::string basename(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// As in the two tests below, stat follows links, so a link counts as what it leads to, and a
// failure of stat, such as a dangling link or a denied parent, reads as false.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> try_read_file(const std::string& path) {
    // The system call stops at the first NUL, so a path with one inside would open a different,
    // shorter name.
    if (path.empty() || path.find('\0') != std::string::npos) {
        log::info("Invalid path: \"" + unicode::printable(path) + "\"");
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log::error(std::strerror(errno) + std::string(": \"") + path + "\"");
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A directory can be opened for reading, so its failure shows up here and not at open.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            log::error(std::strerror(errno) + std::string(": \"") + path + "\"");
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Done once on the whole text: a character split between two 64 KiB reads would look invalid
    // if each piece were repaired alone.
    return unicode::make_valid(data);
}

std::string read_file(const std::string& path) {
    return try_read_file(path).value_or("");
}

bool write_file(const std::string& path, std::string_view text) {
    if (path.empty() || path[0] != '/') {
        throw std::invalid_argument("write_file needs an absolute path: " + path);
    }
    const std::string content = unicode::make_valid(text);
    auto fail = [&](int err) {
        log::error("Error while writing to \"" + path + "\": " + std::strerror(err));
        return false;
    };
    // Truncation happens at once, so a later failure leaves the file empty or partial. Use
    // replace_file where the old content must survive.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    if (!write_all(fd, content)) {
        // Saved first, because close may overwrite errno.
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    // Some file systems report a failed write no earlier than at close.
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

void replace_file(const std::string& path, std::string_view text) {
    // Throws, so no code after a call to it runs.
    auto fail = [](int err, const std::string& what) {
        throw std::system_error(err, std::generic_category(), what);
    };
    std::string target = path;
    struct stat st {};
    // lstat looks at the link itself; stat would hide that `path` is one.
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Someone who keeps the file elsewhere behind a link keeps the link.
        char* resolved = ::realpath(path.c_str(), nullptr);
        // A dangling link ends here, with nothing written.
        if (resolved == nullptr)
            fail(errno, path);
        target = resolved;
        std::free(resolved);
        // Asked again so that `st` describes the target, whose type and permissions are used
        // below.
        exists = ::stat(target.c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode))
        fail(EINVAL, target + " is no regular file");
    // Placed beside the target and so in the same directory, since a rename cannot cross file
    // systems.
    const std::string new_path = target + ".new";
    struct stat leftover {};
    if (::lstat(new_path.c_str(), &leftover) == 0) {
        if (!S_ISREG(leftover.st_mode))
            fail(EEXIST, new_path);
        if (::unlink(new_path.c_str()) != 0)
            fail(errno, new_path);
    }

    const std::string content = unicode::make_valid(text);
    // O_EXCL fails if something has taken the name since the check above, so the descriptor
    // belongs to a file created here.
    int fd = ::open(new_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(errno, new_path);
    // Callers pass errno by value, so the close and unlink here cannot change the error reported.
    // `fd` is captured by reference and skipped once it is -1.
    auto give_up = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(new_path.c_str());
        fail(err, new_path);
    };
    // The mode given to open is narrowed by the umask, so the old permissions are set explicitly;
    // the mask drops the file type bits. A file with no predecessor keeps what the umask allows.
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0)
        give_up(errno);
    if (!write_all(fd, content))
        give_up(errno);
    // The content must be on the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            give_up(errno);
    }
    int closed = ::close(fd);
    // Cleared even when close failed, so that give_up does not close the number a second time.
    fd = -1;
    if (closed != 0)
        give_up(errno);
    // The switch is a single step: whoever opens the target gets the old content or the new.
    if (::rename(new_path.c_str(), target.c_str()) != 0)
        give_up(errno);
    // The rename reaches the disk with the directory; a failure to flush it
    // leaves the old file or the new one, both whole.
    int dir = ::open(dirname(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

bool write_all(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    // A write may take less than asked: if 4 of 10 bytes go out, the next round starts at the
    // fifth with 6 left. Empty text succeeds without a call.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A zero return sets no errno, yet callers report errno; it also ends what could be an
        // endless loop.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void make_directory(const std::string& path) {
    if (is_directory(path))
        return;
    fs::create_directories(fs::path(path));
}

void make_directories(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        make_directory(p);
}

void make_file(const std::string& path, std::string_view text) {
    if (is_regular_file(path))
        return;
    // The result is dropped, so a failed write shows only in the log; a relative path still
    // throws.
    write_file(path, text);
}

void make_files(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files)
        make_file(path, text);
}

void make_file_with_dir(const std::string& path, std::string_view text) {
    // The parent has to exist before the file can be opened for creation.
    make_directory(dirname(path));
    make_file(path, text);
}

std::string get_relative_path(std::string_view from, std::string_view to) {
    if (has_drive(from) || has_drive(to)) {
        // Drive letters compare without case. With one drive or different ones there is no
        // relative route between the two.
        if (!has_drive(from) || !has_drive(to) || ascii_lower(from[0]) != ascii_lower(to[0])) {
            return std::string(to);
        }
        // The drive is cut off and the rest compared without ASCII case, with either slash as
        // separator: from "C:\a\b" to "c:/a/d" gives "..\d".
        return relative_from_parts(components(from.substr(2), true), components(to.substr(2), true),
                                   true);
    }
    // Relative arguments are both resolved against the working directory, so they share a starting
    // point.
    return relative_from_parts(components(abspath(from), false), components(abspath(to), false),
                               false);
}

std::string get_journal_title(std::string_view directory) {
    if (has_drive(directory)) {
        auto parts = components(directory.substr(2), true);
        // A bare drive has no component to name it, so "D:" and "D:/" both give "D:\".
        if (parts.empty())
            return std::string(directory.substr(0, 2)) + "\\";
        return parts.back();
    }
    std::string absolute = abspath(directory);
    if (absolute == "/")
        return absolute;
    return basename(absolute);
}

std::optional<long> get_peak_memory_in_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmPeak:", 0) != 0)
            continue;
        try {
            // stol skips the blanks after the label and stops at the unit. If the file cannot be
            // opened, the loop does not run and nothing is returned.
            return std::stol(line.substr(7));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace dayleaf
