/*
 * Exercises the day preview in a real WebKit view. The fixture gives Preview a converter that
 * records each text and wraps it in a small page, and counts finished loads so that show() can
 * wait for the page it asked for. The tests then run scripts in the page or listen to WebKit's
 * find controller. Loading, searching and copying finish later than the calls that start them, so
 * results are awaited by running the event loop. A separate test at the end does without the
 * fixture and pictures the editor beside a preview fed by the real markup converter.
 */
#include "gui/preview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/gui_test_util.h"
#include "gui/web_test_util.h"
#include "journal/day.h"
#include "journal/month.h"

namespace dayleaf {
namespace {

// A window holding a Preview whose conversion wraps the text in a page.
class PreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
        // The text goes into the page unescaped, so a test can pass HTML, such as a link, and find
        // it as an element.
        preview = std::make_unique<Preview>([this](const std::string& text) {
            converted.push_back(text);
            return "<html><body><p>" + text + "</p></body></html>";
        });
        gtk_container_add(GTK_CONTAINER(window), preview->widget());
        gtk_widget_show_all(window);
        // The plus sign turns the captureless lambda into a plain function pointer, which
        // G_CALLBACK can cast. The fixture therefore arrives as user data.
        g_signal_connect(preview->web_view(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             // load-changed also fires for earlier stages of the same load, so
                             // counting each signal would end the wait in show() too soon.
                             if (event == WEBKIT_LOAD_FINISHED) {
                                 ++static_cast<PreviewTest*>(self)->loads;
                             }
                         }),
                         this);
        test::pump_events();
    }
    void TearDown() override {
        // The window goes first and takes the preview's widget with it; the preview object
        // follows, and the last call handles events still queued.
        gtk_widget_destroy(window);
        preview.reset();
        test::pump_events();
    }

    // Shows the text on a new day each time: the first call uses 1 May, the second 2 May. May
    // limits a test to 31 calls.
    void show(const std::string& text) {
        Day& day = month.get_day(++day_number);
        day.set_text(text);
        // Read before show_day(), so that a load finishing at any later point counts as this one.
        int before = loads;
        preview->show_day(day);
        ASSERT_TRUE(test::run_until([&] { return loads > before; }, 20000)) << "page never loaded";
    }

    GtkWidget* window = nullptr;
    std::unique_ptr<Preview> preview;
    std::vector<std::string> converted;
    int loads = 0;
    Month month{2024, 5};
    int day_number = 0;
};

TEST_F(PreviewTest, ShowsTheConvertedDay) {
    EXPECT_TRUE(preview->internal);
    EXPECT_TRUE(gtk_widget_get_visible(preview->widget())) << "shown at construction";
    show("Swam in the lake");
    // One entry means that showing a day converts its text exactly once, and that nothing was
    // converted before.
    EXPECT_EQ(converted, std::vector<std::string>{"Swam in the lake"});
    EXPECT_EQ(test::evaluate(preview->web_view(), "document.body.innerText"), "Swam in the lake");
    // Relative addresses resolve from the root: an anchor is an entry reference.
    EXPECT_EQ(test::evaluate(preview->web_view(), "document.baseURI"), "file:///");
    show("<a id='l' href='#2024-05-01'>day</a>");
    // The href property gives the resolved address, unlike the attribute, which would still read
    // "#2024-05-01".
    EXPECT_EQ(test::evaluate(preview->web_view(), "document.getElementById('l').href"),
              "file:///#2024-05-01");
}

TEST_F(PreviewTest, ZoomFollowsTheEditorFont) {
    struct Case {
        double points;
        double zoom;
    };
    // The zoom is 0.09 per point: 12 points give 1.08 and 20 give 1.8. Sizes of zero or below are
    // treated like 10 points and give 0.9.
    const Case cases[] = {{10, 0.9}, {12, 1.08}, {0, 0.9}, {-3, 0.9}, {20, 1.8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(HtmlView::zoom_level_for(c.points), c.zoom);
    preview->set_font_size(12);
    EXPECT_NEAR(webkit_web_view_get_zoom_level(preview->web_view()), 1.08, 1e-9);
}

TEST_F(PreviewTest, SearchMarksFollowEveryPage) {
    // found-text reports the number of matches and is not emitted when there are none. So found
    // stays at -1 until a search succeeds.
    WebKitFindController* finder = webkit_web_view_get_find_controller(preview->web_view());
    int found = -1;
    g_signal_connect(finder, "found-text",
                     G_CALLBACK(+[](WebKitFindController*, guint n, gpointer p) {
                         *static_cast<int*>(p) = static_cast<int>(n);
                     }),
                     &found);
    show("one lake");
    // The page has "lake" in lower case, so a match here also shows that case is ignored.
    preview->highlight("LAKE");
    EXPECT_TRUE(test::run_until([&] { return found >= 0; }, 10000));
    EXPECT_EQ(preview->search_text(), "LAKE");

    // Moving to another day while the search runs marks the new page.
    found = -1;
    // highlight() is not called again, so a match can only come from the preview repeating the
    // search on the new page. found was reset beforehand because the search may finish while
    // show() is still waiting.
    show("a lake and another lake");
    EXPECT_TRUE(test::run_until([&] { return found >= 0; }, 10000));

    // Ending the search: no search runs on the next page.
    preview->highlight("");
    found = -1;
    show("lake again");
    // The condition is never true, so this just runs events for a while and gives an unwanted
    // search time to report.
    test::run_until([] { return false; }, 300);
    EXPECT_EQ(found, -1);
}

TEST_F(PreviewTest, CopiesTheSelection) {
    show("copy me");
    // Selects the whole body. The trailing 'ok' gives the script a plain string as its result.
    test::evaluate(preview->web_view(),
                   "window.getSelection().selectAllChildren(document.body); 'ok'");
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // Puts known other text in the clipboard, so that a match below must come from this copy.
    gtk_clipboard_set_text(clipboard, "old", -1);
    preview->copy_to_clipboard();
    EXPECT_TRUE(test::run_until(
        [&] {
            // Returns a new string to be freed, or null when the clipboard holds no text, which
            // counts as empty here.
            char* text = gtk_clipboard_wait_for_text(clipboard);
            std::string s = text ? text : "";
            g_free(text);
            return s.find("copy me") != std::string::npos;
        },
        10000));
}

}  // namespace
}  // namespace dayleaf

#include <fstream>
#include <sstream>

#include "gui/day_editor.h"
#include "gui/gtk_colors.h"
#include "markup/markup.h"

namespace dayleaf {
namespace {

// A day full of markup beside its preview, converted as the journal does it
// (the editor's theme colours, a sans-serif font), saved as a picture to look
// at in the theme GTK_THEME names.
TEST(PreviewLook, ScreenshotOfADayFullOfMarkup) {
    std::ifstream in(std::string(DAYLEAF_FIXTURES) + "/markup_day.txt");
    std::stringstream text;
    text << in.rdbuf();

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1500, 800);
    GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkSourceView* view = GTK_SOURCE_VIEW(gtk_source_view_new());
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
    gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(view));
    DayEditor editor(view, std::string(DAYLEAF_SOURCE_DATA_DIR) + "/files");
    editor.set_font("Sans 10");
    // Asks for the colours at each conversion, from the live text view, so the page matches the
    // theme the editor is drawn in.
    Preview preview([&](const std::string& day_text) {
        auto [background, foreground] = get_gtk_colors(GTK_WIDGET(view));
        markup::Options options{
            {"font", "sans-serif"}, {"bgcolor", background}, {"fgcolor", foreground}};
        return markup::convert(day_text, "html", DAYLEAF_FIXTURES, {}, options);
    });
    preview.set_font_size(10);
    gtk_paned_pack1(GTK_PANED(paned), scrolled, TRUE, TRUE);
    gtk_paned_pack2(GTK_PANED(paned), preview.widget(), TRUE, TRUE);
    gtk_paned_set_position(GTK_PANED(paned), 700);
    gtk_container_add(GTK_CONTAINER(window), paned);
    gtk_widget_show_all(window);

    Month month(2024, 5);
    Day& day = month.get_day(1);
    day.set_text(text.str());
    editor.show_day(day.date(), day.text());
    bool loaded = false;
    // Connected before show_day(), so the end of the load cannot be missed.
    g_signal_connect(preview.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                         if (event == WEBKIT_LOAD_FINISHED)
                             *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    preview.show_day(day);
    // Called while the page may still be loading; the search text is kept and applied to the page
    // once it is there.
    preview.highlight("lake");
    editor.highlight("lake");
    ASSERT_TRUE(test::run_until([&] { return loaded; }, 20000));
    // A finished load does not mean the page is painted, so events run a little longer before the
    // picture is taken.
    test::run_until([] { return false; }, 1500);

    EXPECT_FALSE(test::save_screenshot(window, test::themed_name("preview")).empty());
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace dayleaf
