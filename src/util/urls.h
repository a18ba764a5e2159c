// Links in day texts: turning paths into the file addresses the web view
// needs, recognising links to other days (entry references), and opening every
// other link with the platform's means — the web browser for web addresses,
// the desktop's default application for everything else.
//
// Programs are always started without a shell and without waiting for them,
// so an address can never become part of a command line that a shell reads.
// Every launch goes through a Launcher; tests install a fake one.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf {

// Matches an address that is exactly "file:///#" and a date YYYY-MM-DD; the
// group "date" holds the date text.
inline constexpr std::string_view ENTRY_REFERENCE_URI_PATTERN =
    R"(^file:///#(?P<date>\d{4}-\d{2}-\d{2})$)";

// The platforms whose link handling differs. The functions below take the
// running platform by default; tests pass another one.
enum class Platform { kLinux, kWindows, kMac };
Platform current_platform();

// Raised by a Launcher when a program or the browser cannot be started.
class LaunchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The three ways of handing an address to the outside world. Each throws
// LaunchError when the launch fails; none waits for the started program.
struct Launcher {
    // Starts argv[0] (looked up in PATH) with the remaining arguments.
    std::function<void(const std::vector<std::string>& argv)> spawn;
    // Opens the address in the user's default web browser.
    std::function<void(const std::string& uri)> browser;
    // Opens the address with the desktop's default action (the Windows shell).
    std::function<void(const std::string& uri)> shell_open;
};

// The launcher that really starts programs.
Launcher system_launcher();
// Replaces the launcher used from now on (tests); returns the previous one.
Launcher set_launcher(Launcher launcher);

// Whether the whole address matches ENTRY_REFERENCE_URI_PATTERN; with `date`
// given, stores the date text there.
bool is_entry_reference_uri(std::string_view uri, std::string* date = nullptr);

// "file://" on POSIX systems, "file:///" on Windows.
std::string local_file_prefix(Platform platform = current_platform());

// A file address for a path or file address: a file prefix is removed, the
// path normalised ("..", "." and repeated separators collapsed; backslashes on
// Windows) and the platform's local file prefix put in front.
std::string get_local_url(std::string_view path_or_url, Platform platform = current_platform());

// The path normalised as the platform's path rules do it (lexically; no file
// system access).
std::string normalize_path(std::string_view path, Platform platform = current_platform());

// The address with its percent-escapes decoded. Decoded bytes that are not
// valid UTF-8 become U+FFFD.
std::string unquote_url(std::string_view url);

// Opens the address: web addresses (any case of "http...") in the browser;
// everything else with the desktop's default application ("xdg-open", "open"
// on macOS, the shell on Windows), falling back to the browser when that
// program cannot be started. Failures are logged, never thrown.
void open_url(const std::string& url, Platform platform = current_platform());

// Opens the address in the default web browser; a failure is logged.
void open_url_in_browser(const std::string& url);

// Starts the program argv[0] with the other arguments, without a shell and
// without waiting. Throws LaunchError when it cannot be started.
void system_call(const std::vector<std::string>& argv);

}  // namespace dayleaf
