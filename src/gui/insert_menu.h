// InsertMenu: puts pictures, links to files, web links, lists, titles, a
// separator line, the date and time and manual line breaks into the day text.
// The same items sit in a popup behind the toolbar's "Insert" button and in
// the menu bar's Insert menu, both on the window's shared UI manager
// ("InsertActionGroup"). Setting it up also gives the window the UI manager's
// accelerators, so every menu shortcut of the window works through it.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace dayleaf {

class MainWindow;
class ToolbarMenuButton;

class InsertMenu {
  public:
    explicit InsertMenu(MainWindow& main_window);
    ~InsertMenu();
    InsertMenu(const InsertMenu&) = delete;
    InsertMenu& operator=(const InsertMenu&) = delete;

    // The items of the menu bar's Insert menu, as UI manager elements.
    std::string get_menu_bar_ui() const;
    GtkMenu* popup_menu() const;

    // What a handler gives for the selected text: nothing (no change), a text
    // that replaces the selection, or a prefix, middle and suffix that
    // replace it with the middle selected.
    struct Wrap {
        std::string prefix;
        std::string middle;
        std::string suffix;
    };
    using Result = std::variant<std::monostate, std::string, Wrap>;
    using Handler = std::function<Result(const std::string& selection)>;
    // Hands the editor's selected text to the handler and applies its result.
    void insert_handler(const Handler& handler);

    Result on_insert_pic(const std::string& selection);
    Result on_insert_file(const std::string& selection);
    Result on_insert_link(const std::string& selection);
    Result on_insert_bullet_list(const std::string& selection);
    Result on_insert_numbered_list(const std::string& selection);
    Result on_insert_title(const std::string& selection, int level);
    Result on_insert_line(const std::string& selection);
    Result on_insert_date_time(const std::string& selection);
    Result on_insert_line_break(const std::string& selection);

    // The picture chooser's width entry (below its file list).
    GtkEntry* width_entry() const { return width_entry_; }

  private:
    void setup_picture_chooser();
    void setup_link_creator();
    void set_images();
    void show_error(const std::string& message);

    MainWindow& main_window_;
    std::unique_ptr<ToolbarMenuButton> button_;
    GtkEntry* width_entry_ = nullptr;
    bool link_creator_ready_ = false;
};

// Each line of the text (line terminators dropped) after `marker` and a
// space, joined by line breaks; without text the list template.
std::string make_list(const std::string& text, const std::string& marker);
// A file path split into its stem and its extension (from the last dot of
// its name, a leading dot not counting), as "cat" and ".jpg".
std::pair<std::string, std::string> split_extension(const std::string& path);

}  // namespace dayleaf
