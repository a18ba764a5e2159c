/*
 * Turns paths into local file addresses, recognises entry references and hands other addresses to
 * outside programs. Launches go through the three functions of one process-wide Launcher, which
 * set_launcher can replace. open_url picks the route from the address and the platform;
 * system_call lets a launch failure through as an exception, while open_url and
 * open_url_in_browser catch and log it. The path functions work on text alone: get_local_url
 * strips a file prefix, normalises by the platform's rules and puts the platform's prefix in
 * front.
 */
#include "util/urls.h"

#include <gio/gio.h>
#include <glib.h>

#include <memory>

#include "util/log.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// Lets a unique_ptr free a GError, also when an exception unwinds the stack. unique_ptr skips the
// deleter for null.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

void spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty())
        throw LaunchError("no program given");
    // The array borrows the strings' buffers, so argv must outlive the call below. GLib finds the
    // end of the array by the closing null pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the child, so nothing has
    // to wait for it and no zombie is left behind.
    if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                       nullptr, &error)) {
        ErrorPtr owned(error);
        // The message is copied into the exception before owned frees the GError.
        throw LaunchError(owned ? owned->message : "cannot start " + argv[0]);
    }
}

void launch_default_for_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        ErrorPtr owned(error);
        throw LaunchError(owned ? owned->message : "cannot open " + uri);
    }
}

void launch_browser(const std::string& uri) {
    // The handler of web addresses is the user's browser, whatever the scheme of
    // the address at hand (a local HTML file would otherwise open in whatever
    // program is registered for HTML files).
    GAppInfo* app = g_app_info_get_default_for_uri_scheme("https");
    if (app == nullptr)
        app = g_app_info_get_default_for_uri_scheme("http");
    // With no handler for either web scheme, the default program for the address itself is the
    // last resort.
    if (app == nullptr) {
        launch_default_for_uri(uri);
        return;
    }
    // A list of one node on the stack is enough, with no neighbours on either side; it borrows the
    // text of uri for the call.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_uris(app, &uris, nullptr, &error);
    // The lookup returned a reference that belongs to us; giving it back before looking at ok
    // covers success and failure alike.
    g_object_unref(app);
    if (!ok) {
        ErrorPtr owned(error);
        throw LaunchError(owned ? owned->message : "cannot open " + uri);
    }
}

Launcher& launcher() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static Launcher* current = new Launcher(system_launcher());
    return *current;
}

const Regex& entry_reference_regex() {
    // The pattern is compiled once, on the first call.
    static const Regex re(ENTRY_REFERENCE_URI_PATTERN);
    return re;
}

std::string normalize_posix(std::string_view path) {
    if (path.empty())
        return ".";
    std::size_t initial_slashes = 0;
    if (path.front() == '/') {
        // POSIX leaves the meaning of exactly two leading slashes open, so they stay.
        initial_slashes =
            (path.size() > 1 && path[1] == '/' && (path.size() < 3 || path[2] != '/')) ? 2 : 1;
    }
    std::vector<std::string> comps;
    for (const std::string& comp : unicode::split(path, "/")) {
        if (comp.empty() || comp == ".")
            continue;
        // A ".." stays when nothing before it can be cancelled in a relative path: "a/../../b"
        // becomes "../b". Under a root it is dropped instead, so "/../b" becomes "/b".
        if (comp != ".." || (initial_slashes == 0 && comps.empty()) ||
            (!comps.empty() && comps.back() == "..")) {
            comps.push_back(comp);
        } else if (!comps.empty()) {
            comps.pop_back();
        }
    }
    std::string out(initial_slashes, '/');
    out += unicode::join(comps, "/");
    // A relative path whose parts all cancel, such as "a/..", is the current directory.
    return out.empty() ? "." : out;
}

// Splits off the drive or share, then the root backslash, and resolves only what is left, so ".."
// cannot eat into the drive. "C:/a/../b" becomes "C:\a\..\b", then prefix "C:\" and the single
// part "b", giving "C:\b".
std::string normalize_windows(std::string_view path) {
    std::string p = unicode::replace_all(path, "/", "\\");
    std::string prefix;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\' && (p.size() < 3 || p[2] != '\\')) {
        // A UNC path: \\server\share is the drive.
        std::size_t server_end = p.find('\\', 2);
        std::size_t share_end =
            server_end == std::string::npos ? std::string::npos : p.find('\\', server_end + 1);
        // With nothing after the share name the whole text is the drive and p ends up empty.
        std::size_t drive_end = share_end == std::string::npos ? p.size() : share_end;
        prefix = p.substr(0, drive_end);
        p.erase(0, drive_end);
    } else if (p.size() >= 2 && p[1] == ':') {
        prefix = p.substr(0, 2);
        p.erase(0, 2);
    }
    if (!p.empty() && p.front() == '\\') {
        // From here on, a prefix that ends in a backslash marks a rooted path. The extra
        // separators after it are dropped.
        prefix += '\\';
        p.erase(0, p.find_first_not_of('\\') == std::string::npos ? p.size()
                                                                  : p.find_first_not_of('\\'));
    }
    std::vector<std::string> comps;
    for (const std::string& comp : unicode::split(p, "\\")) {
        if (comp.empty() || comp == ".")
            continue;
        if (comp == "..") {
            if (!comps.empty() && comps.back() != "..") {
                comps.pop_back();
                continue;
            }
            // Nothing lies above the root, so the ".." vanishes; "C:.." has no root and keeps it.
            if (comps.empty() && !prefix.empty() && prefix.back() == '\\')
                continue;
        }
        comps.push_back(comp);
    }
    if (prefix.empty() && comps.empty())
        return ".";
    return prefix + unicode::join(comps, "\\");
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Platform current_platform() {
#if defined(_WIN32)
    return Platform::kWindows;
#elif defined(__APPLE__)
    return Platform::kMac;
#else
    // Every target that is neither Windows nor Apple is handled as Linux.
    return Platform::kLinux;
#endif
}

Launcher system_launcher() {
    Launcher l;
    l.spawn = spawn_detached;
    l.browser = launch_browser;
    l.shell_open = launch_default_for_uri;
    return l;
}

Launcher set_launcher(Launcher replacement) {
    // The old launcher is moved out before the new one takes its place, so the caller can put it
    // back later.
    Launcher previous = std::move(launcher());
    launcher() = std::move(replacement);
    return previous;
}

bool is_entry_reference_uri(std::string_view uri, std::string* date) {
    std::optional<Match> m = entry_reference_regex().search(uri);
    if (!m)
        return false;
    // date is written only on a match. The pattern checks digits and hyphens, not the calendar:
    // 2024-13-99 passes.
    if (date != nullptr)
        *date = m->str("date");
    return true;
}

std::string local_file_prefix(Platform platform) {
    // A POSIX absolute path brings the third slash itself, while a Windows path starts with its
    // drive letter.
    return platform == Platform::kWindows ? "file:///" : "file://";
}

std::string normalize_path(std::string_view path, Platform platform) {
    return platform == Platform::kWindows ? normalize_windows(path) : normalize_posix(path);
}

std::string get_local_url(std::string_view path_or_url, Platform platform) {
    std::string path(path_or_url);
    if (platform == Platform::kWindows && unicode::starts_with(path, "file:///")) {
        path = unicode::replace_all(path, "file:///", "");
    }
    if (unicode::starts_with(path, "file://"))
        path = unicode::replace_all(path, "file://", "");
    std::string url = local_file_prefix(platform) + normalize_path(path, platform);
    log::debug("Transformed local URI " + std::string(path_or_url) + " to " + url);
    return url;
}

std::string unquote_url(std::string_view url) {
    std::string bytes;
    bytes.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        // An escape that is cut short or not hexadecimal is copied as it stands, so "100%"
        // survives. Decoding is one pass: "%2541" gives "%41".
        if (url[i] == '%' && i + 2 < url.size()) {
            int hi = hex_value(url[i + 1]);
            int lo = hex_value(url[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(url[i]);
    }
    // Validity is checked only after all the bytes are decoded, because one character can span
    // several escapes, as in "%C3%A9".
    return unicode::make_valid(bytes);
}

void open_url_in_browser(const std::string& url) {
    log::info("Opening " + url + " with the web browser");
    try {
        // A replaced launcher may leave a function empty; this gives the log a clear message
        // instead of the one from std::bad_function_call.
        if (!launcher().browser)
            throw LaunchError("no web browser launcher");
        launcher().browser(url);
    } catch (const std::exception& e) {
        log::error(std::string("Failed to open web browser\n") + e.what());
    }
}

void system_call(const std::vector<std::string>& argv) {
    if (!launcher().spawn)
        throw LaunchError("no program launcher");
    launcher().spawn(argv);
}

void open_url(const std::string& url, Platform platform) {
    if (unicode::starts_with(unicode::lower(url), "http")) {
        open_url_in_browser(url);
        return;
    }
    if (platform == Platform::kWindows) {
        // The file test needs the real name, so the escapes are decoded first. A target that is
        // neither a file address nor an existing path, such as a mailto address, goes to the shell
        // decoded but otherwise unchanged.
        std::string target = unquote_url(url);
        if (unicode::starts_with(target, "file:") ||
            g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) {
            target = get_local_url(target, platform);
        }
        log::info("Opening " + target + " with the Windows shell");
        try {
            if (!launcher().shell_open)
                throw LaunchError("no shell launcher");
            launcher().shell_open(target);
        } catch (const std::exception& e) {
            log::error("Opening " + target + " with the Windows shell failed\n" + e.what());
        }
        return;
    }
    const std::string program = platform == Platform::kMac ? "open" : "xdg-open";
    log::info("Trying to open " + url + " with " + program);
    try {
        // The address is an argument of its own. Only a failure to start the program leads to the
        // browser; how the program ends is not seen here.
        system_call({program, url});
    } catch (const std::exception& e) {
        log::error("Opening " + url + " with " + program + " failed\n" + e.what());
        open_url_in_browser(url);
    }
}

}  // namespace dayleaf
