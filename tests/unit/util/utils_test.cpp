/*
 * Covers lower-casing sort keys, locale-aware collation keys, and writing an HTML page to disk
 * before opening it. The collation test changes the process-wide C locale and the page test
 * replaces the process-wide launcher, so both put the earlier state back when they finish.
 */
#include "util/utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/urls.h"

namespace dayleaf {
namespace {

TEST(Utils, SortAscLowerCases) {
    EXPECT_EQ(sort_asc("Work"), "work");
    EXPECT_EQ(sort_asc("\u00c4PFEL"), "\u00e4pfel");
    EXPECT_EQ(sort_asc(""), "");
}

TEST(Utils, SafeStrxfrmSortsAsTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "scripts/install-deps generates de_DE.UTF-8";
    std::vector<std::string> words = {"Birne", "\u00c4pfel", "Apfel", "apfel", "Zitrone"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        // Plain comparison of the keys must give the locale's order: Äpfel lands between Apfel and
        // Birne, whereas comparing the raw UTF-8 bytes would put it last.
        return safe_strxfrm(a) < safe_strxfrm(b);
    });
    EXPECT_EQ(words,
              (std::vector<std::string>{"apfel", "Apfel", "\u00c4pfel", "Birne", "Zitrone"}));
    // A text the locale cannot collate is its own key.
    EXPECT_EQ(safe_strxfrm(std::string("a\0b", 3)), std::string("a\0b", 3));
    std::setlocale(LC_ALL, saved.c_str());
}

// Records the addresses handed to the browser instead of starting one.
struct FakeBrowser {
    std::vector<std::string> opened;
    Launcher previous;
    FakeBrowser() {
        Launcher fake;
        // The callback captures this, so the object must stay where it is while installed. The
        // destructor restores the earlier launcher even when a test returns early.
        fake.browser = [this](const std::string& uri) { opened.push_back(uri); };
        fake.spawn = [](const std::vector<std::string>&) {};
        fake.shell_open = [](const std::string&) {};
        previous = set_launcher(fake);
    }
    ~FakeBrowser() { set_launcher(previous); }
};

TEST(Utils, ShowHtmlInBrowserWritesThenOpensTheFile) {
    testing::TempDir dir;
    testing::LogCapture logs;
    FakeBrowser browser;
    const std::string path = dir / "day.html";
    // The longer old content would leave a tail behind if the file were overwritten without being
    // truncated.
    dir.write("day.html", "old page, longer than the new one");
    EXPECT_TRUE(show_html_in_browser("<p>\u00e4</p>", path));
    EXPECT_EQ(testing::TempDir::read(path), "<p>\u00e4</p>");
    EXPECT_EQ(browser.opened, std::vector<std::string>{"file://" + path});

    // Nothing is opened when the page could not be written.
    EXPECT_FALSE(show_html_in_browser("<p/>", dir / "missing/day.html"));
    // The count is still 1 from the first page, which shows that the failed write never reached
    // the browser.
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_TRUE(logs.contains("Error while writing to"));
}

}  // namespace
}  // namespace dayleaf
