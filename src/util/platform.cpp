/*
 * Answers questions about the session and hardware from environment variables, /proc, device files
 * and one external command, and sets WEBKIT_* variables where a desktop or display needs them. The
 * workarounds share no state but the process environment: a variable set by one is found as
 * already set by the next. Detection of Nvidia graphics goes through capture_output(), which runs
 * a child process under one deadline for both its output and its exit. get_platform_info() gathers
 * the system's facts into a single line.
 */
#include "util/platform.h"

#include <fcntl.h>
#include <glib.h>
#include <gnu/libc-version.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yaml.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "util/filesystem.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// The variable's value; empty when unset.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool is_set(const char* name) {
    return std::getenv(name) != nullptr;
}

bool contains(const std::string& haystack, const char* needle) {
    return haystack.find(needle) != std::string::npos;
}

// Whether DISPLAY names a display number above 0 ("host:10.0" names 10); the
// number is the text after the first ":" up to the next "." or ":", and a
// text that is no whole number names none.
bool names_remote_display(const std::string& display) {
    std::size_t colon = display.find(':');
    if (colon == std::string::npos)
        return false;
    std::string number = display.substr(colon + 1);
    // "localhost:10.0" leaves "10", while ":0.0" leaves "0" and counts as local.
    number = number.substr(0, number.find_first_of(".:"));
    if (number.empty())
        return false;
    bool above_zero = false;
    for (char c : number) {
        if (c < '0' || c > '9')
            return false;
        // Looks for a nonzero digit instead of converting, so a number of any length cannot
        // overflow.
        above_zero = above_zero || c != '0';
    }
    return above_zero;
}

std::string processor_name() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            auto colon = line.find(':');
            if (colon != std::string::npos)
                return unicode::strip(line.substr(colon + 1));
        }
    }
    // Reached when the file cannot be read or has no "model name" line; the processor then stays
    // blank in the system information.
    return "";
}

}  // namespace

std::string system_encoding() {
    const gchar** charsets = nullptr;
    g_get_filename_charsets(&charsets);
    // The list belongs to GLib and must not be freed; its first entry is the encoding used for
    // file names.
    if (charsets && charsets[0] && *charsets[0])
        return charsets[0];
    const char* charset = nullptr;
    g_get_charset(&charset);
    if (charset && *charset)
        return charset;
    return "UTF-8";
}

std::optional<std::string> language_code() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"}) {
        std::string value = env(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value.empty())
            continue;
        // LANGUAGE may list several languages; the first one counts.
        value = value.substr(0, value.find(':'));
        value = value.substr(0, value.find_first_of(".@"));
        // The first non-empty variable decides alone: with LC_ALL=C.UTF-8 the cut above leaves "C"
        // and the result is nothing, even if LANG is de_DE.UTF-8.
        if (value.empty() || value == "C" || value == "POSIX")
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

bool is_wayland_session() {
    return unicode::lower(env("XDG_SESSION_TYPE")) == "wayland" || !env("WAYLAND_DISPLAY").empty();
}

bool has_system_tray() {
    return IS_WIN;
}

bool is_kde_session() {
    const std::string desktop = unicode::lower(env("DESKTOP_SESSION"));
    const std::string xdg = unicode::lower(env("XDG_CURRENT_DESKTOP"));
    // Substrings are enough, since XDG_CURRENT_DESKTOP can hold a list such as "ubuntu:KDE".
    return contains(desktop, "kde") || contains(desktop, "plasma") ||
           !env("KDE_SESSION_VERSION").empty() || contains(xdg, "kde") || contains(xdg, "plasma");
}

std::optional<std::string> apply_kde_compositing_fix() {
    if (!is_kde_session())
        return std::nullopt;
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    return "WebKit compositing disabled for KDE environment (DESKTOP_SESSION=" +
           unicode::lower(env("DESKTOP_SESSION")) +
           ", XDG_CURRENT_DESKTOP=" + unicode::lower(env("XDG_CURRENT_DESKTOP")) +
           ", KDE_SESSION_VERSION=" + env("KDE_SESSION_VERSION") + ").";
}

bool detect_nvidia() {
    for (const char* file : {"/proc/driver/nvidia/version", "/dev/nvidia0", "/dev/nvidiactl"}) {
        if (path_exists(file))
            return true;
    }
    // The command runs only when none of the files exists; if it is absent, fails or times out,
    // the answer is no.
    auto output = capture_output({"lspci"}, 5000);
    return output && contains(unicode::lower(*output), "nvidia");
}

bool apply_nvidia_workaround(bool (*nvidia_present)()) {
    // Any existing value, even an empty one, is kept, and the test comes before the detection so
    // that no command is started needlessly.
    if (is_set("WEBKIT_DISABLE_DMABUF_RENDERER"))
        return false;
    if (!nvidia_present())
        return false;
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    log::info(
        "Nvidia graphics detected. Setting WEBKIT_DISABLE_DMABUF_RENDERER=1 to work around "
        "WebKitGTK rendering issues.");
    return true;
}

bool is_x11_forwarding() {
    if (!is_set("SSH_CLIENT") && !is_set("SSH_CONNECTION") && !is_set("SSH_TTY"))
        return false;
    return names_remote_display(env("DISPLAY"));
}

std::vector<std::string> apply_x11_forwarding_workaround() {
    std::vector<std::string> set_names;
    if (!is_x11_forwarding())
        return set_names;
    for (const char* name : {"WEBKIT_DISABLE_SANDBOX", "WEBKIT_DISABLE_DMABUF_RENDERER",
                             "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
        // Presence counts, not content: a variable set to "0" or to nothing stays as it is and is
        // missing from the returned names.
        if (is_set(name))
            continue;
        setenv(name, "1", 1);
        set_names.emplace_back(name);
    }
    if (!set_names.empty()) {
        log::info(
            "X11 forwarding detected. Setting WebKit environment variables for remote display "
            "compatibility: " +
            unicode::join(set_names, ", "));
    }
    return set_names;
}

std::optional<std::string> capture_output(const std::vector<std::string>& argv, int timeout_ms) {
    if (argv.empty())
        return std::nullopt;
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy made on
    // descriptor 1 below does not inherit that flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the caller's strings, which must stay unchanged until the spawn call
    // returns; the list ends with a null pointer, as exec requires.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end, or read() would never report the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }

    std::string output;
    bool timed_out = false;
    // Fixed once for the whole run, so a program that keeps printing small pieces cannot extend
    // its time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Less than a whole millisecond rounds down to 0 and counts as expired, so a timeout of 0
        // always ends in a kill.
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only 0 means the time ran out; a poll error just ends the reading, and the exit is
            // still awaited below.
            timed_out = n == 0;
            break;
        }
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buf, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    // A program may close its output and go on running: the time limit
    // holds for its exit too.
    int status = 0;
    while (!timed_out) {
        // Asks without blocking, about every 5 ms, so that the deadline can be checked between
        // calls. A child that has already ended is noticed before the deadline is looked at.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out = true;
            break;
        }
        usleep(5000);
    }
    if (timed_out) {
        kill(pid, SIGKILL);
        // Waiting after the kill collects the child, which would otherwise remain as a zombie; a
        // signal that interrupts the wait only repeats it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Output read so far is discarded on a timeout, a death by signal or a nonzero status, so
    // callers never see a partial result.
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::string version_tuple(unsigned major, unsigned minor, unsigned micro) {
    return "(" + std::to_string(major) + ", " + std::to_string(minor) + ", " +
           std::to_string(micro) + ")";
}

std::string get_platform_info(const LibraryVersions& versions) {
    utsname u{};
    uname(&u);
    const std::string system = u.sysname;
    const std::string release = u.release;
    const std::string machine = u.machine;
    // Gives a text such as "Linux-6.1.0-x86_64-with-glibc2.36".
    const std::string platform =
        system + "-" + release + "-" + machine + "-with-glibc" + gnu_get_libc_version();
    std::vector<std::string> pairs = {
        "machine: " + machine,
        "platform: " + platform,
        "processor: " + processor_name(),
        "release: " + release,
        "system: " + system,
        "GTK: " + versions.gtk,
        "Glib: " + version_tuple(glib_major_version, glib_minor_version, glib_micro_version),
        std::string("YAML: ") + yaml_get_version_string(),
    };
    if (versions.webkit2)
        pairs.push_back("WebKit2: " + *versions.webkit2);
    return "System info: " + unicode::join(pairs, ", ");
}

}  // namespace dayleaf
