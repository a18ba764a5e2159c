/*
 * Takes a Journal through start-up and exit with a window that only counts calls, and checks the
 * log, the exit status and the configuration file. StartupFixture lays out a home and an
 * application directory under one temporary root, and its journal() builds a Journal whose window
 * factory raises counters kept in the fixture. As the files and counters belong to the fixture,
 * one test can start several journals in a row on the same home. Each test sets up its LogCapture
 * before do_startup(), since the lines it looks for are logged from there on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/journal.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

using testing::LogCapture;
using testing::TempDir;

// Records what start-up and exit ask of the window.
struct FakeWindow : JournalWindow {
    // Both pointers lead to counters in the StartupFixture, which must outlive the window. The
    // window itself goes to the Journal as a unique_ptr, so a test reads the counts from its
    // fixture.
    int* presented;
    int* stored_geometry;
    FakeWindow(int* p, int* g) : presented(p), stored_geometry(g) {}
    void set_date(Month&, const Date&, Day&) override {}
    std::string get_day_text() override { return ""; }
    void set_day_text(const std::string&) override {}
    void show_message(const std::string&, const std::string&, MessageType) override {}
    void show_error_dialog(const std::string&, const std::string&) override {}
    void show_save_error_dialog(bool) override {}
    void set_title(const std::string&) override {}
    void present() override { ++*presented; }
    void add_values_to_config() override { ++*stored_geometry; }
    DayContent get_day_content(RowEdit) override { return {}; }
    void set_categories(const std::vector<std::string>&) override {}
    void set_day_edited(int, bool) override {}
    void update_cloud(bool) override {}
    void clear_search_entries() override {}
    void set_search_entries(const std::vector<std::string>&) override {}
    void add_search_entry(const std::string&) override {}
    void update_search_results() override {}
    void clear_buffers() override {}
    std::pair<std::string, std::string> get_text_view_colors() override { return {}; }
    bool preview_mode() const override { return false; }
    bool internal_preview() const override { return true; }
    void show_day_in_preview(Day&) override {}
    void month_reloaded(Month&) override {}
};

// A home and an application directory, the default configuration and the
// directory table, as process start builds them.
struct StartupFixture {
    TempDir root;
    Config default_config;
    // Held by pointer because it can be built only after the constructor has written and read
    // default.cfg. The journals refer to this object, so the fixture must outlive them.
    std::unique_ptr<Filenames> dirs;
    int windows_made = 0;
    int presented = 0;
    int stored_geometry = 0;

    // The order counts: default.cfg must be on disk before Config reads it, and the Config must be
    // filled before Filenames is built from it, because portable=1 moves the user directory to
    // app/user.
    explicit StartupFixture(const std::string& default_cfg = "portable=0\nuserDir=") {
        std::filesystem::create_directories(root / "home");
        root.write("app/files/default.cfg", default_cfg);
        default_config = Config(root / "app/files/default.cfg");
        dirs = std::make_unique<Filenames>(
            default_config, FixedDirs::with(root / "app", root / "locale", root / "home"));
    }
    // The factory runs only when the Journal asks for a window, so windows_made also shows that
    // none was asked for: a bad start date leaves it at 0.
    std::unique_ptr<Journal> journal(CommandLine args = {}) {
        return std::make_unique<Journal>(default_config, *dirs, std::move(args),
                                         [this](Journal&) -> std::unique_ptr<JournalWindow> {
                                             ++windows_made;
                                             return std::make_unique<FakeWindow>(&presented,
                                                                                 &stored_geometry);
                                         });
    }
    std::string user_config() const { return TempDir::read(dirs->config_file()); }
};

// The position of each text in the log, which must increase.
void expect_in_order(const LogCapture& logs, const std::vector<std::string>& texts) {
    std::string all = logs.all();
    std::size_t pos = 0;
    // Each search begins where the previous hit ended, so other lines may lie between the texts.
    // In the log "a b" the texts {"b", "a"} fail: "b" ends at 3 and no "a" follows. The ASSERT
    // leaves this helper only; the calling test goes on.
    for (const auto& t : texts) {
        std::size_t found = all.find(t, pos);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << t << "\n" << all;
        pos = found + t.size();
    }
}

// One key for each case of the merge: autoIndent is in both files with different values,
// cloudMaxTags only in default.cfg and keep only in the user's file.
TEST(JournalStartup, MergesTheConfigurationWithoutCountingItAsAChange) {
    StartupFixture f("portable=0\nuserDir=\ncloudMaxTags=5\nautoIndent=1\nfirstStart=0");
    // The keys that opening the journal reads or sets already hold their values.
    std::string user = "autoIndent=0\ndataDir=" + f.dirs->default_data_dir() +
                       "\nexportDateFormat=%A, %x\nfirstStart=0\nkeep=x";
    f.root.write("home/.dayleaf/configuration.cfg", user);
    LogCapture logs;
    auto journal = f.journal();
    journal->do_startup();
    Config& config = journal->config();
    EXPECT_EQ(config.get("autoIndent"), Config::Value(0)) << "the user's value wins";
    EXPECT_EQ(config.get("cloudMaxTags"), Config::Value(5))
        << "a missing key comes from default.cfg";
    EXPECT_EQ(config.get("keep"), Config::Value("x"));
    EXPECT_TRUE(config.contains("userDir"));
    EXPECT_TRUE(config.contains("portable"));
    EXPECT_FALSE(config.changed()) << "merging and an unchanged firstStart need no write";
    journal->exit();
    // Compared as a whole, so a merged default such as cloudMaxTags=5 turning up in the file would
    // fail here.
    EXPECT_EQ(f.user_config(), user) << "file untouched";
    EXPECT_FALSE(logs.contains("Configuration has been saved"));
}

// Starts twice on the same home, where no configuration was put beforehand. The second start must
// read the firstStart=0 that the first one saved on exit. The inner blocks end the first Journal
// and its log before the second begins.
TEST(JournalStartup, LogLinesAndFirstStart) {
    StartupFixture f;
    {
        LogCapture logs;
        auto journal = f.journal();
        journal->do_startup();
        expect_in_order(
            logs, {"INFO     Running in portable mode: False\n", "INFO     First Start: True\n",
                   "INFO     Dayleaf version: 2.42\n", "INFO     System info: machine: "});
        EXPECT_TRUE(journal->is_first_start());
        EXPECT_EQ(journal->config().get("firstStart"), Config::Value(0));
        EXPECT_EQ(f.windows_made, 1);
        EXPECT_EQ(f.presented, 1);
        EXPECT_EQ(journal->actual_date(), Date::today());

        journal->exit();
        EXPECT_EQ(f.stored_geometry, 1) << "the window stores its geometry first";
        expect_in_order(logs, {"Configuration has been saved to " + f.dirs->config_file(),
                               "INFO     Goodbye!\n"});
    }
    // An empty file and no firstStart in default.cfg: the first save wrote 0
    // (beside the journal directory and the title's date format).
    EXPECT_EQ(f.user_config(), "dataDir=" + f.dirs->default_data_dir() +
                                   "\nexportDateFormat=%A, %x\nfirstStart=0\nuserDir=");
    {
        LogCapture logs;
        auto journal = f.journal();
        journal->do_startup();
        EXPECT_TRUE(logs.contains("INFO     First Start: False\n"));
        EXPECT_FALSE(journal->is_first_start());
    }
}

TEST(JournalStartup, PortableModeIsLogged) {
    StartupFixture f("portable=1");
    LogCapture logs;
    auto journal = f.journal();
    journal->do_startup();
    EXPECT_TRUE(logs.contains("INFO     Running in portable mode: True\n"));
    EXPECT_EQ(f.dirs->journal_user_dir, f.root / "app/user");
}

// Month and day need no leading zero, and a year before 1900 passes here, though change_date()
// refuses one. A day that does not exist, another order of the fields and an empty text stop the
// program.
TEST(JournalStartup, StartDate) {
    struct Case {
        std::string text;
        std::optional<Date> date;  // nothing: the program stops with status 2
    };
    const Case cases[] = {
        {"2024-5-1", Date{2024, 5, 1}},
        {"1850-01-01", Date{1850, 1, 1}},
        {"2023-02-30", std::nullopt},
        {"01.05.2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        StartupFixture f;
        LogCapture logs;
        auto journal = f.journal(CommandLine{std::nullopt, c.text});
        journal->do_startup();
        if (c.date) {
            EXPECT_EQ(journal->actual_date(), *c.date);
            EXPECT_EQ(journal->exit_status(), 0);
            EXPECT_EQ(f.windows_made, 1);
        } else {
            EXPECT_EQ(journal->exit_status(), 2) << c.text;
            EXPECT_TRUE(logs.contains("ERROR    Invalid date: " + c.text +
                                      " (required format: YYYY-MM-DD).\n"));
            EXPECT_EQ(f.windows_made, 0) << "no window before the date is known";
            // Asking again after the failed start gives the same status and still makes no window.
            EXPECT_EQ(journal->do_command_line(), 2);
            EXPECT_EQ(f.windows_made, 0);
        }
    }
}

}  // namespace
}  // namespace dayleaf
