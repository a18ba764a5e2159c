// The main menu in the program's window: its menus, items, accelerators and
// tooltips, the journal flows (new, open, save as) with their refusals, the
// help page, the project pages, and the edit actions in both modes.
#include "gui/main_menu_bar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "gui/custom_list_view.h"
#include "gui/info.h"
#include "gui/main_window.h"
#include "journal/day.h"
#include "main_window_fixture.h"
#include "support/fault_disk.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/urls.h"
#include "web_test_util.h"

namespace dayleaf {
namespace {

using test::DialogAnswer;
using test::month_file;

// Adds menu helpers to the window fixture. A test calls start() first, because menu(), action()
// and the other helpers reach into a window that exists only from then on. An action that opens a
// modal dialog blocks in that dialog's loop, so its answer has to be armed before the action runs;
// choose() shows the order.
class MainMenuBarTest : public test::MainWindowFixture {
  protected:
    void SetUp() override {
        // Nothing leaves the test: pages are recorded, not opened.
        Launcher fake;
        // The page is the first argument after the program name, so a spawned command needs at
        // least two elements. All three functions fill the same list, and a test need not know
        // which one was used.
        fake.spawn = [this](const std::vector<std::string>& argv) { browsed.push_back(argv[1]); };
        fake.browser = [this](const std::string& uri) { browsed.push_back(uri); };
        fake.shell_open = [this](const std::string& uri) { browsed.push_back(uri); };
        // The fake's lambdas point at this fixture, so the launcher must not outlast it; the old
        // one is kept for TearDown() to put back.
        previous_launcher_ = set_launcher(fake);
    }
    void TearDown() override {
        // The journal goes first, while the fake is still in place, so a page opened during
        // shutdown would be recorded and not reach a real browser.
        test::MainWindowFixture::TearDown();
        set_launcher(previous_launcher_);
    }

    MainMenuBar& menu() { return *window().menubar_manager; }
    // GTK returns null for a name that the group does not hold.
    GtkAction* action(const std::string& name) {
        return gtk_action_group_get_action(menu().action_group(), name.c_str());
    }
    // GTK ignores the activation of an insensitive action, so this does no more than the menu item
    // could. If the action runs a modal dialog, the call returns after the dialog is answered.
    void activate(const std::string& name) {
        gtk_action_activate(action(name));
        test::pump_events();
    }
    GtkDialog* dir_chooser() { return window().get_object<GtkDialog>("dir_chooser"); }
    // Points the shown directory chooser at `dir`, as a user who went there.
    void go_to(const std::string& dir) {
        auto* chooser = GTK_FILE_CHOOSER(dir_chooser());
        gtk_file_chooser_set_current_folder(chooser, dir.c_str());
        // The chooser changes its folder asynchronously, and an OK sent at once could still report
        // the old one. The outcome of the wait is not checked here; a timeout shows in the
        // caller's checks on the journal directory.
        test::run_until([&] {
            GCharPtr chosen(gtk_file_chooser_get_filename(chooser));
            return to_string(chosen) == dir;
        });
    }
    // Runs the action while the directory chooser answers OK with `dir`.
    void choose(const std::string& name, const std::string& dir) {
        // Armed before activate(), which does not return while the chooser waits. DialogAnswer
        // looks every 20 ms and gives up after 250 tries, about five seconds; answered() is then
        // false.
        DialogAnswer ok(dir_chooser(), GTK_RESPONSE_OK, [&] { go_to(dir); });
        activate(name);
        EXPECT_TRUE(ok.answered());
    }
    std::string error_shown() { return window().infobar->message_text(); }
    static std::string read(const std::string& path) {
        return dayleaf::testing::TempDir::read(path);
    }

    // The pages asked for, in order, whichever launcher function was called.
    std::vector<std::string> browsed;

  private:
    Launcher previous_launcher_;
};

TEST_F(MainMenuBarTest, EveryMenuAndItemHasItsPath) {
    start(journal_with_days());
    // Paths are built from the names in the UI definition, not from the visible labels: the menu
    // labelled "_Help" is found as HelpMenu.
    const char* items[] = {
        "Journal/New",        "Journal/Open",       "Journal/Save",
        "Journal/SaveAs",     "Journal/Export",     "Journal/Backup",
        "Journal/Statistics", "Journal/Quit",       "Edit/Undo",
        "Edit/Redo",          "Edit/Cut",           "Edit/Copy",
        "Edit/Paste",         "Edit/Fullscreen",    "Edit/Find",
        "Edit/CheckSpelling", "Edit/Options",       "InsertMenuBar",
        "FormatMenuBar",      "HelpMenu/Help",      "HelpMenu/GiveFeedback",
        "HelpMenu/Donate",    "HelpMenu/Translate", "HelpMenu/ReportBug",
        "HelpMenu/Info",
    };
    for (const char* item : items) {
        std::string path = std::string("/MainMenuBar/") + item;
        EXPECT_NE(gtk_ui_manager_get_widget(window().uimanager, path.c_str()), nullptr) << path;
    }
    // The menus in their order, the menu bar at the top of the window.
    GtkWidget* bar = menu().get_menu_bar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> labels;
    // The list belongs to the caller and is freed below; the menu items in it stay with the bar.
    GList* children = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* l = children; l; l = l->next) {
        // The label keeps its mnemonic underscore, so the expected texts carry it too.
        labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
    }
    g_list_free(children);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"_Journal", "_Edit", "_Insert", "_Format", "_Help"}));
    EXPECT_EQ(gtk_widget_get_parent(bar), window().get_object<GtkWidget>("vbox3"));

    // Labels, tooltips on the menu items, and the action group in front.
    const std::vector<std::tuple<const char*, const char*, const char*>> texts = {
        {"SaveAs", "Save As",
         "Save journal at a new location. The old journal files will also be saved"},
        {"Backup", "_Backup", "Save all the data in a zip archive"},
        {"Statistics", "S_tatistics", "Show some statistics about the journal"},
        {"Quit", "Quit", "Shutdown Dayleaf. It will not be sent to the tray."},
        {"CheckSpelling", "Spell Check", "Underline misspelled words"},
        {"Options", "Preferences", nullptr},
        {"Help", "Contents", "Open the Dayleaf documentation"},
        {"ReportBug", "Report a Problem", "Fill out a short form about the problem"},
        {"Info", "About", nullptr},
    };
    // A null tooltip in the table means that the item must have none, which reads back as an empty
    // string.
    for (const auto& [name, label, tooltip] : texts) {
        EXPECT_STREQ(gtk_action_get_label(action(name)), label) << name;
        // This list belongs to the action and must not be freed. The tooltip is read from its
        // first proxy widget.
        GSList* proxies = gtk_action_get_proxies(action(name));
        ASSERT_NE(proxies, nullptr) << name;
        GCharPtr shown(gtk_widget_get_tooltip_markup(GTK_WIDGET(proxies->data)));
        EXPECT_EQ(to_string(shown), tooltip ? tooltip : "") << name;
    }
    // The UI manager owns this list as well. The group at its head is asked first when a name is
    // looked up, so the main menu's actions win over groups behind it.
    GList* groups = gtk_ui_manager_get_action_groups(window().uimanager);
    EXPECT_STREQ(gtk_action_group_get_name(GTK_ACTION_GROUP(groups->data)), "MainMenuActionGroup");
}

// Screenshots of the window with each menu open, for a human to look at.
TEST_F(MainMenuBarTest, MenusOpenInTheWindow) {
    start(journal_with_days());
    GtkWidget* frame = GTK_WIDGET(window().main_frame);
    // The picture is cut from the root window at 0,0 with 1024 by 700 pixels, so the window is
    // moved and sized to fill just that area.
    gtk_window_move(window().main_frame, 0, 0);
    gtk_window_resize(window().main_frame, 1024, 700);
    test::wait_until_drawn(frame);
    GtkMenuShell* bar = GTK_MENU_SHELL(menu().get_menu_bar());
    for (const char* name : {"Journal", "Edit", "HelpMenu"}) {
        std::string path = std::string("/MainMenuBar/") + name;
        GtkWidget* item = gtk_ui_manager_get_widget(window().uimanager, path.c_str());
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        // Selecting an item of the bar opens its submenu, as a click would.
        gtk_menu_shell_select_item(bar, item);
        EXPECT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(submenu); })) << name;
        // The condition is never true, so this simply lets the main loop run for its full 300 ms.
        // A mapped menu need not be painted yet.
        test::run_until([] { return false; }, 300);
        // The open menu is a window of its own: take the screen.
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 1024, 700);
        ASSERT_NE(shot, nullptr);
        std::string dir = std::string(DAYLEAF_BINARY_DIR) + "/screenshots";
        g_mkdir_with_parents(dir.c_str(), 0755);
        std::string file = dir + "/" + test::themed_name(std::string("menu-") + name) + ".png";
        gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        // Closes the menu before the next one opens, so that two menus do not end up in one
        // picture.
        gtk_menu_shell_deactivate(bar);
        test::pump_events();
    }
}

TEST_F(MainMenuBarTest, EveryAcceleratorIsBound) {
    start(journal_with_days());
    const std::pair<const char*, const char*> accelerators[] = {
        {"New", "<Ctrl>n"},           {"Open", "<Ctrl>o"},     {"Save", "<Ctrl>s"},
        {"SaveAs", "<Ctrl><Shift>s"}, {"Export", "<Ctrl>e"},   {"Quit", "<Ctrl>q"},
        {"Undo", "<Ctrl>z"},          {"Redo", "<Ctrl>y"},     {"Cut", "<Ctrl>x"},
        {"Copy", "<Ctrl>c"},          {"Paste", "<Ctrl>v"},    {"Fullscreen", "F11"},
        {"Find", "<Ctrl>f"},          {"CheckSpelling", "F7"}, {"Options", "<Ctrl><Alt>p"},
        {"Help", "<Ctrl>h"},
    };
    for (const auto& [name, accelerator] : accelerators) {
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        // Both sides are compared as key value and modifiers, not as text: "<Ctrl><Shift>s"
        // becomes the key s with the Control and Shift masks.
        gtk_accelerator_parse(accelerator, &key, &mods);
        GtkAccelKey bound{};
        // GTK files an action's accelerator under this path, made of the group name and the action
        // name. Renaming either one breaks the lookup.
        std::string path = std::string("<Actions>/MainMenuActionGroup/") + name;
        // A known path may still have no key, so finding the entry is not enough and the key and
        // modifiers are compared too.
        ASSERT_TRUE(gtk_accel_map_lookup_entry(path.c_str(), &bound)) << name;
        EXPECT_EQ(bound.accel_key, key) << name;
        EXPECT_EQ(bound.accel_mods, mods) << name;
    }
    // And the window answers them: F11 and Ctrl+S, for instance.
    press("F11");
    EXPECT_TRUE(window().is_fullscreen);
    press("F11");
    EXPECT_FALSE(window().is_fullscreen);
    window().set_day_text("Saved by the key");
    // The file is read right after the key press, so the save must be complete by the time the
    // pending events have run.
    press("<Ctrl>s");
    EXPECT_NE(read(tmp_ / "Travels/2024-05.txt").find("Saved by the key"), std::string::npos);
}

TEST_F(MainMenuBarTest, ComponentsNotBuiltYetChangeNothing) {
    start(journal_with_days());
    // The action must exist and do no harm when activated: the month file keeps its exact content
    // and the shown day its text.
    for (const char* name : {"Export"}) {
        activate(name);
    }
    EXPECT_EQ(read(tmp_ / "Travels/2024-05.txt"),
              month_file({{1, "May day"}, {10, "Lake"}, {31, "End"}}));
    EXPECT_EQ(window().get_day_text(), "May day");
}

// The edit is not saved before the dialog opens, so the figures prove that the text on screen is
// counted in place of the stored "May day".
TEST_F(MainMenuBarTest, StatisticsCountTheJournalWithTheEditsOnScreen) {
    start(journal_with_days());
    window().set_day_text("May day, edited now");
    DialogAnswer close(window().stats_dialog, GTK_RESPONSE_CLOSE);
    activate("Statistics");
    EXPECT_TRUE(close.answered());
    // Flattens a list into "label: value" strings. It is called after the dialog has closed, so
    // the lists must keep their rows until then.
    auto rows = [](const CustomListView& list) {
        std::vector<std::string> out;
        GtkTreeModel* model = GTK_TREE_MODEL(list.list_store());
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
             ok = gtk_tree_model_iter_next(model, &iter)) {
            gchar* label = nullptr;
            gchar* value = nullptr;
            // The model hands out fresh copies of both strings, which the GCharPtr objects on the
            // next line take over and free.
            gtk_tree_model_get(model, &iter, 0, &label, 1, &value, -1);
            out.push_back(to_string(GCharPtr(label)) + ": " + to_string(GCharPtr(value)));
        }
        return out;
    };
    // "May day, edited now" has 4 words. Letters counts every character, with spaces and the
    // comma: 3+1+4+1+6+1+3 = 19.
    EXPECT_EQ(rows(*window().day_list),
              (std::vector<std::string>{"Words: 4", "Lines: 1", "Letters: 19"}));
    // The other days add "Spring walk", "Lake", "End" and "June": 4+2+1+1+1 = 9 words and
    // 19+11+4+3+4 = 41 characters. April 20 to June 2 is 11+31+2 = 44 days with both ends counted,
    // 9/5 gives 1.8 words a day, and 5/44 gives 11.36%.
    EXPECT_EQ(rows(*window().overall_list),
              (std::vector<std::string>{"Words: 9", "Distinct Words: 9", "Edited Days: 5",
                                        "Letters: 41", "Days between first and last Entry: 44",
                                        "Average number of Words: 1.8",
                                        "Percentage of edited Days: 11.36%"}));
}

TEST_F(MainMenuBarTest, FindFocusesTheSearchEntry) {
    start(journal_with_days());
    // The focus starts in the editor, so finding it in the search entry afterwards is the action's
    // doing.
    gtk_widget_grab_focus(GTK_WIDGET(window().day_text_field->day_text_view()));
    activate("Find");
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(window().search_box->entry())));
}

// --- journal flows ---------------------------------------------------------

TEST_F(MainMenuBarTest, JournalDirectoriesThatAreRefused) {
    start(journal_with_days());
    tmp_.write("hidden/.keep", "");
    tmp_.write("full/notes.txt", "x");
    std::filesystem::create_directories(tmp_ / "empty");
    tmp_.write("other/readme.txt", "no months here");
    const std::string cannot_use = "You cannot use this directory for your journal: ";
    // One refusal each: the action to run, the directory to choose and the message expected in the
    // bar. Travels is refused for New because the open journal's own files make it non-empty.
    struct Case {
        const char* action;
        std::string dir;
        std::string message;
    } cases[] = {
        // A hidden file makes a directory non-empty too.
        {"New", tmp_ / "hidden", "Please select an empty directory."},
        {"SaveAs", tmp_ / "full", "Please select an empty directory."},
        {"New", tmp_ / "Travels", "Please select an empty directory."},
        {"Open", tmp_ / "empty", "This directory contains no journal files: " + tmp_ / "empty"},
        {"Open", tmp_ / "other", "This directory contains no journal files: " + tmp_ / "other"},
        // The program's own directory is no place for a journal.
        {"New", tmp_ / "home/.dayleaf", cannot_use + tmp_ / "home/.dayleaf"},
    };
    // An unsaved edit, to show that a refused directory costs the user no text.
    window().set_day_text("Kept");
    for (const Case& c : cases) {
        gtk_widget_hide(window().infobar->widget());
        choose(c.action, c.dir);
        EXPECT_EQ(error_shown(), c.message) << c.action << " " << c.dir;
        EXPECT_EQ(window().infobar->title_text(), "Wrong directory");
        // A refusal must come before the switch: the journal still points at its old directory.
        EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Travels") << c.dir;
    }
    EXPECT_EQ(window().get_day_text(), "Kept");
    // The refused directory must not have received a month file either.
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "empty/2024-05.txt"));

    // Cancelling the chooser changes nothing and says nothing.
    gtk_widget_hide(window().infobar->widget());
    // Here the bar's visibility is what counts, which is why it was hidden just before. The files
    // are not compared, because SaveAs from the menu saves in place before it asks.
    for (const char* name : {"New", "Open", "SaveAs"}) {
        DialogAnswer cancel(dir_chooser(), GTK_RESPONSE_CANCEL);
        activate(name);
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_FALSE(gtk_widget_get_visible(window().infobar->widget()));
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Travels");
    EXPECT_EQ(window().get_day_text(), "Kept");
}

TEST_F(MainMenuBarTest, NewAndOpenSaveTheOldJournalAndSwitch) {
    // No first start: a new journal gets no example days.
    start(journal_with_days(), "2024-05-01", "firstStart=0\n");
    tmp_.write("Other/2023-01.txt", month_file({{5, "Snow"}}));
    std::filesystem::create_directories(tmp_ / "Fresh");
    window().set_day_text("Edited before leaving");

    // Leaving through New has to save the edit in the old directory first, then start with no days
    // in the new one.
    choose("New", tmp_ / "Fresh");
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Fresh");
    EXPECT_NE(read(tmp_ / "Travels/2024-05.txt").find("Edited before leaving"), std::string::npos);
    EXPECT_NE(title().find("Fresh"), std::string::npos) << title();
    EXPECT_TRUE(journal_->days().empty());

    // Open starts from the empty journal that New left behind, so the day found below can come
    // only from the files in Other.
    choose("Open", tmp_ / "Other");
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Other");
    EXPECT_EQ(journal_->get_day(Date{2023, 1, 5}).text(), "Snow");
    // The switch is also written to the configuration, under dataDir.
    EXPECT_EQ(journal_->config().get("dataDir").str(), tmp_ / "Other");
}

TEST_F(MainMenuBarTest, SaveAsFromTheMenuSavesInPlaceThenMovesTheJournal) {
    start(journal_with_days());
    std::filesystem::create_directories(tmp_ / "Moved");
    window().set_day_text("Written twice");
    // Kept to compare later: April has no edit, so its file in the old place must still read the
    // same after the save.
    std::string april = read(tmp_ / "Travels/2024-04.txt");

    // Only May was edited, yet the new directory needs all three months. Writing just the changed
    // ones would leave the moved journal incomplete.
    choose("SaveAs", tmp_ / "Moved");
    // The old place got the edit first, and keeps its files.
    EXPECT_NE(read(tmp_ / "Travels/2024-05.txt").find("Written twice"), std::string::npos);
    EXPECT_EQ(read(tmp_ / "Travels/2024-04.txt"), april);
    // The new place holds every month and is the open journal now.
    for (const char* month : {"2024-04.txt", "2024-05.txt", "2024-06.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(tmp_ / "Moved/" + month)) << month;
    }
    EXPECT_NE(read(tmp_ / "Moved/2024-05.txt").find("Written twice"), std::string::npos);
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Moved");
    EXPECT_NE(title().find("Moved"), std::string::npos) << title();
    EXPECT_EQ(window().get_day_text(), "Written twice");
}

TEST_F(MainMenuBarTest, SaveErrorDialogOkSavesTheJournalElsewhere) {
    start(journal_with_days());
    std::filesystem::create_directories(tmp_ / "Rescue");
    window().set_day_text("Rescued");
    // The journal directory turns into a file: nothing can be written there.
    std::filesystem::remove_all(tmp_ / "Travels");
    tmp_.write("Travels", "not a directory");

    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    {
        // Both answers are armed before exit(), which blocks through both dialogs in turn: the
        // save error first, then the chooser that its OK leads to. Their five seconds run from
        // here, so the chooser has to appear within them as well.
        DialogAnswer ok(dialog, GTK_RESPONSE_OK);
        DialogAnswer choose_dir(dir_chooser(), GTK_RESPONSE_OK, [&] { go_to(tmp_ / "Rescue"); });
        journal_->exit();
        EXPECT_TRUE(ok.answered());
        EXPECT_TRUE(choose_dir.answered());
    }
    // The program stays, now on the new place, with every month there.
    EXPECT_FALSE(journal_->is_allowed_to_exit());
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Rescue");
    EXPECT_NE(read(tmp_ / "Rescue/2024-05.txt").find("Rescued"), std::string::npos);
    // April was not edited and its old file is gone, so it must have been written from the days
    // held in memory.
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "Rescue/2024-04.txt"));
    EXPECT_EQ(read(tmp_ / "Travels"), "not a directory");
    EXPECT_EQ(window().get_day_text(), "Rescued");
}

// The menu item saves in place first. That fails here, and the error dialog's OK already leads to
// the chooser, so the menu item must not go on to ask for a directory again.
TEST_F(MainMenuBarTest, SaveAsFromTheMenuAsksOnceWhenTheOldPlaceFails) {
    start(journal_with_days());
    std::filesystem::create_directories(tmp_ / "Rescue");
    window().set_day_text("Asked once");
    std::filesystem::remove_all(tmp_ / "Travels");
    tmp_.write("Travels", "not a directory");
    int shown = 0;
    // Counts how often the chooser is shown. The counter is declared before the connection because
    // the handler refers to it.
    Connection count(dir_chooser(),
                     connect<void(GtkWidget*)>(dir_chooser(), "show", [&](GtkWidget* chooser) {
                         // A second question would wait for an answer: give it one.
                         if (++shown > 1) {
                             // The response is put off to an idle callback: sent from inside the
                             // show signal, it could come before the dialog's loop is waiting for
                             // it. The callback removes itself after one run.
                             g_idle_add(
                                 [](gpointer d) -> gboolean {
                                     gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
                                     return G_SOURCE_REMOVE;
                                 },
                                 chooser);
                         }
                     }));
    {
        DialogAnswer ok(window().get_object<GtkDialog>("save_error_dialog"), GTK_RESPONSE_OK);
        DialogAnswer choose_dir(dir_chooser(), GTK_RESPONSE_OK, [&] { go_to(tmp_ / "Rescue"); });
        activate("SaveAs");
        EXPECT_TRUE(ok.answered());
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Rescue");
    EXPECT_NE(read(tmp_ / "Rescue/2024-05.txt").find("Asked once"), std::string::npos);
}

TEST_F(MainMenuBarTest, ASaveAsThatFailsKeepsTheJournalAndItsEdits) {
    start(journal_with_days());
    window().set_day_text("Not lost");
    auto* dialog = window().get_object<GtkDialog>("save_error_dialog");
    // The new place is full.
    dayleaf::testing::FaultDisk disk;
    // The fault concerns the directory Full alone; the save into Travels at the end of the test
    // goes through the same disk and has to succeed.
    disk.arm(dayleaf::testing::FaultDisk::Op::kWrite, ENOSPC, "Full");
    journal_->set_disk(disk);
    std::filesystem::create_directories(tmp_ / "Full");
    {
        // The order of events is the reverse of the rescue test: the chooser comes first, then the
        // error dialog when writing to the chosen place fails. Cancel there gives up the move.
        DialogAnswer choose_dir(dir_chooser(), GTK_RESPONSE_OK, [&] { go_to(tmp_ / "Full"); });
        DialogAnswer cancel(dialog, GTK_RESPONSE_CANCEL);
        // As from the save-error dialog: no save in place first.
        window().menubar_manager->on_save_as_menu_item_activate(nullptr);
        EXPECT_TRUE(choose_dir.answered());
        EXPECT_TRUE(cancel.answered());
    }
    // After the failure the journal must be back on its old directory, with the edit on screen and
    // the old file still without it.
    EXPECT_EQ(journal_->dirs().data_dir, tmp_ / "Travels");
    EXPECT_EQ(window().get_day_text(), "Not lost");
    EXPECT_EQ(read(tmp_ / "Travels/2024-05.txt"),
              month_file({{1, "May day"}, {10, "Lake"}, {31, "End"}}));
    // A later ordinary save must still write the edit, so the failed attempt may not have marked
    // it as saved.
    journal_->save_to_disk();
    EXPECT_NE(read(tmp_ / "Travels/2024-05.txt").find("Not lost"), std::string::npos);
}

// --- help and project pages --------------------------------------------------

TEST_F(MainMenuBarTest, HelpWritesThePageAndItsSourceIntoTheTempDirectory) {
    start(journal_with_days());
    press("<Ctrl>h");
    std::string temp = journal_->dirs().temp_dir();
    // Fatal when it fails, because the next line reads the first element.
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0], "file://" + temp + "/help.html");
    std::string html = read(temp + "/help.html");
    EXPECT_NE(html.find("Dayleaf Documentation"), std::string::npos);
    // The link is relative, so source.txt must lie beside help.html in the same directory.
    EXPECT_NE(html.find("href=\"source.txt\""), std::string::npos);
    EXPECT_NE(html.find("id=\"clouds\""), std::string::npos);
    EXPECT_FALSE(read(temp + "/source.txt").empty());
}

TEST_F(MainMenuBarTest, ProjectPagesOpenInTheBrowser) {
    start(journal_with_days());
    for (const char* name : {"GiveFeedback", "Donate", "Translate", "ReportBug"}) {
        activate(name);
    }
    ASSERT_EQ(browsed.size(), 4u);
    for (const std::string& uri : browsed) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(uri.rfind("https://", 0), 0u) << uri;
    }
}

TEST_F(MainMenuBarTest, AboutDialogShowsTheProgram) {
    start(journal_with_days());
    auto* about = window().get_object<GtkAboutDialog>("about_dialog");
    bool shown_with_logo = false;
    {
        // Answers as if the window manager had closed the dialog. The logo is read in the prepare
        // step, while the dialog is on screen, and the flag lives outside the block so that it can
        // be checked afterwards.
        DialogAnswer close(GTK_DIALOG(about), GTK_RESPONSE_DELETE_EVENT, [&] {
            shown_with_logo = gtk_about_dialog_get_logo(about) != nullptr;
            test::save_screenshot(GTK_WIDGET(about), "about_dialog");
        });
        activate("Info");
        EXPECT_TRUE(close.answered());
    }
    EXPECT_TRUE(shown_with_logo);
    EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Dayleaf");
    EXPECT_STREQ(gtk_about_dialog_get_comments(about), "A Desktop Journal");
    EXPECT_EQ(gtk_about_dialog_get_license_type(about), GTK_LICENSE_GPL_2_0);
    EXPECT_NE(gtk_about_dialog_get_authors(about), nullptr);
    // The dialog is hidden on closing, not destroyed, so its properties can still be read above
    // and it can be shown again.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(about)));
}

// --- editing -----------------------------------------------------------------

TEST_F(MainMenuBarTest, PreviewModeSwitchesCutAndPasteOffAsActions) {
    start(journal_with_days());
    // True switches to the preview. The text cannot be edited there, so the four actions that
    // would change it go insensitive, while Copy stays usable.
    window().change_mode(true);
    for (const char* name : {"Cut", "Paste", "Undo", "Redo"}) {
        EXPECT_FALSE(gtk_action_is_sensitive(action(name))) << name;
    }
    EXPECT_TRUE(gtk_action_is_sensitive(action("Copy")));
    // A day shown under the preview brings no undo history with it.
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(window().day_text_field->day_text_buffer());
    // Changes the buffer behind the preview, which would normally make Undo available.
    gtk_text_buffer_insert_at_cursor(buffer, "hidden edit", -1);
    test::pump_events();
    EXPECT_FALSE(gtk_action_is_sensitive(action("Undo")));

    window().change_mode(false);
    // Undo is back because the buffer now has an edit to take back. Redo is left out: nothing has
    // been undone yet.
    for (const char* name : {"Cut", "Paste", "Undo"}) {
        EXPECT_TRUE(gtk_action_is_sensitive(action(name))) << name;
    }
}

TEST_F(MainMenuBarTest, SpellCheckToggleIsRemembered) {
    start(journal_with_days(), "2024-05-01", "spellcheck=0\n");
    auto* toggle = GTK_TOGGLE_ACTION(action("CheckSpelling"));
    EXPECT_FALSE(gtk_toggle_action_get_active(toggle));
    press("F7");
    // Asks the editor for its real state, since turning the check on may fail. The menu tick and
    // the configuration are then held against that answer and not against a fixed value.
    bool on = window().day_text_field->is_spell_check_enabled();
    // Without dictionaries the item cannot stay ticked; both ways the
    // configuration follows what the editor does.
    EXPECT_EQ(gtk_toggle_action_get_active(toggle), on);
    EXPECT_EQ(journal_->config().get("spellcheck").as_int(), on ? 1 : 0);
    // Ends switched off on both paths: a working check is turned off, and one that could not start
    // fails again.
    press("F7");
    EXPECT_FALSE(gtk_toggle_action_get_active(toggle));
    EXPECT_FALSE(window().day_text_field->is_spell_check_enabled());
    EXPECT_EQ(journal_->config().get("spellcheck").as_int(), 0);
}

TEST_F(MainMenuBarTest, ClipboardGoesToTheFocusedWidgetOnly) {
    start(journal_with_days());
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // A marker text: if it is still there later, nothing was copied.
    gtk_clipboard_set_text(clipboard, "before", -1);
    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(window().day_text_field->day_text_buffer());
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // The whole day stays selected in the editor while the focus moves away. A Copy wrongly sent
    // there would overwrite the marker, and a Paste would replace the text.
    gtk_text_buffer_select_range(buffer, &start, &end);

    // The tag pane has no clipboard: Copy and Paste leave everything alone.
    gtk_widget_grab_focus(window().get_object<GtkWidget>("categories_tree_view"));
    activate("Copy");
    activate("Paste");
    GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
    EXPECT_EQ(to_string(text), "before");
    EXPECT_EQ(window().get_day_text(), "May day");

    // The editor focused: the selection goes to the clipboard and back.
    gtk_widget_grab_focus(GTK_WIDGET(window().day_text_field->day_text_view()));
    activate("Cut");
    EXPECT_EQ(window().get_day_text(), "");
    text.reset(gtk_clipboard_wait_for_text(clipboard));
    EXPECT_EQ(to_string(text), "May day");
    // The first paste restores the cut text and leaves the cursor behind it, so the second one
    // appends: "May day" twice without a space.
    activate("Paste");
    activate("Paste");
    EXPECT_EQ(window().get_day_text(), "May dayMay day");
}

TEST_F(MainMenuBarTest, CopyInPreviewCopiesThePreviewSelection) {
    start(journal_with_days(), "2024-05-10");
    if (!window().internal_preview()) {
        GTEST_SKIP() << "no internal preview";
    }
    gtk_button_clicked(window().get_object<GtkButton>("preview_button"));
    WebKitWebView* view = window().html_editor->web_view();
    // The page loads in WebKit's own process, so the wait is generous, up to 20 seconds, and fatal
    // if it fails.
    ASSERT_TRUE(test::run_until([&] { return !webkit_web_view_is_loading(view); }, 20000));
    test::run_until([] { return false; }, 300);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "before", -1);
    // The command runs asynchronously in the web process and reports no completion here, hence the
    // fixed pause before the copy.
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    test::run_until([] { return false; }, 300);
    press("<Ctrl>c");
    std::string copied;
    // The copy is asynchronous too: the clipboard is polled for up to 10 seconds until the marker
    // has gone.
    test::run_until(
        [&] {
            GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
            copied = to_string(text);
            return copied != "before";
        },
        10000);
    // The selection covers the whole page, which may hold more than the day's text, so the test
    // looks for "Lake" inside it.
    EXPECT_NE(copied.find("Lake"), std::string::npos) << copied;
    EXPECT_EQ(window().get_day_text(), "Lake");
}

}  // namespace
}  // namespace dayleaf
