/*
 * Starts a journal in temporary directories with a fake window, then checks the reminder about an
 * old backup and the backup itself. start writes the configuration and a month file, builds the
 * journal and runs its start-up; run_idle then dispatches what start-up queued, and that is when
 * the reminder reaches the window. Tests set the window's answers between those two calls, and
 * afterwards compare its recorded calls, the stored settings, the log and the files on disk.
 */
#include "app/archiver.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "app/journal.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "unit/app/fake_window.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FakeWindow;
using testing::list_names;
using testing::LogCapture;
using testing::record;
using testing::TempDir;
using testing::write_text;
using Strings = std::vector<std::string>;

// The program started on the journal "Travels" with a fake window; the
// user's configuration is given as text.
class ArchiverTest : public ::testing::Test {
  protected:
    // Can be called again within one test: existing directories are accepted and the files are
    // replaced, so the configuration holds just the lines of the latest call.
    void start(const std::string& user_config) {
        fs::create_directories(home_.path() + "/.dayleaf");
        write_text(home_.path() + "/.dayleaf/configuration.cfg", "firstStart=0\n" + user_config);
        journal_dir_ = home_.path() + "/Travels";
        fs::create_directories(journal_dir_);
        write_text(journal_dir_ + "/2024-05.txt", "1: {text: May first}\n");
        // Lies beside the month file so that the backup test, which expects a single entry in the
        // archive, also shows that such a copy is left out.
        write_text(journal_dir_ + "/2024-05.txt~", "an editor's copy");
        dirs_ = std::make_unique<Filenames>(
            default_config_,
            FixedDirs::with(DAYLEAF_SOURCE_DATA_DIR, home_.path() + "/locale", home_.path()));
        CommandLine args{journal_dir_, "2024-05-01"};
        journal_ = std::make_unique<Journal>(default_config_, *dirs_, args, [this](Journal& j) {
            auto window = std::make_unique<FakeWindow>(j);
            // The journal takes ownership of the window. This pointer only borrows it and must not
            // be used once journal_ has been reset.
            window_ = window.get();
            return window;
        });
        journal_->do_startup();
    }

    // Runs what start-up left for the idle main loop.
    void run_idle() {
        // FALSE makes an iteration return at once when nothing is ready, so the loop ends instead
        // of waiting for events.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    std::string stored(const std::string& key) { return journal_->config().get(key).str(); }

    // Members are destroyed in reverse order: the journal goes first, then the directories, and
    // the log capture last, so it still takes records written during the teardown.
    LogCapture log_;
    TempDir home_;
    TempDir out_;
    Config default_config_;
    std::string journal_dir_;
    std::unique_ptr<Filenames> dirs_;
    std::unique_ptr<Journal> journal_;
    FakeWindow* window_ = nullptr;
};

// Counted back from today, so a case keeps its age on whatever day the tests run.
std::string days_ago(long days) {
    return Date::today().add_days(-days).iso();
}

TEST_F(ArchiverTest, ReminderAtStartUpByTheAgeOfTheLastBackup) {
    struct Case {
        std::string config;
        Strings reminders;
        const char* why;
    };
    // Eight days is the first age that reminds, seven is not. The case without a date has to stay
    // last, because the check of the stored date after the loop looks at the journal it leaves
    // behind.
    const Case cases[] = {
        {"lastBackupDate=" + days_ago(10), {"10"}, "ten days: reminded"},
        {"lastBackupDate=" + days_ago(8), {"8"}, "eight days: reminded"},
        {"lastBackupDate=" + days_ago(7), {}, "a week is not too old"},
        {"lastBackupDate=9999-12-31", {}, "never ask again"},
        {"lastBackupDate=01.05.2024", {}, "an unreadable date"},
        {"", {}, "first start: today is stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The old journal has to go before start replaces the dirs_ it was built with.
        journal_.reset();
        start(c.config);
        ASSERT_NE(journal_->archiver(), nullptr);
        EXPECT_TRUE(window_->reminders.empty()) << "shown only once the main loop runs";
        run_idle();
        Strings shown;
        for (long age : window_->reminders)
            shown.push_back(std::to_string(age));
        EXPECT_EQ(shown, c.reminders);
    }
    EXPECT_EQ(stored("lastBackupDate"), Date::today().iso());
    // log_ is not cleared between the cases, so the messages of earlier starts can still be found
    // here.
    EXPECT_TRUE(log_.contains(
        record(log::kError,
               "Last backup date could not be read: time data '01.05.2024' does not match format "
               "'%Y-%m-%d'")));
    EXPECT_TRUE(log_.contains(record(log::kWarning, "Last backup is older than 7 days.")));
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Last backup was made 10 days ago")));
}

TEST_F(ArchiverTest, NeverAskAgainIsStoredAndSaved) {
    start("lastBackupDate=" + days_ago(30));
    // The window exists only after start, and the question is asked in run_idle, so the answer has
    // to be set between the two.
    window_->reminder_answer = NEVER_ASK_AGAIN;
    run_idle();
    EXPECT_EQ(window_->reminders.size(), 1u);
    EXPECT_TRUE(window_->backup_choosers.empty());
    journal_->save_to_disk();
    EXPECT_NE(TempDir::read(dirs_->config_file()).find("lastBackupDate=9999-12-31"),
              std::string::npos);

    window_->reminders.clear();
    journal_->archiver()->check_last_backup_date();
    EXPECT_TRUE(window_->reminders.empty());
}

TEST_F(ArchiverTest, AskAtNextStartChangesNothing) {
    start("lastBackupDate=" + days_ago(30));
    run_idle();
    EXPECT_EQ(stored("lastBackupDate"), days_ago(30));
    EXPECT_TRUE(window_->backup_choosers.empty());
}

TEST_F(ArchiverTest, BackupNowSavesTheShownDayAndWritesTheArchive) {
    start("lastBackupDate=" + days_ago(30));
    window_->text = "May first, edited before the backup";
    window_->reminder_answer = BACKUP_NOW;
    window_->backup_file = out_ / "mine.zip";
    run_idle();

    ASSERT_EQ(window_->backup_choosers.size(), 1u);
    // The chooser opens in the home directory with the proposed name.
    EXPECT_EQ(window_->backup_choosers[0].first, home_.path());
    EXPECT_EQ(window_->backup_choosers[0].second,
              "Dayleaf-Backup-Travels-" + Date::today().iso() + ".zip");

    int code = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so a damaged archive fails to open.
    zip_t* archive = zip_open((out_ / "mine.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "2024-05.txt");
    zip_stat_t st;
    zip_stat_index(archive, 0, 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, 0, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    zip_close(archive);
    // The archive must match the month file as it is now, and the edited words show that the
    // window's text was saved before the file was packed.
    EXPECT_EQ(data, TempDir::read(journal_dir_ + "/2024-05.txt"));
    EXPECT_NE(data.find("edited before the backup"), std::string::npos) << "saved first";

    EXPECT_EQ(stored("lastBackupDate"), Date::today().iso());
    EXPECT_EQ(stored("lastBackupDir"), out_.path());
    EXPECT_TRUE(log_.contains(
        record(log::kInfo, "The content has been backed up at " + out_ / "mine.zip")));

    // The next backup opens where the last one went.
    window_->backup_file.reset();
    journal_->archiver()->backup();
    EXPECT_EQ(window_->backup_choosers.back().first, out_.path());
}

TEST_F(ArchiverTest, CancellingTheChooserNeitherSavesNorChangesTheConfiguration) {
    // Three days is too recent for a reminder, so the one chooser counted below comes from the
    // direct call to backup.
    start("lastBackupDate=" + days_ago(3));
    run_idle();
    const std::string month_before = TempDir::read(journal_dir_ + "/2024-05.txt");
    const Config::Map config_before = journal_->config().entries();
    window_->text = "edited, not saved";

    EXPECT_FALSE(journal_->archiver()->backup());

    EXPECT_EQ(window_->backup_choosers.size(), 1u);
    EXPECT_EQ(TempDir::read(journal_dir_ + "/2024-05.txt"), month_before);
    EXPECT_EQ(journal_->config().entries(), config_before);
    EXPECT_TRUE(list_names(out_.path()).empty());
}

TEST_F(ArchiverTest, AFailedArchiveIsReportedAndChangesNoSetting) {
    start("lastBackupDate=" + days_ago(3) + "\nlastBackupDir=" + out_.path());
    run_idle();
    // The directory "missing" does not exist, so the archive cannot be created there.
    window_->backup_file = out_ / "missing/mine.zip";

    EXPECT_FALSE(journal_->archiver()->backup());

    EXPECT_EQ(stored("lastBackupDate"), days_ago(3));
    EXPECT_EQ(stored("lastBackupDir"), out_.path());
    ASSERT_FALSE(window_->messages.empty());
    EXPECT_EQ(window_->last_message().type, MessageType::kError);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the reason after it open.
    EXPECT_EQ(window_->last_message().message.rfind("The journal could not be backed up: ", 0), 0u);
    EXPECT_NE(window_->last_message().message.find("missing"), std::string::npos);
    EXPECT_TRUE(list_names(out_.path()).empty());
}

}  // namespace
}  // namespace dayleaf
