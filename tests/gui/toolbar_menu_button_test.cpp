/*
 * Checks that a toolbar button shows the right menu in the right place. The menu is either set
 * directly and replaceable, or built by a provider at each popup; both tests need the window drawn
 * first, since positions exist only for realized windows.
 */
#include "gui/toolbar_menu_button.h"

#include <gtest/gtest.h>

#include "gui_test_util.h"

namespace dayleaf {
namespace {

GtkMenu* menu_with(const char* label) {
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label(label));
    return GTK_MENU(menu);
}

TEST(ToolbarMenuButtonTest, ClickPopsUpTheCurrentMenuBelowTheButton) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_container_add(GTK_CONTAINER(window), toolbar);
    ToolbarMenuButton button("list-add", menu_with("first"), "Insert");
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), button.widget(), -1);
    gtk_widget_show_all(window);
    test::wait_until_drawn(window);

    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(button.widget())));
    GtkMenu* second = menu_with("second");
    // Replaces the menu given to the constructor, so the click below has to use the current one.
    button.set_menu(second);
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(button.widget()))));
    // The popup appears through the main loop, and its window must exist before its origin is
    // read.
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(second)); }));

    // The menu's top edge is at the button's bottom edge.
    int bx = 0, by = 0, mx = 0, my = 0;
    GtkAllocation alloc;
    gtk_widget_get_allocation(GTK_WIDGET(button.widget()), &alloc);
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(button.widget())), &bx, &by);
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(second))), &mx,
                          &my);
    // The allocation is relative to the window whose origin was read, so it is added: origin 100,
    // offset 4 and height 30 put the menu at 134.
    EXPECT_EQ(my, by + alloc.y + alloc.height);
    EXPECT_EQ(mx, bx + alloc.x);
    gtk_menu_popdown(second);
    gtk_widget_destroy(window);
}

TEST(ToolbarMenuButtonTest, ProviderRebuildsTheMenuOnEveryClick) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_container_add(GTK_CONTAINER(window), toolbar);
    ToolbarMenuButton button("edit-paste", nullptr, "Template");
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), button.widget(), -1);
    gtk_widget_show_all(window);
    test::wait_until_drawn(window);
    int built = 0;
    button.set_menu_provider([&] {
        ++built;
        return menu_with("template");
    });
    button.popup();
    // menu() gives the menu of the latest popup, not the null one from the constructor.
    gtk_menu_popdown(button.menu());
    button.popup();
    EXPECT_EQ(built, 2);
    gtk_menu_popdown(button.menu());
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace dayleaf
