// MainMenuBar: the main window's menu bar and the actions behind it. The
// actions form the group "MainMenuActionGroup" at the front of the window's
// shared UI manager; its menus are reached by the paths
// "/MainMenuBar/<menu>/<item>" (Journal, Edit, InsertMenuBar, FormatMenuBar,
// HelpMenu). The insert and format menus hand in their own items.
//
// The journal flows (new, open, save as) choose a directory, check it and end
// with the journal opening it; a refused directory leaves the open journal as
// it was. The menu bar lives as long as the main window that owns it.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace dayleaf {

class MainWindow;

class MainMenuBar {
  public:
    // What a chosen journal directory is for.
    enum class Flow { kNew, kOpen, kSaveAs };

    explicit MainMenuBar(MainWindow& main_window);
    MainMenuBar(const MainMenuBar&) = delete;
    MainMenuBar& operator=(const MainMenuBar&) = delete;

    // The UI manager's "/MainMenuBar".
    GtkWidget* get_menu_bar() const;
    GtkActionGroup* action_group() const { return group_; }

    // Whether the directory may serve the flow; a refusal is shown as an
    // error in the message bar (no directory: refused without a word).
    bool check_journal_dir(Flow flow, const std::optional<std::string>& directory);
    // Asks for a directory and, when it passes the check, opens it as the
    // journal (save as first writes every month there).
    void select_journal(Flow flow, const std::string& title, const std::string& message);

    // The handlers of the actions; `action` is the activated action, or null
    // when the program itself calls them. Save as without an action comes
    // from the save-error dialog and does not first save in the failing place.
    void on_new_journal_button_activate(GtkAction* action);
    void on_open_journal_button_activate(GtkAction* action);
    void on_save_button_clicked(GtkAction* action);
    void on_save_as_menu_item_activate(GtkAction* action);
    void on_export_menu_item_activate(GtkAction* action);
    void on_backup_activate(GtkAction* action);
    void on_statistics_menu_item_activate(GtkAction* action);
    void on_quit_activate(GtkAction* action);
    void on_undo(GtkAction* action);
    void on_redo(GtkAction* action);
    void on_cut(GtkAction* action);
    void on_copy(GtkAction* action);
    void on_paste(GtkAction* action);
    void on_fullscreen_menuitem_activate(GtkAction* action);
    void on_find_menuitem_activate(GtkAction* action);
    void on_checkspelling_menu_item_toggled(GtkToggleAction* action);
    void on_options_menuitem_activate(GtkAction* action);
    void on_help_menu_item_activate(GtkAction* action);
    void on_donate(GtkAction* action);
    void on_translate(GtkAction* action);
    void on_report_bug(GtkAction* action);
    void on_give_feedback(GtkAction* action);
    void on_info_activate(GtkAction* action);

  private:
    // Sends the key-binding signal ("cut-clipboard", ...) to the window's
    // focused widget when it has one.
    void forward_clipboard_signal(const char* signal);

    MainWindow& main_window_;
    GtkActionGroup* group_ = nullptr;  // owned by the UI manager
};

}  // namespace dayleaf
