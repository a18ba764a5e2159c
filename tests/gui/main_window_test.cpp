/*
 * Runs the main window against a real journal in a temporary directory and checks both directions:
 * what the user does in the window reaches the journal and the disk, and what the journal does
 * shows in the window. A test writes its month files, calls start() with a date and extra
 * configuration lines, then acts through widgets, key presses or the journal. The editor's
 * contents count as the journal's only after a change of day, a save or an exit has stored them,
 * so many tests take that step before they look. Dialogs block their caller, so the object that
 * answers one is created before the call that opens it.
 */
#include "gui/main_window.h"

#include <gspell/gspell.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/journal.h"
#include "gui/day_editor.h"
#include "gui/info.h"
#include "gui/main_calendar.h"
#include "gui/new_entry_dialog.h"
#include "gui/statusbar.h"
#include "gui/tray_icon.h"
#include "gui_test_util.h"
#include "journal/day.h"
#include "main_window_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"

namespace dayleaf {
namespace {

using test::DialogAnswer;
using test::month_file;
using MainWindowTest = test::MainWindowFixture;

TEST_F(MainWindowTest, TitleNamesJournalAndDate) {
    tmp_.write("Travels/2024-05.txt",
               "1:\n  text: |-\n    === A day at the lake ===\n\n    We walked around the lake"
               " this **morning**.\n\n    - swim\n    - picnic\n    #holiday\n"
               "  Work:\n    Meeting: null\n    Report: null\n  Weather:\n    sunny: null\n"
               "10:\n  text: Lake\n");
    start(tmp_ / "Travels", "2024-05-01", "showTagsPane=1\nrightDividerPosition=560\n");
    // The date is formatted with the configured format, as the title does it, so the test holds
    // whatever that format is.
    std::string date =
        format_date(journal_->config().read("exportDateFormat").as_string(), Date{2024, 5, 1});
    EXPECT_EQ(title(), "Dayleaf - Travels - " + date);
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_1024x700");
}

TEST_F(MainWindowTest, DefaultJournalDataIsLeftOutOfTheTitle) {
    // This is the journal directory inside the program's own home. Its name "data" would tell the
    // user nothing, so the title has the date alone.
    std::string data = tmp_ / "home/.dayleaf/data";
    start(data, "2024-05-01", "firstStart=0\n");
    std::string date =
        format_date(journal_->config().read("exportDateFormat").as_string(), Date{2024, 5, 1});
    EXPECT_EQ(title(), "Dayleaf - " + date);
}

TEST_F(MainWindowTest, NavigationButtonsAndAcceleratorsMoveBetweenNonEmptyDays) {
    start(journal_with_days());
    // The days with text are 20 April, 1, 10 and 31 May and 2 June. Going forward from 1 May skips
    // the empty days and crosses the end of the month: 10 May, 31 May, 2 June.
    press("<Ctrl>Page_Down");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 10}));
    press("<Ctrl>Page_Down");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 31}));
    gtk_button_clicked(window().forward_one_day_button);
    EXPECT_EQ(shown_date(), (Date{2024, 6, 2}));
    gtk_button_clicked(window().back_one_day_button);
    EXPECT_EQ(shown_date(), (Date{2024, 5, 31}));
    // From 31 May the three presses stop at 10 May, 1 May and 20 April, across the start of the
    // month.
    press("<Ctrl>Page_Up");
    press("<Ctrl>Page_Up");
    press("<Ctrl>Page_Up");
    EXPECT_EQ(shown_date(), (Date{2024, 4, 20}));
    // No day before: one day back.
    press("<Ctrl>Page_Up");
    // 20 April is the first day with text. With nothing before it to jump to, the step falls back
    // to the calendar day before, although that one is empty.
    EXPECT_EQ(shown_date(), (Date{2024, 4, 19}));
    press("<Alt>Home");
    EXPECT_EQ(shown_date(), Date::today());
    // The window shows what the journal shows.
    EXPECT_EQ(window().calendar->get_date(), Date::today());
}

TEST_F(MainWindowTest, TextTypedIntoTheViewReachesTheJournal) {
    start(journal_with_days());
    // This is the buffer of 1 May. The view gets another one when the day changes, so it must be
    // fetched before the move.
    GtkTextBuffer* buffer =
        gtk_text_view_get_buffer(GTK_TEXT_VIEW(window().day_text_field->day_text_view()));
    gtk_text_buffer_insert_at_cursor(buffer, "Typed. ", -1);
    // Moving away is what stores the typed text; until then it is in the buffer only.
    press("<Ctrl>Page_Down");
    Day& may_first = journal_->get_day(Date{2024, 5, 1});
    EXPECT_EQ(may_first.text(), "Typed. May day");
    // The mark on the month tells that it has changes, so storing the text without setting it
    // would not be enough.
    EXPECT_TRUE(may_first.month().edited());
    press("<Ctrl>Page_Up");
    EXPECT_EQ(window().get_day_text(), "Typed. May day");
}

TEST_F(MainWindowTest, CalendarMarksTheMonthsNonEmptyDays) {
    start(journal_with_days());
    GtkCalendar* cal = window().calendar->widget();
    // Goes through the whole month, so a mark left on an empty day fails as well as a missing one.
    for (int d = 1; d <= 31; ++d) {
        bool marked = gtk_calendar_get_day_is_marked(cal, guint(d));
        EXPECT_EQ(marked, d == 1 || d == 10 || d == 31) << "day " << d;
    }
    // Emptying the shown day unmarks it when the journal stores it.
    window().set_day_text("  \n");
    // Spaces and newlines alone count as an empty day. The mark follows what the journal stores,
    // not what is typed, so it goes with this call.
    journal_->save_old_day();
    EXPECT_FALSE(gtk_calendar_get_day_is_marked(cal, 1));
}

TEST_F(MainWindowTest, MovingFrom31JanuaryToFebruary) {
    // The 31st does not exist in February, so a calendar that changed the month and kept the day
    // number would pass through an invalid date. 2024 is a leap year, which makes 29 February the
    // next day with text.
    tmp_.write("J/2024-01.txt", month_file({{31, "Last of January"}}));
    tmp_.write("J/2024-02.txt", month_file({{29, "Leap day"}}));
    start(tmp_ / "J", "2024-01-31");
    int reported = 0;
    // Counts the calendar's own signals, to prove that it did send some during the move and that
    // the window kept them from the journal.
    g_signal_connect(window().calendar->widget(), "day-selected",
                     G_CALLBACK(+[](GtkCalendar*, gpointer n) { ++*static_cast<int*>(n); }),
                     &reported);
    journal_->go_to_next_day();
    EXPECT_EQ(shown_date(), (Date{2024, 2, 29}));
    EXPECT_EQ(window().calendar->get_date(), (Date{2024, 2, 29}));
    EXPECT_TRUE(gtk_calendar_get_day_is_marked(window().calendar->widget(), 29));
    // The calendar changed its selection while the journal heard nothing.
    EXPECT_GT(reported, 0);
    // A selection passed on halfway through the change of month could have moved the journal
    // again; it is still on February.
    EXPECT_EQ(journal_->month()->key(), "2024-02");
    // The journal marks the old day number 31 after the calendar shows
    // February: ignored.
    window().calendar->set_day_edited(31, true);
    EXPECT_FALSE(gtk_calendar_get_day_is_marked(window().calendar->widget(), 31));
}

TEST_F(MainWindowTest, CalendarSelectionMovesTheJournal) {
    start(journal_with_days());
    // A selection made in the calendar itself, unlike one that follows the journal, does move the
    // journal.
    gtk_calendar_select_day(window().calendar->widget(), 10);
    EXPECT_EQ(shown_date(), (Date{2024, 5, 10}));
    EXPECT_EQ(window().get_day_text(), "Lake");
}

TEST_F(MainWindowTest, ErrorsGoToTheMessageBarAndTheRestToTheStatusBar) {
    start(journal_with_days());
    // The last argument says whether it is an error, and decides between the status bar and the
    // message bar.
    journal_->show_message("Saved it", "", false);
    EXPECT_EQ(window().statusbar->text(), "Saved it");
    EXPECT_FALSE(gtk_widget_get_visible(window().infobar->widget()));

    // The date is refused as a whole: the message appears and the journal stays on the day it had.
    journal_->change_date(Date{1899, 12, 31});
    EXPECT_TRUE(gtk_widget_get_visible(window().infobar->widget()));
    EXPECT_EQ(window().infobar->title_text(), "Too Early");
    EXPECT_EQ(window().infobar->message_text(), "Only dates after 1900 are supported.");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 1}));
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_error");
}

TEST_F(MainWindowTest, GeometryRoundTripsThroughTheConfigurationClampedToTheScreen) {
    // The width of 5000 is larger than the screen and is cut to it, while the height of 600 fits
    // and is kept.
    start(journal_with_days(), "2024-05-01",
          "mainFrameWidth=5000\nmainFrameHeight=600\nmainFrameX=40\nmainFrameY=30\n"
          "leftDividerPosition=300\nrightDividerPosition=650\nshowTagsPane=1\n");
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    int width = 0, height = 0;
    // The window gets its size while the main loop runs. The result of the wait is not checked; if
    // the size never comes, the comparisons below fail and show the values.
    test::run_until([&] {
        gtk_window_get_size(window().main_frame, &width, &height);
        return width == screen.width;
    });
    EXPECT_EQ(width, screen.width);
    EXPECT_EQ(height, 600);

    // The window moves its dividers; exit stores them with the position.
    gtk_paned_set_position(window().edit_pane, 700);
    // Exit collects the window's values into the configuration and writes the file, so the objects
    // and the file can both be checked afterwards.
    journal_->exit();
    Config& config = journal_->config();
    EXPECT_EQ(config.get("leftDividerPosition").as_int(), 300);
    EXPECT_EQ(config.get("rightDividerPosition").as_int(), 700);
    // The width stored is the one the window really had, not the 5000 that was configured.
    EXPECT_EQ(config.get("mainFrameWidth").as_int(), screen.width);
    // Where the window ends up depends on the display, so only the presence of a whole number is
    // checked.
    EXPECT_TRUE(config.get("mainFrameX").is_int());
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "home/.dayleaf/configuration.cfg"));
    std::string saved = dayleaf::testing::TempDir::read(tmp_ / "home/.dayleaf/configuration.cfg");
    EXPECT_NE(saved.find("rightDividerPosition=700"), std::string::npos);

    // A new start restores them.
    journal_.reset();
    // No divider position is given this time, so the 700 has to come from what the exit stored.
    start(tmp_ / "Travels");
    EXPECT_EQ(gtk_paned_get_position(window().edit_pane), 700);
}

TEST_F(MainWindowTest, OffScreenPositionCentresTheWindow) {
    // Only x is off the screen, but both are replaced: the valid y of 10 is not kept either. On a
    // screen of 1280 by 800 the window of 800 by 600 would go to 240, 100.
    start(journal_with_days(), "2024-05-01",
          "mainFrameWidth=800\nmainFrameHeight=600\nmainFrameX=99999\nmainFrameY=10\n");
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    int x = -1, y = -1;
    // Moving the window takes a while too, so its position is polled until x is the centred one.
    test::run_until([&] {
        gtk_window_get_position(window().main_frame, &x, &y);
        return x == (screen.width - 800) / 2;
    });
    EXPECT_EQ(x, (screen.width - 800) / 2);
    EXPECT_EQ(y, (screen.height - 600) / 2);
}

// Sizes in a hand-edited configuration that GTK would refuse (with a
// critical warning) give way to the defaults.
TEST_F(MainWindowTest, UnusableSizesInTheConfigurationGiveTheDefaults) {
    // The four rounds cover zero, negative numbers, words and an empty value, and numbers that
    // overflow or have an exponent. "1e3" is not read as 1000: the height has to come out as the
    // default 700.
    const char* configs[] = {
        "mainFrameWidth=0\nmainFrameHeight=0\nleftDividerPosition=-20\nrightDividerPosition=-3\n",
        "mainFrameWidth=-400\nmainFrameHeight=-1\nleftDividerPosition=wide\n",
        "mainFrameWidth=wide\nmainFrameHeight=\nrightDividerPosition=x\n",
        "mainFrameWidth=99999999999999999999\nmainFrameHeight=1e3\n",
    };
    for (const char* config : configs) {
        SCOPED_TRACE(config);
        int criticals = 0;
        // Log handlers belong to one domain each. This one takes messages without a domain, the
        // next one those of GTK, and both add to the same counter. They are set before start(),
        // since bad sizes would be complained about while the window is built.
        guint handler = g_log_set_handler(
            nullptr, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
                // Warnings are counted along with critical messages, so either kind fails the
                // round.
                ++*static_cast<int*>(count);
                std::fprintf(stderr, "%s\n", message);
            },
            &criticals);
        guint gtk_handler = g_log_set_handler(
            "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
                ++*static_cast<int*>(count);
                std::fprintf(stderr, "%s\n", message);
            },
            &criticals);
        start(journal_with_days(), "2024-05-01", config);
        int width = 0, height = 0;
        test::run_until([&] {
            gtk_window_get_size(window().main_frame, &width, &height);
            return width == 1024 && height == 700;
        });
        // The handlers hold the address of a counter that ends with this round, so they must be
        // gone before it.
        g_log_remove_handler(nullptr, handler);
        g_log_remove_handler("Gtk", gtk_handler);
        EXPECT_EQ(criticals, 0);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 700);
        // Where the divider lands is left open; it only must not be negative.
        EXPECT_GE(gtk_paned_get_position(window().edit_pane), 0);
        // Ends this round's journal and window before the next start makes new ones.
        journal_.reset();
    }
}

TEST_F(MainWindowTest, SaveErrorCancelAtExitKeepsTheProgramRunning) {
    start(journal_with_days());
    window().set_day_text("Changed");
    // The journal directory turns into a file: nothing can be written.
    std::filesystem::remove_all(tmp_ / "Travels");
    // A plain file under the directory's name makes every write below it fail, even for a user
    // whom permissions would not stop.
    tmp_.write("Travels", "not a directory");

    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    auto exit_save = [&] { journal_->exit(); };
    {
        // Created before the exit, which waits inside the dialog. It lives for this block only, so
        // that the next block's response has no rival.
        DialogAnswer cancel(dialog, GTK_RESPONSE_CANCEL);
        exit_save();
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_FALSE(journal_->is_allowed_to_exit());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window().main_frame)));
    // The unsaved text is still in the editor, so the user can go on and save it elsewhere.
    EXPECT_EQ(window().get_day_text(), "Changed");

    // Closing the dialog is no answer to throw the entries away either.
    {
        // This is the response GTK gives when a dialog is closed by its window button or with
        // Escape.
        DialogAnswer close(dialog, GTK_RESPONSE_DELETE_EVENT);
        exit_save();
        EXPECT_TRUE(close.answered());
    }
    EXPECT_FALSE(journal_->is_allowed_to_exit());

    // Only the explicit button lets the exit go ahead.
    {
        // GTK's own responses are negative; 1 is one the program defines for itself.
        DialogAnswer exit_anyway(dialog, 1);
        exit_save();
        EXPECT_TRUE(exit_anyway.answered());
    }
    EXPECT_TRUE(journal_->is_allowed_to_exit());
}

TEST_F(MainWindowTest, SaveErrorButtonsFollowTheExit) {
    start(journal_with_days());
    auto* button = window().get_object<GtkWidget>("exit_without_save_button");
    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    // Starts as true and is expected to be false first, then true. Each expected value differs
    // from the one before, so neither check can pass unless the handler ran.
    bool button_shown = true;
    // The button is looked at while the dialog appears, because the call that shows it comes back
    // only after the answer. The dialog object is reused, so the button must be set anew each
    // time.
    Connection on_show(dialog, connect<void(GtkWidget*)>(dialog, "show", [&](GtkWidget*) {
                           button_shown = gtk_widget_get_visible(button);
                       }));
    {
        DialogAnswer cancel(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        // The argument says whether the program is exiting. Outside an exit there is nothing to
        // leave, so the button to exit without saving is hidden.
        window().show_save_error_dialog(false);
    }
    EXPECT_FALSE(button_shown);
    // Cancel without an exit to veto changes nothing.
    EXPECT_TRUE(journal_->is_allowed_to_exit());
    {
        DialogAnswer cancel(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        window().show_save_error_dialog(true);
    }
    EXPECT_TRUE(button_shown);
}

TEST_F(MainWindowTest, FullScreenAndEscape) {
    start(journal_with_days());
    GtkWindow* frame = window().main_frame;
    window().toggle_fullscreen();
    // The flag is set by the request itself, without waiting for a window manager to grant it.
    EXPECT_TRUE(window().is_fullscreen);
    // Without a window manager nobody grants full screen; give the window the
    // whole screen to see the layout there.
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    gtk_window_move(frame, 0, 0);
    gtk_window_resize(frame, screen.width, screen.height);
    test::run_until([&] {
        int w = 0, h = 0;
        gtk_window_get_size(frame, &w, &h);
        return w == screen.width;
    });
    test::save_screenshot(GTK_WIDGET(frame), "main_window_fullscreen");

    // Other keys pass on; Escape leaves full screen.
    auto key = [&](guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The event gives up a reference to its window when it is freed, so it takes one of its
        // own here.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(frame))));
        event->key.keyval = keyval;
        // An event made by hand has no device, and GTK asks for one while it delivers a key press.
        gdk_event_set_device(
            event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        // Delivers the key as if it had come from the display, so the window's real key handling
        // runs before this returns.
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    key(GDK_KEY_F5);
    EXPECT_TRUE(window().is_fullscreen);
    key(GDK_KEY_Escape);
    EXPECT_FALSE(window().is_fullscreen);
    // Outside full screen Escape must do nothing. If it merely toggled the state, this second
    // press would switch full screen on again.
    key(GDK_KEY_Escape);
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

    // Just one of the two buttons is visible at a time, the one that leads to the other mode. The
    // text area is hidden along with its button.
    window().change_mode(true);
    EXPECT_TRUE(window().preview_mode());
    EXPECT_FALSE(gtk_widget_get_visible(text));
    EXPECT_TRUE(gtk_widget_get_visible(edit));
    EXPECT_FALSE(gtk_widget_get_visible(preview));
    // Undo has nothing to work on while the text is hidden, so it is switched off.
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
    // The actions follow the buffer's state through the main loop, so they are looked at only
    // after pending events have run.
    test::pump_events();
    EXPECT_TRUE(gtk_action_get_sensitive(window().undo_action));
    EXPECT_FALSE(gtk_action_get_sensitive(window().redo_action));
    // Undoing the insertion leaves a step to redo, which the mode switch below then has to bring
    // back.
    gtk_action_activate(window().undo_action);
    test::pump_events();
    EXPECT_TRUE(gtk_action_get_sensitive(window().redo_action));
    // Preview mode switches both off; edit mode brings back the buffer's state.
    window().change_mode(true);
    EXPECT_FALSE(gtk_action_get_sensitive(window().redo_action));
    // The state comes from the shown buffer again, which still has its redo step; simply leaving
    // both off would fail here.
    window().change_mode(false);
    EXPECT_TRUE(gtk_action_get_sensitive(window().redo_action));
}

TEST_F(MainWindowTest, DirectoryChooserExplainsAndCancelChoosesNothing) {
    start(journal_with_days());
    auto* chooser = window().get_object<GtkDialog>("dir_chooser");
    // The chooser waits inside the call below, so the answer has to be prepared first.
    DialogAnswer cancel(chooser, GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(window().get_new_journal_dir("Open", "Choose a journal").has_value());
    EXPECT_TRUE(cancel.answered());
    EXPECT_EQ(gtk_label_get_text(window().get_object<GtkLabel>("dir_chooser_label")),
              std::string("Choose a journal"));
}

// Parts of the window description are built on first use (the file
// choosers); every top-level object of the description is there when asked
// for, also one added to the description later.
TEST_F(MainWindowTest, EveryObjectOfTheWindowDescriptionIsThereWhenAskedFor) {
    start(journal_with_days());
    std::string description =
        dayleaf::testing::TempDir::read(journal_->dirs().files_dir + "/main_window.glade");
    // The newline and the two spaces pick out objects at the top level; nested ones are indented
    // further and do not match.
    const std::string marker = "\n  <object class=\"";
    int objects = 0;
    for (std::size_t at = description.find(marker); at != std::string::npos;
         at = description.find(marker, at + 1)) {
        // The 4 skips the characters of id=" so that the position is the first one of the name.
        // The name then runs up to the next quotation mark: for id="abc" it is "abc".
        std::size_t id = description.find("id=\"", at) + 4;
        std::string name = description.substr(id, description.find('"', id) - id);
        EXPECT_NE(window().get_object(name.c_str()), nullptr) << name;
        ++objects;
    }
    // If the description were indented differently, the marker would match nothing and the loop
    // would pass without a single check. This lower bound catches that.
    EXPECT_GE(objects, 16);
}

TEST_F(MainWindowTest, FirstStartOnAnEmptyJournalShowsTheExampleDays) {
    std::string empty = tmp_ / "Fresh";
    std::filesystem::create_directories(empty);
    // Opened on today's date, where an example text is expected to be seen at once, with no need
    // to look for it.
    start(empty, Date::today().iso());
    EXPECT_FALSE(journal_->days().empty());
    EXPECT_FALSE(window().get_day_text().empty());
}

TEST_F(MainWindowTest, ClosingTheWindowSavesAndStoresTheGeometry) {
    start(journal_with_days(), "2024-05-01", "showTagsPane=1\nrightDividerPosition=500\n");
    window().set_day_text("Closed with the window");
    // The result tells whether a handler stopped the close event. If none did, GTK would go on to
    // destroy the window.
    const bool stopped = close_window();
    // The window is never destroyed by the toolkit: the journal ends the program.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(journal_->is_allowed_to_exit());
    std::string month = dayleaf::testing::TempDir::read(tmp_ / "Travels/2024-05.txt");
    EXPECT_NE(month.find("Closed with the window"), std::string::npos) << month;
    std::string config = dayleaf::testing::TempDir::read(tmp_ / "home/.dayleaf/configuration.cfg");
    // The first three values depend on the display, so only their keys are looked for. The right
    // divider was set to 500, and that value must have come back.
    for (const char* key : {"mainFrameWidth=", "mainFrameHeight=", "leftDividerPosition=",
                            "rightDividerPosition=500"}) {
        EXPECT_NE(config.find(key), std::string::npos) << key;
    }
}

TEST_F(MainWindowTest, UnderWaylandThePositionIsNeitherRestoredNorStored) {
    dayleaf::testing::ScopedEnv env;
    // Set before start(), so that the window already sees the session type when it decides whether
    // to restore the position.
    env.set("XDG_SESSION_TYPE", "wayland");
    start(journal_with_days(), "2024-05-01", "mainFrameX=17\nmainFrameY=23\n");
    // Removes the 17 from the test's own configuration. If the key is there after the next call,
    // that call must have stored it.
    journal_->config().erase("mainFrameX");
    window().add_values_to_config();
    EXPECT_FALSE(journal_->config().contains("mainFrameX"));
    // Shows that the call did store its other values, so the missing position is a choice and not
    // a call without effect.
    EXPECT_TRUE(journal_->config().contains("leftDividerPosition"));
}

// Where the platform has a tray, closing hides the window into it.
TEST_F(MainWindowTest, CloseToTrayHidesAndSavesWhereThereIsATray) {
    // The answer is forced before start(), because the icon is made while the window is built. It
    // is taken back straight after, so that it does not reach into other tests.
    set_tray_available_for_testing(true);
    start(journal_with_days(), "2024-05-01", "closeToTray=1\n");
    set_tray_available_for_testing(std::nullopt);
    ASSERT_NE(window().tray_icon, nullptr);
    EXPECT_TRUE(window().tray_icon->visible());
    window().set_day_text("Hidden away");
    window().on_main_frame_delete_event();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window().main_frame)));
    // Hiding saves as well: the program may sit in the tray for a long time with nobody looking at
    // the text.
    std::string month = dayleaf::testing::TempDir::read(tmp_ / "Travels/2024-05.txt");
    EXPECT_NE(month.find("Hidden away"), std::string::npos);
    // A click on the icon brings it back; another hides it again.
    window().tray_icon->activate();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window().main_frame)));
    window().tray_icon->activate();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window().main_frame)));
    // The last click hid the window; the test leaves it visible.
    window().show();
}

TEST_F(MainWindowTest, CloseToTrayWithoutATrayEndsTheProgram) {
    start(journal_with_days(), "2024-05-01", "closeToTray=1\n");
    // The setting alone makes no icon. Hiding the window without one would leave the user no way
    // to bring it back, so closing takes the ordinary way out.
    EXPECT_EQ(window().tray_icon, nullptr);
    window().set_day_text("Gone for good");
    window().on_main_frame_delete_event();
    std::string month = dayleaf::testing::TempDir::read(tmp_ / "Travels/2024-05.txt");
    EXPECT_NE(month.find("Gone for good"), std::string::npos);
}

TEST_F(MainWindowTest, NewEntryDialogAddsToTheTagPane) {
    start(journal_with_days(), "2024-05-01", "showTagsPane=1\n");
    NewEntryDialog& dialog = *window().new_entry_dialog;
    // The categories the dialog can offer; "Work" is one of them.
    window().set_categories({"Work", "Weather"});
    auto* ok = gtk_dialog_get_widget_for_response(dialog.dialog(), GTK_RESPONSE_OK);

    // Nothing typed: OK stays insensitive.
    bool ok_sensitive = true;
    // The button is read when the dialog appears, since show_dialog() returns only after the
    // answer. The starting value of true differs from the expected one, so a handler that did not
    // run is noticed.
    Connection probe(dialog.dialog(),
                     connect<void(GtkWidget*)>(dialog.dialog(), "show", [&](GtkWidget*) {
                         ok_sensitive = gtk_widget_get_sensitive(ok);
                     }));
    {
        DialogAnswer cancel(dialog.dialog(), GTK_RESPONSE_CANCEL);
        dialog.show_dialog();
    }
    EXPECT_FALSE(ok_sensitive);
    // Each part connects its own handler to the same dialog, so the old one has to go before the
    // next part shows it again.
    probe.disconnect();

    // A category given by the caller, an entry typed.
    bool filled = false;
    // Plays the user at the moment the dialog opens: the category must be filled in by then, and
    // the entry is typed before OK is given.
    Connection on_show(dialog.dialog(),
                       connect<void(GtkWidget*)>(dialog.dialog(), "show", [&](GtkWidget*) {
                           filled = dialog.category_combo_box().get_active_text() == "Work";
                           dialog.entry_combo_box().set_active_text("Meeting");
                       }));
    {
        DialogAnswer answer(dialog.dialog(), GTK_RESPONSE_OK);
        dialog.show_dialog("Work");
    }
    EXPECT_TRUE(filled);
    DayContent content = window().get_day_content(RowEdit::kFinish);
    ASSERT_TRUE(content.has("Work"));
    // A category can be there without a list of entries, so both levels are asserted before the
    // double dereference below.
    ASSERT_TRUE(content.find("Work")->has_value());
    EXPECT_EQ(**content.find("Work"), std::vector<std::string>{"Meeting"});
    // The next opening offers the last category used.
    on_show.disconnect();
    std::string offered;
    // Opened without a category this time, so what the box shows is the dialog's own suggestion.
    Connection on_second_show(dialog.dialog(),
                              connect<void(GtkWidget*)>(dialog.dialog(), "show", [&](GtkWidget*) {
                                  offered = dialog.category_combo_box().get_active_text();
                              }));
    {
        DialogAnswer cancel(dialog.dialog(), GTK_RESPONSE_CANCEL);
        dialog.show_dialog();
    }
    EXPECT_EQ(offered, "Work");

    // The category "text" is refused with a message.
    on_second_show.disconnect();
    Connection typed_text(dialog.dialog(),
                          connect<void(GtkWidget*)>(dialog.dialog(), "show", [&](GtkWidget*) {
                              // "text" is the key under which the month file keeps a day's text,
                              // so a category of that name would collide with it.
                              dialog.category_combo_box().set_active_text("text");
                          }));
    {
        DialogAnswer answer(dialog.dialog(), GTK_RESPONSE_OK);
        dialog.show_dialog();
    }
    // OK was answered, yet nothing was added: the refusal happens after the answer and leaves the
    // tag pane as it was.
    EXPECT_FALSE(window().get_day_content(RowEdit::kFinish).has("text"));
    EXPECT_EQ(window().infobar->message_text(), "\"text\" is a reserved keyword");

    // The tag pane's contents go into the day when the journal stores it.
    journal_->save_old_day();
    EXPECT_TRUE(journal_->day().content().has("Work"));
    // Storing the tags leaves the text beside them as it was.
    EXPECT_EQ(journal_->day().text(), "May day");
}

// A line of thousands of tabs (deeply nested quotes) cannot be wrapped; the
// text view once asked for a window wider than X allows, and the program died.
// A day of megabytes took minutes and gigabytes to highlight and check.
TEST_F(MainWindowTest, HugeDaysAreShownPlainlyInAWindowThatStaysOnScreen) {
    std::string lines;
    // One sentence takes 45 bytes in the file and 44 once its escape is read. That loses about two
    // percent, well within the ten percent added, so the day is still above the limit after
    // parsing.
    while (lines.size() <= DayEditor::LARGE_DAY_SIZE * 11 / 10)  // "\\n" becomes one byte
        lines += "Walked to the lake with #family, saw hrons.\\n";
    // Three days for three cases: 8000 tabs in one line but below the size limit, a day above the
    // limit, and an ordinary one to come back to.
    tmp_.write("J/2024-05.txt", "1:\n  text: \"" + std::string(8000, '\t') + "quoted\"\n" +
                                    "2:\n  text: \"" + lines + "\"\n" + "3:\n  text: Normal day\n");
    const std::string before = dayleaf::testing::TempDir::read(tmp_ / "J/2024-05.txt");
    start(tmp_ / "J", "2024-05-01",
          "firstStart=0\nspellcheck=1\nmainFrameWidth=900\nmainFrameHeight=600\n");
    // Asked anew each time, since the view has a different buffer after each change of day.
    auto buffer = [&] { return window().day_text_field->day_text_buffer(); };
    auto width = [](auto* widget) { return gtk_widget_get_allocated_width(GTK_WIDGET(widget)); };
    // This is the view's own switch for inline checking. It is separate from the spell checker
    // attached to the buffer, and both have to be off for a long day.
    auto checks_inline = [&] {
        return gspell_text_view_get_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(
                   GTK_TEXT_VIEW(window().day_text_field->day_text_view()))) != FALSE;
    };
    // Spell checking may be unavailable where the test runs. Later checks therefore compare with
    // this value instead of expecting it to be on.
    const bool spelling = window().day_text_field->is_spell_check_enabled();
    test::run_until([] { return false; }, 300);
    // The window was asked to be 900 wide. The line of tabs may not force it far beyond that.
    EXPECT_LE(width(window().main_frame), 1280);
    EXPECT_LE(width(window().day_text_field->day_text_view()), 1280);
    // Odd but small: this day stays below the size limit, so it keeps its highlighting and brings
    // up no message.
    EXPECT_NE(gtk_source_buffer_get_language(buffer()), nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(window().infobar->widget()));
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_tabs");

    // Crosses the size limit, so highlighting and checking must be switched off on the way.
    journal_->change_date(Date{2024, 5, 2});
    EXPECT_EQ(gtk_source_buffer_get_language(buffer()), nullptr);
    EXPECT_EQ(gspell_text_buffer_get_spell_checker(
                  gspell_text_buffer_get_from_gtk_text_buffer(GTK_TEXT_BUFFER(buffer()))),
              nullptr);
    // Not even looked at for words (that alone held four bytes per
    // character); the user's choice stays as it was.
    EXPECT_FALSE(checks_inline());
    EXPECT_EQ(window().day_text_field->is_spell_check_enabled(), spelling);
    EXPECT_TRUE(gtk_widget_get_visible(window().infobar->widget()));
    EXPECT_EQ(window().infobar->title_text(), "This day is very long");
    EXPECT_EQ(window().infobar->message_text(),
              "Highlighting and spell checking are off while it is shown.");
    test::save_screenshot(GTK_WIDGET(window().main_frame), "main_window_long_day");

    // A day of ordinary size has both again, and the message goes.
    journal_->change_date(Date{2024, 5, 3});
    EXPECT_NE(gtk_source_buffer_get_language(buffer()), nullptr);
    // Without spell checking there is no checker to expect, so this part is tested only where it
    // is enabled.
    if (window().day_text_field->is_spell_check_enabled()) {
        EXPECT_NE(gspell_text_buffer_get_spell_checker(
                      gspell_text_buffer_get_from_gtk_text_buffer(GTK_TEXT_BUFFER(buffer()))),
                  nullptr);
    }
    EXPECT_EQ(checks_inline(), spelling);
    EXPECT_EQ(window().day_text_field->is_spell_check_enabled(), spelling);
    EXPECT_FALSE(gtk_widget_get_visible(window().infobar->widget()));

    // Looking at them changed nothing.
    journal_->change_date(Date{2024, 5, 1});
    // All three days have been shown by now, and each move stored the day that was left. If that
    // had altered a text or marked the month as edited, this save could write the file
    // differently.
    journal_->save_to_disk();
    // Compared byte for byte, so even a change of quoting or escapes would be noticed.
    EXPECT_EQ(dayleaf::testing::TempDir::read(tmp_ / "J/2024-05.txt"), before);
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 1}).text(), std::string(8000, '\t') + "quoted");
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// With LANGUAGE=de and the catalogue compiled from po/de.po, the window's
// buttons, its tag pane and its menu bar speak German.
TEST_F(MainWindowTest, LanguageDeGivesAGermanWindow) {
    dayleaf::testing::ScopedEnv env;
    env.set("LANGUAGE", "de");
    // gettext reads LANGUAGE only where the message locale is not plain C.
    const std::string old_messages_locale = std::setlocale(LC_MESSAGES, nullptr);
    // The locale only has to be something other than C; the language still comes from LANGUAGE,
    // which goes first. Where this locale is not installed, the test stops here.
    ASSERT_NE(std::setlocale(LC_MESSAGES, "en_US.UTF-8"), nullptr);
    // The catalogue is bound before start(), because the labels are translated while the window is
    // built.
    bindtextdomain(TEXT_DOMAIN, DAYLEAF_BINARY_DIR "/locale");
    // GTK takes its texts in UTF-8, so the catalogue has to deliver that; the tag header below has
    // an umlaut in it.
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");

    start(journal_with_days());
    EXPECT_STREQ(gtk_button_get_label(window().get_object<GtkButton>("today_button")), "Heute");
    EXPECT_STREQ(gtk_button_get_label(window().get_object<GtkButton>("preview_button")),
                 "Vorschau");
    // A column gives back a widget only if one was set for its header, and null otherwise, so the
    // type is asserted before the text is read.
    GtkWidget* tag_header = gtk_tree_view_column_get_widget(
        gtk_tree_view_get_column(window().categories_tree_view->tree_view(), 0));
    ASSERT_TRUE(GTK_IS_LABEL(tag_header));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(tag_header)), "Schlagwörter");
    GtkWidget* menubar = gtk_ui_manager_get_widget(window().uimanager, "/MainMenuBar");
    ASSERT_NE(menubar, nullptr);
    GList* items = gtk_container_get_children(GTK_CONTAINER(menubar));
    ASSERT_NE(items, nullptr);
    // The label still contains the underscore that marks the mnemonic letter.
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items->data)), "_Tagebuch");
    // The list belongs to the caller, but the menu items in it belong to the menu bar, so the list
    // alone is freed.
    g_list_free(items);
    test::save_screenshot(GTK_WIDGET(window().main_frame), test::themed_name("main-window-german"));

    // The locale and the catalogue's directory hold for the whole process, so both are set back
    // for the tests that follow. The old name was copied into a string, since setlocale() may
    // reuse its buffer.
    std::setlocale(LC_MESSAGES, old_messages_locale.c_str());
    bindtextdomain(TEXT_DOMAIN, (tmp_ / "locale").c_str());
}

}  // namespace
}  // namespace dayleaf
