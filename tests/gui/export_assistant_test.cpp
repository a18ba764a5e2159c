/*
 * Drives the export assistant through its real widgets and checks the pages, the summary and the
 * written file. The fixture writes a small journal, opens the main window on 2024-05-10 and builds
 * one assistant on that window. A test calls run(), sets toggles, moves on by clicking buttons
 * found by their label, and then reads the outcome from the disk, the status bar or the message
 * bar. The assistant lives as long as the test, so a second run() in the same test starts from
 * what the first one left behind.
 */
#include "gui/export_assistant.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/journal.h"
#include "gui/custom_list_view.h"
#include "gui/html_view.h"
#include "gui/info.h"
#include "gui/main_window.h"
#include "gui/statusbar.h"
#include "gui_test_util.h"
#include "main_window_fixture.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "web_test_util.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;

// The first visible, sensitive button below `root` whose label is `label`
// (the assistant's own buttons included).
GtkButton* find_button(GtkWidget* root, const std::string& label) {
    // Hidden and insensitive buttons count as absent, so a null result also means that the user
    // could not press the button. The filter test relies on this for "_Next".
    if (GTK_IS_BUTTON(root) && gtk_widget_is_visible(root) && gtk_widget_is_sensitive(root)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(root));
        // The label is compared as stored, with the mnemonic underscore, so callers pass "_Next"
        // and not "Next". A button without a label yields null here.
        if (text && label == text)
            return GTK_BUTTON(root);
    }
    // A button is a container too, so one that did not match is still searched below.
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    // The callback passed to GTK is a plain function pointer and cannot capture, so the wanted
    // label and the result travel through its data pointer.
    struct Search {
        const std::string* label;
        GtkButton* found = nullptr;
    } search{&label};
    // Unlike gtk_container_foreach, forall also visits internal children, which is what reaches
    // the assistant's own action buttons.
    gtk_container_forall(
        GTK_CONTAINER(root),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            // The traversal cannot be stopped early. Once there is a hit the remaining children
            // are skipped, so the first match wins.
            if (!s->found)
                s->found = find_button(child, *s->label);
        },
        &search);
    return search.found;
}

class ExportAssistantTest : public test::MainWindowFixture {
  protected:
    void SetUp() override {
        // The journal has five days with text in three months. Only 2024-04-20 and 2024-05-10
        // carry #outdoors, and only 2024-05-01 has the category Work.
        tmp_.write("journal/2024-04.txt", "20:\n  text: 'Spring walk #outdoors'\n");
        tmp_.write("journal/2024-05.txt",
                   "1:\n  text: 'May day & **more**'\n  Work:\n    Meeting: null\n"
                   "10:\n  text: 'Lake #outdoors'\n31:\n  text: 'End of May'\n");
        tmp_.write("journal/2024-06.txt", "2:\n  text: 'June'\n");
        // The date format in the configuration makes the dates ISO style, which the expected
        // headings and summary lines depend on.
        start(tmp_ / "journal", "2024-05-10", "exportDateFormat=%Y-%m-%d\n");
        // A fatal assertion inside start() only leaves start() itself, so it has to be checked
        // here before window() is used.
        if (HasFatalFailure())
            return;
        assistant_ = std::make_unique<ExportAssistant>(window());
    }
    void TearDown() override {
        // The assistant was built on the main window, so it has to go before the base class tears
        // down.
        assistant_.reset();
        MainWindowFixture::TearDown();
    }

    ExportAssistant& a() { return *assistant_; }
    GtkWidget* toplevel() { return GTK_WIDGET(a().assistant()); }
    int page() { return gtk_assistant_get_current_page(a().assistant()); }
    // The assertion leaves only this helper when the button is missing; the calling test goes on.
    // That is why tests check page() after important clicks.
    void click(const std::string& label) {
        GtkButton* button = find_button(toplevel(), label);
        ASSERT_NE(button, nullptr) << "no button " << label << " on page " << page();
        gtk_button_clicked(button);
        test::pump_events();
    }
    // The index follows the order of the format buttons: 0 is plain text, 1 is HTML and 2 is
    // Latex.
    void choose_format(std::size_t index) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(a().page1.buttons()[index].first), TRUE);
    }
    // On the path page: the file to write, typed as a name in a folder.
    void choose_file(const std::string& path) { choose(dirname(path), basename(path)); }
    void choose(const std::string& folder, const std::string& name) {
        // Page indexes count from 0 while the page members count from 1, so index 3 is page4.
        ASSERT_EQ(page(), 3);
        gtk_file_chooser_set_current_folder(a().page4.chooser(), folder.c_str());
        // The chooser changes folders in the background.
        test::run_until([&] {
            GCharPtr current(gtk_file_chooser_get_current_folder(a().page4.chooser()));
            return to_string(current) == folder;
        });
        // The name is set only after the folder has become current, so that both together form the
        // expected path. The name may itself contain a slash.
        gtk_file_chooser_set_current_name(a().page4.chooser(), name.c_str());
        test::pump_events();
    }
    // Returns the lines of the last page in display order, without markup. Which lines there are
    // depends on the choices made, so tests compare the whole list.
    Strings summary() {
        Strings lines;
        for (GtkWidget* label : a().page5.settings)
            lines.push_back(gtk_label_get_text(GTK_LABEL(label)));
        return lines;
    }
    Strings available_tags() {
        Strings names;
        GtkTreeModel* model = GTK_TREE_MODEL(a().page3.available_categories->list_store());
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
             ok = gtk_tree_model_iter_next(model, &iter)) {
            gchar* text = nullptr;
            // For a string column GTK hands out a copy that the caller has to free; the -1 ends
            // the list of columns.
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            names.push_back(text);
            g_free(text);
        }
        return names;
    }
    // Only highlights the row. The tag becomes part of the filter when on_select_clicked() is
    // called afterwards.
    void select_available(const std::string& name) {
        GtkTreeModel* model = GTK_TREE_MODEL(a().page3.available_categories->list_store());
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
             ok = gtk_tree_model_iter_next(model, &iter)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            // The comparison has to come before the copy is freed.
            const bool found = name == text;
            g_free(text);
            if (found) {
                gtk_tree_selection_select_iter(
                    gtk_tree_view_get_selection(a().page3.available_categories->widget()), &iter);
                return;
            }
        }
        ADD_FAILURE() << "no tag " << name;
    }
    std::string status() { return window().statusbar->text(); }
    std::string message_bar() { return window().infobar->message_text(); }

    std::unique_ptr<ExportAssistant> assistant_;
};

TEST_F(ExportAssistantTest, ExportsAllDaysToHtmlThroughEveryPage) {
    a().run();
    test::wait_until_drawn(toplevel());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(toplevel())), "Export Assistant");
    EXPECT_EQ(page(), 0);
    test::save_screenshot(toplevel(), "export_assistant_1_format");
    choose_format(1);
    click("_Next");
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(a().exporter->NAME, "HTML");
    EXPECT_TRUE(gtk_toggle_button_get_active(a().page2.all_days_button));
    // No selection: the selected text cannot be chosen, and says why.
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(a().page2.selected_text_button)));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(a().page2.selected_text_button)),
                 "Export currently selected text (Only available when text is selected in edit "
                 "mode)");
    // The calendars stay disabled as long as all days are exported.
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(a().page2.calendar1.widget())));
    test::save_screenshot(toplevel(), "export_assistant_2_days");
    click("_Next");
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(a().page3.filter_tags_button)));
    test::save_screenshot(toplevel(), "export_assistant_3_contents");
    click("_Next");
    // The first proposal: the home directory and today's name.
    GCharPtr proposed(gtk_file_chooser_get_filename(a().page4.chooser()));
    EXPECT_EQ(to_string(proposed), tmp_ / ("home/Dayleaf-Export_" + Date::today().iso() + ".html"));
    test::save_screenshot(toplevel(), "export_assistant_4_path");
    const std::string out = tmp_ / "export.html";
    choose_file(out);
    click("_Next");
    EXPECT_EQ(page(), 4);
    EXPECT_EQ(summary(), (Strings{"Format: HTML", "Export all days: Yes", "Include text: Yes",
                                  "Include tags: Yes", "Export path: " + out}));
    test::save_screenshot(toplevel(), "export_assistant_5_summary");
    click("_Apply");

    EXPECT_FALSE(gtk_widget_get_visible(toplevel()));
    EXPECT_EQ(status(), "Content exported to " + out);
    const std::string html = read_file(out);
    // Each heading must start after the one before it. Starting at 0 also requires that something
    // precedes the first heading.
    std::size_t last = 0;
    for (const char* day : {"2024-04-20", "2024-05-01", "2024-05-10", "2024-05-31", "2024-06-02"}) {
        std::size_t at = html.find(std::string("<h1>") + day + "</h1>");
        ASSERT_NE(at, std::string::npos) << day;
        EXPECT_GT(at, last) << day << " in date order";
        last = at;
    }
    // The journal text was 'May day & **more**', so this covers both the escaping of the ampersand
    // and the conversion of bold markup.
    EXPECT_NE(html.find("May day &amp; <strong>more</strong>"), std::string::npos);
    EXPECT_NE(html.find("<li>Meeting"), std::string::npos);

    // The exported page, as a browser shows it.
    GtkWidget* viewer = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(viewer), 800, 700);
    {
        // The block ends the view's lifetime before the window that contains its widget is
        // destroyed.
        HtmlView view;
        gtk_container_add(GTK_CONTAINER(viewer), view.widget());
        gtk_widget_show_all(viewer);
        view.load_html(html);
        test::run_until([&] { return !webkit_web_view_is_loading(view.web_view()); }, 10000);
        EXPECT_EQ(test::evaluate(view.web_view(), "document.querySelectorAll('h1').length"), "5");
        // The condition never becomes true, so this just lets events run for a while before the
        // screenshot.
        test::run_until([] { return false; }, 800);
        test::save_screenshot(viewer, "export_html_in_web_view");
    }
    gtk_widget_destroy(viewer);

    // The next run proposes the chosen file's folder and stem with the new
    // format's extension, and starts at the first page again.
    a().run();
    EXPECT_EQ(page(), 0);
    choose_format(2);
    click("_Next");
    click("_Next");
    click("_Next");
    GCharPtr again(gtk_file_chooser_get_filename(a().page4.chooser()));
    EXPECT_EQ(to_string(again), tmp_ / "export.tex");
}

TEST_F(ExportAssistantTest, ExportsTheSelectedTextSkippingTheContentsPage) {
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(window().day_text_field->day_text_buffer());
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_start_iter(buffer, &start);
    // The opened day reads 'Lake #outdoors', so offsets 0 to 4 cover exactly "Lake".
    gtk_text_buffer_get_iter_at_offset(buffer, &end, 4);
    gtk_text_buffer_select_range(buffer, &start, &end);
    ASSERT_EQ(window().day_text_field->get_selected_text(), "Lake");

    a().run();
    choose_format(0);
    click("_Next");
    ASSERT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(a().page2.selected_text_button)));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(a().page2.selected_text_button)),
                 "Export currently selected text");
    gtk_toggle_button_set_active(a().page2.selected_text_button, TRUE);
    click("_Next");
    EXPECT_EQ(page(), 3) << "the contents page is skipped";
    const std::string out = tmp_ / "selection.txt";
    choose_file(out);
    click("_Next");
    // A selection belongs to the opened day, so the summary has a single date and no lines about
    // text or tags.
    EXPECT_EQ(summary(), (Strings{"Format: Plain Text", "Export all days: No", "Date: 2024-05-10",
                                  "Export selected text only: Yes", "Export path: " + out}));
    click("_Apply");
    // The selection is written without a date heading, only framed by line breaks.
    EXPECT_EQ(read_file(out), "\n\nLake\n");
    EXPECT_EQ(status(), "Content exported to " + out);

    // In preview mode the selection cannot be exported; the earlier choice
    // falls back to all days.
    window().change_mode(true);
    a().run();
    click("_Next");
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(a().page2.selected_text_button)));
    EXPECT_TRUE(gtk_toggle_button_get_active(a().page2.all_days_button));
}

TEST_F(ExportAssistantTest, FilteringNeedsATagAndExportsOnlyItsDays) {
    a().run();
    choose_format(0);
    click("_Next");
    // A reversed range: "From" after "To".
    gtk_toggle_button_set_active(a().page2.sel_days_button, TRUE);
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(a().page2.calendar1.widget())));
    a().page2.calendar1.set_date(Date{2024, 5, 31});
    a().page2.calendar2.set_date(Date{2024, 4, 1});
    click("_Next");
    ASSERT_EQ(page(), 2);
    Strings available = available_tags();
    // Sorting makes the check independent of the list's order. Comparison is by byte, so "Work"
    // comes before "outdoors".
    std::sort(available.begin(), available.end());
    EXPECT_EQ(available, (Strings{"Work", "outdoors"}));
    gtk_toggle_button_set_active(a().page3.filter_tags_button, TRUE);
    test::pump_events();
    // With the filter on and no tag selected the page is incomplete, which in turn makes "_Next"
    // insensitive.
    EXPECT_FALSE(gtk_assistant_get_page_complete(a().assistant(), a().page3.widget()));
    EXPECT_EQ(find_button(toplevel(), "_Next"), nullptr) << "no way forward";
    test::run_until([] { return false; }, 300);
    // get_label returns the text with its markup, hence the bold tags; get_text, used further
    // down, strips them.
    EXPECT_EQ(std::string(gtk_label_get_label(a().page3.error_label)),
              "<b>When filtering by tags, you have to select at least one tag.</b>");
    test::save_screenshot(toplevel(), "export_assistant_3_filter_error");
    select_available("outdoors");
    a().page3.on_select_clicked();
    EXPECT_TRUE(gtk_assistant_get_page_complete(a().assistant(), a().page3.widget()));
    EXPECT_STREQ(gtk_label_get_text(a().page3.error_label), "");
    gtk_toggle_button_set_active(a().page3.text_only_button, TRUE);
    click("_Next");
    const std::string out = tmp_ / "filtered.txt";
    choose_file(out);
    click("_Next");
    // The summary shows the dates as picked, start after end, yet the export still covers the days
    // between them.
    EXPECT_EQ(summary(),
              (Strings{"Format: Plain Text", "Export all days: No", "Start date: 2024-05-31",
                       "End date: 2024-04-01", "Include text: Yes", "Include tags: No",
                       "Filtered by tags: outdoors", "Export path: " + out}));
    click("_Apply");
    const std::string txt = read_file(out);
    // Leaving out the tags does not touch hashtags that are part of the text itself.
    EXPECT_NE(txt.find("Spring walk #outdoors"), std::string::npos);
    EXPECT_NE(txt.find("Lake #outdoors"), std::string::npos);
    // 2024-05-01 lies within the range and is dropped for lacking the tag; 2024-06-02 lies outside
    // it and has no tag either.
    EXPECT_EQ(txt.find("May day"), std::string::npos);
    EXPECT_EQ(txt.find("June"), std::string::npos);

    // One day cannot be filtered.
    a().run();
    click("_Next");
    gtk_toggle_button_set_active(a().page2.one_day_button, TRUE);
    click("_Next");
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(a().page3.filter_tags_button)));
    // The filter was active in the previous run, so choosing one day has to switch it off as well
    // as disable it.
    EXPECT_FALSE(gtk_toggle_button_get_active(a().page3.filter_tags_button));
}

TEST_F(ExportAssistantTest, AnUnwritableTargetIsAnErrorAndNoFile) {
    a().run();
    click("_Next");
    click("_Next");
    click("_Next");
    const std::string out = tmp_ / "missing/export.txt";
    // The missing folder is part of the name, because choose() waits for the folder to become
    // current and a nonexistent one would not.
    choose(tmp_.path(), "missing/export.txt");
    click("_Next");
    ASSERT_EQ(a().path, out);
    click("_Apply");
    // A failed export must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "missing"));
    EXPECT_EQ(message_bar(),
              "The content could not be exported to " + out + ": No such file or directory");
    EXPECT_EQ(status().find("Content exported"), std::string::npos);
}

TEST_F(ExportAssistantTest, FinishFromTheFirstPageExportsWithTheProposals) {
    a().run();
    choose_format(2);
    click("_Finish");
    // Finishing early leads to the summary and not straight to the export. The path page is never
    // visited, so its proposal has to be ready without being shown.
    ASSERT_EQ(page(), 4);
    const std::string proposal = tmp_ / ("home/Dayleaf-Export_" + Date::today().iso() + ".tex");
    EXPECT_EQ(summary(), (Strings{"Format: Latex", "Export all days: Yes", "Include text: Yes",
                                  "Include tags: Yes", "Export path: " + proposal}));
    click("_Apply");
    EXPECT_NE(read_file(proposal).find("\\section*{2024-06-02}"), std::string::npos);
}

TEST_F(ExportAssistantTest, CancelWritesNothing) {
    a().run();
    click("_Next");
    click("_Cancel");
    EXPECT_FALSE(gtk_widget_get_visible(toplevel()));
    EXPECT_EQ(status().find("Content exported"), std::string::npos);
}

}  // namespace
}  // namespace dayleaf
