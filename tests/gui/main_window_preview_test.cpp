// The day editor and the preview inside the program's main window, driven
// through the real journal: edits that survive moving between days and are
// saved, links in the preview, and the switch between edit and preview mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/journal.h"
#include "gui/gui_test_util.h"
#include "gui/main_calendar.h"
#include "gui/main_window.h"
#include "gui/main_window_fixture.h"
#include "gui/web_test_util.h"
#include "journal/day.h"
#include "journal/month.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/urls.h"

namespace dayleaf {
namespace {

// Every test here runs with a launcher that only records, so a click can be checked by what lands
// in spawned or browsed. The launcher is process-wide, which is why SetUp keeps the earlier one
// and TearDown puts it back. Tests that need another journal than the two days of start() write
// their own file and call the base class instead.
class MainWindowPreviewTest : public test::MainWindowFixture {
  protected:
    void SetUp() override {
        // Nothing leaves the test: links are recorded, not opened.
        Launcher fake;
        // The recorders capture this, so they must not stay installed after the test object is
        // gone. Web addresses from browser and shell_open share one list: a test sees the address
        // whichever of the two was used.
        fake.spawn = [this](const std::vector<std::string>& argv) { spawned.push_back(argv); };
        fake.browser = [this](const std::string& uri) { browsed.push_back(uri); };
        fake.shell_open = [this](const std::string& uri) { browsed.push_back(uri); };
        previous_launcher_ = set_launcher(fake);
    }
    void TearDown() override {
        // The window goes first, while the recorders are still installed, so that anything
        // launched during the teardown is still recorded.
        MainWindowFixture::TearDown();
        set_launcher(previous_launcher_);
    }

    // Starts the journal and its window on a journal with two days in May.
    void start(const std::string& config = "") {
        // The "|-" block drops the final newline, so the text of 1 May is exactly two lines with
        // no newline at the end, as the template test compares it. 10 May is the other day with
        // text, and the target of the link.
        tmp_.write("J/2024-05.txt",
                   "1:\n  text: |-\n    See [the party 2024-05-10]\n"
                   "    and https://example.org/x\n10:\n  text: Lake day\n");
        MainWindowFixture::start(tmp_ / "J", "2024-05-01", "firstStart=0\n" + config);
    }

    // Valid only once html_editor exists: it is null before the first frame and stays null with
    // useInternalPreview=0.
    WebKitWebView* web_view() { return window().html_editor->web_view(); }
    // Waits until the preview shows a page holding `text`.
    bool preview_shows(const std::string& text) {
        // A page that is still loading may be the previous one, so the script runs only when
        // loading is over. The body can be missing even then, and counts as empty text. The result
        // is false when the text has not turned up within the limit.
        return test::run_until(
            [&] {
                return !webkit_web_view_is_loading(web_view()) &&
                       test::evaluate(web_view(), "document.body ? document.body.innerText : ''")
                               .find(text) != std::string::npos;
            },
            20000);
    }
    void click_link(const std::string& href) {
        // The selector compares the attribute as it is written in the page, so a day link is
        // "#2024-05-10" here and not the resolved address. A missing link makes the script throw
        // instead of clicking. The closing 'ok' gives the script a plain string as its value.
        test::evaluate(web_view(),
                       "document.querySelector('a[href=\"" + href + "\"]').click(); 'ok'");
        // The condition is never true, so this keeps the main loop running for the whole limit.
        // Tests that expect a click to do nothing depend on it, since an effect that came late
        // would otherwise slip past their checks.
        test::run_until([] { return false; }, 300);
    }
    void preview() {
        gtk_button_clicked(window().get_object<GtkButton>("preview_button"));
        // An ASSERT in a helper leaves the helper, not the test that called it, so the test goes
        // on after a failure here.
        ASSERT_TRUE(window().preview_mode());
    }

    // One argument list for each program started, in order of the calls.
    std::vector<std::vector<std::string>> spawned;
    std::vector<std::string> browsed;

  private:
    Launcher previous_launcher_;
};

TEST_F(MainWindowPreviewTest, TypedTextSurvivesOtherDaysWithItsUndoHistoryAndIsSaved) {
    start();
    // Kept to compare by address later: the undo history belongs to the buffer, so it survives
    // only if the same buffer comes back.
    GtkSourceBuffer* buffer = window().day_text_field->day_text_buffer();
    gtk_text_buffer_insert_interactive_at_cursor(GTK_TEXT_BUFFER(buffer), "Typed. ", -1, TRUE);
    // Leaving the day hands its typed text to the journal; coming back must not replace the
    // buffer's contents in a way that loses the undo steps.
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_EQ(window().day_text_field->get_text(), "Lake day");
    journal_->change_date(Date{2024, 5, 1});
    EXPECT_EQ(window().day_text_field->day_text_buffer(), buffer) << "the cached buffer is back";
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(window().get_day_text().rfind("Typed. See", 0), 0u) << window().get_day_text();
    EXPECT_TRUE(gtk_source_buffer_can_undo(buffer));
    ASSERT_TRUE(journal_->save_to_disk());
    std::string file = dayleaf::testing::TempDir::read(tmp_ / "J/2024-05.txt");
    EXPECT_NE(file.find("Typed. See"), std::string::npos) << file;

    // Undo works in the buffer that came back, and reaches the journal too.
    gtk_source_buffer_undo(buffer);
    // Undo changes the buffer alone. The journal's day still holds "Typed. " until save_old_day()
    // takes the text over from the editor.
    journal_->save_old_day();
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 1}).text().rfind("See", 0), 0u);
}

TEST_F(MainWindowPreviewTest, ALinkToADayMovesTheJournalThere) {
    start();
    preview();
    ASSERT_TRUE(preview_shows("See the party"));
    // "[the party 2024-05-10]" becomes a link with the text "the party" and the date as its
    // fragment.
    click_link("#2024-05-10");
    // The click reaches the window through the web view's own asynchronous navigation, so the new
    // date has to be waited for.
    EXPECT_TRUE(test::run_until([&] { return shown_date() == Date{2024, 5, 10}; }));
    EXPECT_EQ(window().calendar->get_date(), (Date{2024, 5, 10}));
    EXPECT_EQ(window().day_text_field->get_text(), "Lake day");
    EXPECT_TRUE(window().preview_mode());
    EXPECT_TRUE(preview_shows("Lake day")) << "the preview shows the new day";
    EXPECT_TRUE(browsed.empty());
}

TEST_F(MainWindowPreviewTest, DuringTemplateModeThePreviewShowsTheTemplateAndKeepsTheDay) {
    // The template has to be on disk before start(), and its date link is the same as the day's,
    // so that the same click can be tried in template mode.
    tmp_.write("home/.dayleaf/templates/Party.txt", "Plans for [the party 2024-05-10]\n");
    start();
    window().template_manager->edit("Party");
    preview();
    ASSERT_TRUE(preview_shows("Plans for the party"));
    // A link to a day in the template does not move the journal away.
    click_link("#2024-05-10");
    // click_link() has already let the main loop run for a while, so a move that came late would
    // show here.
    EXPECT_EQ(shown_date(), (Date{2024, 5, 1}));
    EXPECT_TRUE(window().template_manager->in_template_mode());
    // Leaving template mode returns to edit mode, with the day.
    gtk_button_clicked(window().template_bar->close_button);
    EXPECT_FALSE(window().preview_mode());
    EXPECT_EQ(window().day_text_field->get_text(),
              "See [the party 2024-05-10]\nand https://example.org/x");
}

TEST_F(MainWindowPreviewTest, AWebLinkOpensOutsideAndThePreviewKeepsTheDay) {
    start();
    preview();
    ASSERT_TRUE(preview_shows("See the party"));
    click_link("https://example.org/x");
    EXPECT_TRUE(test::run_until([&] { return !browsed.empty(); }));
    // The whole list is compared, so a click that opened the address twice would fail too.
    EXPECT_EQ(browsed, std::vector<std::string>{"https://example.org/x"});
    EXPECT_EQ(shown_date(), (Date{2024, 5, 1}));
    EXPECT_TRUE(preview_shows("See the party")) << "the preview never leaves the day";
    EXPECT_EQ(test::evaluate(web_view(), "document.baseURI"), "file:///");
}

// The hashtag colouring once put a span inside these addresses.
TEST_F(MainWindowPreviewTest, AnAddressWithAnAnchorIsOneWholeLink) {
    // The text is in single quotes because in plain YAML a "#" after a space starts a comment,
    // which would cut the text at "[x". The base class's start is called directly, since start()
    // of this class would overwrite the file.
    tmp_.write("J/2024-05.txt",
               "1:\n  text: 'see http://example.org/#anchor and [x #intro] with #family'\n");
    MainWindowFixture::start(tmp_ / "J", "2024-05-01", "firstStart=0\n");
    preview();
    ASSERT_TRUE(preview_shows("with #family"));
    // getAttribute gives the address as written, where a.href would turn "#intro" into a full
    // address. Two pairs in document order mean that neither address was split into several links.
    EXPECT_EQ(test::evaluate(web_view(),
                             "Array.from(document.links).map(a => "
                             "a.getAttribute('href') + '=' + a.textContent).join(' ')"),
              "http://example.org/#anchor=http://example.org/#anchor #intro=x");
    // The one span is the real hashtag, so "#anchor" and "#intro" were not coloured as tags.
    EXPECT_EQ(test::evaluate(web_view(),
                             "Array.from(document.querySelectorAll('span'))"
                             ".map(s => s.textContent).join(' ')"),
              "#family");
    click_link("http://example.org/#anchor");
    EXPECT_TRUE(test::run_until([&] { return !browsed.empty(); }));
    EXPECT_EQ(browsed, std::vector<std::string>{"http://example.org/#anchor"});
}

TEST_F(MainWindowPreviewTest, AReferenceToNoValidDateIsNotFollowed) {
    start();
    dayleaf::testing::LogCapture log;
    window().navigate_to_uri("file:///#2024-13-45");
    EXPECT_EQ(shown_date(), (Date{2024, 5, 1}));
    EXPECT_TRUE(log.contains("Navigating to URI \"file:///#2024-13-45\""));
    EXPECT_TRUE(log.contains("ERROR"));
}

TEST_F(MainWindowPreviewTest, AClickOpensOnlyWhatAReaderExpects) {
    start();
    dayleaf::testing::LogCapture log;
    std::vector<std::string> asked;
    bool answer = false;
    // Takes the place of the real dialog, which would wait for a person. The reply is captured by
    // reference, so changing it below changes what the next question gets.
    window().confirm_open_file = [&](const std::string& path) {
        asked.push_back(path);
        return answer;
    };
    // A local file: only after the user said yes to its path.
    window().navigate_to_uri("file:///home/u/x.desktop");
    EXPECT_EQ(asked, std::vector<std::string>{"/home/u/x.desktop"});
    EXPECT_TRUE(spawned.empty()) << "declined";
    answer = true;
    window().navigate_to_uri("file:///home/u/my%20notes.pdf");
    EXPECT_EQ(asked.back(), "/home/u/my notes.pdf") << "the dialog shows the path, decoded";
    ASSERT_EQ(spawned.size(), 1u);
    // The question shows "my notes.pdf", but the program started gets the address with its "%20"
    // still encoded, as a single argument.
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "file:///home/u/my%20notes.pdf"}));

    // Web and mail addresses open outside at once.
    window().navigate_to_uri("HTTPS://example.org/a");
    window().navigate_to_uri("mailto:ann@example.org");
    // The scheme is recognised in capitals too, and the address is passed on exactly as it was
    // written.
    EXPECT_EQ(browsed, std::vector<std::string>{"HTTPS://example.org/a"});
    ASSERT_EQ(spawned.size(), 2u);
    // Mail goes through xdg-open rather than the browser, so it adds to spawned: one file and one
    // mail address make two.
    EXPECT_EQ(spawned[1], (std::vector<std::string>{"xdg-open", "mailto:ann@example.org"}));

    // Every other scheme is ignored and logged, whatever a desktop would do
    // with it.
    asked.clear();
    // Some of these come close to what is allowed: a file address with a host is not a local file,
    // and "#intro" is a fragment that is no date. A file address with a fragment must not lead to
    // the question about opening a file either.
    for (const char* uri : {"sftp://example.org/x", "javascript:alert(1)", "data:text/html,x",
                            "file://otherhost/etc/passwd", "smb://share/x", "dayleaf-cloud:lake",
                            "file:///#intro", "no scheme at all"}) {
        window().navigate_to_uri(uri);
        EXPECT_TRUE(log.contains(std::string("Ignored a click on \"") + uri + "\"")) << uri;
    }
    // The counts are those from before the loop, so none of the eight addresses started anything.
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_EQ(browsed.size(), 1u);
    EXPECT_TRUE(asked.empty());
}

TEST_F(MainWindowPreviewTest, TheFileDialogShowsThePath) {
    start();
    // Answers the dialog once it is up: first with Escape's response, then
    // with the Open button.
    struct Answer {
        // The timer callback gets the address of this object. It reads the response to give and
        // leaves the dialog's text behind for the checks.
        int response;
        std::string text;
    } answer{GTK_RESPONSE_CANCEL, ""};
    auto respond = [](gpointer data) -> gboolean {
        auto* a = static_cast<Answer*>(data);
        for (GList* l = gtk_window_list_toplevels(); l; l = l->next) {
            // The dialog is found among all top-level windows by its type; hidden ones are passed
            // over, since they are not waiting for an answer.
            if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
                GtkWidget* dialog = GTK_WIDGET(l->data);
                char* secondary = nullptr;
                g_object_get(dialog, "secondary-text", &secondary, nullptr);
                // The property is a copy that belongs to the caller, or null when the dialog has
                // no secondary text, which a std::string cannot take.
                a->text = secondary ? secondary : "";
                g_free(secondary);
                dayleaf::test::save_screenshot(dialog, "open-file-dialog");
                gtk_dialog_response(GTK_DIALOG(dialog), a->response);
                // The timer is done after one answer; the second half of the test adds its own.
                return G_SOURCE_REMOVE;
            }
        }
        // The dialog is not up yet, so look again at the next tick.
        return G_SOURCE_CONTINUE;
    };
    // The timer must be running before the call below, which returns only after the dialog has its
    // answer. The other way round nobody would answer it.
    g_timeout_add(100, respond, &answer);
    window().navigate_to_uri("file:///tmp/a%20b.sh");
    EXPECT_EQ(answer.text, "/tmp/a b.sh");
    EXPECT_TRUE(spawned.empty());

    answer = {GTK_RESPONSE_ACCEPT, ""};
    g_timeout_add(100, respond, &answer);
    window().navigate_to_uri("file:///tmp/a%20b.sh");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "file:///tmp/a%20b.sh"}));
}

TEST_F(MainWindowPreviewTest, DoubleClickEditsAndTheRightButtonShowsNoMenu) {
    start();
    preview();
    auto event_of = [&](GdkEventType type, guint button) {
        GdkEvent* event = gdk_event_new(type);
        event->button.button = button;
        // gdk_event_free() gives up one reference to the event's window, so the event needs a
        // reference of its own. Without it the widget would lose its window.
        event->button.window =
            GDK_WINDOW(g_object_ref(gtk_widget_get_window(window().html_editor->widget())));
        return event;
    };
    GdkEvent* right = event_of(GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
    GdkEvent* left = event_of(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
    // A true result stops the event before the web view sees it: the right button is swallowed,
    // the left one passes on.
    EXPECT_TRUE(window().on_browser_clicked(&right->button)) << "no context menu";
    EXPECT_FALSE(window().on_browser_clicked(&left->button)) << "selecting text still works";
    EXPECT_TRUE(window().preview_mode());
    gdk_event_free(right);
    gdk_event_free(left);

    // The double click reaches the window through the web view's signal.
    GdkEvent* twice = event_of(GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
    gboolean stopped = FALSE;
    // The signal has a boolean result, which is written to the last argument and tells whether a
    // handler stopped the event.
    g_signal_emit_by_name(window().html_editor->widget(), "button-press-event", twice, &stopped);
    gdk_event_free(twice);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(window().preview_mode());
}

TEST_F(MainWindowPreviewTest, AutoSwitchModeFollowsTheDaysText) {
    start("autoSwitchMode=1\n");
    // The file has no entry for 11 May, so the two moves cover both cases: text on the 10th
    // switches to preview, no text on the 11th switches back.
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_TRUE(window().preview_mode()) << "a day with text is shown as its preview";
    EXPECT_TRUE(preview_shows("Lake day"));
    journal_->change_date(Date{2024, 5, 11});
    EXPECT_FALSE(window().preview_mode()) << "an empty day opens for writing";
}

TEST_F(MainWindowPreviewTest, SearchMarksFollowTheDaysInThePreview) {
    start();
    preview();
    ASSERT_TRUE(preview_shows("See the party"));
    WebKitFindController* finder = webkit_web_view_get_find_controller(web_view());
    int found = -1;
    // The plus sign turns the lambda into a plain function pointer, which the callback cast needs.
    // It can capture nothing, so the count goes through the user data.
    g_signal_connect(finder, "found-text",
                     G_CALLBACK(+[](WebKitFindController*, guint n, gpointer p) {
                         *static_cast<int*>(p) = static_cast<int>(n);
                     }),
                     &found);
    window().highlight_text("day");
    // Forgets a count reported for the page of 1 May, so that the wait below needs a new report.
    // "Lake day" holds the word once.
    found = -1;
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_TRUE(preview_shows("Lake day"));
    EXPECT_TRUE(test::run_until([&] { return found > 0; }, 10000))
        << "the new page is marked once it has loaded";
    EXPECT_EQ(window().day_text_field->search_text(), "day");
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// The window with a day full of markup, in edit and in preview mode, saved as
// pictures to look at (in the theme GTK_THEME names).
TEST_F(MainWindowPreviewTest, ScreenshotsOfADayFullOfMarkup) {
    start("mainFrameWidth=1200\nmainFrameHeight=800\n");
    std::string text =
        dayleaf::testing::TempDir::read(std::string(DAYLEAF_FIXTURES) + "/markup_day.txt");
    // The text goes into the editor only; switching to preview has to take it from there.
    window().set_day_text(text);
    window().highlight_text("lake");
    test::run_until([] { return false; }, 500);
    EXPECT_FALSE(
        test::save_screenshot(GTK_WIDGET(window().main_frame), test::themed_name("window-edit"))
            .empty());
    preview();
    ASSERT_TRUE(preview_shows("Saturday at the lake"));
    test::run_until([] { return false; }, 800);
    EXPECT_FALSE(
        test::save_screenshot(GTK_WIDGET(window().main_frame), test::themed_name("window-preview"))
            .empty());
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// The preview's and the cloud's web views are made right after the first
// frame, which they would only delay, and take what was asked of them
// before; a window that starts in preview mode makes its preview at once.
TEST_F(MainWindowPreviewTest, TheWebViewsAreMadeAfterTheFirstFrame) {
    tmp_.write("J/2024-05.txt", "1:\n  text: Pond\n10:\n  text: 'Lake day #swim'\n");
    // Returns before the first frame is drawn, which leaves time to look at the window without its
    // web views and to ask things of them early.
    start_undrawn(tmp_ / "J", "2024-05-10", "firstStart=0\nmainFont=Sans 15\n");
    // An ASSERT that failed inside start_undrawn() would end only that function, so the test stops
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(window().html_editor, nullptr);
    EXPECT_EQ(window().cloud, nullptr);
    EXPECT_TRUE(window().internal_preview());
    // There is no web view yet to mark anything in. The word has to be kept and handed over when
    // the preview is made, as checked below.
    window().highlight_text("lake");

    test::wait_until_drawn(GTK_WIDGET(window().main_frame));
    ASSERT_NE(window().html_editor, nullptr);
    ASSERT_NE(window().cloud, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(window().html_editor->widget()));
    EXPECT_TRUE(gtk_widget_get_visible(window().cloud->widget()));
    EXPECT_EQ(window().html_editor->search_text(), "lake");
    // The size 15 of the configured font was read before the preview existed, and must still
    // decide its zoom.
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(web_view()), HtmlView::zoom_level_for(15));
    // The cloud fills some time after its view is made. The check for an empty list comes first,
    // as tags[0] would otherwise read past the end.
    EXPECT_TRUE(test::run_until([&] {
        const CloudItems& tags = window().cloud->content().tags;
        return !tags.empty() && tags[0].text == "#swim";
    })) << "the cloud asked for at opening is filled";

    preview();
    EXPECT_TRUE(preview_shows("Lake day"));
    EXPECT_TRUE(gtk_widget_get_visible(window().html_editor->widget()));
}

TEST_F(MainWindowPreviewTest, StartingInPreviewModeMakesThePreviewAtOnce) {
    tmp_.write("J/2024-05.txt", "10:\n  text: Lake day\n");
    start_undrawn(tmp_ / "J", "2024-05-10", "firstStart=0\nautoSwitchMode=1\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(window().preview_mode());
    // Checked without waiting for a frame: 10 May has text, so the automatic switch needs the
    // preview during the start already.
    ASSERT_NE(window().html_editor, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(window().html_editor->widget()));
    test::wait_until_drawn(GTK_WIDGET(window().main_frame));
    EXPECT_TRUE(preview_shows("Lake day"));
}

TEST_F(MainWindowPreviewTest, WithoutTheInternalPreviewTheDayOpensInTheBrowser) {
    start("useInternalPreview=0\nautoSwitchMode=1\n");
    EXPECT_EQ(window().html_editor, nullptr);
    EXPECT_FALSE(window().internal_preview());
    GtkButton* button = window().get_object<GtkButton>("preview_button");
    EXPECT_STREQ(gtk_button_get_label(button), "Preview in Browser");
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_FALSE(window().preview_mode()) << "no automatic switch without the internal preview";

    gtk_text_buffer_insert_at_cursor(GTK_TEXT_BUFFER(window().day_text_field->day_text_buffer()),
                                     "Unsaved ", -1);
    // Clicked without a save or a change of day in between, so "Unsaved " is so far only in the
    // editor.
    gtk_button_clicked(button);
    EXPECT_FALSE(window().preview_mode()) << "the mode stays";
    std::string page = journal_->dirs().temp_dir() + "/day.html";
    // Moving between days opened nothing; the single page comes from the button.
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0], get_local_url(page));
    std::string html = dayleaf::testing::TempDir::read(page);
    EXPECT_NE(html.find("Unsaved Lake day"), std::string::npos)
        << "the editor's text is stored first";
    EXPECT_NE(html.find(" - Dayleaf</title>"), std::string::npos);
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// Formulas render from the program's own copy of the formula script: with
// every web address unreachable, the preview still draws \(x^2\) as SVG.
TEST_F(MainWindowPreviewTest, AFormulaRendersWithoutANetwork) {
    ASSERT_TRUE(local_mathjax_file(DAYLEAF_SOURCE_DATA_DIR))
        << "the formula script is missing: scripts/install-deps fetches it";
    start();
    // Every request for a web address goes to a proxy that refuses it.
    WebKitNetworkProxySettings* proxy =
        webkit_network_proxy_settings_new("http://127.0.0.1:9", nullptr);
    // Set before the preview loads the page, so that the page's requests are already bound by it.
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_view_get_website_data_manager(web_view()), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
        proxy);
    webkit_network_proxy_settings_free(proxy);

    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(window().day_text_field->day_text_buffer()),
                             "The square has the area \\(x^2\\).", -1);
    preview();
    ASSERT_TRUE(preview_shows("The square has the area"));
    // The script replaces the formula after the page has loaded, so the text can be there before
    // the SVG. Exactly one is expected for the one formula; on failure the page's HTML is printed.
    EXPECT_TRUE(test::run_until(
        [&] {
            return test::evaluate(
                       web_view(),
                       "String(document.querySelectorAll('mjx-container svg').length)") == "1";
        },
        20000))
        << test::evaluate(web_view(), "document.body.innerHTML");
    test::run_until([] { return false; }, 800);  // the web view paints after loading
    test::save_screenshot(GTK_WIDGET(window().main_frame), test::themed_name("preview-formula"));
}

}  // namespace
}  // namespace dayleaf
