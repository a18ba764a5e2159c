/*
 * Checks how the kind of desktop session is recognised from three environment variables. The
 * environment belongs to the whole process, so each case sets or removes all three through scoped
 * guards, which put the old values back before the next case starts.
 */
#include "util/desktop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dayleaf {
namespace {

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The value is copied because changing the variable may make the returned pointer invalid.
        // An empty old_ means the variable was not set, which differs from set but empty.
        if (const char* old = g_getenv(name)) {
            old_ = old;
        }
        if (value) {
            g_setenv(name, value, TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            g_setenv(name_, old_->c_str(), TRUE);
        } else {
            g_unsetenv(name_);
        }
    }

private:
    // Just the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DesktopTest, WaylandSession) {
    struct Case {
        const char* session_type;
        const char* wayland_display;
        const char* display;
        bool wayland;
    } cases[] = {
        {"wayland", nullptr, nullptr, true},
        {"Wayland", nullptr, ":0", true},  // any case form
        {nullptr, "wayland-0", nullptr, true},
        {"x11", "wayland-0", ":0", true},
        {"x11", "", ":0", false},    // empty WAYLAND_DISPLAY does not count
        {nullptr, nullptr, ":0", false},  // DISPLAY alone is never Wayland
        {"tty", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        // A null in the table removes the variable, so the session the tests run in cannot
        // influence a case.
        EnvVar a("XDG_SESSION_TYPE", c.session_type);
        EnvVar b("WAYLAND_DISPLAY", c.wayland_display);
        EnvVar d("DISPLAY", c.display);
        EXPECT_EQ(is_wayland_session(), c.wayland)
            << (c.session_type ? c.session_type : "-") << " "
            << (c.wayland_display ? c.wayland_display : "-");
    }
}

TEST(DesktopTest, NoSystemTrayOutsideWindows) {
#ifndef G_OS_WIN32
    EXPECT_FALSE(has_system_tray());
#endif
}

}  // namespace
}  // namespace dayleaf
