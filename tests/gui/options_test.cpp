// The preferences dialog in a real window.
#include "gui/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/journal.h"
#include "gui/editor.h"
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

// Every label and check-button text of a row, in order, joined by "|".
std::string row_texts(GtkWidget* row) {
    // Looks at the row's direct children alone, so text nested in inner containers adds nothing.
    // GtkCheckButton derives from GtkButton, so the button branch takes check buttons and plain
    // buttons alike.
    std::string out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(row));
    for (GList* c = children; c != nullptr; c = c->next) {
        GtkWidget* w = GTK_WIDGET(c->data);
        const char* text = nullptr;
        if (GTK_IS_LABEL(w))
            text = gtk_label_get_text(GTK_LABEL(w));
        else if (GTK_IS_BUTTON(w))
            text = gtk_button_get_label(GTK_BUTTON(w));
        // rfind with position 0 tests for a prefix. Preview labels are left out because their text
        // can follow the current date. A label "Date format", an entry, a "Help" button and a
        // "Preview: ..." label give "Date format|Help".
        if (text != nullptr && *text != '\0' && std::string(text).rfind("Preview:", 0) != 0) {
            out += out.empty() ? "" : "|";
            out += text;
        }
    }
    // Frees the list, which belongs to the caller; the widgets stay with their container.
    g_list_free(children);
    return out;
}

// Gives the tests access to the preferences of a running main window. A test calls start() first,
// since options() and the helpers built on it go through that window.
class PreferencesTest : public test::MainWindowFixture {
  protected:
    void start(const std::string& config = "firstStart=0\n") {
        // Written before the window starts, so the journal folder exists and 2024-05-01 has an
        // entry when it is opened.
        tmp_.write("Travels/2024-05.txt", "1:\n  text: May day\n");
        MainWindowFixture::start(tmp_ / "Travels", "2024-05-01", config);
    }
    OptionsManager& options() { return *window().options_manager; }
    GtkDialog* options_dialog() { return options().dialog.dialog(); }

    // Opens the preferences, runs `act` on the shown dialog, answers
    // `response`.
    void with_preferences(const std::function<void()>& act, int response) {
        // Set up before the dialog opens, because the answer must already have been given when
        // on_options_dialog() returns.
        WhenShown answer([this] { return options_dialog(); },
                         [&](GtkDialog* dialog) {
                             // Runs before the response, so what act changed is in the widgets
                             // when OK or Cancel is handled.
                             act();
                             gtk_dialog_response(dialog, response);
                         });
        options().on_options_dialog();
        // Without this check, a dialog that never appeared would skip act and its expectations
        // unnoticed.
        EXPECT_TRUE(answer.done());
    }

    Strings rows() {
        Strings out;
        for (const auto& option : options().options)
            out.push_back(row_texts(option->widget()));
        return out;
    }
    // Finds a row by its config key. A key without a row throws, and so does a row of another type
    // than T, through the cast to a reference, so a caller never gets a null row.
    template <typename T>
    T& row(const std::string& key) {
        for (const auto& option : options().options) {
            if (option->option_name() == key)
                return dynamic_cast<T&>(*option);
        }
        throw std::runtime_error("no row " + key);
    }
    std::string editor_font() {
        // Reads the font from the view's Pango context, which its text is laid out with, not from
        // the config. The description belongs to the context, but the string made from it must be
        // freed here once it is copied.
        PangoContext* context =
            gtk_widget_get_pango_context(GTK_WIDGET(window().day_text_field->day_text_view()));
        PangoFontDescription* font = pango_context_get_font_description(context);
        gchar* name = pango_font_description_to_string(font);
        std::string out = name;
        g_free(name);
        return out;
    }
};

// The rows without the autostart row (the font known once the toolkit runs).
Strings rows_shown() {
    // Tests compare with both the texts and the number of these 11 entries, so adding, renaming or
    // moving a row means changing this list. A bar separates the label or button texts within one
    // row.
    return {
        "Switch between edit and preview mode automatically",
        "Search as you type",
        "Auto indent",
        "Check for new version at startup|Check now",
        "Edit font:|" + Editor::default_font() + "|Choose font ...",
        "Preview font:",
        "Date/Time format|Help",
        "Date format|Help",
        "Tags in cloud",
        "Exclude from cloud",
        "Include small words in cloud",
    };
}

TEST_F(PreferencesTest, ControlAltPOpensThem) {
    start();
    // A path with no file behind it keeps the autostart row out, so the count below does not
    // depend on what the machine has installed.
    options().installed_program = tmp_ / "not-installed";
    bool shown = false;
    WhenShown answer([this] { return options_dialog(); },
                     [&](GtkDialog* dialog) {
                         shown = true;
                         gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
                     });
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accelerator_parse("<Ctrl><Alt>p", &key, &mods);
    // Activates the accelerator on the window directly, so the test needs neither a real key press
    // nor keyboard focus.
    gtk_accel_groups_activate(G_OBJECT(window().main_frame), key, mods);
    test::run_until([&] { return shown; });
    EXPECT_TRUE(shown);
    // The option list is still filled after the dialog was answered, so it can be counted here.
    EXPECT_EQ(options().options.size(), rows_shown().size());
}

TEST_F(PreferencesTest, EveryRowOnceInOrderAtEveryOpening) {
    start();
    options().installed_program = tmp_ / "not-installed";
    Strings first;
    with_preferences([&] { first = rows(); }, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(first, rows_shown());
    Strings second;
    with_preferences([&] { second = rows(); }, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(second, rows_shown());
    // Counts the widgets really packed in the box. Rows left over from the first opening would
    // show up here even if the option list had been rebuilt correctly.
    GList* packed =
        gtk_container_get_children(GTK_CONTAINER(window().get_object<GtkWidget>("general_vbox")));
    EXPECT_EQ(g_list_length(packed), rows_shown().size())
        << "the rows of the first opening are gone";
    g_list_free(packed);

    // Installed, the autostart row comes first.
    options().installed_program = tmp_.write("bin/dayleaf", "");
    // An empty file is enough to count as the installed program; the row depends on the path in
    // installed_program.
    with_preferences([&] { first = rows(); }, GTK_RESPONSE_CANCEL);
    // Stops the test on a wrong size, because first[0] is read next.
    ASSERT_EQ(first.size(), rows_shown().size() + 1);
    EXPECT_EQ(first[0], "Load Dayleaf at startup");
}

TEST_F(PreferencesTest, OkStoresTheChangedValuesAndSavesThem) {
    start();
    with_preferences(
        [&] {
            gtk_toggle_button_set_active(row<TickOption>("autoSwitchMode").check_button(), TRUE);
            gtk_toggle_button_set_active(row<TickOption>("autoIndent").check_button(), FALSE);
            gtk_entry_set_text(row<TextOption>("previewFont").entry(), "Serif");
            gtk_entry_set_text(row<TextOption>("cloudIgnoreList").entry(), "the, #work");
            row<DateFormatOption>("dateTimeString").combo().set_active_text("%H:%M");
            // Out of range: refused, the spin button keeps its value.
            GtkSpinButton* tags = row<IntegerOption>("cloudMaxTags").spin_button();
            gtk_spin_button_set_value(tags, 50);
            // Changes the text of the entry without setting the spin button's value, as typing
            // does. The value 50 set just before is what OK must store, not 2000.
            gtk_entry_set_text(GTK_ENTRY(tags), "2000");
        },
        GTK_RESPONSE_OK);
    // Ticks are stored as the integers 1 and 0, which is also how they appear in the saved file.
    EXPECT_EQ(config().get("autoSwitchMode"), ConfigValue(1));
    EXPECT_EQ(config().get("autoIndent"), ConfigValue(0));
    EXPECT_EQ(config().get("previewFont").str(), "Serif");
    EXPECT_EQ(config().get("cloudIgnoreList").str(), "the, #work");
    EXPECT_EQ(config().get("dateTimeString").str(), "%H:%M");
    EXPECT_EQ(config().get("cloudMaxTags"), ConfigValue(50));
    EXPECT_FALSE(gtk_source_view_get_auto_indent(window().day_text_field->day_text_view()))
        << "auto indent applies at once";

    // The checks above read the config in memory. Saving before the file is read extends them to
    // what reaches the disk.
    journal_->save_to_disk();
    const std::string file = dayleaf::testing::TempDir::read(dirs_->config_file());
    for (const char* line : {"autoSwitchMode=1", "autoIndent=0", "previewFont=Serif",
                             "dateTimeString=%H:%M", "cloudMaxTags=50"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
}

TEST_F(PreferencesTest, CancelKeepsEverySettingAndTheFont) {
    // A font set in the config gives the test a known starting value to return to.
    start("firstStart=0\nmainFont=Monospace 11\n");
    EXPECT_EQ(editor_font(), "Monospace 11");
    // A copy, not a reference, so later changes to the config cannot alter what it is compared
    // with.
    const Config::Map before = config().entries();
    with_preferences(
        [&] {
            gtk_toggle_button_set_active(row<TickOption>("instantSearch").check_button(), FALSE);
            gtk_entry_set_text(row<TextOption>("previewFont").entry(), "Serif");
            // A font tried in the chooser shows in the editor at once.
            FontOption& font = row<FontOption>("mainFont");
            gtk_button_clicked(font.button());
            // A failed ASSERT returns from this lambda alone, so with_preferences() still answers
            // the dialog.
            ASSERT_NE(font.chooser(), nullptr);
            gtk_button_clicked(font.button());  // only shows the same chooser
            gtk_font_chooser_set_font(GTK_FONT_CHOOSER(font.chooser()), "Serif 15");
            gtk_dialog_response(font.chooser(), GTK_RESPONSE_OK);
            EXPECT_EQ(font.chooser(), nullptr);
            test::pump_events();
            // The new font is in effect before the preferences are answered, so Cancel has a
            // visible change to undo.
            EXPECT_EQ(editor_font(), "Serif 15");
        },
        GTK_RESPONSE_CANCEL);
    // The view takes a new font at its next style update.
    test::run_until([&] { return editor_font() == "Monospace 11"; }, 3000);
    EXPECT_EQ(editor_font(), "Monospace 11");
    // Compares the whole map, so a key that Cancel added or removed fails the test as well as a
    // changed value.
    EXPECT_EQ(config().entries(), before);
}

TEST_F(PreferencesTest, DateFormatPreview) {
    start();
    with_preferences(
        [&] {
            // The new variable hides the member function of the same name even in its own
            // initializer, hence this->.
            DateFormatOption& row = this->row<DateFormatOption>("exportDateFormat");
            row.combo().set_active_text("%Y");
            EXPECT_EQ(std::string(gtk_label_get_text(row.preview())),
                      "Preview: " + std::to_string(Date::today().year));
            // %Q is not a standard strftime conversion. The preview reports it, but OK is still
            // accepted and the text is kept.
            row.combo().set_active_text("%Q");
            EXPECT_EQ(std::string(gtk_label_get_text(row.preview())),
                      "Preview: Incorrect date format");
        },
        GTK_RESPONSE_OK);
    EXPECT_EQ(config().get("exportDateFormat").str(), "%Q") << "stored as typed";
}

TEST_F(PreferencesTest, AutostartFileFollowsTheTick) {
    start();
    options().installed_program = tmp_.write("bin/dayleaf", "");
    const std::string file = tmp_ / "home/.config/autostart/dayleaf.desktop";
    with_preferences(
        [&] {
            // No autostart file has been written yet, so the row must open unticked.
            EXPECT_FALSE(gtk_toggle_button_get_active(
                dynamic_cast<TickOption&>(*options().options[0]).check_button()));
        },
        GTK_RESPONSE_CANCEL);
    // Opens the dialog anew for each call and looks the row up inside it. With a program installed
    // the autostart row is the first, so index 0 finds it.
    auto tick = [&](bool on, int response) {
        with_preferences(
            [&] {
                gtk_toggle_button_set_active(
                    dynamic_cast<TickOption&>(*options().options[0]).check_button(), on);
            },
            response);
    };
    // The same tick is answered with Cancel and then OK, which shows that the file is written on
    // OK and not when the box is ticked.
    tick(true, GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(path_exists(file));
    tick(true, GTK_RESPONSE_OK);
    ASSERT_TRUE(is_regular_file(file));
    // The program's own desktop entry.
    EXPECT_EQ(dayleaf::testing::TempDir::read(file),
              dayleaf::testing::TempDir::read(std::string(DAYLEAF_SOURCE_DATA_DIR) +
                                              "/desktop/dayleaf.desktop"));

    // An entry the user edited stays as it is.
    tmp_.write("home/.config/autostart/dayleaf.desktop", "edited");
    // The file now holds "edited", and confirming the tick again must not replace it with the
    // program's entry.
    tick(true, GTK_RESPONSE_OK);
    EXPECT_EQ(dayleaf::testing::TempDir::read(file), "edited");

    // Unticking removes the file even though its content was edited.
    tick(false, GTK_RESPONSE_OK);
    EXPECT_FALSE(path_exists(file));
}

TEST_F(PreferencesTest, Screenshot) {
    start();
    options().installed_program = tmp_.write("bin/dayleaf", "");
    with_preferences(
        [&] {
            // Taken inside act, while the dialog is still on screen. The program counts as
            // installed here, so the picture includes the autostart row.
            EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(options_dialog()),
                                               test::themed_name("preferences"))
                             .empty());
        },
        GTK_RESPONSE_CANCEL);
}

}  // namespace
}  // namespace dayleaf
