// FormatMenu: wraps the day editor's selection (or the selected tag-pane row)
// in bold, italic, monospace, underline or strikethrough markup, and strips
// markup from the selection. The same items sit in a popup behind the
// toolbar's "Format" button and in the menu bar's Format menu, both on the
// window's shared UI manager ("FormatActionGroup").
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace dayleaf {

class MainWindow;
class ToolbarMenuButton;

class FormatMenu {
  public:
    // Adds the action group, the popup and the toolbar button to the window.
    explicit FormatMenu(MainWindow& main_window);
    ~FormatMenu();
    FormatMenu(const FormatMenu&) = delete;
    FormatMenu& operator=(const FormatMenu&) = delete;

    // The items of the menu bar's Format menu, as UI manager elements.
    std::string get_menu_bar_ui() const;
    GtkMenu* popup_menu() const;

    // The action's name in lower case is the format ("bold", ...).
    void on_format(const std::string& format);
    // Strips markup from the editor's selection.
    void on_clear_format();

  private:
    MainWindow& main_window_;
    std::unique_ptr<ToolbarMenuButton> button_;
};

// The text with the markup of every format and of titles removed. A "//" that
// follows a URL scheme's colon ("https://") is part of an address, not italic
// markup, and stays.
std::string strip_format(const std::string& text);

}  // namespace dayleaf
