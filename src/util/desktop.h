// Facts about the desktop session the program runs in.
#pragma once

namespace dayleaf {

// True when XDG_SESSION_TYPE, lower-cased, is "wayland", or WAYLAND_DISPLAY is
// set and not empty. DISPLAY alone never counts (XWayland sets it too).
bool is_wayland_session();
// Whether the program offers a notification-area icon: on Windows only.
bool has_system_tray();

}  // namespace dayleaf
