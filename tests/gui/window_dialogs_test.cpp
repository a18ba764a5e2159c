// The backup reminder, the backup file chooser and the new-version dialog,
// in a real window.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/archiver.h"
#include "app/journal.h"
#include "gui/main_window.h"
#include "gui_test_util.h"
#include "main_window_fixture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

using test::WhenShown;

using Strings = std::vector<std::string>;

// Opens each window on a small journal in a folder called Travels, a name that returns in the
// proposed name of the backup.
class WindowDialogsTest : public test::MainWindowFixture {
  protected:
    // Hides the start() of the base class, which it calls by its qualified name. An argument
    // replaces the default config entirely, so callers repeat firstStart=0.
    void start(const std::string& config = "firstStart=0\n") {
        tmp_.write("Travels/2024-05.txt", "1:\n  text: May day\n");
        MainWindowFixture::start(tmp_ / "Travels", "2024-05-01", config);
    }
};

// ------------------------------------------------------------------ backups

TEST_F(WindowDialogsTest, BackupReminderAtStartUp) {
    const std::string ten_days_ago = Date::today().add_days(-10).iso();
    // The reminder comes while start-up's main loop waits for the window.
    std::string text;
    // Made before start(), because the reminder opens inside that call and would otherwise wait
    // for an answer.
    WhenShown answer(
        [this]() -> GtkDialog* {
            // Asked repeatedly from early start-up on, when neither journal nor frame may exist;
            // window() is used once both do.
            return journal_ && journal_->frame() ? window().backup_reminder_dialog : nullptr;
        },
        [&](GtkDialog* dialog) {
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
            GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
            // The first label in the message area is the main text of the dialog. It is copied, so
            // it can be compared after the dialog has gone.
            text = gtk_label_get_text(GTK_LABEL(labels->data));
            g_list_free(labels);
            EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(dialog))), "Backup");
            EXPECT_FALSE(
                test::save_screenshot(GTK_WIDGET(dialog), test::themed_name("backup-reminder"))
                    .empty());
            gtk_dialog_response(dialog, NEVER_ASK_AGAIN);
        });
    start("firstStart=0\nlastBackupDate=" + ten_days_ago + "\n");
    // Lets the main loop run on in case start() returns before the dialog has been answered.
    test::run_until([&] { return answer.done(); });
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(text, "It has been 10 days since you made your last backup.");
    // "Never ask again" is stored as a last backup in the far future, so the count of days since
    // then does not come due.
    EXPECT_EQ(config().get("lastBackupDate").str(), "9999-12-31");
}

// Journal -> Backup: the chooser proposes the name, the journal is saved,
// and the archive holds the saved month file.
TEST_F(WindowDialogsTest, BackupFromTheJournalMenu) {
    start("firstStart=0\nlastBackupDir=" + tmp_.path() + "\n");
    // Changes the text in the window but not on the disk. Finding it in the archive later proves
    // that the journal was saved before it was packed.
    window().set_day_text("Saved before the backup");
    GtkDialog* chooser = window().get_object<GtkDialog>("backup_dialog");
    std::string proposed;
    WhenShown answer([&] { return chooser; },
                     [&](GtkDialog* dialog) {
                         GCharPtr name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
                         proposed = to_string(name);
                         GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
                         EXPECT_EQ(g_slist_length(filters), 1u);
                         // Frees the list alone; the filter belongs to the chooser.
                         g_slist_free(filters);
                         // As a user who types the name and waits for the folder.
                         auto* files = GTK_FILE_CHOOSER(dialog);
                         gtk_file_chooser_set_current_name(files, "mine.zip");
                         // The chooser loads its folder through the main loop, and until then may
                         // not give the full path. Responding earlier could leave the backup
                         // without a target.
                         test::run_until([&] {
                             GCharPtr chosen(gtk_file_chooser_get_filename(files));
                             return to_string(chosen) == tmp_ / "mine.zip";
                         });
                         gtk_dialog_response(dialog, GTK_RESPONSE_OK);
                     });
    gtk_action_activate(
        gtk_ui_manager_get_action(window().uimanager, "/MainMenuBar/Journal/Backup"));
    // Checked directly after the action, so the menu item has to run the dialog to its end before
    // it returns.
    ASSERT_TRUE(answer.done());
    // Built from the folder name and today's date, not the day shown: on 9 March 2031 it would be
    // Dayleaf-Backup-Travels-2031-03-09.zip.
    EXPECT_EQ(proposed, "Dayleaf-Backup-Travels-" + Date::today().iso() + ".zip");

    int code = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks, so a damaged archive already fails
    // here.
    zip_t* archive = zip_open((tmp_ / "mine.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
    zip_stat_t st;
    zip_stat_index(archive, 0, 0, &st);
    // Sized by the uncompressed length, so that one read takes the whole entry.
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, 0, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    zip_close(archive);
    // Compared with the file now on the disk, which holds the new text as well.
    EXPECT_EQ(data, dayleaf::testing::TempDir::read(tmp_ / "Travels/2024-05.txt"));
    EXPECT_NE(data.find("Saved before the backup"), std::string::npos);
    EXPECT_EQ(config().get("lastBackupDir").str(), tmp_.path());
}

// ------------------------------------------------------------------ new version

TEST_F(WindowDialogsTest, NewVersionDialogButtons) {
    start();
    // Opens the dialog once, collects the button labels and answers it. `labels` is filled from
    // inside the handler while ask_new_version() waits.
    auto buttons = [&](bool startup) {
        Strings labels;
        WhenShown answer([this] { return window().version_dialog; },
                         [&](GtkDialog* dialog) {
                             GtkWidget* area = gtk_dialog_get_action_area(dialog);
                             GList* children = gtk_container_get_children(GTK_CONTAINER(area));
                             for (GList* c = children; c != nullptr; c = c->next)
                                 labels.push_back(gtk_button_get_label(GTK_BUTTON(c->data)));
                             g_list_free(children);
                             if (startup) {
                                 test::save_screenshot(GTK_WIDGET(dialog),
                                                       test::themed_name("new-version"));
                             }
                             // At start-up the answer is the response of the extra button, which
                             // comes back as kDoNotAskAgain; otherwise "No" comes back as
                             // kDismiss.
                             gtk_dialog_response(dialog, startup ? 30 : GTK_RESPONSE_NO);
                         });
        // Waits for the response, so the handler has to be in place before this call.
        VersionAnswer got = window().ask_new_version("2.42", "3.0 <b>", startup);
        EXPECT_EQ(got, startup ? VersionAnswer::kDoNotAskAgain : VersionAnswer::kDismiss);
        return labels;
    };
    EXPECT_EQ(buttons(false).size(), 2u);
    // The third button, which stops further questions, is offered at start-up and not when the
    // user asked for the check.
    EXPECT_EQ(buttons(true).size(), 3u);
}

}  // namespace
}  // namespace dayleaf
