/*
 * Checks how the status bar joins title and message and how its countdown clears the text. Most
 * tests call the countdown step themselves and run no main loop, so no timer interferes and the
 * result does not depend on the machine's speed. One test uses real timers with short steps, to
 * show that an earlier message's countdown cannot cut a later message short.
 */
#include "gui/statusbar.h"

#include <gtest/gtest.h>

#include "gui_test_util.h"

namespace dayleaf {
namespace {

// The bar under test is a local object around widget_, so it is gone before TearDown destroys the
// window together with the widget.
class StatusbarTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        widget_ = GTK_STATUSBAR(gtk_statusbar_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(widget_));
    }
    void TearDown() override { gtk_widget_destroy(window_); }

    GtkWidget* window_ = nullptr;
    GtkStatusbar* widget_ = nullptr;
};

TEST_F(StatusbarTest, JoinsTitleAndMessage) {
    Statusbar bar(widget_);
    struct Case {
        const char* title;
        const char* message;
        const char* shown;
    } cases[] = {
        {"Saved", "all months", "Saved: all months"},
        {"", "Nothing to save", "Nothing to save"},
        {"Only a title", "", "Only a title"},
    };
    // The separator appears only when both parts have text. One bar serves all cases, so each
    // message must also replace the one before.
    for (const auto& c : cases) {
        bar.show_message(c.title, c.message, MessageType::kInfo);
        EXPECT_EQ(bar.text(), c.shown);
    }
}

TEST_F(StatusbarTest, CountdownClearsAfterTenSteps) {
    Statusbar bar(widget_);
    bar.show_message("", "The content has been saved", MessageType::kInfo);
    ASSERT_TRUE(bar.countdown_running());
    // One step short of the full time. With a display time of 10, nine steps return true and keep
    // the text; the tenth returns false, which for a GLib timer means stop.
    for (int i = 1; i < Statusbar::kDisplayTime; ++i) {
        EXPECT_TRUE(bar.countdown_step());
        EXPECT_EQ(bar.text(), "The content has been saved") << "after step " << i;
    }
    EXPECT_FALSE(bar.countdown_step());
    EXPECT_EQ(bar.text(), "");
    EXPECT_FALSE(bar.countdown_running());
}

TEST_F(StatusbarTest, NewMessageRestartsTheCountdown) {
    Statusbar bar(widget_);
    bar.show_message("", "first", MessageType::kInfo);
    // With a display time of 10, three steps leave seven. Without a restart the second message
    // would vanish during the nine steps below.
    for (int i = 0; i < 3; ++i) {
        bar.countdown_step();
    }
    bar.show_message("", "second", MessageType::kInfo);
    EXPECT_EQ(bar.seconds_left(), Statusbar::kDisplayTime);
    for (int i = 1; i < Statusbar::kDisplayTime; ++i) {
        bar.countdown_step();
    }
    EXPECT_EQ(bar.text(), "second");
    bar.countdown_step();
    EXPECT_EQ(bar.text(), "");
}

// The same with real timers (one step = 20 ms): the first message's timer
// must not clear the second message when the first ten steps are up.
TEST_F(StatusbarTest, TwoMessagesThreeStepsApartWithTheTimer) {
    const unsigned step_ms = 20;
    Statusbar bar(widget_, step_ms);
    bar.show_message("", "first", MessageType::kInfo);
    // Lets the timer itself use up at least three steps before the second message arrives.
    test::run_until([&] { return bar.seconds_left() <= Statusbar::kDisplayTime - 3; });
    bar.show_message("", "second", MessageType::kInfo);
    auto shown_at = g_get_monotonic_time();
    ASSERT_TRUE(test::run_until([&] { return bar.text().empty(); }, 5000));
    // The clock counts microseconds, so this gives milliseconds.
    auto elapsed_ms = (g_get_monotonic_time() - shown_at) / 1000;
    // One step of slack is allowed. With ten steps of 20 ms the bound is 180 ms, while the first
    // message's remaining seven steps would end after about 140 ms.
    EXPECT_GE(elapsed_ms, step_ms * (Statusbar::kDisplayTime - 1));
    EXPECT_FALSE(bar.countdown_running());
}

TEST_F(StatusbarTest, RemoveMessage) {
    Statusbar bar(widget_);
    bar.show_message("", "gone soon", MessageType::kInfo);
    // Clears the text at once, without any countdown step.
    bar.remove_message();
    EXPECT_EQ(bar.text(), "");
}

}  // namespace
}  // namespace dayleaf
