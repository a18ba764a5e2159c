/*
 * Checks when a tray is reported as available, and that the tray icon passes its click and its
 * menu actions to the callbacks it was given. The icon puts its actions into a shared UI manager
 * and takes them out when destroyed.
 */
#include "gui/tray_icon.h"

#include <gtest/gtest.h>

#include "gui_test_util.h"

namespace dayleaf {
namespace {

TEST(TrayIconTest, OnlyWhereThePlatformHasATray) {
    // Clears the override, so the platform's own answer counts.
    set_tray_available_for_testing(std::nullopt);
#ifndef G_OS_WIN32
    EXPECT_FALSE(tray_available());
#endif
    set_tray_available_for_testing(true);
    EXPECT_TRUE(tray_available());
    // The override outlives the test, so it is reset for the tests that follow.
    set_tray_available_for_testing(std::nullopt);
}

TEST(TrayIconTest, ClickAndMenuItemsReachTheWindow) {
    GtkUIManager* uimanager = gtk_ui_manager_new();
    int activated = 0, shown = 0, quit = 0;
    {
        // The callbacks go by position: activate, show, quit. The block destroys the icon while
        // the UI manager lives on, which the last check needs.
        TrayIcon tray(uimanager,
                      std::string(DAYLEAF_SOURCE_DATA_DIR) + "/images/dayleaf-icon/dayleaf-32.png",
                      {[&] { ++activated; }, [&] { ++shown; }, [&] { ++quit; }});
        EXPECT_EQ(tray.tooltip(), "Dayleaf");
        tray.set_visible(false);
        EXPECT_FALSE(tray.visible());
        tray.set_visible(true);
        EXPECT_TRUE(tray.visible());

        tray.activate();
        EXPECT_EQ(activated, 1);

        ASSERT_NE(tray.menu(), nullptr);
        gtk_action_activate(gtk_ui_manager_get_action(uimanager, "/TrayMenu/Show"));
        gtk_action_activate(gtk_ui_manager_get_action(uimanager, "/TrayMenu/Quit"));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(quit, 1);
    }
    // The icon takes its actions and menu away with it.
    EXPECT_EQ(gtk_ui_manager_get_action(uimanager, "/TrayMenu/Show"), nullptr);
    g_object_unref(uimanager);
}

}  // namespace
}  // namespace dayleaf
