/*
 * Checks how addresses are recognised, normalised and decoded, and which program then receives
 * them. The pure functions are driven by tables and literals. The launch tests swap the
 * process-wide launcher for one that records its calls, so open_url runs its real routing,
 * fallback and logging while nothing starts. The target platform is an argument, which lets one
 * host exercise the Linux, macOS and Windows rules. Only the last test starts a real process.
 */
#include "util/urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/log.h"

namespace dayleaf {
namespace {

TEST(Urls, EntryReferences) {
    struct Case {
        const char* uri;
        bool is_reference;
        const char* why;
    };
    const Case cases[] = {
        {"file:///#2024-05-01", true, "the form the preview produces"},
        {"file:///#2024-5-1", false, "month and day need two digits"},
        {"file:///home/x#2024-05-01", false, "only the root carries references"},
        {"file:///#2024-05-01x", false, "the whole address must match"},
        {"xfile:///#2024-05-01", false, "nothing before the scheme"},
        {"file:///#2024-13-45", true, "the form, not the date, is checked here"},
        {"https://example.org/#2024-05-01", false, "web addresses are never references"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_entry_reference_uri(c.uri), c.is_reference) << c.why;

    std::string date;
    // The optional second argument receives the part after '#'; the loop above leaves it out.
    ASSERT_TRUE(is_entry_reference_uri("file:///#2019-02-14", &date));
    EXPECT_EQ(date, "2019-02-14");
}

TEST(Urls, LocalUrls) {
    struct Case {
        const char* given;
        Platform platform;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"/home/ann/a/../b.png", Platform::kLinux, "file:///home/ann/b.png", "'..' collapses"},
        {"file:///home/ann/b.png", Platform::kLinux, "file:///home/ann/b.png", "a file URL stays"},
        {"/home//ann/./b.png", Platform::kLinux, "file:///home/ann/b.png", "'.' and '//' go"},
        {"//server/x", Platform::kLinux, "file:////server/x", "two leading slashes stay"},
        {"///x/y/", Platform::kLinux, "file:///x/y", "three leading slashes become one"},
        {"a/../../b", Platform::kLinux, "file://../b", "a relative path keeps leading '..'"},
        {"/..", Platform::kLinux, "file:///", "nothing above the root"},
        {"file:///C:/Photos/a.png", Platform::kWindows, "file:///C:\\Photos\\a.png",
         "Windows drive path"},
        {"C:/Photos/x/../a.png", Platform::kWindows, "file:///C:\\Photos\\a.png",
         "Windows '..' collapses"},
        {"file://C:/a.png", Platform::kWindows, "file:///C:\\a.png", "two slashes on Windows"},
        {"\\\\srv\\share\\..\\a.txt", Platform::kWindows, "file:///\\\\srv\\share\\a.txt",
         "a UNC share is the drive"},
        {"/a//b", Platform::kMac, "file:///a/b", "macOS follows POSIX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_local_url(c.given, c.platform), c.expected) << c.why;
}

TEST(Urls, Unquote) {
    EXPECT_EQ(unquote_url("file:///home/u/My%20Trip.JPG"), "file:///home/u/My Trip.JPG");
    // Hex digits are accepted in either case. Neighbouring escapes must be joined as bytes before
    // UTF-8 is checked, since %C3 or %A4 alone would be invalid.
    EXPECT_EQ(unquote_url("%C3%A4%c3%b6"), "äö");
    // A lone or malformed escape stays as written; stray bytes become U+FFFD.
    EXPECT_EQ(unquote_url("100% sure %2"), "100% sure %2");
    EXPECT_EQ(unquote_url("%zz"), "%zz");
    // An escape takes exactly two digits, so the b after %FF is text although it is a hex digit
    // too.
    EXPECT_EQ(unquote_url("a%FFb"),
              "a\xEF\xBF\xBD"
              "b");
}

// Records every launch instead of starting anything.
class FakeLauncher : public ::testing::Test {
  protected:
    // The callbacks capture this fixture, so they must not stay installed after it is destroyed;
    // TearDown puts the earlier launcher and log sink back.
    void SetUp() override {
        Launcher fake;
        fake.spawn = [this](const std::vector<std::string>& argv) {
            // The call is recorded before the throw, so a failed attempt still shows up in the
            // list.
            spawned.push_back(argv);
            if (spawn_fails)
                throw LaunchError("No such file or directory");
        };
        fake.browser = [this](const std::string& uri) {
            browsed.push_back(uri);
            if (browser_fails)
                throw LaunchError("no browser");
        };
        fake.shell_open = [this](const std::string& uri) { shell_opened.push_back(uri); };
        // set_launcher hands back the launcher it replaces, which is kept for TearDown.
        previous_ = set_launcher(fake);
        // The records are appended to one string, so text logged by earlier calls in the same test
        // is still there when a later check searches it.
        log::set_sink([this](std::string_view record) { logged += record; });
    }
    void TearDown() override {
        set_launcher(previous_);
        log::reset_sink();
    }

    std::vector<std::vector<std::string>> spawned;
    std::vector<std::string> browsed;
    std::vector<std::string> shell_opened;
    std::string logged;
    // The callbacks read these flags when they are called, so a test can switch failures on after
    // SetUp, even between two calls.
    bool spawn_fails = false;
    bool browser_fails = false;

  private:
    Launcher previous_;
};

TEST_F(FakeLauncher, WebAddressesGoToTheBrowserInAnyCase) {
    // The scheme is matched without regard to case, but the address is passed on exactly as
    // written.
    for (const char* url : {"http://example.org", "HTTPS://EXAMPLE.ORG/a", "https://x.y"}) {
        open_url(url, Platform::kLinux);
    }
    EXPECT_EQ(browsed, (std::vector<std::string>{"http://example.org", "HTTPS://EXAMPLE.ORG/a",
                                                 "https://x.y"}));
    EXPECT_TRUE(spawned.empty());
}

TEST_F(FakeLauncher, OtherAddressesGoToTheDesktopOpener) {
    open_url("file:///home/u/a b.pdf", Platform::kLinux);
    open_url("mailto:a@b.org", Platform::kMac);
    ASSERT_EQ(spawned.size(), 2u);
    // The address is one argument of its own: no shell ever sees it.
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "file:///home/u/a b.pdf"}));
    EXPECT_EQ(spawned[1], (std::vector<std::string>{"open", "mailto:a@b.org"}));
    EXPECT_TRUE(browsed.empty());
    EXPECT_NE(logged.find("Trying to open file:///home/u/a b.pdf with xdg-open"),
              std::string::npos);
}

TEST_F(FakeLauncher, FailedOpenerFallsBackToTheBrowser) {
    // The opener throws, open_url logs the error with the exception's text on the next line, and
    // the same address then goes to the browser.
    spawn_fails = true;
    open_url("file:///tmp/x.odt", Platform::kLinux);
    EXPECT_EQ(browsed, std::vector<std::string>{"file:///tmp/x.odt"});
    EXPECT_NE(logged.find("ERROR    Opening file:///tmp/x.odt with xdg-open failed\n"
                          "No such file or directory"),
              std::string::npos)
        << logged;

    // A failing browser is logged too, and nothing escapes to the caller.
    browser_fails = true;
    EXPECT_NO_THROW(open_url("file:///tmp/x.odt", Platform::kLinux));
    EXPECT_NE(logged.find("Failed to open web browser"), std::string::npos);
}

TEST_F(FakeLauncher, WindowsShellGetsDecodedLocalPaths) {
    // A file address is percent-decoded and rewritten with backslashes before the shell gets it:
    // "My%20Docs" becomes "My Docs". The mailto address passes through unchanged.
    open_url("file:///C:/My%20Docs/a.txt", Platform::kWindows);
    open_url("mailto:a@b.org", Platform::kWindows);
    EXPECT_EQ(shell_opened,
              (std::vector<std::string>{"file:///C:\\My Docs\\a.txt", "mailto:a@b.org"}));
    EXPECT_TRUE(spawned.empty());
}

TEST(Urls, SystemCallStartsWithoutWaiting) {
    // The real launcher: a missing program is an error for the caller; an
    // existing one is started and the call returns at once.
    EXPECT_THROW(system_call({"/nonexistent/dayleaf-no-such-program"}), LaunchError);
    // An empty argument list has no program to start and is reported with the same exception type.
    EXPECT_THROW(system_call({}), LaunchError);
    // The bare name has no slash, so this also relies on the program being found through the
    // search path.
    EXPECT_NO_THROW(system_call({"true"}));
}

}  // namespace
}  // namespace dayleaf
