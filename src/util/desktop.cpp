/*
 * Judges the desktop session from environment variables, read anew at every call, and the tray
 * icon from the platform compiled for.
 */
#include "util/desktop.h"

#include <glib.h>

#include "util/unicode.h"

namespace dayleaf {

bool is_wayland_session() {
    const char* session = g_getenv("XDG_SESSION_TYPE");
    if (session && lower(session) == "wayland") {
        return true;
    }
    const char* display = g_getenv("WAYLAND_DISPLAY");
    return display && *display;
}

bool has_system_tray() {
#ifdef G_OS_WIN32
    return true;
#else
    return false;
#endif
}

}  // namespace dayleaf
