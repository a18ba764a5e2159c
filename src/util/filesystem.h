// Where the program finds its own files and keeps the user's, and the small
// file helpers that the whole program uses.
//
// Paths are UTF-8 texts. The program's own data (files/, images/) lives in
// `app_dir`; the user's program directory (normally ~/.dayleaf) holds the
// configuration, the log, templates, scratch files and the default journal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dayleaf {

class Config;

// The directories that do not depend on any configuration, each absolute.
struct FixedDirs {
    std::string app_dir;         // holds files/ and images/
    std::string locale_dir;      // translation catalogues
    std::string image_dir;       // app_dir/images
    std::string frame_icon_dir;  // image_dir/dayleaf-icon
    std::string files_dir;       // app_dir/files
    std::string user_home_dir;   // $HOME

    // The running program's directories: app_dir is $DAYLEAF_APP_DIR when set,
    // else the source tree's data/ when running from the build tree, else the
    // installed share/dayleaf.
    static FixedDirs detect();
    // The same layout below a given application and home directory.
    static FixedDirs with(const std::string& app_dir, const std::string& locale_dir,
                          const std::string& user_home_dir);
};

// The directory table, built once from the default configuration and shared
// as `dirs`. Construction creates the user's program directory, the default
// journal, templates/ and tmp/ (throwing std::filesystem::filesystem_error when
// that fails) and the empty configuration and log files where missing.
class Filenames {
  public:
    explicit Filenames(Config& default_config);
    Filenames(Config& default_config, FixedDirs fixed);

    std::string app_dir;
    std::string locale_dir;
    std::string image_dir;
    std::string frame_icon_dir;
    std::string files_dir;
    std::string user_home_dir;

    // The default configuration's `portable`, as a truth value.
    bool portable = false;
    // The user's program directory; the five paths below derive from it.
    std::string journal_user_dir;
    // The open journal's directory; starts as default_data_dir().
    std::string data_dir;
    // Where the picture and file choosers open.
    std::string last_pic_dir;
    std::string last_file_dir;

    std::string template_dir() const;
    std::string temp_dir() const;
    std::string default_data_dir() const;
    std::string config_file() const;
    std::string log_file() const;
    // Never a journal: the home directory and the user's program directory.
    std::vector<std::string> forbidden_dirs() const;

    // `userDir` of the configuration when not empty (joined to app_dir when
    // relative), else app_dir/user in portable mode, else ~/.dayleaf.
    std::string get_user_dir(Config& config) const;
    // An existing directory that is none of forbidden_dirs() and no system
    // directory (is_system_directory, also where a link leads); the empty
    // path and a path with a line break are never valid.
    bool is_valid_journal_path(const std::string& path) const;
};

// The root, the system's own trees (/etc, /usr, /bin, /sbin, /lib*, /proc,
// /sys, /dev, /boot and everything below them) and the top-level /var, /run
// and /home themselves: never a journal, whoever asks. `absolute` is an
// absolute, normalised path.
bool is_system_directory(const std::string& absolute);

// Joins like a path join: an absolute `b` replaces `a`; no normalisation.
std::string path_join(std::string_view a, std::string_view b);
// The absolute, lexically normalised form (no symbolic links resolved, no
// trailing separator except for the root).
std::string abspath(std::string_view path);
std::string dirname(std::string_view path);
std::string basename(std::string_view path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
bool path_exists(const std::string& path);

// The whole file as UTF-8, invalid sequences replaced by U+FFFD, line breaks
// unchanged. Never fails: on error logs it (at information level for a
// malformed path, error level otherwise) and returns the empty text.
std::string read_file(const std::string& path);
// As read_file, but tells failure apart from an empty file.
std::optional<std::string> try_read_file(const std::string& path);
// Replaces the file's content with `text` (made valid UTF-8). On failure logs
// `Error while writing to "{path}": {error}` and returns false. `path` must be
// absolute (std::invalid_argument otherwise).
bool write_file(const std::string& path, std::string_view text);

// Replaces the file at `path` as a whole, as the month files are replaced:
// `text` (made valid UTF-8) goes into "{path}.new", created anew (a leftover
// regular file there is removed first, anything else fails), which is flushed
// to the disk, given the permissions of the file it replaces and renamed over
// it; then the directory is flushed. A crash or a failure at any moment
// leaves the old file or the new one whole, never a part. A failure removes
// the new file and throws std::system_error with the system's error number.
// A `path` that is a symbolic link is followed: its target is replaced.
void replace_file(const std::string& path, std::string_view text);

// Writes all of `text` to the open file descriptor `fd`, going on after short
// writes and interruptions. False, with errno set, when the system refuses.
bool write_all(int fd, std::string_view text);

// Creates the directory and missing parents unless it is one already; throws
// std::filesystem::filesystem_error on failure.
void make_directory(const std::string& path);
void make_directories(const std::vector<std::string>& paths);
// Writes `text` unless a regular file exists at `path`.
void make_file(const std::string& path, std::string_view text = "");
void make_files(const std::vector<std::pair<std::string, std::string>>& files);
void make_file_with_dir(const std::string& path, std::string_view text = "");

// The path of `to` relative to the directory `from`. Both may be POSIX paths
// or Windows paths with a drive letter; on different drives `to` is returned
// unchanged.
std::string get_relative_path(std::string_view from, std::string_view to);
// The last component of the absolute, normalised path; the root for a root.
std::string get_journal_title(std::string_view directory);
// The formula script shipped with the program (MathJax's tex-svg.js, below
// app_dir/mathjax) when it is there as a regular file; none when pages must
// load it from the web.
std::optional<std::string> local_mathjax_file(const std::string& app_dir);

// VmPeak of /proc/self/status in KiB, when the system tells it.
std::optional<long> get_peak_memory_in_kb();

}  // namespace dayleaf
