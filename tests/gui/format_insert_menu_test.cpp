// The format and insert menus in the program's window: every action that
// needs no dialog over a table of selections, the picture, file and link
// dialogs with their errors and cancel, the menus' items and accelerators,
// and both popups on screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/categories_tree_view.h"
#include "gui/format_menu.h"
#include "gui/info.h"
#include "gui/insert_menu.h"
#include "gui/main_window.h"
#include "gui/toolbar_menu_button.h"
#include "main_window_fixture.h"
#include "util/dates.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

using test::DialogAnswer;
using test::month_file;

// Runs the window on a one-day diary. A test sets text and a selection with set(), fires an action
// by name with activate() and then compares the text, the selection and the cursor with what it
// expects. The fixtures for tags, links and choosers build on it.
class FormatInsertMenuTest : public test::MainWindowFixture {
  protected:
    void SetUp() override {
        tmp_.write("Diary/2024-05.txt", month_file({{1, "x"}}));
        // The date format has only the year in it, so a test can work out the inserted text
        // beforehand: the year followed by " stamp".
        start(tmp_ / "Diary", "2024-05-01", "dateTimeString=%Y stamp\n");
    }
    Editor& editor() { return *window().day_text_field; }
    GtkTextBuffer* buffer() { return GTK_TEXT_BUFFER(editor().day_text_buffer()); }
    // Sets the text and selects the characters [from, to).
    void set(const std::string& text, int from, int to) {
        // The iterators are fetched after this, because changing a buffer's text makes its earlier
        // iterators invalid.
        editor().set_text(text);
        GtkTextIter a;
        GtkTextIter b;
        gtk_text_buffer_get_iter_at_offset(buffer(), &a, from);
        gtk_text_buffer_get_iter_at_offset(buffer(), &b, to);
        // The insert mark goes to `to` and the other end of the selection to `from`, as if the
        // user had dragged forwards. With equal offsets nothing is selected and this only places
        // the cursor.
        gtk_text_buffer_select_range(buffer(), &b, &a);
    }
    std::string selected() { return editor().get_selected_text(); }
    // Counts characters from the start of the buffer, line breaks included, so it compares
    // directly with the offsets given to set().
    int cursor() {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_mark(buffer(), &at, gtk_text_buffer_get_insert(buffer()));
        return gtk_text_iter_get_offset(&at);
    }
    // Looks in the insert group first and then in the format group, so callers need not know which
    // one holds an action. A name in neither gives nullptr.
    GtkAction* action(const std::string& name) {
        for (GtkActionGroup* group : {window().insert_actiongroup, window().format_actiongroup}) {
            if (GtkAction* found = gtk_action_group_get_action(group, name.c_str())) {
                return found;
            }
        }
        return nullptr;
    }
    void activate(const std::string& name) {
        GtkAction* found = action(name);
        // A failed ASSERT leaves only this helper, not the test that called it: the test goes on
        // to its own checks with the text unchanged.
        ASSERT_NE(found, nullptr) << name;
        gtk_action_activate(found);
        test::pump_events();
    }
    // The message counts only while the bar is visible; a hidden bar gives "", which the tests
    // read as no error.
    std::string error_shown() {
        Info& info = *window().infobar;
        return gtk_widget_get_visible(info.widget()) ? info.message_text() : "";
    }
};

TEST_F(FormatInsertMenuTest, ActionsWithoutDialogChangeTextAndSelection) {
    // The Date case needs the current year, since the configured format is "%Y stamp".
    const std::string year = format_date("%Y");
    struct Case {
        std::string text;
        int from, to;
        std::string action;
        std::string result;
        std::string selection;  // afterwards
        // Where the markup wraps a selection, the selected text is checked instead. With no
        // selection left, the offset shows where typing would continue.
        int cursor;             // afterwards; -1: not checked
    };
    // The cursor values follow from the results. Title2 on "ab" gives "a==  ==b" with the cursor
    // at 4, between the two spaces: one for "a", two signs, one space. Line ends at 23: "a", a
    // line break, 20 signs and another break. BulletList over three lines adds two characters to
    // each, 13 + 3 * 2 = 19. NumberedList drops the carriage return and the last line break, so 9
    // characters become 11. Date ends at 1 + 4 + 6 = 11.
    const std::vector<Case> cases = {
        {"a Trip b", 2, 6, "Bold", "a **Trip** b", "Trip", -1},
        {"a Trip b", 2, 6, "Italic", "a //Trip// b", "Trip", -1},
        {"a Trip b", 2, 6, "Monospace", "a ``Trip`` b", "Trip", -1},
        {"a Trip b", 2, 6, "Underline", "a __Trip__ b", "Trip", -1},
        {"a Trip b", 2, 6, "Strikethrough", "a --Trip-- b", "Trip", -1},
        // Markup already there is not doubled.
        {"a **Trip** b", 4, 8, "Bold", "a **Trip** b", "Trip", -1},
        {"**b** //i// ``m`` __u__ --s-- === T ===", 0, 39, "Clear", "b i m u s T", "", 11},
        // An address keeps the slashes after its scheme; italic markup goes.
        {"see //http://x.org/a//b// and file:///tmp", 0, 41, "Clear",
         "see http://x.org/ab and file:///tmp", "", 35},
        {"no selection **x**", 3, 3, "Clear", "no selection **x**", "", 3},
        {"one\ntwo\nthree", 0, 13, "BulletList", "- one\n- two\n- three", "", 19},
        {"one\r\ntwo\n", 0, 9, "NumberedList", "+ one\n+ two", "", 11},
        {"ab", 1, 1, "BulletList",
         "a\n- First Item\n- Second Item\n  - Indented Item (Two blank lines close the list)"
         "\n\n\nb",
         "", 82},
        {"ab", 1, 1, "NumberedList",
         "a\n+ First Item\n+ Second Item\n  + Indented Item (Two blank lines close the list)"
         "\n\n\nb",
         "", 82},
        {"go Trip now", 3, 7, "Title3", "go === Trip === now", "Trip", -1},
        {"go Trip now", 3, 7, "Title1", "go = Trip = now", "Trip", -1},
        {"T", 0, 1, "Title5", "===== T =====", "T", -1},
        {"ab", 1, 1, "Title2", "a==  ==b", "", 4},
        {"ab", 1, 1, "Line", "a\n====================\nb", "", 23},
        {"ab", 1, 2, "Line", "a\n====================\n", "", 23},
        {"ab", 1, 1, "Date", "a" + year + " stampb", "", 11},
        {"ab", 0, 1, "LineBreak", "\\\\\nb", "", 3},
    };
    for (const Case& c : cases) {
        // All cases share the checks below, so a failure has to name the action and the text it
        // ran on.
        SCOPED_TRACE(c.action + " on \"" + c.text + "\"");
        set(c.text, c.from, c.to);
        activate(c.action);
        EXPECT_EQ(editor().get_text(), c.result);
        EXPECT_EQ(selected(), c.selection);
        if (c.cursor >= 0) {
            EXPECT_EQ(cursor(), c.cursor);
        }
    }
}

TEST_F(FormatInsertMenuTest, UnusableDateFormatInsertsTheNotice) {
    // Changed after the window has started: the action has to read the format when it is
    // activated, not keep the one from SetUp.
    journal_->config().set("dateTimeString", "%");
    set("", 0, 0);
    activate("Date");
    // The notice is what format_date itself answers for a lone "%", and the action inserts that
    // answer like a normal date. The next check pins the wording.
    EXPECT_EQ(editor().get_text(), format_date("%"));
    EXPECT_EQ(editor().get_text(), "Incorrect date format");
}

TEST_F(FormatInsertMenuTest, ItemsAcceleratorsAndPopupImages) {
    const std::vector<std::pair<std::string, std::string>> accelerators = {
        {"Bold", "<Primary>b"},           {"Italic", "<Primary>i"},
        {"Monospace", "<Primary>m"},      {"Underline", "<Primary>u"},
        {"Strikethrough", "<Primary>k"},  {"Clear", "<Primary>r"},
        {"Link", "<Primary>l"},           {"Date", "<Primary>d"},
        {"LineBreak", "<Primary>Return"}, {"Title1", "<Primary>1"},
        {"Title3", "<Primary>3"},         {"Title5", "<Primary>5"},
    };
    for (const auto& [name, expected] : accelerators) {
        GtkAccelKey key;
        // GTK keeps accelerators under "<Actions>/group/action". An action found in the format
        // group gets that group's name; any other is looked up under the insert group, so a name
        // in neither fails at the lookup below.
        const std::string path =
            std::string("<Actions>/") +
            (action(name) && gtk_action_group_get_action(window().format_actiongroup, name.c_str())
                 ? "FormatActionGroup/"
                 : "InsertActionGroup/") +
            name;
        ASSERT_TRUE(gtk_accel_map_lookup_entry(path.c_str(), &key)) << path;
        // gtk_accelerator_name returns a new string, which GCharPtr frees. It turns the key and
        // its modifiers back into the "<Primary>b" form used in the table.
        GCharPtr text(gtk_accelerator_name(key.accel_key, key.accel_mods));
        EXPECT_EQ(to_string(text), expected) << name;
    }
    // Pressed on the window, an accelerator reaches the editor.
    set("a Trip b", 2, 6);
    press("<Control>u");
    EXPECT_EQ(editor().get_text(), "a __Trip__ b");

    // The menu bar's menus have the popups' items.
    for (const char* path :
         {"/MainMenuBar/InsertMenuBar/Picture", "/MainMenuBar/InsertMenuBar/TitleMenu/Title5",
          "/MainMenuBar/InsertMenuBar/LineBreak", "/MainMenuBar/FormatMenuBar/Clear",
          "/InsertMenu/TitleMenu/Title1", "/FormatMenu/Bold"}) {
        // The manager answers null for a path that its UI definition does not contain, so a
        // renamed or moved item shows up here.
        EXPECT_NE(gtk_ui_manager_get_widget(window().uimanager, path), nullptr) << path;
    }
    // Pictures on the popup's items, none in the menu bar.
    for (const char* item :
         {"Picture", "Link", "BulletList", "NumberedList", "Line", "Date", "LineBreak"}) {
        GtkWidget* popup_item = gtk_ui_manager_get_widget(
            window().uimanager, (std::string("/InsertMenu/") + item).c_str());
        // The type check is also false for null, so a missing item stops the test here, before its
        // image is asked for.
        ASSERT_TRUE(GTK_IS_IMAGE_MENU_ITEM(popup_item)) << item;
        GtkWidget* image = gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(popup_item));
        ASSERT_TRUE(GTK_IS_IMAGE(image)) << item;
        // An image widget can exist without holding a picture, so the pixbuf is checked as well as
        // the widget.
        EXPECT_NE(gtk_image_get_pixbuf(GTK_IMAGE(image)), nullptr) << item;
    }
    GtkWidget* file_item = gtk_ui_manager_get_widget(window().uimanager, "/InsertMenu/File");
    // File is the one item here that is expected to have no picture, which is why the list above
    // leaves it out.
    EXPECT_EQ(gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(file_item)), nullptr);

    // Preview mode: both groups and both buttons off.
    window().change_mode(true);
    EXPECT_FALSE(gtk_action_group_get_sensitive(window().insert_actiongroup));
    EXPECT_FALSE(gtk_action_group_get_sensitive(window().format_actiongroup));
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(window().insert_button->widget())));
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(window().format_button->widget())));
    window().change_mode(false);
    // Leaving the preview has to switch the actions on again, otherwise the menus would stay dead
    // after the first look at it.
    EXPECT_TRUE(gtk_action_group_get_sensitive(window().format_actiongroup));
}

// Replaces the base SetUp without calling it: the window has to start once, on a journal whose
// first day has a "meeting" entry under the category "Work".
class TagRowFormatTest : public FormatInsertMenuTest {
  protected:
    void SetUp() override {
        tmp_.write("Tags/2024-05.txt", "1:\n  text: a Trip b\n  Work:\n    meeting: null\n");
        start(tmp_ / "Tags");
    }
};

TEST_F(TagRowFormatTest, SelectedRowGetsTheMarkupAndTheDayTextStays) {
    CategoriesTreeView& tags = *window().categories_tree_view;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(tags.tree_view());
    // "0:0" is the first child of the first top-level row, so "meeting" under "Work".
    GtkTreePath* path = gtk_tree_path_new_from_string("0:0");
    // GTK ignores a request to select a row whose parent is collapsed, so the tree is expanded
    // first.
    gtk_tree_view_expand_all(tags.tree_view());
    gtk_tree_selection_select_path(selection, path);
    // The selection does not take over the path, so the test frees it.
    gtk_tree_path_free(path);
    // The checks below dereference the selected node, so the test must stop here if nothing is
    // selected.
    ASSERT_TRUE(tags.get_selected_node());
    // The editor keeps the focus and a selection of its own.
    set("a Trip b", 2, 6);
    gtk_widget_grab_focus(GTK_WIDGET(editor().day_text_view()));
    // The steps build on each other: each one wraps the row as the step before left it, so their
    // order matters. After three keys "meeting" carries bold inside italic inside strikethrough.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"<Control>b", "**meeting**"},
        {"<Control>i", "//**meeting**//"},
        {"<Control>k", "--//**meeting**//--"},
    };
    for (const auto& [keys, row] : steps) {
        press(keys.c_str());
        EXPECT_EQ(tags.get_iter_value(*tags.get_selected_node()), row) << keys;
        // The editor has the focus and "Trip" selected, so a shortcut that went to the wrong place
        // would change this text.
        EXPECT_EQ(editor().get_text(), "a Trip b") << keys;
    }
    // Clear works on the editor alone.
    set("a **Trip** b", 0, 12);
    press("<Control>r");
    EXPECT_EQ(editor().get_text(), "a Trip b");
    EXPECT_EQ(tags.get_iter_value(*tags.get_selected_node()), "--//**meeting**//--");
}

// --- the link dialog ---

class LinkDialogTest : public FormatInsertMenuTest {
  protected:
    GtkDialog* dialog() { return window().get_object<GtkDialog>("link_creator"); }
    GtkEntry* location() { return window().get_object<GtkEntry>("link_location_entry"); }
    GtkEntry* name() { return window().get_object<GtkEntry>("link_name_entry"); }
    // Opens the link dialog, fills it in and ends it with `response`. Without `called` the name
    // the dialog offers stays as it is, which differs from passing an empty name.
    void answer(int response, const std::string& where, std::optional<std::string> called = {}) {
        DialogAnswer answer(dialog(), response, [&] {
            // The offered values are read before the entries are overwritten; the tests check them
            // once the dialog has closed.
            shown_location = gtk_entry_get_text(location());
            shown_name = gtk_entry_get_text(name());
            text_while_open = editor().get_text();
            gtk_entry_set_text(location(), where.c_str());
            if (called) {
                gtk_entry_set_text(name(), called->c_str());
            }
        });
        // The answer above has to be set up before this, because the dialog opens as part of the
        // action.
        activate("Link");
        EXPECT_TRUE(answer.answered());
    }
    std::string shown_location, shown_name, text_while_open;
};

TEST_F(LinkDialogTest, OkMakesANamedLinkOrTheBareLocation) {
    set("see Trip here", 4, 8);
    answer(GTK_RESPONSE_OK, "https://x.org");
    EXPECT_EQ(shown_location, "http://");
    EXPECT_EQ(shown_name, "Trip");
    EXPECT_EQ(editor().get_text(), "see [Trip \"\"https://x.org\"\"] here");
    // Right behind the closing bracket: 4 for "see ", 1 for the bracket, 5 for "Trip ", 2 quotes,
    // 13 for the address, 2 quotes and 1 bracket make 28.
    EXPECT_EQ(cursor(), 28);

    set("see  here", 4, 4);
    answer(GTK_RESPONSE_OK, "https://x.org");
    EXPECT_EQ(shown_name, "");
    // With no selection the offered name is empty, and an empty name gives the address alone,
    // without brackets or quotes.
    EXPECT_EQ(editor().get_text(), "see https://x.org here");
}

TEST_F(LinkDialogTest, CancelOrNoLocationKeepsTheTextAndSelection) {
    set("see Trip here", 4, 8);
    answer(GTK_RESPONSE_CANCEL, "https://x.org");
    // Read while the dialog was open: opening it must not touch the text, so that cancelling has
    // nothing to restore.
    EXPECT_EQ(text_while_open, "see Trip here");
    EXPECT_EQ(editor().get_text(), "see Trip here");
    EXPECT_EQ(selected(), "Trip");
    EXPECT_EQ(error_shown(), "");

    // The OK button is insensitive without a location, as the next test shows, so this response
    // reaches the check that runs after the dialog.
    answer(GTK_RESPONSE_OK, "");
    EXPECT_EQ(editor().get_text(), "see Trip here");
    EXPECT_EQ(selected(), "Trip");
    EXPECT_EQ(error_shown(), "No link location has been entered");
}

TEST_F(LinkDialogTest, OkOnlyWithALocationAndEnterAnswersIt) {
    std::vector<int> responses;
    // The lambda captures nothing, so it converts to a plain C callback (the + forces this) and
    // gets the vector through the data pointer. It records every response, in order, over several
    // openings of the dialog.
    g_signal_connect(dialog(), "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                         static_cast<std::vector<int>*>(data)->push_back(response);
                     }),
                     &responses);
    set("", 0, 0);
    // Both results start as the opposite of what is expected, so the test fails if the callback
    // never runs.
    bool ok_without_location = true;
    bool ok_with_location = false;
    bool location_focused = false;
    {
        DialogAnswer answer(dialog(), GTK_RESPONSE_CANCEL, [&] {
            location_focused = gtk_window_get_focus(GTK_WINDOW(dialog())) == GTK_WIDGET(location());
            GtkWidget* ok = gtk_dialog_get_widget_for_response(dialog(), GTK_RESPONSE_OK);
            gtk_entry_set_text(location(), "");
            ok_without_location = gtk_widget_get_sensitive(ok);
            // Enter without a location answers nothing.
            g_signal_emit_by_name(name(), "activate");
            gtk_entry_set_text(location(), "x.org");
            ok_with_location = gtk_widget_get_sensitive(ok);
        });
        activate("Link");
    }
    EXPECT_TRUE(location_focused);
    EXPECT_FALSE(ok_without_location);
    EXPECT_TRUE(ok_with_location);
    // Only the CANCEL that closes the dialog is recorded, so Enter on the empty location sent no
    // response.
    EXPECT_EQ(responses, std::vector<int>({GTK_RESPONSE_CANCEL}));
    EXPECT_EQ(editor().get_text(), "");

    // Enter in either entry answers OK once there is a location.
    for (GtkEntry* entry : {location(), name()}) {
        responses.clear();
        // CANCEL is the answer given here, so an OK as the first response can only come from
        // Enter. A later response does not matter, which is why just the first one is compared.
        DialogAnswer enter(dialog(), GTK_RESPONSE_CANCEL, [&] {
            gtk_entry_set_text(location(), "x.org");
            g_signal_emit_by_name(entry, "activate");
        });
        activate("Link");
        // front() on an empty vector is undefined, so the test stops here if nothing was recorded.
        ASSERT_FALSE(responses.empty());
        EXPECT_EQ(responses.front(), GTK_RESPONSE_OK);
    }
    // The handler points at the local vector, so it has to go before the vector does. The data
    // pointer identifies it.
    g_signal_handlers_disconnect_matched(dialog(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         &responses);
}

// --- the picture and file choosers ---

class ChooserTest : public FormatInsertMenuTest {
  protected:
    // Selects the files in the shown chooser as a user who clicked them.
    void choose(GtkFileChooser* chooser, const std::vector<std::string>& files) {
        gtk_file_chooser_set_current_folder(chooser, (tmp_ / "pics").c_str());
        // Gives up after the default five seconds without reporting it; a folder that never loads
        // shows in the checks of the calling test.
        test::run_until([&] {
            GCharPtr folder(gtk_file_chooser_get_current_folder(chooser));
            return to_string(folder) == std::string(tmp_ / "pics");
        });
        // The folder loads in the background: each file is clicked again until
        // the chooser has it.
        auto count = [&] {
            // The list and the names in it belong to the caller, so both are freed.
            GSList* chosen = gtk_file_chooser_get_filenames(chooser);
            guint n = g_slist_length(chosen);
            g_slist_free_full(chosen, g_free);
            return n;
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = tmp_ / ("pics/" + files[i]);
            test::run_until([&] {
                gtk_file_chooser_select_filename(chooser, path.c_str());
                test::pump_events();
                // Files add up, so after file `i` the chooser must hold i + 1 of them. More than
                // one file therefore needs a chooser that allows multiple selection; otherwise the
                // count stays at 1 and the wait runs out.
                return count() == i + 1;
            });
        }
    }
    GtkFileChooser* pictures() { return window().get_object<GtkFileChooser>("picture_chooser"); }
    GtkFileChooser* files() { return window().get_object<GtkFileChooser>("file_chooser"); }
    void SetUp() override {
        // The base starts the window on the diary; the files to choose from lie in a folder beside
        // it.
        FormatInsertMenuTest::SetUp();
        for (const char* file : {"cat.jpg", "dog.png", "notes.tar.gz"}) {
            tmp_.write(std::string("pics/") + file, "x");
        }
    }
};

TEST_F(ChooserTest, PicturesBecomeOneLineEachWithWidthAndCaption) {
    const std::string dir = tmp_ / "pics";
    set("ab", 1, 1);
    {
        DialogAnswer ok(GTK_DIALOG(pictures()), GTK_RESPONSE_OK, [&] {
            // Without a selection there is no caption to give to a single picture, so several may
            // be chosen.
            EXPECT_TRUE(gtk_file_chooser_get_select_multiple(pictures()));
            // Every picture the filter shows: not the archive.
            choose(pictures(), {"cat.jpg"});
            // Selecting all is repeated until exactly two files are chosen, cat.jpg and dog.png.
            // If the filter let the archive through, the count would be 3 and the wait would run
            // out.
            test::run_until([&] {
                gtk_file_chooser_select_all(pictures());
                test::pump_events();
                GSList* chosen = gtk_file_chooser_get_filenames(pictures());
                guint n = g_slist_length(chosen);
                g_slist_free_full(chosen, g_free);
                return n == 2;
            });
            gtk_entry_set_text(window().insert_menu->width_entry(), "300");
        });
        activate("Picture");
        ASSERT_TRUE(ok.answered());
    }
    // The closing quotes stand before the extension, and the width follows it after a question
    // mark. The pictures are separated by one line break, and the text around the cursor stays on
    // both sides.
    EXPECT_EQ(editor().get_text(), "a[\"\"file://" + dir + "/cat\"\".jpg?300]\n[\"\"file://" + dir +
                                       "/dog\"\".png?300]b");
    EXPECT_EQ(journal_->dirs().last_pic_dir, dir);

    // With a selection: one picture, the selection its caption.
    set("My cat", 0, 6);
    {
        DialogAnswer ok(GTK_DIALOG(pictures()), GTK_RESPONSE_OK, [&] {
            // The selection becomes the caption of one picture, so the same chooser now has to
            // refuse a second.
            EXPECT_FALSE(gtk_file_chooser_get_select_multiple(pictures()));
            choose(pictures(), {"cat.jpg"});
            gtk_entry_set_text(window().insert_menu->width_entry(), "");
        });
        activate("Picture");
    }
    // An empty width leaves out the question mark as well as the number.
    EXPECT_EQ(editor().get_text(), "[My cat \"\"file://" + dir + "/cat\"\".jpg]");

    // Opened again and again: still the single "Images" filter.
    GSList* filters = gtk_file_chooser_list_filters(pictures());
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Images");
    // Only the list belongs to the caller; the filters in it still belong to the chooser.
    g_slist_free(filters);
}

TEST_F(ChooserTest, PictureWidthMustBeAnIntegerAndCancelInsertsNothing) {
    set("keep me", 0, 4);
    {
        DialogAnswer ok(GTK_DIALOG(pictures()), GTK_RESPONSE_OK, [&] {
            choose(pictures(), {"cat.jpg"});
            gtk_entry_set_text(window().insert_menu->width_entry(), "30px");
        });
        activate("Picture");
    }
    EXPECT_EQ(editor().get_text(), "keep me");
    // The selection survives the error, so the user can open the dialog again and correct the
    // width.
    EXPECT_EQ(selected(), "keep");
    EXPECT_EQ(error_shown(), "Width must be an integer.");

    // A picture is chosen before cancelling, so the unchanged text is due to the cancel and not to
    // an empty choice.
    DialogAnswer cancel(GTK_DIALOG(pictures()), GTK_RESPONSE_CANCEL,
                        [&] { choose(pictures(), {"cat.jpg"}); });
    activate("Picture");
    EXPECT_TRUE(cancel.answered());
    EXPECT_EQ(editor().get_text(), "keep me");
}

TEST_F(ChooserTest, FileLinkNamedAfterSelectionOrFile) {
    const std::string dir = tmp_ / "pics";
    set("ab", 1, 1);
    {
        DialogAnswer ok(GTK_DIALOG(files()), GTK_RESPONSE_OK,
                        [&] { choose(files(), {"notes.tar.gz"}); });
        activate("File");
        ASSERT_TRUE(ok.answered());
    }
    // With no selection the file's whole name, extension included, becomes the link text. Unlike a
    // picture's, the path stays in one piece between the quotes.
    EXPECT_EQ(editor().get_text(), "a[notes.tar.gz \"\"file://" + dir + "/notes.tar.gz\"\"]b");
    EXPECT_EQ(journal_->dirs().last_file_dir, dir);

    set("Notes", 0, 5);
    {
        DialogAnswer ok(GTK_DIALOG(files()), GTK_RESPONSE_OK,
                        [&] { choose(files(), {"notes.tar.gz"}); });
        activate("File");
    }
    // The selection takes the place of the file name as the link text and is itself replaced by
    // the link.
    EXPECT_EQ(editor().get_text(), "[Notes \"\"file://" + dir + "/notes.tar.gz\"\"]");

    set("Notes", 0, 5);
    DialogAnswer cancel(GTK_DIALOG(files()), GTK_RESPONSE_CANCEL,
                        [&] { choose(files(), {"notes.tar.gz"}); });
    activate("File");
    EXPECT_EQ(editor().get_text(), "Notes");
    EXPECT_EQ(selected(), "Notes");
}

TEST(SplitExtension, LastDotOfTheNameOnly) {
    EXPECT_EQ(split_extension("/a/cat.jpg"),
              std::make_pair(std::string("/a/cat"), std::string(".jpg")));
    // A dot in a folder's name does not count, so a file without an extension gives an empty
    // second part.
    EXPECT_EQ(split_extension("/a.b/cat"),
              std::make_pair(std::string("/a.b/cat"), std::string("")));
    // A dot that starts the name belongs to the name, so a hidden file has no extension.
    EXPECT_EQ(split_extension("/a/.profile"),
              std::make_pair(std::string("/a/.profile"), std::string("")));
    // Only the part after the last dot is split off; joining both parts always gives the path
    // back.
    EXPECT_EQ(split_extension("/a/x.tar.gz"),
              std::make_pair(std::string("/a/x.tar"), std::string(".gz")));
}

// --- both popups on screen ---

TEST_F(FormatInsertMenuTest, PopupsScreenshots) {
    for (ToolbarMenuButton* button : {window().insert_button, window().format_button}) {
        ASSERT_NE(button, nullptr);
        button->popup();
        // The result is not used here; the expectation below reports a menu that never appeared.
        test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(button->menu())); });
        test::pump_events();
        EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(button->menu())));
        // A popup menu lives in a toplevel window of its own, so this captures the menu and not
        // the main window.
        GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(button->menu()));
        test::save_screenshot(popup,
                              button == window().insert_button ? "insert-popup" : "format-popup");
        // Closed before the next button's turn, so that the two menus are never open together.
        gtk_menu_popdown(button->menu());
        test::pump_events();
    }
}

}  // namespace
}  // namespace dayleaf
