// MainWindow: the program's one top-level window and the hub of the user
// interface. It loads the widget tree from main_window.glade, creates every
// component, keeps the edit/preview mode, restores and stores the window
// geometry, and implements JournalWindow, through which Journal shows days,
// reads the edited text back and reports messages.
//
// The window owns widgets and components only, never journal data. It lives
// from the first activation to the end of the program; the Journal it is
// built on must outlive it. Components reach each other through the public
// members below, named as the rest of the program knows them.
#pragma once

#include <gtk/gtk.h>
#include <gtksourceview/gtksource.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/journal_window.h"
#include "gui/categories_tree_view.h"
#include "gui/cloud.h"
#include "gui/day_editor.h"
#include "gui/format_menu.h"
#include "gui/gtk_helpers.h"
#include "gui/insert_menu.h"
#include "gui/main_menu_bar.h"
#include "gui/preview.h"
#include "gui/search.h"
#include "gui/statistics.h"
#include "gui/template_manager.h"

namespace dayleaf {

class Journal;
class Day;
class Month;
class MainCalendar;
class Statusbar;
class Info;
class NewEntryDialog;
class ToolbarMenuButton;
class TrayIcon;
class OptionsManager;
class CustomListView;
class ExportAssistant;

class MainWindow : public JournalWindow {
  public:
    explicit MainWindow(Journal& journal);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // --- JournalWindow ---
    void set_date(Month& month, const Date& date, Day& day) override;
    std::string get_day_text() override;
    void set_day_text(const std::string& text) override;
    void show_message(const std::string& title, const std::string& message,
                      MessageType type) override;
    void show_error_dialog(const std::string& title, const std::string& message) override;
    void show_save_error_dialog(bool exit_imminent) override;
    void set_title(const std::string& title) override;
    void present() override;
    void add_values_to_config() override;
    DayContent get_day_content(RowEdit edit) override;
    void set_categories(const std::vector<std::string>& categories) override;
    void set_day_edited(int day_number, bool edited) override;
    void update_cloud(bool force_update) override;
    void clear_search_entries() override;
    void set_search_entries(const std::vector<std::string>& entries) override;
    void add_search_entry(const std::string& entry) override;
    void update_search_results() override;
    void clear_buffers() override;
    std::pair<std::string, std::string> get_text_view_colors() override;
    bool preview_mode() const override { return preview_mode_; }
    bool internal_preview() const override { return internal_preview_; }
    void show_day_in_preview(Day& day) override;
    void after_first_frame(std::function<void()> callback) override;
    int ask_backup_reminder(long age) override;
    std::optional<std::string> choose_backup_file(const std::string& folder,
                                                  const std::string& proposed_name) override;
    VersionAnswer ask_new_version(const std::string& current, const std::string& newest,
                                  bool startup) override;
    void month_reloaded(Month& month) override;

    // --- operations for other components ---
    void highlight_text(const std::string& text);
    // Template editing switches the search column and the cloud off.
    void set_search_sensitive(bool sensitive);
    // The heading above the text: the shown day's date, or the template
    // being edited.
    GtkLabel* day_heading_label() const { return day_heading_label_; }
    // A Pango font description ("Serif 12").
    void set_font(const std::string& font_name);
    // Automatic indentation exactly when config autoIndent is 1.
    void set_auto_indent();
    void change_mode(bool preview);
    void update_undo_redo_buttons();
    void disable_undo_redo_buttons();
    // Runs the journal directory chooser; the chosen path, or nothing.
    std::optional<std::string> get_new_journal_dir(const std::string& title,
                                                   const std::string& message);
    void load_values_from_config();
    void toggle_fullscreen();
    // Shown again from the tray icon / hidden into it.
    void show();
    void hide();
    void on_quit_activate();

    // The preview's and the cloud's web views. The first web view costs
    // WebKit's own start, a good part of the program's, and neither shows
    // anything in the window's first frame: they are made right after it,
    // or earlier when the preview is asked for. Once made, they stay.
    void build_web_views();

    // --- the preview ---
    // Double click: edit mode; right button: stopped (no context menu).
    bool on_browser_clicked(GdkEventButton* event);
    // A click on a link in the preview (the preview's link handler, see
    // Browser): links to days move the journal; web and mail addresses open
    // outside; a local file opens only after the user confirmed it in a
    // dialog that shows its path; every other address is ignored and logged.
    void navigate_to_uri(const std::string& uri);
    void navigate_to_referenced_entry(const std::string& uri);
    // Asks whether the local file may be opened with its default
    // application; the real dialog unless a test put another answer here.
    std::function<bool(const std::string& path)> confirm_open_file;
    bool run_open_file_dialog(const std::string& path);

    // --- handlers of the window description ---
    void on_back_one_day_button_clicked();
    void on_today_button_clicked();
    void on_forward_one_day_button_clicked();
    void on_preview_button_clicked();
    void on_edit_button_clicked();
    void on_add_new_entry_button_clicked();
    bool on_main_frame_configure_event(GdkEventConfigure* event);
    bool on_main_frame_window_state_event(GdkEventWindowState* event);
    bool on_main_frame_delete_event();
    bool on_key_press_event(GdkEventKey* event);
    // Coming back to the window: look for month files that other programs
    // changed meanwhile (besides the directory monitor, which may miss some,
    // on network folders for instance).
    bool on_main_frame_focus_in_event();

    // --- members ---
    Journal& journal;
    GtkBuilder* builder = nullptr;
    // The window description, for the parts built on first use.
    std::string ui_file_;
    std::unique_ptr<ExportAssistant> export_assistant_;
    GtkWindow* main_frame = nullptr;
    GtkUIManager* uimanager = nullptr;
    std::unique_ptr<InsertMenu> insert_menu;
    std::unique_ptr<FormatMenu> format_menu;
    std::unique_ptr<MainMenuBar> menubar_manager;
    GtkActionGroup* insert_actiongroup = nullptr;
    GtkActionGroup* format_actiongroup = nullptr;
    ToolbarMenuButton* insert_button = nullptr;
    ToolbarMenuButton* format_button = nullptr;
    std::unique_ptr<ToolbarMenuButton> template_button;
    GtkAction* undo_action = nullptr;
    GtkAction* redo_action = nullptr;
    std::unique_ptr<MainCalendar> calendar;
    std::unique_ptr<DayEditor> day_text_field;
    std::unique_ptr<Statusbar> statusbar;
    std::unique_ptr<Info> infobar;
    std::unique_ptr<NewEntryDialog> new_entry_dialog;
    std::unique_ptr<CategoriesTreeView> categories_tree_view;
    GtkButton* back_one_day_button = nullptr;
    GtkButton* today_button = nullptr;
    GtkButton* forward_one_day_button = nullptr;
    GtkPaned* edit_pane = nullptr;
    GtkBox* text_vbox = nullptr;
    // Absent: the null object (useInternalPreview 0), or not made yet (see
    // build_web_views).
    std::unique_ptr<Preview> html_editor;
    bool is_fullscreen = false;
    Day* day = nullptr;
    // Absent until made (see build_web_views).
    std::unique_ptr<Cloud> cloud;
    std::unique_ptr<SearchComboBox> search_box;
    std::unique_ptr<SearchTreeView> search_tree_view;
    std::unique_ptr<ReplaceBox> replace_box;
    // Holds search_tree_view.
    GtkWidget* search_scroll = nullptr;
    std::unique_ptr<TemplateManager> template_manager;
    // Shown while a template is edited; its buttons are the manager's.
    std::unique_ptr<TemplateBar> template_bar;
    std::unique_ptr<OptionsManager> options_manager;
    // The export assistant, made when first asked for: its file chooser
    // page costs more than most of the window.
    ExportAssistant& export_assistant();
    // The statistics of the open journal. They belong to the journal but work
    // through this window's dialogs, and the journal layer knows no widgets,
    // so the window keeps them. (The archiver is the journal's; it asks
    // through JournalWindow.)
    std::unique_ptr<Statistics> stats;
    std::unique_ptr<TrayIcon> tray_icon;
    GtkDialog* stats_dialog = nullptr;
    // The statistics dialog's two lists: the whole journal and the shown day.
    std::unique_ptr<CustomListView> overall_list;
    std::unique_ptr<CustomListView> day_list;
    GtkAccelGroup* accel_group = nullptr;
    // The backup reminder and the new-version dialog while they are shown.
    GtkDialog* backup_reminder_dialog = nullptr;
    GtkDialog* version_dialog = nullptr;

    // Fetches an object of the window description by id. The file choosers
    // and the dialogs fetched only when shown (new entry, link, about, save
    // error) are built the first time one of their objects is asked for:
    // together they cost more than the rest of the window, and many sessions
    // never open one.
    template <typename T = GObject>
    T* get_object(const char* id) const {
        return reinterpret_cast<T*>(object(id));
    }

  private:
    // Whether a template is being edited (template mode).
    bool editing_template() const;
    GObject* object(const char* id) const;
    // Object id -> the top-level object of the description that holds it;
    // read when a part built on first use is first asked for.
    mutable std::optional<std::map<std::string, std::string>> top_levels_;
    void connect_handlers();
    void set_shortcuts();
    void set_tooltips();
    void setup_search();
    void setup_stats_dialog();
    void setup_template_menu();
    void setup_tray_icon();
    void add_style();
    void set_action_sensitive(const char* path, bool sensitive);
    // The primary monitor's size, or 1024 x 768 without one.
    std::pair<int, int> screen_size() const;

    bool preview_mode_ = false;
    // Whether the preview is shown inside the window (useInternalPreview at
    // start), and what its web view and the cloud's take when they are made.
    bool internal_preview_ = false;
    bool web_views_built_ = false;
    double font_points_ = 0;
    std::string highlighted_text_;
    bool cloud_sensitive_ = true;
    bool cloud_update_wanted_ = false;
    GtkWidget* text_scrolledwindow_ = nullptr;
    GtkWidget* edit_button_ = nullptr;
    GtkWidget* preview_button_ = nullptr;
    GtkPaned* main_pane_ = nullptr;
    GtkLabel* day_heading_label_ = nullptr;
    guint focus_idle_ = 0;
    // The first frame: whether it is drawn, what waits for it, and the
    // sources that run the waiting work (right after the frame, or after a
    // while should the window not be drawn, e.g. when started minimized).
    bool first_frame_drawn_ = false;
    std::vector<std::function<void()>> after_first_frame_;
    guint first_frame_idle_ = 0;
    guint first_frame_timeout_ = 0;
    void run_after_first_frame();
};

}  // namespace dayleaf
