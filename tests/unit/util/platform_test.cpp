/*
 * Pins down how the platform helpers read the process environment and what they change in it. Most
 * tests are tables: a row sets some variables through ScopedEnv, calls a helper that takes no
 * arguments, and compares the answer, so the environment is the hidden input of each such test.
 * The workaround tests also check return values, log text and the variables left behind. The last
 * two tests run real child programs under a time limit and check the order of the parts in the
 * system info line.
 */
#include "util/platform.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/log_capture.h"
#include "support/scoped_env.h"

namespace dayleaf {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using Var = std::optional<std::string>;

// Shared by clear_all and the workaround test. A value inherited from the shell would change
// results: with WEBKIT_DISABLE_SANDBOX already set, the forwarding workaround would no longer
// report it among the names it set.
const char* const kWebkitVars[] = {"WEBKIT_DISABLE_SANDBOX", "WEBKIT_DISABLE_DMABUF_RENDERER",
                                   "WEBKIT_DISABLE_COMPOSITING_MODE"};

// Every variable the workarounds read or write, cleared.
void clear_all(ScopedEnv& env) {
    for (const char* name :
         {"DESKTOP_SESSION", "KDE_SESSION_VERSION", "XDG_CURRENT_DESKTOP", "SSH_CLIENT",
          "SSH_CONNECTION", "SSH_TTY", "DISPLAY", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"}) {
        env.set(name, std::nullopt);
    }
    for (const char* name : kWebkitVars)
        env.set(name, std::nullopt);
}

TEST(Platform, KdeDetection) {
    struct Case {
        // nullopt stands for an unset variable, which is a different input from a variable set to
        // an empty string.
        Var desktop, kde_version, xdg;
        bool kde;
    };
    // One sign is enough: a non-empty KDE_SESSION_VERSION, or a KDE or Plasma name in either
    // desktop variable. "plasmawayland" and "X-Plasma" show that the name may be only part of the
    // value and that case does not count.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {"KDE", std::nullopt, std::nullopt, true},
        {"plasmawayland", std::nullopt, std::nullopt, true},
        {"gnome", std::nullopt, std::nullopt, false},
        {std::nullopt, "5", std::nullopt, true},
        {std::nullopt, "", std::nullopt, false},  // set but empty does not count
        {std::nullopt, std::nullopt, "ubuntu:GNOME", false},
        {std::nullopt, std::nullopt, "KDE", true},
        {std::nullopt, std::nullopt, "X-Plasma", true},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        // Clearing comes before the row's own values; the other way round it would wipe them out.
        clear_all(env);
        env.set("DESKTOP_SESSION", c.desktop)
            .set("KDE_SESSION_VERSION", c.kde_version)
            .set("XDG_CURRENT_DESKTOP", c.xdg);
        EXPECT_EQ(is_kde_session(), c.kde)
            << c.desktop.value_or("-") << " " << c.kde_version.value_or("-") << " "
            << c.xdg.value_or("-");
    }
}

TEST(Platform, KdeFixOverwritesAndNamesTheDesktop) {
    ScopedEnv env;
    clear_all(env);
    // The preset "0" is the point here: this fix replaces a value the user chose, while the Nvidia
    // and forwarding workarounds below leave such a value alone. The mixed-case "Plasma" shows
    // that the log line reports the names in lower case.
    env.set("DESKTOP_SESSION", "Plasma")
        .set("XDG_CURRENT_DESKTOP", "KDE")
        .set("KDE_SESSION_VERSION", "6")
        .set("WEBKIT_DISABLE_COMPOSITING_MODE", "0");
    auto line = apply_kde_compositing_fix();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line,
              "WebKit compositing disabled for KDE environment (DESKTOP_SESSION=plasma, "
              "XDG_CURRENT_DESKTOP=kde, KDE_SESSION_VERSION=6).");
    EXPECT_EQ(ScopedEnv::get("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");

    // All three signs have to go, since a KDE_SESSION_VERSION left at 6 would be enough to count
    // as KDE. The result must then be empty although the compositing variable still holds "1" from
    // the first call.
    env.set("DESKTOP_SESSION", "gnome")
        .set("XDG_CURRENT_DESKTOP", "GNOME")
        .set("KDE_SESSION_VERSION", std::nullopt);
    EXPECT_FALSE(apply_kde_compositing_fix().has_value());
}

TEST(Platform, X11ForwardingDetection) {
    struct Case {
        Var ssh_client, ssh_connection, ssh_tty, display;
        bool forwarding;
    };
    // Forwarding needs any one SSH variable and a display number above zero after the colon.
    // "localhost:10.0" gives 10 and counts; ":0.1" gives 0, because the screen after the dot is
    // ignored, and ":00" is zero as well. A missing colon or a missing or non-numeric number means
    // no. The 20-digit number is too large for a signed 64-bit integer, so a parser that treats
    // overflow as failure would break that row.
    const Case cases[] = {
        {std::nullopt, "1.2.3.4 5 6.7.8.9 22", std::nullopt, "localhost:10.0", true},
        {std::nullopt, "x", std::nullopt, ":0", false},
        {std::nullopt, std::nullopt, "/dev/pts/1", ":1", true},
        {"1.2.3.4 5 22", std::nullopt, std::nullopt, "host:2:1", true},
        {std::nullopt, std::nullopt, std::nullopt, "localhost:10.0", false},  // no SSH
        {std::nullopt, "x", std::nullopt, "", false},
        {std::nullopt, "x", std::nullopt, std::nullopt, false},
        {std::nullopt, "x", std::nullopt, "localhost", false},
        {std::nullopt, "x", std::nullopt, "host:abc", false},
        {std::nullopt, "x", std::nullopt, "host:", false},
        {std::nullopt, "x", std::nullopt, ":0.1", false},
        {std::nullopt, "x", std::nullopt, ":00", false},
        {std::nullopt, "x", std::nullopt, "host:12345678901234567890", true},  // still a number
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        clear_all(env);
        env.set("SSH_CLIENT", c.ssh_client)
            .set("SSH_CONNECTION", c.ssh_connection)
            .set("SSH_TTY", c.ssh_tty)
            .set("DISPLAY", c.display);
        EXPECT_EQ(is_x11_forwarding(), c.forwarding) << c.display.value_or("(unset)");
    }
}

// Detection is handed to the workaround as a function, so these replacements make the tests
// independent of the graphics card in the machine.
bool nvidia_yes() {
    return true;
}
bool nvidia_no() {
    return false;
}
// Reports a failure merely by being called, which proves that a variable already set ends the
// Nvidia workaround before detection starts.
bool nvidia_must_not_be_asked() {
    ADD_FAILURE() << "detection ran although the variable was set";
    return true;
}

TEST(Platform, WorkaroundsRespectTheUsersSettingsAndTheirOrder) {
    {
        // The user's own value survives both workarounds.
        ScopedEnv env;
        clear_all(env);
        // "0" is a setting like any other: what counts is that the variable is set, not what it
        // says.
        env.set("WEBKIT_DISABLE_DMABUF_RENDERER", "0")
            .set("SSH_CONNECTION", "x")
            .set("DISPLAY", "localhost:10.0");
        LogCapture logs;
        EXPECT_FALSE(apply_nvidia_workaround(nvidia_must_not_be_asked));
        EXPECT_EQ(apply_x11_forwarding_workaround(),
                  (std::vector<std::string>{"WEBKIT_DISABLE_SANDBOX",
                                            "WEBKIT_DISABLE_COMPOSITING_MODE"}));
        EXPECT_EQ(ScopedEnv::get("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
        // Comparing the whole log also shows that the skipped Nvidia workaround wrote nothing.
        EXPECT_EQ(logs.all(),
                  "INFO     X11 forwarding detected. Setting WebKit environment variables for "
                  "remote display compatibility: WEBKIT_DISABLE_SANDBOX, "
                  "WEBKIT_DISABLE_COMPOSITING_MODE\n");
    }
    {
        // Nvidia first, then forwarding sets only what is still unset.
        ScopedEnv env;
        clear_all(env);
        env.set("SSH_TTY", "/dev/pts/0").set("DISPLAY", ":1");
        LogCapture logs;
        EXPECT_TRUE(apply_nvidia_workaround(nvidia_yes));
        EXPECT_EQ(ScopedEnv::get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
        EXPECT_EQ(apply_x11_forwarding_workaround(),
                  (std::vector<std::string>{"WEBKIT_DISABLE_SANDBOX",
                                            "WEBKIT_DISABLE_COMPOSITING_MODE"}));
        // ASSERT rather than EXPECT, because the next check indexes into the records. Each
        // workaround contributes one.
        ASSERT_EQ(logs.records().size(), 2u);
        EXPECT_EQ(logs.records()[0],
                  "INFO     Nvidia graphics detected. Setting WEBKIT_DISABLE_DMABUF_RENDERER=1 to "
                  "work around WebKitGTK rendering issues.\n");
    }
    {
        // Nothing to do: no variable set, nothing logged.
        ScopedEnv env;
        clear_all(env);
        env.set("DISPLAY", ":0");
        LogCapture logs;
        EXPECT_FALSE(apply_nvidia_workaround(nvidia_no));
        EXPECT_TRUE(apply_x11_forwarding_workaround().empty());
        for (const char* name : kWebkitVars)
            EXPECT_FALSE(ScopedEnv::get(name)) << name;
        EXPECT_TRUE(logs.records().empty());
    }
    {
        // All three already set: forwarding logs nothing.
        ScopedEnv env;
        clear_all(env);
        // The SSH variable and display :3 below do amount to forwarding, so the empty result comes
        // from having nothing left to set.
        for (const char* name : kWebkitVars)
            env.set(name, "0");
        env.set("SSH_TTY", "x").set("DISPLAY", ":3");
        LogCapture logs;
        EXPECT_TRUE(apply_x11_forwarding_workaround().empty());
        EXPECT_TRUE(logs.records().empty());
    }
}

TEST(Platform, WaylandAndTray) {
    struct Case {
        Var session_type, wayland_display, display;
        bool wayland;
    };
    // Either sign is enough: a session type of wayland in any case, or a non-empty
    // WAYLAND_DISPLAY, which wins even over a session type of x11.
    const Case cases[] = {
        {"wayland", std::nullopt, std::nullopt, true},
        {"Wayland", std::nullopt, std::nullopt, true},
        {"x11", "wayland-0", std::nullopt, true},
        {"x11", "", ":0", false},
        {std::nullopt, std::nullopt, ":0", false},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        clear_all(env);
        env.set("XDG_SESSION_TYPE", c.session_type)
            .set("WAYLAND_DISPLAY", c.wayland_display)
            .set("DISPLAY", c.display);
        EXPECT_EQ(is_wayland_session(), c.wayland) << c.session_type.value_or("-");
    }
    // Runs after the loop's ScopedEnv objects are gone, so the answer has to be false in whatever
    // session the tests run.
    EXPECT_FALSE(has_system_tray());
}

TEST(Platform, LanguageCode) {
    struct Case {
        Var lc_all, lc_ctype, lang, language;
        Var expected;
    };
    // LC_ALL and LC_CTYPE each win over LANG, and a LANGUAGE list yields its first entry, so
    // "sv:en" gives "sv". The encoding after the dot and the modifier after the @ are cut off. The
    // C locale names no language, with or without an encoding.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", std::nullopt, "de_DE"},
        {"fr_FR.UTF-8", std::nullopt, "de_DE.UTF-8", std::nullopt, "fr_FR"},
        {std::nullopt, "pt_BR.utf8", "de_DE.UTF-8", std::nullopt, "pt_BR"},
        {std::nullopt, std::nullopt, std::nullopt, "sv:en", "sv"},
        {std::nullopt, std::nullopt, "sr_RS@latin", std::nullopt, "sr_RS"},
        {std::nullopt, std::nullopt, "C", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, "C.UTF-8", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        // clear_all does not cover these four names, so each row sets or unsets all of them
        // itself.
        env.set("LC_ALL", c.lc_all)
            .set("LC_CTYPE", c.lc_ctype)
            .set("LANG", c.lang)
            .set("LANGUAGE", c.language);
        EXPECT_EQ(language_code(), c.expected) << c.lang.value_or("-");
    }
}

TEST(Platform, CaptureOutput) {
    // The second argument is the time limit in milliseconds. Output comes back unchanged, with its
    // final newline.
    EXPECT_EQ(capture_output({"sh", "-c", "echo NVIDIA Corporation"}, 5000),
              "NVIDIA Corporation\n");
    EXPECT_EQ(capture_output({"sh", "-c", "echo out; exit 3"}, 5000), std::nullopt)
        << "a failing program counts as no answer";
    EXPECT_EQ(capture_output({"dayleaf-no-such-program"}, 5000), std::nullopt);
    auto start = std::chrono::steady_clock::now();
    // Both sleepers would run for ten seconds. Cut off at 200 ms each they take about 0.4 s
    // together, so the five-second bound below leaves room for a slow machine and still fails if
    // either one is waited for.
    EXPECT_EQ(capture_output({"sleep", "10"}, 200), std::nullopt);
    // The shell closes its output, so a reader sees the end at once while the process lives on as
    // sleep. Waiting for the exit must be under the time limit too, not just the reading.
    EXPECT_EQ(capture_output({"sh", "-c", "exec >&-; exec sleep 10"}, 200), std::nullopt)
        << "closing the output does not escape the time limit";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Platform, PlatformInfoLine) {
    std::string line = get_platform_info({"(3, 24, 1)", std::nullopt});
    EXPECT_EQ(line.rfind("System info: machine: ", 0), 0u) << line;
    const char* keys[] = {
        ", platform: ", ", processor: ", ", release: ", ", system: ", ", GTK: (3, 24, 1), Glib: (",
        ", YAML: "};
    std::size_t pos = 0;
    for (const char* key : keys) {
        std::size_t found = line.find(key, pos);
        ASSERT_NE(found, std::string::npos) << key << " in order in " << line;
        // The next search starts at this hit, so a key that appears only earlier in the line is
        // not found and the order is enforced.
        pos = found;
    }
    EXPECT_EQ(line.find("WebKit2"), std::string::npos);
    std::string with_webkit = get_platform_info({"(3, 24, 1)", "(2, 44, 0)"});
    EXPECT_NE(with_webkit.find(", WebKit2: (2, 44, 0)"), std::string::npos);
    // The YAML version depends on the installed library, so it is taken from the first line, where
    // it is the text after the last space.
    EXPECT_TRUE(with_webkit.ends_with(", YAML: " + line.substr(line.rfind(' ') + 1) +
                                      ", WebKit2: (2, 44, 0)"))
        << with_webkit;
}

}  // namespace
}  // namespace dayleaf
