#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/journal.h"
#include "gui/info.h"
#include "gui/main_calendar.h"
#include "gui/statusbar.h"
#include "gui_test_util.h"
#include "journal/day.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

// A month file with one text per given day.
std::string month_file(const std::vector<std::pair<int, std::string>>& days) {
    std::string yaml;
    for (const auto& [number, text] : days) {
        yaml += std::to_string(number) + ":\n  text: '" + text + "'\n";
    }
    return yaml;
}

// Answers the next modal dialog that comes up with `response`.
void answer_dialog(GtkDialog* dialog, int response) {
    struct Answer {
        GtkDialog* dialog;
        int response;
    };
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* answer = static_cast<Answer*>(data);
            if (!gtk_widget_get_visible(GTK_WIDGET(answer->dialog))) {
                return G_SOURCE_CONTINUE;
            }
            gtk_dialog_response(answer->dialog, answer->response);
            delete answer;
            return G_SOURCE_REMOVE;
        },
        new Answer{dialog, response});
}

class MainWindowTest : public ::testing::Test {
protected:
    // Starts the program's journal and window on `journal_dir` at `date`,
    // with `config` written into the user's configuration first.
    void start(const std::string& journal_dir, const std::string& date = "2024-05-01",
               const std::string& config = "") {
        default_config_ = std::make_unique<Config>();
        dirs_ = std::make_unique<Filenames>(
            *default_config_, FixedDirs::with(DAYLEAF_SOURCE_DATA_DIR, tmp_ / "locale", tmp_ / "home"));
        if (!config.empty()) {
            tmp_.write("home/.dayleaf/configuration.cfg", config);
        }
        CommandLine args;
        args.journal = journal_dir;
        args.start_date = date;
        journal_ = std::make_unique<Journal>(
            *default_config_, *dirs_, args,
            [](Journal& j) -> std::unique_ptr<JournalWindow> { return std::make_unique<MainWindow>(j); });
        journal_->do_startup();
        ASSERT_NE(journal_->frame(), nullptr);
        test::wait_until_drawn(GTK_WIDGET(window().main_frame));
    }
    void TearDown() override {
        journal_.reset();
        test::pump_events();
    }

    MainWindow& window() { return *static_cast<MainWindow*>(journal_->frame()); }
    std::string title() { return gtk_window_get_title(window().main_frame); }
    Date shown_date() { return *journal_->date(); }
    void press(const char* accelerator) {
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        gtk_accelerator_parse(accelerator, &key, &mods);
        gtk_accel_groups_activate(G_OBJECT(window().main_frame), key, mods);
        test::pump_events();
    }
    std::string journal_with_days() {
        tmp_.write("Travels/2024-04.txt", month_file({{20, "Spring walk"}}));
        tmp_.write("Travels/2024-05.txt", month_file({{1, "May day"}, {10, "Lake"}, {31, "End"}}));
        tmp_.write("Travels/2024-06.txt", month_file({{2, "June"}}));
        return tmp_ / "Travels";
    }

    dayleaf::testing::TempDir tmp_;
    std::unique_ptr<Config> default_config_;
    std::unique_ptr<Filenames> dirs_;
    std::unique_ptr<Journal> journal_;
};

TEST_F(MainWindowTest, TitleNamesJournalAndDate) {
    start(journal_with_days());
    std::string date = format_date(journal_->config().read("exportDateFormat").as_string(),
                                   Date{2024, 5, 1});
    EXPECT_EQ(title(), "Dayleaf - Travels - " + date);
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_1024x700");
}

TEST_F(MainWindowTest, DefaultJournalDataIsLeftOutOfTheTitle) {
    std::string data = tmp_ / "home/.dayleaf/data";
    start(data, "2024-05-01");
    std::string date = format_date(journal_->config().read("exportDateFormat").as_string(),
                                   Date{2024, 5, 1});
    EXPECT_EQ(title(), "Dayleaf - " + date);
}

TEST_F(MainWindowTest, NavigationButtonsAndAcceleratorsMoveBetweenNonEmptyDays) {
    start(journal_with_days());
    press("<Ctrl>Page_Down");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 10}));
    press("<Ctrl>Page_Down");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 31}));
    gtk_button_clicked(window().forward_one_day_button);
    EXPECT_EQ(shown_date(), (Date{2024, 6, 2}));
    gtk_button_clicked(window().back_one_day_button);
    EXPECT_EQ(shown_date(), (Date{2024, 5, 31}));
    press("<Ctrl>Page_Up");
    press("<Ctrl>Page_Up");
    press("<Ctrl>Page_Up");
    EXPECT_EQ(shown_date(), (Date{2024, 4, 20}));
    // No day before: one day back.
    press("<Ctrl>Page_Up");
    EXPECT_EQ(shown_date(), (Date{2024, 4, 19}));
    press("<Alt>Home");
    EXPECT_EQ(shown_date(), Date::today());
    // The window shows what the journal shows.
    EXPECT_EQ(window().calendar->get_date(), Date::today());
}

TEST_F(MainWindowTest, TextTypedIntoTheViewReachesTheJournal) {
    start(journal_with_days());
    GtkTextBuffer* buffer =
        gtk_text_view_get_buffer(GTK_TEXT_VIEW(window().day_text_field->day_text_view()));
    gtk_text_buffer_insert_at_cursor(buffer, "Typed. ", -1);
    press("<Ctrl>Page_Down");
    Day& may_first = journal_->get_day(Date{2024, 5, 1});
    EXPECT_EQ(may_first.text(), "Typed. May day");
    EXPECT_TRUE(may_first.month().edited());
    press("<Ctrl>Page_Up");
    EXPECT_EQ(window().get_day_text(), "Typed. May day");
}

TEST_F(MainWindowTest, CalendarMarksTheMonthsNonEmptyDays) {
    start(journal_with_days());
    GtkCalendar* cal = window().calendar->widget();
    for (int d = 1; d <= 31; ++d) {
        bool marked = gtk_calendar_get_day_is_marked(cal, guint(d));
        EXPECT_EQ(marked, d == 1 || d == 10 || d == 31) << "day " << d;
    }
    // Emptying the shown day unmarks it when the journal stores it.
    window().set_day_text("  \n");
    journal_->save_old_day();
    EXPECT_FALSE(gtk_calendar_get_day_is_marked(cal, 1));
}

TEST_F(MainWindowTest, MovingFrom31JanuaryToFebruary) {
    tmp_.write("J/2024-01.txt", month_file({{31, "Last of January"}}));
    tmp_.write("J/2024-02.txt", month_file({{29, "Leap day"}}));
    start(tmp_ / "J", "2024-01-31");
    int reported = 0;
    g_signal_connect(window().calendar->widget(), "day-selected",
                     G_CALLBACK(+[](GtkCalendar*, gpointer n) { ++*static_cast<int*>(n); }),
                     &reported);
    journal_->go_to_next_day();
    EXPECT_EQ(shown_date(), (Date{2024, 2, 29}));
    EXPECT_EQ(window().calendar->get_date(), (Date{2024, 2, 29}));
    EXPECT_TRUE(gtk_calendar_get_day_is_marked(window().calendar->widget(), 29));
    // Selecting day 1 first: the calendar never held 31 February.
    EXPECT_EQ(reported, 3);  // day 1, the month, day 29; none reported to the journal
    // The journal marks the old day number 31 after the calendar shows
    // February: ignored.
    window().calendar->set_day_edited(31, true);
    EXPECT_FALSE(gtk_calendar_get_day_is_marked(window().calendar->widget(), 31));
}

TEST_F(MainWindowTest, CalendarSelectionMovesTheJournal) {
    start(journal_with_days());
    gtk_calendar_select_day(window().calendar->widget(), 10);
    EXPECT_EQ(shown_date(), (Date{2024, 5, 10}));
    EXPECT_EQ(window().get_day_text(), "Lake");
}

TEST_F(MainWindowTest, ErrorsGoToTheMessageBarAndTheRestToTheStatusBar) {
    start(journal_with_days());
    journal_->show_message("Saved it", "", false);
    EXPECT_EQ(window().statusbar->text(), "Saved it");
    EXPECT_FALSE(gtk_widget_get_visible(window().infobar->widget()));

    journal_->change_date(Date{1899, 12, 31});
    EXPECT_TRUE(gtk_widget_get_visible(window().infobar->widget()));
    EXPECT_EQ(window().infobar->title_text(), "Too Early");
    EXPECT_EQ(window().infobar->message_text(), "Only dates after 1900 are supported.");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 1}));
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_error");
}

TEST_F(MainWindowTest, GeometryRoundTripsThroughTheConfigurationClampedToTheScreen) {
    start(journal_with_days(), "2024-05-01",
          "mainFrameWidth=5000\nmainFrameHeight=600\nmainFrameX=40\nmainFrameY=30\n"
          "leftDividerPosition=300\nrightDividerPosition=650\nshowTagsPane=1\n");
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    int width = 0, height = 0;
    test::run_until([&] {
        gtk_window_get_size(window().main_frame, &width, &height);
        return width == screen.width;
    });
    EXPECT_EQ(width, screen.width);
    EXPECT_EQ(height, 600);

    // The window moves its dividers; exit stores them with the position.
    gtk_paned_set_position(window().edit_pane, 700);
    journal_->exit();
    Config& config = journal_->config();
    EXPECT_EQ(config.get("leftDividerPosition").as_int(), 300);
    EXPECT_EQ(config.get("rightDividerPosition").as_int(), 700);
    EXPECT_EQ(config.get("mainFrameWidth").as_int(), screen.width);
    EXPECT_TRUE(config.get("mainFrameX").is_int());
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "home/.dayleaf/configuration.cfg"));
    std::string saved = dayleaf::testing::TempDir::read(tmp_ / "home/.dayleaf/configuration.cfg");
    EXPECT_NE(saved.find("rightDividerPosition=700"), std::string::npos);

    // A new start restores them.
    journal_.reset();
    start(tmp_ / "Travels");
    EXPECT_EQ(gtk_paned_get_position(window().edit_pane), 700);
}

TEST_F(MainWindowTest, WithoutRightDividerTheTagPaneStartsCollapsed) {
    start(journal_with_days(), "2024-05-01", "mainFrameWidth=900\nmainFrameHeight=600\n");
    EXPECT_EQ(journal_->config().get("rightDividerPosition").as_int(), 900);
}

TEST_F(MainWindowTest, OffScreenPositionCentresTheWindow) {
    start(journal_with_days(), "2024-05-01",
          "mainFrameWidth=800\nmainFrameHeight=600\nmainFrameX=99999\nmainFrameY=10\n");
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    int x = -1, y = -1;
    test::run_until([&] {
        gtk_window_get_position(window().main_frame, &x, &y);
        return x == (screen.width - 800) / 2;
    });
    EXPECT_EQ(x, (screen.width - 800) / 2);
    EXPECT_EQ(y, (screen.height - 600) / 2);
}

TEST_F(MainWindowTest, SaveErrorCancelAtExitKeepsTheProgramRunning) {
    start(journal_with_days());
    window().set_day_text("Changed");
    // The journal directory turns into a file: nothing can be written.
    std::filesystem::remove_all(tmp_ / "Travels");
    tmp_.write("Travels", "not a directory");

    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    answer_dialog(dialog, GTK_RESPONSE_CANCEL);
    journal_->exit();
    EXPECT_FALSE(journal_->is_allowed_to_exit());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window().main_frame)));
    EXPECT_EQ(window().get_day_text(), "Changed");

    // Closing the dialog is no answer to throw the entries away either.
    answer_dialog(dialog, GTK_RESPONSE_DELETE_EVENT);
    journal_->exit();
    EXPECT_FALSE(journal_->is_allowed_to_exit());

    // Only the explicit button lets the exit go ahead.
    answer_dialog(dialog, 1);
    journal_->exit();
    EXPECT_TRUE(journal_->is_allowed_to_exit());
}

TEST_F(MainWindowTest, SaveErrorButtonsFollowTheExit) {
    start(journal_with_days());
    auto* button = window().get_object<GtkWidget>("exit_without_save_button");
    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    answer_dialog(dialog, GTK_RESPONSE_CANCEL);
    window().show_save_error_dialog(false);
    EXPECT_FALSE(gtk_widget_get_visible(button));
    EXPECT_TRUE(journal_->is_allowed_to_exit());
    answer_dialog(dialog, GTK_RESPONSE_CANCEL);
    window().show_save_error_dialog(true);
    EXPECT_TRUE(gtk_widget_get_visible(button));
}

TEST_F(MainWindowTest, FullScreenAndEscape) {
    start(journal_with_days());
    window().toggle_fullscreen();
    EXPECT_TRUE(window().is_fullscreen);
    test::run_until([&] {
        return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window().main_frame))) &
               GDK_WINDOW_STATE_FULLSCREEN;
    });
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_fullscreen");

    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window().main_frame))));
    event->key.keyval = GDK_KEY_Escape;
    gtk_main_do_event(event);
    gdk_event_free(event);
    EXPECT_FALSE(window().is_fullscreen);
}

TEST_F(MainWindowTest, EditAndPreviewModes) {
    start(journal_with_days());
    GtkWidget* edit = window().get_object<GtkWidget>("edit_button");
    GtkWidget* preview = window().get_object<GtkWidget>("preview_button");
    GtkWidget* text = window().get_object<GtkWidget>("text_scrolledwindow");
    EXPECT_FALSE(window().preview_mode());
    EXPECT_TRUE(gtk_widget_get_visible(preview));
    EXPECT_FALSE(gtk_widget_get_visible(edit));

    window().change_mode(true);
    EXPECT_TRUE(window().preview_mode());
    EXPECT_FALSE(gtk_widget_get_visible(text));
    EXPECT_TRUE(gtk_widget_get_visible(edit));
    EXPECT_FALSE(gtk_widget_get_visible(preview));
    if (window().undo_action) {
        EXPECT_FALSE(gtk_action_get_sensitive(window().undo_action));
    }
    window().change_mode(false);
    EXPECT_TRUE(gtk_widget_get_visible(text));
    EXPECT_FALSE(gtk_widget_get_visible(edit));
}

TEST_F(MainWindowTest, UndoAndRedoFollowTheShownBuffer) {
    start(journal_with_days());
    ASSERT_NE(window().undo_action, nullptr);
    EXPECT_FALSE(gtk_action_get_sensitive(window().undo_action));
    GtkTextBuffer* buffer =
        gtk_text_view_get_buffer(GTK_TEXT_VIEW(window().day_text_field->day_text_view()));
    gtk_text_buffer_insert_at_cursor(buffer, "more", -1);
    test::pump_events();
    EXPECT_TRUE(gtk_action_get_sensitive(window().undo_action));
    EXPECT_FALSE(gtk_action_get_sensitive(window().redo_action));
    gtk_action_activate(window().undo_action);
    test::pump_events();
    EXPECT_TRUE(gtk_action_get_sensitive(window().redo_action));
    // Preview mode switches both off; edit mode brings back the buffer's state.
    window().change_mode(true);
    EXPECT_FALSE(gtk_action_get_sensitive(window().redo_action));
    window().change_mode(false);
    EXPECT_TRUE(gtk_action_get_sensitive(window().redo_action));
}

TEST_F(MainWindowTest, DirectoryChooserExplainsAndCancelChoosesNothing) {
    start(journal_with_days());
    auto* chooser = window().get_object<GtkDialog>("dir_chooser");
    answer_dialog(chooser, GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(window().get_new_journal_dir("Open", "Choose a journal").has_value());
    EXPECT_EQ(gtk_label_get_text(window().get_object<GtkLabel>("dir_chooser_label")),
              std::string("Choose a journal"));
}

TEST_F(MainWindowTest, FirstStartOnAnEmptyJournalShowsTheExampleDays) {
    std::string empty = tmp_ / "Fresh";
    std::filesystem::create_directories(empty);
    start(empty, Date::today().iso());
    EXPECT_FALSE(journal_->days().empty());
    EXPECT_FALSE(window().get_day_text().empty());
}

}  // namespace
}  // namespace dayleaf
