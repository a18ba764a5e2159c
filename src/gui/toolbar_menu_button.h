// A toolbar button that pops up a menu below itself on every click. The
// template, insert and format buttons of the editor toolbar are three of them.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "gui/gtk_helpers.h"

namespace dayleaf {

class ToolbarMenuButton {
  public:
    // The button is shown at once; the caller inserts widget() into a toolbar.
    // `menu` may be null until set_menu.
    ToolbarMenuButton(const std::string& icon_name, GtkMenu* menu, const std::string& label = "");
    ToolbarMenuButton(const ToolbarMenuButton&) = delete;
    ToolbarMenuButton& operator=(const ToolbarMenuButton&) = delete;

    GtkToolItem* widget() const { return GTK_TOOL_ITEM(button_.get()); }
    GtkMenu* menu() const { return menu_.get(); }
    // Used from the next click on.
    void set_menu(GtkMenu* menu);
    // When set, asked for a fresh menu before every popup (menus that list
    // files which may have changed since the last click).
    void set_menu_provider(std::function<GtkMenu*()> provider) { provider_ = std::move(provider); }
    void set_tooltip(const std::string& tooltip);

    // What a click does: pops the menu up with its top-left corner at the
    // button's bottom-left corner.
    void popup();

  private:
    GRef<GtkToolButton> button_;
    GRef<GtkMenu> menu_;
    std::function<GtkMenu*()> provider_;
};

}  // namespace dayleaf
