/*
 * Drives template editing through a real main window and compares the screen, the template files
 * and the day's text. The usual path writes a journal below a temporary directory, starts the
 * window on a Wednesday, enters template mode through a menu action and leaves it through a button
 * of the template bar. The editor swaps between the day's buffer and a template's buffer, and the
 * helpers act on whichever one it shows: the same edit changes the day before activate() and the
 * template after it. Files that start-up has to find are written before start_on_wednesday().
 */
#include "gui/template_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/journal.h"
#include "gui/day_editor.h"
#include "gui/info.h"
#include "gui/main_calendar.h"
#include "gui/main_window.h"
#include "gui/toolbar_menu_button.h"
#include "gui_test_util.h"
#include "journal/day.h"
#include "main_window_fixture.h"
#include "support/fault_disk.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/dates.h"

namespace dayleaf {
namespace {

using test::DialogAnswer;
using test::month_file;
using Strings = std::vector<std::string>;
using dayleaf::testing::TempDir;

// Adds the user's steps around templates, and the reads the tests compare, to the main window
// fixture. manager() and editor() go through window(), so they are used after
// start_on_wednesday(), while tmp_ can be filled before it.
class TemplateModeTest : public test::MainWindowFixture {
  protected:
    // 2024-05-08 is a Wednesday.
    void start_on_wednesday(const std::string& config = "firstStart=0\n") {
        // The offsets in the tests count on this text of day 8: "Before" covers 0 to 6, "WORD"
        // covers 7 to 11, and the end offset is exclusive.
        tmp_.write("Diary/2024-05.txt", month_file({{1, "May day"}, {8, "Before WORD after"}}));
        // The caller's lines follow the date format, so a test with its own config still gets
        // $date$ as the current year and the word "stamp". An empty argument drops the default
        // firstStart=0 line and so makes the run a first start.
        start(tmp_ / "Diary", "2024-05-08", "dateTimeString=%Y stamp\n" + config);
    }
    TemplateManager& manager() { return *window().template_manager; }
    DayEditor& editor() { return *window().day_text_field; }
    std::string templates_dir() { return tmp_ / "home/.dayleaf/templates"; }
    std::string template_file(const std::string& name) {
        return TempDir::read(templates_dir() + "/" + name);
    }
    // Activates an action of the freshly built template menu, as a click on
    // its item does.
    void activate(const char* action_name) {
        // Building the menu refills the action group, so the group is asked for the action after
        // this call; a template file added a moment ago then has its action too.
        manager().get_menu();
        GtkAction* action = gtk_action_group_get_action(manager().actiongroup(), action_name);
        // A failed ASSERT leaves this helper, not the calling test, which goes on with its next
        // line; the action name in the message tells which step was at fault.
        ASSERT_NE(action, nullptr) << action_name;
        gtk_action_activate(action);
        test::pump_events();
    }
    // The labels of the template menu's items, "-" for a separator.
    Strings menu_labels() {
        // Each call builds the menu again, so two calls in a row can give different labels when
        // the template directory changed between them.
        GtkMenu* menu = manager().get_menu();
        Strings labels;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l; l = l->next) {
            // Separators are tested before visibility, so even a hidden one yields "-", while a
            // hidden ordinary item yields no label.
            if (GTK_IS_SEPARATOR_MENU_ITEM(l->data)) {
                labels.emplace_back("-");
            } else if (gtk_widget_get_visible(GTK_WIDGET(l->data))) {
                labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
            }
        }
        // Frees the list cells alone; the items still belong to the menu.
        g_list_free(children);
        return labels;
    }
    // Offsets count characters, not bytes. The cursor lands on `start` and the other end of the
    // selection on `end`; equal values select nothing and just place the cursor.
    void select(int start, int end) {
        GtkTextBuffer* buffer = GTK_TEXT_BUFFER(editor().day_text_buffer());
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &b, end);
        gtk_text_buffer_select_range(buffer, &a, &b);
    }
    // Types into the view's current buffer as one user step.
    void type(const std::string& text) {
        // The user action groups the insertion into one undo step, and the interactive insert
        // respects text that is marked as not editable.
        GtkTextBuffer* buffer = GTK_TEXT_BUFFER(editor().day_text_buffer());
        gtk_text_buffer_begin_user_action(buffer);
        gtk_text_buffer_insert_interactive_at_cursor(buffer, text.c_str(), -1, TRUE);
        gtk_text_buffer_end_user_action(buffer);
        test::pump_events();
    }
    // Swaps the whole content of the buffer on screen. In template mode this leaves the day's
    // buffer alone, which the tests on closing and on replace-all rely on.
    void replace_all_text(const std::string& text) {
        GtkTextBuffer* buffer = GTK_TEXT_BUFFER(editor().day_text_buffer());
        gtk_text_buffer_set_text(buffer, text.c_str(), -1);
        test::pump_events();
    }
    bool sensitive(GtkWidget* widget) { return gtk_widget_is_sensitive(widget); }
    // An unknown path counts as insensitive. A mistyped path would therefore pass a check for
    // false, and it is the check for true, made before or after template mode, that catches it.
    bool action_sensitive(const char* path) {
        GtkAction* action = gtk_ui_manager_get_action(window().uimanager, path);
        return action != nullptr && gtk_action_is_sensitive(action);
    }
    // Everything that could change the shown day, with its sensitivity.
    std::vector<std::pair<std::string, bool>> navigation() {
        // The states are read anew on each call, so one list serves before, during and after
        // template mode. A widget counts as sensitive only if its parents are too.
        MainWindow& w = window();
        return {
            {"calendar", sensitive(GTK_WIDGET(w.calendar->widget()))},
            {"back", sensitive(GTK_WIDGET(w.back_one_day_button))},
            {"today", sensitive(GTK_WIDGET(w.today_button))},
            {"forward", sensitive(GTK_WIDGET(w.forward_one_day_button))},
            {"template button", sensitive(GTK_WIDGET(w.template_button->widget()))},
            {"template actions", gtk_action_group_get_sensitive(manager().actiongroup()) != 0},
            {"search entry", sensitive(GTK_WIDGET(w.search_box->combo_box()))},
            {"result list", sensitive(GTK_WIDGET(w.search_tree_view->widget()))},
            {"Journal/Open", action_sensitive("/MainMenuBar/Journal/Open")},
            {"Journal/Save", action_sensitive("/MainMenuBar/Journal/Save")},
            {"Journal/Quit", action_sensitive("/MainMenuBar/Journal/Quit")},
            {"Edit/Find", action_sensitive("/MainMenuBar/Edit/Find")},
        };
    }
    // EXPECT rather than ASSERT lets one run name every control in the wrong state, together with
    // the moment it was looked at.
    void expect_navigation(bool expected, const char* when) {
        for (const auto& [name, is_sensitive] : navigation()) {
            EXPECT_EQ(is_sensitive, expected) << name << " " << when;
        }
    }
};

// Follows one template through its whole round: open, save, save and insert, undo. The day's
// selection is remembered on entry and replaced on leaving.
TEST_F(TemplateModeTest, ThisWeekdaysTemplateIsEditedSavedAndInsertedOverTheSelection) {
    start_on_wednesday();
    expect_navigation(true, "before template mode");
    select(7, 11);  // WORD
    activate("EditWeekday");

    // The template of a weekday is titled by its number, 3 for Wednesday, and that number is also
    // its file name, 3.txt.
    ASSERT_EQ(manager().tmp_title(), std::optional<std::string>("3"));
    EXPECT_EQ(manager().selection_to_replace(), (std::pair<int, int>{7, 11}));
    // The first 51 characters are the heading line of 49 characters and two line breaks; the rest
    // of the example text is not compared here.
    EXPECT_EQ(editor().get_text().substr(0, 51),
              "=== This is an example template for Wednesday ===\n\n");
    EXPECT_TRUE(gtk_widget_get_visible(window().template_bar->widget()));
    EXPECT_TRUE(gtk_widget_get_visible(manager().info().widget()));
    EXPECT_EQ(std::string(gtk_label_get_text(window().day_heading_label())), "Template: Wednesday");
    expect_navigation(false, "in template mode");
    // Preview and edit mode keep the template menu off.
    window().change_mode(true);
    // Going to the preview and back must not switch the template actions on again as a side effect
    // of returning to edit mode.
    window().change_mode(false);
    EXPECT_FALSE(gtk_action_group_get_sensitive(manager().actiongroup()));

    replace_all_text("Draft");
    // A plain save writes the file and stays in template mode; the button for saving and inserting
    // further down also leaves it.
    gtk_button_clicked(window().template_bar->save_button);
    EXPECT_EQ(template_file("3.txt"), "Draft");
    EXPECT_TRUE(manager().in_template_mode());

    replace_all_text("Met $date$ and $date$");
    test::save_screenshot(GTK_WIDGET(window().main_frame), "template_mode");
    gtk_button_clicked(window().template_bar->save_insert_button);

    const std::string year = format_date("%Y", DateTime::now());
    EXPECT_FALSE(manager().in_template_mode());
    // The file keeps the raw $date$ marks. They are expanded in the text that goes into the day,
    // so the template can be used again on another date.
    EXPECT_EQ(template_file("3.txt"), "Met $date$ and $date$");
    // Characters 7 to 11 of "Before WORD after" give way to the template, in which both $date$
    // marks are replaced. In the year 2030 the middle would read "Met 2030 stamp and 2030 stamp".
    EXPECT_EQ(window().get_day_text(),
              "Before Met " + year + " stamp and " + year + " stamp after");
    // The view has to show the day's own buffer again, or later typing would go into the template.
    EXPECT_EQ(editor().day_text_buffer(), editor().day_buffer());
    EXPECT_FALSE(gtk_widget_get_visible(window().template_bar->widget()));
    EXPECT_FALSE(gtk_widget_get_visible(manager().info().widget()));
    EXPECT_NE(std::string(gtk_label_get_text(window().day_heading_label())).find("2024"),
              std::string::npos);
    expect_navigation(true, "after template mode");

    // One undo takes the whole insertion out and brings the selection back.
    GtkSourceBuffer* day = editor().day_buffer();
    // Stops the test here if there is no undo step, since the checks below would then say nothing
    // about the insertion.
    ASSERT_TRUE(gtk_source_buffer_can_undo(day));
    gtk_source_buffer_undo(day);
    EXPECT_EQ(window().get_day_text(), "Before WORD after");
    EXPECT_EQ(editor().get_selected_text(), "WORD");
    // With nothing left to undo, removing WORD and inserting the text were a single step, and
    // neither loading the day nor editing the template left a step in the day's history.
    EXPECT_FALSE(gtk_source_buffer_can_undo(day));
}

TEST_F(TemplateModeTest, WithoutASelectionTheTemplateGoesToTheCursor) {
    start_on_wednesday();
    // Offset 6 lies between "Before" and the space, so inserting "[x]" there gives "Before[x] WORD
    // after" and removes nothing.
    select(6, 6);
    activate("EditWeekday");
    replace_all_text("[x]");
    gtk_button_clicked(window().template_bar->save_insert_button);
    EXPECT_EQ(window().get_day_text(), "Before[x] WORD after");
}

TEST_F(TemplateModeTest, CloseKeepsTheFileAndTheUnsavedEditsWaitInTheBuffer) {
    start_on_wednesday();
    // Read after start-up and before the edit, so that the comparison below shows that closing
    // wrote nothing to the file.
    const std::string before = template_file("3.txt");
    activate("EditWeekday");
    replace_all_text("Unsaved");
    gtk_button_clicked(window().template_bar->close_button);
    EXPECT_FALSE(manager().in_template_mode());
    EXPECT_EQ(template_file("3.txt"), before);
    EXPECT_EQ(window().get_day_text(), "Before WORD after");
    EXPECT_EQ(editor().get_text(), "Before WORD after");
    // Opened again while its buffer is kept: the edits are still there.
    activate("EditWeekday");
    // The text comes from the kept buffer, not from the file, which still holds the content of
    // `before`.
    EXPECT_EQ(editor().get_text(), "Unsaved");
}

TEST_F(TemplateModeTest, ClosingTheWindowStoresTheDaysOwnTextNotTheTemplate) {
    start_on_wednesday();
    // The cursor stands at the start of the day, so the text becomes "Typed. Before WORD after".
    // It is not on the disk yet when template mode begins.
    type("Typed. ");
    activate("EditWeekday");
    replace_all_text("TEMPLATE TEXT");
    // A periodic save meanwhile stores the day's text too.
    journal_->save_to_disk();
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 8}).text(), "Typed. Before WORD after");

    // Closing comes before reading the month file, so that the file shows what the window stored
    // on its way out, with template mode still on.
    close_window();
    const std::string month = TempDir::read(tmp_ / "Diary/2024-05.txt");
    EXPECT_NE(month.find("Typed. Before WORD after"), std::string::npos) << month;
    EXPECT_EQ(month.find("TEMPLATE"), std::string::npos) << month;
}

TEST_F(TemplateModeTest, ReplaceAllAndReloadsReachTheDayNeverTheTemplate) {
    start_on_wednesday();
    activate("EditWeekday");
    replace_all_text("Template with WORD");
    // Replace-all is out of reach in template mode; called anyway, it
    // changes the day and leaves the template alone.
    journal_->replace_all("WORD", "Replaced");
    EXPECT_EQ(manager().template_text(), "Template with WORD");
    EXPECT_EQ(editor().get_text(), "Template with WORD");
    EXPECT_EQ(window().get_day_text(), "Before Replaced after");
    // The day shown anew (its month read from the disk again): the template
    // stays on screen, with its heading.
    Day& shown = journal_->day();
    window().set_date(shown.month(), shown.date(), shown);
    EXPECT_EQ(editor().get_text(), "Template with WORD");
    EXPECT_EQ(std::string(gtk_label_get_text(window().day_heading_label())), "Template: Wednesday");
    // A link to another day in the preview does not move the journal.
    window().navigate_to_uri("file:///#2024-05-01");
    // The link names 1 May, a day the journal does have, so staying on 8 May is not down to an
    // absent target.
    EXPECT_EQ(shown_date(), (Date{2024, 5, 8}));
    gtk_button_clicked(window().template_bar->close_button);
    // The replacement made while the template covered the day is visible as soon as the day's
    // buffer is back in the view.
    EXPECT_EQ(editor().get_text(), "Before Replaced after");
}

// The files cover a name of digits, markup characters, an underscore, a foreign extension and a
// clash with a fixed action name. They exist before start-up, which itself adds Help and the
// weekday files.
TEST_F(TemplateModeTest, MenuListsNamedTemplatesInOrderAndNeverFollowsLinks) {
    for (const char* name : {"12.txt", "a<b>.txt", "Zoo.txt", "with_underscore.txt", "notes.md",
                             "Weekday.txt", "ab.txt"}) {
        tmp_.write(std::string("home/.dayleaf/templates/") + name, "x");
    }
    // The link points to a valid template and ends in .txt, so being a link is the sole reason for
    // it to stay out of the menu.
    std::filesystem::create_symlink(tmp_ / "home/.dayleaf/templates/Zoo.txt",
                                    tmp_ / "home/.dayleaf/templates/Link.txt");
    start_on_wednesday();
    // The order goes by character code: digits, capitals, small letters, and "a<b>" before "ab"
    // because "<" sorts before "b". notes.md, Link and the weekday file 3 are left out. The
    // underscore is doubled because GTK would take a single one as the mark of a shortcut letter.
    EXPECT_EQ(menu_labels(),
              (Strings{"This Weekday's Template", "-", "12", "Help", "Weekday", "Zoo", "a<b>", "ab",
                       "with__underscore", "-", "Create New Template", "Open Template Directory"}));
    // The label keeps what the action name leaves out; names stay unique.
    GtkActionGroup* group = manager().actiongroup();
    // Without its angle brackets "a<b>" becomes Editab, the name the template "ab" would get as
    // well. The one that comes second in the order receives the suffix _2.
    EXPECT_STREQ(gtk_action_get_label(gtk_action_group_get_action(group, "Editab")), "a<b>");
    EXPECT_STREQ(gtk_action_get_label(gtk_action_group_get_action(group, "Editab_2")), "ab");
    EXPECT_STREQ(gtk_action_get_label(gtk_action_group_get_action(group, "EditWeekday")),
                 "This Weekday's Template");
    // A template that is itself called Weekday must not take over the fixed action for this
    // weekday's template, so it is the one that gets the suffix.
    EXPECT_STREQ(gtk_action_get_label(gtk_action_group_get_action(group, "EditWeekday_2")),
                 "Weekday");
    // The weekday file has an action of its own although the menu lists no item with the label 3.
    EXPECT_NE(gtk_action_group_get_action(group, "Edit3"), nullptr);
    // A template made after the menu was built is there at the next click.
    tmp_.write("home/.dayleaf/templates/Added.txt", "x");
    EXPECT_EQ(menu_labels()[2], "12");
    // "Added" sorts after the digits and before "Help", which is index 3, behind the weekday item,
    // the separator and "12".
    EXPECT_EQ(menu_labels()[3], "Added");

    window().template_button->popup();
    // Fetched after popup(), because the click puts a newly built menu in the place of the former
    // one.
    GtkWidget* menu = GTK_WIDGET(window().template_button->menu());
    test::save_screenshot(gtk_widget_get_toplevel(menu), "template_menu");
    gtk_menu_popdown(GTK_MENU(menu));

    activate("Editab");
    // Both candidates contain "x", so the title is what proves that Editab opened "a<b>" and not
    // "ab". It holds the real file name, not the shortened action name.
    EXPECT_EQ(manager().tmp_title(), std::optional<std::string>("a<b>"));
    EXPECT_EQ(editor().get_text(), "x");
}

TEST_F(TemplateModeTest, NewTemplateDialogRefusesBadNamesAndOpensExistingOnes) {
    start_on_wednesday("");  // a first start: the named templates are written
    // Kept for the comparison further down, which shows that choosing an existing name does not
    // overwrite its file.
    const std::string meeting = template_file("Meeting.txt");
    GtkDialog* dialog = manager().new_template_dialog();
    GtkWidget* ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK);
    // `accepted` is the state of the OK button and `explained` the visibility of the error label.
    // An empty name is refused without a message, so the two are not simply opposites.
    struct Case {
        const char* name;
        bool accepted;
        bool explained;
    };
    const Case cases[] = {
        {"", false, false},      {"../escape", false, true}, {"..", false, true},
        {"/tmp/x", false, true}, {"a\\b", false, true},      {"Trip", true, false},
    };
    {
        std::vector<std::pair<std::string, bool>> seen;
        // Set up before activate(), as the function runs while the dialog is open and the response
        // follows it. The enclosing block ends this helper before the next one is made for the
        // same dialog.
        DialogAnswer answer(dialog, GTK_RESPONSE_CANCEL, [&] {
            for (const Case& c : cases) {
                manager().name_entry()->set_active_text(c.name);
                EXPECT_EQ(gtk_widget_is_sensitive(ok), c.accepted) << c.name;
                EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(manager().name_error_label())),
                          c.explained)
                    << c.name;
            }
            // Leaves a refused name in the entry for the picture; the dialog is then cancelled, so
            // no template is opened.
            manager().name_entry()->set_active_text("../escape");
            test::save_screenshot(GTK_WIDGET(dialog), "template_name_refused");
        });
        activate("NewTemplate");
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_FALSE(manager().in_template_mode());
    // The history offers the named templates.
    EXPECT_EQ(manager().name_entry()->get_entries(),
              (Strings{"Call", "Help", "Journey", "Meeting", "Personal"}));

    {
        DialogAnswer answer(dialog, GTK_RESPONSE_OK,
                            [&] { manager().name_entry()->set_active_text("Meeting"); });
        activate("NewTemplate");
    }
    // An existing name opens that template: the editor shows its text, and the file is the same as
    // before.
    EXPECT_EQ(manager().tmp_title(), std::optional<std::string>("Meeting"));
    EXPECT_EQ(editor().get_text(), meeting);
    EXPECT_EQ(template_file("Meeting.txt"), meeting);
    gtk_button_clicked(window().template_bar->close_button);

    {
        DialogAnswer answer(dialog, GTK_RESPONSE_OK,
                            [&] { manager().name_entry()->set_active_text("Trip"); });
        activate("NewTemplate");
    }
    EXPECT_EQ(manager().tmp_title(), std::optional<std::string>("Trip"));
    // A new name gets a file with the example text at once, before any save button is pressed.
    EXPECT_EQ(template_file("Trip.txt"), template_texts::example());
    EXPECT_EQ(editor().get_text(), template_texts::example());
    // Nothing outside the template directory.
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "home/.dayleaf/escape.txt"));
}

TEST_F(TemplateModeTest, AFailedSaveIsReportedAndTemplateModeGoesOn) {
    start_on_wednesday();
    activate("EditWeekday");
    replace_all_text("Keep me");
    // The directory gone: the save cannot write.
    std::filesystem::remove_all(templates_dir());
    // The insertion depends on the save. As the write fails, the day stays as it was, and the text
    // stays in the editor where it can be saved again.
    gtk_button_clicked(window().template_bar->save_insert_button);
    EXPECT_TRUE(manager().in_template_mode());
    EXPECT_EQ(editor().get_text(), "Keep me");
    EXPECT_EQ(window().get_day_text(), "Before WORD after");
    EXPECT_EQ(window().infobar->title_text(), "The template could not be saved");
    std::filesystem::create_directories(templates_dir());
    // With the directory back, the same text is saved without being typed again, so the failure
    // did not spoil the buffer.
    gtk_button_clicked(window().template_bar->save_button);
    EXPECT_EQ(template_file("3.txt"), "Keep me");
}

TEST_F(TemplateModeTest, OpenTemplateDirectoryOpensIt) {
    start_on_wednesday();
    std::string opened;
    // Takes the place of the real opener before the action runs, so the test gets the path and no
    // file manager starts.
    manager().open_folder = [&](const std::string& path) { opened = path; };
    activate("OpenTemplateDirectory");
    EXPECT_EQ(opened, templates_dir());
}

}  // namespace
}  // namespace dayleaf
