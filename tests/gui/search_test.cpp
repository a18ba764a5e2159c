// The search column and the word cloud in the real window: typing a query,
// choosing a result, replacing in every day, the cloud's links and hiding,
// and the statistics dialog.
#include "gui/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/journal.h"
#include "gui/cloud.h"
#include "gui/custom_list_view.h"
#include "gui/main_window.h"
#include "gui/statistics.h"
#include "gui_test_util.h"
#include "journal/day.h"
#include "main_window_fixture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "web_test_util.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;
using test::month_file;

// The rows of a list view, each column's text joined by " | ".
Strings rows_of(const CustomListView& list) {
    // The first two columns are read as strings, and a null cell becomes an empty string, so a row
    // without text still shows up in the comparison.
    Strings rows;
    GtkTreeModel* model = GTK_TREE_MODEL(list.list_store());
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* a = nullptr;
        gchar* b = nullptr;
        // For string columns gtk_tree_model_get hands out newly allocated copies, which is why
        // both are freed in every round. The -1 ends the list of column and pointer pairs.
        gtk_tree_model_get(model, &iter, 0, &a, 1, &b, -1);
        rows.push_back(std::string(a ? a : "") + " | " + (b ? b : ""));
        g_free(a);
        g_free(b);
    }
    return rows;
}

// Runs the window on a small journal of six days in three months, opened at 2024-06-02. Expected
// result lists, link lists and statistics below are worked out from these texts, so a changed word
// or day here changes them too.
class SearchColumnTest : public test::MainWindowFixture {
  protected:
    // The month files have to be on disk before the base class opens the journal. Extra settings
    // are appended after firstStart=0, so each needs its own line end, as in "instantSearch=0\n".
    // The wait at the end lets a test read the cloud's links straight away.
    void start(const std::string& config = "") {
        tmp_.write("Journal/2024-04.txt",
                   month_file({{20, "Spring walk by the lake"}, {28, "#work budget meeting"}}));
        tmp_.write("Journal/2024-05.txt",
                   month_file({{1, "May day at the Lake, a <great> & sunny day"},
                               {10, "#work meeting about the garden"},
                               {11, "Garden work, garden joy"}}));
        tmp_.write("Journal/2024-06.txt", month_file({{2, "June: nothing special"}}));
        MainWindowFixture::start(tmp_ / "Journal", "2024-06-02", "firstStart=0\n" + config);
        ASSERT_TRUE(wait_for_cloud());
    }

    Cloud& cloud() { return *window().cloud; }
    Strings results() { return rows_of(*window().search_tree_view); }
    bool visible(GtkWidget* w) { return gtk_widget_get_visible(w); }
    // The texts of the cloud's links, as the page shows them.
    std::string cloud_links() {
        // The links are joined with single blanks, in page order, so one string comparison checks
        // both content and order.
        return test::evaluate(cloud().web_view(),
                              "Array.from(document.querySelectorAll('a')).map(a => "
                              "a.textContent).join(' ')");
    }
    // Waits up to ten seconds for a page that has finished loading and holds the #work tag. The
    // loading flag alone would not do, since it is also false before a load has begun. The journal
    // under test must therefore keep a day tagged #work.
    bool wait_for_cloud() {
        return test::run_until(
            [&] {
                return !webkit_web_view_is_loading(cloud().web_view()) &&
                       cloud_links().find("#work") != std::string::npos;
            },
            10000);
    }
    // Blanks around both strings make this a whole-word match: "work" is not found in " #work
    // about ", because a # and not a blank stands before it.
    bool has_link(const std::string& text) {
        std::string links = " " + cloud_links() + " ";
        return links.find(" " + text + " ") != std::string::npos;
    }
    // The text is pasted into a quoted JavaScript string, so it must not contain a single quote or
    // a backslash. If no link has that text, find gives undefined and click() throws before 'ok'
    // is reached. The search that follows a click arrives later through the main loop, so callers
    // wait for the results.
    void click_link(const std::string& text) {
        EXPECT_EQ(test::evaluate(cloud().web_view(),
                                 "Array.from(document.querySelectorAll('a')).find(a => "
                                 "a.textContent == '" +
                                     text + "').click(); 'ok'"),
                  "ok");
    }
    // Sets the whole text at once instead of key by key, then handles pending events so that rows
    // added while idle are there when the test looks.
    void type_query(const std::string& text) {
        window().search_box->set_active_text(text);
        test::pump_events();
    }
};

// Walks one window through a query with hits, a tag with a word, a query without hits, a lone #
// and an empty query. What decides between cloud and results is whether the query is empty, not
// whether something was found.
TEST_F(SearchColumnTest, TypingListsTheDaysNewestFirstAndSwapsCloudAndResults) {
    start();
    MainWindow& w = window();
    EXPECT_TRUE(visible(cloud().widget()));
    EXPECT_FALSE(visible(w.search_scroll));
    EXPECT_FALSE(visible(w.replace_box->widget()));
    EXPECT_EQ(gtk_entry_get_placeholder_text(w.search_box->entry()), std::string("Search"));
    EXPECT_FALSE(gtk_widget_has_focus(GTK_WIDGET(w.search_box->entry())))
        << "opening the journal leaves the focus alone";

    type_query("lake");
    // Case is ignored in the search but kept in the excerpt. The excerpt is markup: the hit is
    // wrapped in <b>, so the day's own <, > and & have to arrive escaped.
    EXPECT_EQ(results(),
              (Strings{"2024-05-01 | ...  day at the <b>Lake</b>, a &lt;great&gt; &amp; sunny ...",
                       "2024-04-20 | ...  walk by the <b>lake</b>"}));
    EXPECT_FALSE(visible(cloud().widget()));
    EXPECT_TRUE(visible(w.search_scroll));
    EXPECT_TRUE(visible(w.replace_box->widget())) << "there are results to replace";
    EXPECT_EQ(w.replace_box->old_data, "lake");

    // The tag narrows the days and only the plain word is marked. 2024-05-11 holds the word "work"
    // but neither the tag nor "meeting", so it stays out.
    type_query("#WORK meeting");
    EXPECT_EQ(results(), (Strings{"2024-05-10 | ...  <b>meeting</b> about the ...",
                                  "2024-04-28 | ...  budget <b>meeting</b>"}))
        << "the days tagged work that hold the word";

    type_query("nowhere");
    EXPECT_TRUE(results().empty());
    EXPECT_FALSE(visible(w.replace_box->widget())) << "nothing found, nothing to replace";
    EXPECT_FALSE(visible(cloud().widget()));

    type_query("#");
    EXPECT_TRUE(results().empty()) << "the empty tag";
    EXPECT_FALSE(visible(cloud().widget()));

    type_query("");
    EXPECT_TRUE(visible(cloud().widget()));
    EXPECT_FALSE(visible(w.search_scroll));
    EXPECT_EQ(*journal_->date(), (Date{2024, 6, 2})) << "searching never moves the journal";
}

// Nine months of 28 days give 252 hits, enough to need more than the first batch of rows. "rain"
// occurs in none of the fixture's own texts, so the count is exact.
TEST_F(SearchColumnTest, LongResultListsFillWhileIdleAndANewSearchStopsThem) {
    for (int month = 1; month <= 9; ++month) {
        std::vector<std::pair<int, std::string>> days;
        for (int day = 1; day <= 28; ++day)
            days.emplace_back(day, "rain again");
        char name[32];
        // The two-digit month matches the journal's file naming. The longest name has 19
        // characters and fits the buffer with its end mark.
        std::snprintf(name, sizeof name, "Journal/2023-%02d.txt", month);
        tmp_.write(name, month_file(days));
    }
    start();
    MainWindow& w = window();
    // Called directly and without handling events, so the count below sees just the rows that are
    // added before any idle work runs.
    w.search_box->search("rain");
    EXPECT_EQ(results().size(), SearchTreeView::FIRST_ROWS) << "the first rows at once";
    EXPECT_TRUE(results().front().starts_with("2023-09-28"));
    // Starts while most rows of the first search are still outstanding. If the old filling went
    // on, its rows would join the two lake days once events are handled.
    w.search_box->search("lake");
    test::pump_events();
    EXPECT_EQ(results().size(), 2u) << "the rest of the old list never comes";
    w.search_box->search("rain");
    test::pump_events();
    EXPECT_EQ(results().size(), 9u * 28u);
    // Newest first means the very last row is the oldest day, which shows that the idle batches
    // keep the order.
    EXPECT_TRUE(results().back().starts_with("2023-01-01"));
}

// With instantSearch=0 a changed text alone starts no search; the entry's activate signal, which
// Enter sends, does. An emptied box is the exception and takes effect at once.
TEST_F(SearchColumnTest, WithoutInstantSearchEnterSearchesAndRemembersTheQueryOnce) {
    start("instantSearch=0\n");
    MainWindow& w = window();
    type_query("garden");
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(visible(cloud().widget())) << "typing does not search";
    // Taken before Enter because the list already holds entries such as the journal's tags; only
    // the growth is compared.
    std::size_t history = w.search_box->get_entries().size();
    g_signal_emit_by_name(w.search_box->entry(), "activate");
    // The second Enter repeats the same query, which must not add a second "garden" to the list.
    g_signal_emit_by_name(w.search_box->entry(), "activate");
    test::pump_events();
    // One row per day and not per hit: 2024-05-11 holds the word twice but counts once beside
    // 2024-05-10.
    EXPECT_EQ(results().size(), 2u);
    Strings entries = w.search_box->get_entries();
    EXPECT_EQ(entries.size(), history + 1);
    EXPECT_EQ(entries.back(), "garden");
    EXPECT_EQ(entries.front(), "#work") << "the journal's tags come first";

    type_query("");
    EXPECT_TRUE(visible(cloud().widget())) << "clearing always brings the cloud back";
}

TEST_F(SearchColumnTest, ChoosingAResultShowsTheDayWithTheHitMarked) {
    start();
    MainWindow& w = window();
    type_query("garden");
    ASSERT_EQ(results().size(), 2u);
    // Copied into a string, since GTK owns the returned text and may free it when the title
    // changes.
    std::string title = gtk_window_get_title(w.main_frame);
    // Rows count from 0 and the newest day comes first, so "1" is 2024-05-10 and row 0 is
    // 2024-05-11.
    GtkTreePath* path = gtk_tree_path_new_from_string("1");
    gtk_tree_view_set_cursor(w.search_tree_view->widget(), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    // The condition is never true, so this simply runs the main loop for 300 ms. The same form
    // serves as a plain pause in other tests.
    test::run_until([] { return false; }, 300);
    EXPECT_EQ(*journal_->date(), (Date{2024, 5, 10}));
    EXPECT_NE(gtk_window_get_title(w.main_frame), title);

    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(w.day_text_field->day_text_buffer());
    GtkTextTag* tag =
        gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), "highlighter");
    ASSERT_NE(tag, nullptr);
    GtkTextIter at;
    // The 24 characters before "garden" give the offset of its g. Using the byte length works
    // because the text is plain ASCII; buffer offsets count characters.
    gtk_text_buffer_get_iter_at_offset(buffer, &at, std::string("#work meeting about the ").size());
    EXPECT_TRUE(gtk_text_iter_has_tag(&at, tag)) << "the hit is marked";
    // The start of the text is checked as well, so that marking the whole day would fail.
    gtk_text_buffer_get_start_iter(buffer, &at);
    EXPECT_FALSE(gtk_text_iter_has_tag(&at, tag));

    type_query("nowhere");
    EXPECT_EQ(*journal_->date(), (Date{2024, 5, 10})) << "clearing the list moves nothing";
}

// "Garden" is replaced by "Garden" in a journal that also holds "garden". As the search ignores
// case, a replacement carried out anyway would turn the second word of 2024-05-11 into "Garden".
TEST_F(SearchColumnTest, ReplaceWithTheSameTextDoesNothing) {
    start();
    MainWindow& w = window();
    type_query("Garden");
    gtk_entry_set_text(w.replace_box->entry(), "Garden");
    g_signal_emit_by_name(w.replace_box->entry(), "activate");
    test::pump_events();
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 11}).text(), "Garden work, garden joy");
    // The edited flags cover the days whose text is not compared, such as 2024-05-10.
    for (const auto& [key, month] : journal_->months())
        EXPECT_FALSE(month->edited()) << key;
}

// #work is listed once although two days carry it, and "Spring" appears in lower case. "lake",
// "walk" and "work" have four letters and stay out.
TEST_F(SearchColumnTest, CloudShowsTagsAndFrequentWordsAndAClickSearches) {
    start();
    EXPECT_EQ(cloud_links(), "#work about budget garden great meeting nothing special spring sunny")
        << "tags first, then the words of five letters and more, alphabetically";

    click_link("garden");
    test::run_until([&] { return !results().empty(); });
    EXPECT_EQ(window().search_box->get_active_text(), "garden");
    EXPECT_EQ(results().size(), 2u);
    EXPECT_FALSE(visible(cloud().widget()));
    EXPECT_TRUE(has_link("garden")) << "the page stays";

    // Both searches find two days, so the list must be emptied first; otherwise the wait below
    // would be satisfied by the rows of "garden".
    type_query("");
    click_link("#work");
    test::run_until([&] { return !results().empty(); });
    EXPECT_EQ(window().search_box->get_active_text(), "#work");
    EXPECT_EQ(results().size(), 2u);
}

// The hidden word is appended to the stored list after the explanatory default text, separated by
// a comma. The page is rebuilt in the main loop, hence the wait.
TEST_F(SearchColumnTest, HidingAWordStoresItAndRebuilds) {
    start();
    cloud().hide_item("garden");
    EXPECT_EQ(journal_->config().get("cloudIgnoreList").str(),
              "filter, these, comma, separated, words, and, #tags, garden");
    EXPECT_TRUE(test::run_until([&] { return !has_link("garden"); }, 10000));
    // A word that was not hidden must survive the rebuild.
    EXPECT_TRUE(has_link("meeting"));
}

// The new text replaces that of 2024-06-02, the shown day. It must reach the cloud through the
// save, not through update_cloud(false) after a mere edit.
TEST_F(SearchColumnTest, TheCloudChangesOnlyWhenASaveWroteSomething) {
    start();
    window().set_day_text("#holiday wonderful wonderful");
    window().update_cloud(false);
    // Leaves time for an unwanted rebuild to show itself; checking at once would prove little, as
    // pages load later.
    test::run_until([] { return false; }, 300);
    EXPECT_FALSE(has_link("wonderful")) << "not while typing";
    journal_->save_to_disk();
    EXPECT_TRUE(
        test::run_until([&] { return has_link("wonderful") && has_link("#holiday"); }, 10000))
        << cloud_links();
    // "nothing" stood only in the replaced text, so the old words of an edited day have to leave
    // the counts too.
    EXPECT_FALSE(has_link("nothing"));
    // Asking for the counts once more finds no day that needs counting again.
    EXPECT_EQ(journal_->word_counts(journal_->days()).recounted_days(), 0u);
}

// Loading a page in a web view could draw the focus away from someone who is writing.
TEST_F(SearchColumnTest, ARebuiltCloudLeavesTheFocusInTheEditor) {
    start();
    GtkWidget* view = GTK_WIDGET(window().day_text_field->day_text_view());
    gtk_widget_grab_focus(view);
    cloud().rebuild();
    // First waits for the load to begin, then for its end. Without this step the next wait could
    // succeed at once on the old page. Its result is not checked, because a quick load may begin
    // and end between two looks.
    test::run_until([&] { return webkit_web_view_is_loading(cloud().web_view()); }, 1000);
    test::run_until([&] { return !webkit_web_view_is_loading(cloud().web_view()); }, 5000);
    test::run_until([] { return false; }, 300);
    EXPECT_EQ(gtk_window_get_focus(window().main_frame), view);
}

// The day's figures come from the unsaved text in the editor: its file holds three words, the
// expected count is five.
TEST_F(SearchColumnTest, StatisticsCountTheJournalAndTheShownDay) {
    start();
    window().set_day_text("June: nothing special\nat all");
    Statistics(window()).fill_lists();
    // Letters are all characters, including blanks, the colon and the line break: 21 in the first
    // line, 1 break and 6 in the second make 28.
    EXPECT_EQ(rows_of(*window().day_list), (Strings{"Words | 5", "Lines | 2", "Letters | 28"}));
    Strings overall = rows_of(*window().overall_list);
    ASSERT_EQ(overall.size(), 7u);
    // Two days in April, three in May and one in June.
    EXPECT_EQ(overall[2], "Edited Days | 6");
    // Both ends count: from 2024-04-20 to 2024-06-02 is 43 days later, so 44.
    EXPECT_EQ(overall[4], "Days between first and last Entry | 44");
}

TEST_F(SearchColumnTest, TemplateEditingSwitchesTheColumnOff) {
    start();
    window().set_search_sensitive(false);
    // gtk_widget_is_sensitive also takes the parents into account, so the check holds whether the
    // entry itself or a container around it was switched off.
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(window().search_box->entry())) &&
                 gtk_widget_is_sensitive(GTK_WIDGET(window().search_box->entry())));
    EXPECT_FALSE(gtk_widget_is_sensitive(GTK_WIDGET(window().search_tree_view->widget())));
    window().set_search_sensitive(true);
    EXPECT_TRUE(gtk_widget_is_sensitive(GTK_WIDGET(window().search_box->entry())));
}

TEST_F(SearchColumnTest, Screenshots) {
    start();
    GtkWidget* frame = GTK_WIDGET(window().main_frame);
    test::run_until([] { return false; }, 1000);
    test::save_screenshot(frame, test::themed_name("search-cloud"));
    type_query("garden");
    test::save_screenshot(frame, test::themed_name("search-results"));
    // Only typed in and not activated, so the picture shows the filled box while the journal keeps
    // its text.
    gtk_entry_set_text(window().replace_box->entry(), "orchard");
    test::save_screenshot(frame, test::themed_name("search-replace"));
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// With the real pointer and keyboard, which everything on the display
// shares: these tests run alone.
class PointerSearch : public SearchColumnTest {
  protected:
    // GTEST_SKIP in SetUp also leaves out the test body, so a machine without the program reports
    // a skipped test and not a failed one.
    void SetUp() override {
        gchar* found = g_find_program_in_path("xdotool");
        if (found == nullptr)
            GTEST_SKIP() << "needs xdotool";
        g_free(found);
    }
    // Clicks into the middle of a widget.
    void click(GtkWidget* widget) { ASSERT_TRUE(test::click_at(test::screen_centre(widget))); }
    // The delay is 40 ms between keystrokes. They go to whatever has the keyboard focus, so a
    // click on the target comes first.
    void type(const std::string& text) {
        ASSERT_TRUE(test::xdotool({"type", "--delay", "40", text}));
    }
    void key(const std::string& name) { ASSERT_TRUE(test::xdotool({"key", name})); }
};

// Goes the whole way from typed query to saved files. The query is in capitals while the journal
// has "garden" and "Garden", so both spellings must be found and replaced.
TEST_F(PointerSearch, ReplaceAllThroughTheBoxChangesEveryMonthFileThatHeldTheWord) {
    start();
    // Neither April nor June holds the word; their contents are kept to show that the save leaves
    // these files byte for byte as they were.
    std::string april = dayleaf::testing::TempDir::read(tmp_ / "Journal/2024-04.txt");
    std::string june = dayleaf::testing::TempDir::read(tmp_ / "Journal/2024-06.txt");
    MainWindow& w = window();
    click(GTK_WIDGET(w.search_box->entry()));
    type("GARDEN");
    ASSERT_TRUE(test::run_until([&] { return results().size() == 2; }));
    ASSERT_TRUE(gtk_widget_get_visible(w.replace_box->widget()));
    test::save_screenshot(GTK_WIDGET(w.main_frame), test::themed_name("search-typed"));
    click(GTK_WIDGET(w.replace_box->entry()));
    type("orchard");
    key("Return");
    test::run_until([] { return false; }, 300);
    // Checked before saving: the replacement first changes the journal in memory. The new word
    // goes in exactly as typed, so the capital of "Garden" is not carried over.
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 11}).text(), "orchard work, orchard joy");
    key("ctrl+s");
    test::run_until([] { return false; }, 500);

    std::string may = dayleaf::testing::TempDir::read(tmp_ / "Journal/2024-05.txt");
    EXPECT_NE(may.find("#work meeting about the orchard"), std::string::npos) << may;
    EXPECT_NE(may.find("orchard work, orchard joy"), std::string::npos) << may;
    // Leaves out the first letter to catch "Garden" and "garden" alike.
    EXPECT_EQ(may.find("arden"), std::string::npos) << may;
    EXPECT_NE(may.find("May day at the Lake"), std::string::npos) << "the other days stay";
    EXPECT_EQ(dayleaf::testing::TempDir::read(tmp_ / "Journal/2024-04.txt"), april);
    EXPECT_EQ(dayleaf::testing::TempDir::read(tmp_ / "Journal/2024-06.txt"), june);
    EXPECT_EQ(results().size(), 0u) << "the search ran again and finds no garden";
}

}  // namespace
}  // namespace dayleaf
