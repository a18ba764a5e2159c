#include "gui/stand_in_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/application.h"
#include "gui_test_util.h"
#include "journal/month.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

using testing::LogCapture;
using testing::TempDir;

// A journal started far enough to show its stand-in window.
struct StandInFixture {
    // The order of the members matters: they are destroyed in reverse, so the journal goes before
    // the paths and configuration it was built with, and the temporary directory goes last.
    TempDir root;
    Config default_config;
    std::unique_ptr<Filenames> dirs;
    std::unique_ptr<Journal> journal;

    StandInFixture() {
        std::filesystem::create_directories(root / "home");
        root.write("app/files/default.cfg", "portable=0\nuserDir=");
        default_config = Config(root / "app/files/default.cfg");
        dirs = std::make_unique<Filenames>(
            default_config, FixedDirs::with(root / "app", root / "locale", root / "home"));
        // The factory decides which window the journal creates, and window() relies on it being
        // this type.
        journal = std::make_unique<Journal>(default_config, *dirs, CommandLine{}, [](Journal& j) {
            return std::make_unique<StandInWindow>(j);
        });
        // Flags can be changed only before registration. The call replaces the whole set, so
        // command line handling has to be named again beside the new flag.
        GApplication* app = G_APPLICATION(journal->application().gtk());
        // Several tests in one process, and maybe a running Dayleaf on the
        // session bus: this instance must not hand over to another.
        g_application_set_flags(app,
                                static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                               G_APPLICATION_NON_UNIQUE));
        EXPECT_TRUE(g_application_register(app, nullptr, nullptr));  // runs do_startup
    }
    // Valid only after startup has created the window; before that there is no frame to refer to.
    StandInWindow& window() { return *dynamic_cast<StandInWindow*>(journal->frame()); }
};

TEST(StandInWindow, HandsBackTheDayExactlyAsReceived) {
    LogCapture logs;
    StandInFixture f;
    ASSERT_NE(f.journal->frame(), nullptr);
    StandInWindow& w = f.window();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(w.window())));

    DayContent content;
    // Mixed line ends, a tab, outer blanks and umlauts would each reveal any trimming or
    // conversion on the way through the window.
    content.text = "  Dear diary,\r\n\ttabs and trailing blanks  \n\n#tag \u00e4\u00f6\u00fc";
    // "b entry" stands before "a entry" so that sorting would be noticed. A category with a null
    // value and one with an empty list must also stay distinct.
    content.set("Work", DayContent::Entries(std::vector<std::string>{"b entry", "a entry"}));
    content.set("Empty", std::nullopt);
    content.set("NoEntries", DayContent::Entries(std::vector<std::string>{}));
    Month month(2024, 5, {{1, content}});
    w.set_date(month, Date{2024, 5, 1}, month.get_day(1));

    EXPECT_EQ(w.get_day_text(), content.text);
    DayContent categories = w.get_day_content();
    EXPECT_EQ(categories.text, "");
    EXPECT_EQ(categories.categories, content.categories) << "order and null values kept";
    w.set_day_text("changed");
    EXPECT_EQ(w.get_day_text(), "changed");

    // Another day replaces everything, also with nothing.
    w.set_date(month, Date{2024, 5, 2}, month.get_day(2));
    // The month was built with day 1 only, so day 2 is empty and nothing of the previous day may
    // remain.
    EXPECT_EQ(w.get_day_text(), "");
    EXPECT_TRUE(w.get_day_content().categories.empty());

    w.set_title("Journal - Wednesday");
    EXPECT_STREQ(gtk_window_get_title(w.window()), "Journal - Wednesday");
    test::save_screenshot(GTK_WIDGET(w.window()), "stand_in_window");
}

TEST(StandInWindow, ClosingItExits) {
    LogCapture logs;
    StandInFixture f;
    StandInWindow& w = f.window();
    test::wait_until_drawn(GTK_WIDGET(w.window()));
    // GTK delivers the close request from the main loop, not within this call, so the log is
    // watched while events run.
    gtk_window_close(w.window());
    EXPECT_TRUE(test::run_until([&] { return logs.contains("INFO     Goodbye!\n"); }));
    // The whole file is compared: keys in alphabetical order, firstStart now 0 and no line end
    // after the last entry.
    EXPECT_EQ(TempDir::read(f.dirs->config_file()),
              "dataDir=" + f.dirs->default_data_dir() +
                  "\nexportDateFormat=%A, %x\nfirstStart=0\nuserDir=");
    EXPECT_NE(f.journal->frame(), nullptr) << "the window stays until the journal goes";
}

TEST(StandInWindow, AFailedSaveBeforeExitKeepsTheProgramRunning) {
    LogCapture logs;
    StandInFixture f;
    // The argument tells whether the save was part of leaving the program; only then does the
    // failure withdraw the permission to exit.
    f.window().show_save_error_dialog(false);
    EXPECT_TRUE(f.journal->is_allowed_to_exit());
    f.window().show_save_error_dialog(true);
    EXPECT_FALSE(f.journal->is_allowed_to_exit());
}

}  // namespace
}  // namespace dayleaf
