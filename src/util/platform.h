// Facts about the platform the program runs on, and the environment
// workarounds that must be in place before the toolkit and the web view start.
//
// The web view reads its WEBKIT_* variables once, when it first starts, so the
// workarounds run at process start. Their order matters: the KDE fix first
// (it overwrites), then Nvidia, then X11 forwarding (each only sets what is
// still unset).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dayleaf {

#if defined(_WIN32)
inline constexpr bool IS_WIN = true;
#else
inline constexpr bool IS_WIN = false;
#endif
#if defined(__APPLE__)
inline constexpr bool IS_MAC = true;
#else
inline constexpr bool IS_MAC = false;
#endif

// Link prefixes that never denote local paths.
inline const std::vector<std::string> REMOTE_PROTOCOLS = {"http", "ftp", "irc"};

// The file-system encoding, else the locale's, else "UTF-8".
std::string system_encoding();
// The language of the user's locale (such as de_DE) from LC_ALL, LC_CTYPE,
// LANG or LANGUAGE, the first that is set; nothing for the C locale.
std::optional<std::string> language_code();
// A Wayland session: XDG_SESSION_TYPE is "wayland" (any case) or
// WAYLAND_DISPLAY is set and not empty.
bool is_wayland_session();
// Whether a system tray is offered (Windows only).
bool has_system_tray();

// The KDE or Plasma desktop, by DESKTOP_SESSION, KDE_SESSION_VERSION or
// XDG_CURRENT_DESKTOP.
bool is_kde_session();
// On KDE sets WEBKIT_DISABLE_COMPOSITING_MODE=1 (overwriting) and returns the
// line to print on standard output; nothing elsewhere.
std::optional<std::string> apply_kde_compositing_fix();

// Nvidia graphics: a driver file exists, or lspci (given 5 seconds) names it.
bool detect_nvidia();
// Unless WEBKIT_DISABLE_DMABUF_RENDERER is set, asks `nvidia_present` and,
// when true, sets it to 1 and logs why. Returns whether it set the variable.
bool apply_nvidia_workaround(bool (*nvidia_present)() = detect_nvidia);
// An X display reached through SSH: an SSH_* variable set and DISPLAY naming a
// display number above 0.
bool is_x11_forwarding();
// When forwarding, sets each unset one of WEBKIT_DISABLE_SANDBOX,
// WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_DISABLE_COMPOSITING_MODE to 1 and
// logs the names. Returns the names it set.
std::vector<std::string> apply_x11_forwarding_workaround();

// Runs argv (no shell) and returns its standard output when it exits with
// status 0 within `timeout_ms`; nothing when it cannot start, fails or is
// too slow (it is then killed).
std::optional<std::string> capture_output(const std::vector<std::string>& argv, int timeout_ms);

// Versions of the libraries the program is built on, as "(major, minor, micro)".
struct LibraryVersions {
    std::string gtk;
    std::optional<std::string> webkit2;  // when the web view is available
};
std::string version_tuple(unsigned major, unsigned minor, unsigned micro);
// "System info: machine: ..., platform: ..., processor: ..., release: ...,
// system: ..., GTK: (...), Glib: (...), YAML: ...[, WebKit2: (...)]".
std::string get_platform_info(const LibraryVersions& versions);

}  // namespace dayleaf
