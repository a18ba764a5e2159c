// Templates in the window: the menu of the "Template" toolbar button and
// template mode, in which a template is edited in the day editor and saved,
// or saved and inserted into the day at the selection that was there when
// template mode began.
//
// TemplateManager owns the template files (through TemplateFiles), the menu
// (the UI manager's "TemplateActionGroup" and popup "TemplateMenu") and
// template mode. During template mode the day keeps its own buffer and text:
// the template's text reaches the day only through "Save and insert", as one
// step of the day's undo history. Everything that could change the shown day
// meanwhile (calendar, navigation, the Journal menu, search, cloud) is
// insensitive. A template that cannot be written is reported in the message
// bar and template mode goes on, so nothing typed is lost.
#pragma once

#include <gtk/gtk.h>
#include <gtksourceview/gtksource.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/custom_combo_box_entry.h"
#include "gui/gtk_helpers.h"
#include "journal/templates.h"

namespace dayleaf {

class MainWindow;

// The information bar of template mode: an icon, "Template mode" in bold and
// a line that says a template is being edited.
class TemplateInfo {
  public:
    // Built hidden; the manager packs widget().
    TemplateInfo();
    TemplateInfo(const TemplateInfo&) = delete;
    TemplateInfo& operator=(const TemplateInfo&) = delete;
    GtkWidget* widget() const { return GTK_WIDGET(bar_); }

  private:
    GtkInfoBar* bar_;
};

// The bar with the buttons of template mode: "Template:" followed by
// "Save and insert", "Save" and "Close". The window creates and packs it;
// the template manager connects the buttons.
class TemplateBar {
  public:
    // Built hidden.
    TemplateBar();
    TemplateBar(const TemplateBar&) = delete;
    TemplateBar& operator=(const TemplateBar&) = delete;
    GtkWidget* widget() const { return box_; }

    GtkButton* save_insert_button;
    GtkButton* save_button;
    GtkButton* close_button;

  private:
    GtkWidget* box_;
};

class TemplateManager {
  public:
    // Connects the window's template bar and packs the information bar above
    // it. The window's template_bar, day_text_field and text_vbox must exist.
    explicit TemplateManager(MainWindow& main_window);
    ~TemplateManager();
    TemplateManager(const TemplateManager&) = delete;
    TemplateManager& operator=(const TemplateManager&) = delete;

    // Writes the default templates that are missing (see TemplateFiles);
    // a failure is shown in the message bar.
    void make_empty_template_files();
    // Rebuilds the menu from the template files and answers it: this
    // weekday's template, the named templates in code-point order, "Create
    // New Template" and "Open Template Directory".
    GtkMenu* get_menu();
    std::string get_path(const std::string& title) const { return files_.get_path(title); }
    std::string get_text(const std::string& title) const { return files_.get_text(title); }
    std::vector<std::string> get_available_template_files() const {
        return files_.get_available_template_files();
    }

    // Enters template mode for the title with the editor's selection.
    void edit(const std::string& title);
    // `selection`: start and end offsets (in characters) in the day's text.
    void enter_template_mode(const std::string& title, std::pair<int, int> selection);
    void exit_template_mode();
    // During template mode the menu stays insensitive whatever `sensitive`.
    void set_template_menu_sensitive(bool sensitive);

    // The title being edited; none outside template mode.
    const std::optional<std::string>& tmp_title() const { return tmp_title_; }
    bool in_template_mode() const { return tmp_title_.has_value(); }
    const std::optional<std::pair<int, int>>& selection_to_replace() const {
        return selection_to_replace_;
    }
    // The template's text as edited so far (template mode only).
    std::string template_text() const;
    // Puts the template back on screen after something showed the day in
    // template mode (a month read anew from the disk).
    void show_template_again();

    // The template bar's buttons. on_save answers whether the file was written.
    bool on_save();
    void on_save_insert();
    void on_close();
    // "Create New Template": asks for a name and enters template mode.
    void on_new_template();
    void on_open_template_directory();

    // The new-template dialog (made when first needed), its name entry and
    // the line under it that says why a name is refused.
    GtkDialog* new_template_dialog();
    CustomComboBoxEntry* name_entry() const { return name_entry_.get(); }
    GtkLabel* name_error_label() const { return name_error_; }
    TemplateInfo& info() const { return *info_; }
    GtkActionGroup* actiongroup() const { return actiongroup_; }
    // Opens a folder; open_url unless a test puts something else here.
    std::function<void(const std::string& path)> open_folder;

  private:
    void set_navigation_sensitive(bool sensitive);
    void update_name_check();
    std::string heading(const std::string& title) const;

    MainWindow& main_window_;
    TemplateFiles files_;
    std::optional<std::string> tmp_title_;
    std::optional<std::pair<int, int>> selection_to_replace_;
    // The template's buffer while it is edited, held so that its text stays
    // whatever the editor's cache does meanwhile.
    GRef<GtkSourceBuffer> template_buffer_;
    GtkActionGroup* actiongroup_ = nullptr;
    guint merge_id_ = 0;
    bool menu_wanted_sensitive_ = true;
    std::unique_ptr<TemplateInfo> info_;
    std::string day_heading_;
    GtkDialog* dialog_ = nullptr;
    GtkWidget* ok_button_ = nullptr;
    GtkLabel* name_error_ = nullptr;
    std::unique_ptr<CustomComboBoxEntry> name_entry_;
};

}  // namespace dayleaf
