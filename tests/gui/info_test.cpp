/*
 * Puts the message bar into a real GTK window and checks what a user would see after
 * show_message(): visibility, title, message, icon and colour. Every test gets a fresh bar that
 * SetUp() has packed into a shown window, and TearDown() destroys that window. The checks read the
 * state back through the bar's getters and GTK's own info bar functions, straight after the call.
 */
#include "gui/info.h"

#include <gtest/gtest.h>

#include "gui_test_util.h"

namespace dayleaf {
namespace {

class InfoTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window_), info_.widget());
        // This shows the children as well, so the first test also proves that the bar stays hidden
        // when its window is shown with everything in it.
        gtk_widget_show_all(window_);
    }
    void TearDown() override { gtk_widget_destroy(window_); }

    Info info_;
    GtkWidget* window_ = nullptr;
};

TEST_F(InfoTest, HiddenUntilTheFirstMessage) {
    EXPECT_FALSE(gtk_widget_get_visible(info_.widget()));
    info_.show_message("Error", "The journal could not be saved", MessageType::kError);
    EXPECT_TRUE(gtk_widget_get_visible(info_.widget()));
    EXPECT_EQ(info_.title_text(), "Error");
    EXPECT_EQ(info_.message_text(), "The journal could not be saved");
    EXPECT_EQ(info_.icon_name(), "dialog-error");
    EXPECT_EQ(gtk_info_bar_get_message_type(GTK_INFO_BAR(info_.widget())), GTK_MESSAGE_ERROR);
}

TEST_F(InfoTest, WithoutTitleTheMessageIsTheBoldTitle) {
    info_.show_message("", "Only dates after 1900 are supported.", MessageType::kInfo);
    EXPECT_EQ(info_.title_text(), "Only dates after 1900 are supported.");
    EXPECT_EQ(info_.message_text(), "");
    EXPECT_EQ(info_.icon_name(), "dialog-information");
}

// A warning stays in the bar like an error, in the warning colours.
TEST_F(InfoTest, WarningHasItsOwnIconAndColour) {
    info_.show_message("Another program changed the journal too", "May 2024",
                       MessageType::kWarning);
    EXPECT_TRUE(gtk_widget_get_visible(info_.widget()));
    EXPECT_EQ(info_.icon_name(), "dialog-warning");
    EXPECT_EQ(gtk_info_bar_get_message_type(GTK_INFO_BAR(info_.widget())), GTK_MESSAGE_WARNING);
}

// Directory names reach the bar unescaped; they must still be readable.
TEST_F(InfoTest, TextThatIsNoMarkupIsShownLiterally) {
    // The bare ampersand and the unclosed tag make this invalid as Pango markup, so it has to
    // appear as typed. The next text is valid markup, and its tags must vanish from the title.
    info_.show_message("Cannot open", "/home/me/Tom & Jerry <journal>", MessageType::kError);
    EXPECT_EQ(info_.message_text(), "/home/me/Tom & Jerry <journal>");
    info_.show_message("", "a <i>marked</i> text", MessageType::kError);
    EXPECT_EQ(info_.title_text(), "a marked text");
}

TEST_F(InfoTest, CloseButtonAndEscapeHideTheBar) {
    info_.show_message("Error", "first", MessageType::kError);
    gtk_info_bar_response(GTK_INFO_BAR(info_.widget()), GTK_RESPONSE_CLOSE);
    EXPECT_FALSE(gtk_widget_get_visible(info_.widget()));

    // A second message must bring back a bar that was closed.
    info_.show_message("Error", "second", MessageType::kError);
    EXPECT_TRUE(gtk_widget_get_visible(info_.widget()));
    // Escape is the bar's "close" key binding.
    g_signal_emit_by_name(info_.widget(), "close");
    EXPECT_FALSE(gtk_widget_get_visible(info_.widget()));
}

}  // namespace
}  // namespace dayleaf
