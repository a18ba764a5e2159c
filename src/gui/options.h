// The preferences dialog: one row ("option") per setting, each reading its
// value from the configuration when the dialog opens and storing it when the
// dialog is closed with OK.
//
// OptionsManager builds the rows anew at every opening (the rows of the last
// opening go), runs the dialog "options_dialog" of the window description,
// stores the values on OK and applies those that take effect at once (auto
// indent, the word cloud's lists, the tray icon); any other answer re-applies
// the stored edit font, undoing one tried in the font chooser. Rows live from
// one opening to the next; the dialog lives as long as the main window.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/custom_combo_box_entry.h"
#include "gui/gtk_helpers.h"
#include "util/config.h"

namespace dayleaf {

class MainWindow;

// A row: a horizontal box starting with a label, carrying a configuration key
// (empty for a row that applies itself) and an optional tooltip.
class Option {
  public:
    // Shared by every row; set before a row is built.
    static Config* config;
    static MainWindow* main_window;

    Option(const std::string& text, std::string option_name, const std::string& tooltip = "");
    virtual ~Option();
    Option(const Option&) = delete;
    Option& operator=(const Option&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(box_.get()); }
    const std::string& option_name() const { return option_name_; }
    virtual ConfigValue get_value() const = 0;
    // What a row without key does on OK.
    virtual void set() {}

  protected:
    void pack(GtkWidget* control, bool expand);

    GRef<GtkBox> box_;
    GtkLabel* label_;
    std::string option_name_;
};

class TickOption : public Option {
  public:
    // Ticked as `value` when given, else as the stored value of `key` is 1.
    TickOption(const std::string& text, const std::string& key,
               std::optional<bool> value = std::nullopt, const std::string& tooltip = "");
    ConfigValue get_value() const override;
    GtkToggleButton* check_button() const { return check_button_; }
    void set_active(bool active);

  protected:
    GtkToggleButton* check_button_;
};

// Whether the program starts with the desktop session: the autostart file
// ~/.config/autostart/dayleaf.desktop holds the program's desktop entry.
class AutostartOption : public TickOption {
  public:
    AutostartOption();
    void set() override;
    // The autostart file below the user's home directory.
    static std::string autostart_file();
};

class TextOption : public Option {
  public:
    // The stored text; when none is stored, `fallback`, which is then stored.
    TextOption(const std::string& text, const std::string& key, const std::string& fallback = "",
               const std::string& tooltip = "");
    ConfigValue get_value() const override;
    GtkEntry* entry() const { return entry_; }

  private:
    GtkEntry* entry_;
};

class IntegerOption : public Option {
  public:
    IntegerOption(const std::string& text, const std::string& key, long fallback = 0,
                  long minimum = 0, long maximum = 1000, long step = 1,
                  const std::string& tooltip = "");
    ConfigValue get_value() const override;
    GtkSpinButton* spin_button() const { return spin_button_; }

  private:
    GtkSpinButton* spin_button_;
};

class ComboBoxOption : public Option {
  public:
    ComboBoxOption(const std::string& text, const std::string& key,
                   const std::vector<std::string>& entries, const std::string& tooltip = "");
    ConfigValue get_value() const override;
    CustomComboBoxEntry& combo() { return *combo_; }

  protected:
    std::unique_ptr<CustomComboBoxEntry> combo_;
};

// A strftime format with a preview of now and a button to the format codes.
class DateFormatOption : public ComboBoxOption {
  public:
    DateFormatOption(const std::string& text, const std::string& key,
                     const std::string& tooltip = "");
    GtkLabel* preview() const { return preview_; }

  private:
    void on_format_changed();

    GtkLabel* preview_;
};

// The edit font: its name and a button that opens a font chooser. A font
// chosen there applies to the window at once.
class FontOption : public Option {
  public:
    FontOption(const std::string& text, const std::string& key);
    ~FontOption() override;
    ConfigValue get_value() const override { return font_name_; }
    GtkButton* button() const { return button_; }
    // The chooser while it is open.
    GtkDialog* chooser() const { return chooser_; }

  private:
    void on_button_clicked();

    GtkLabel* font_label_;
    GtkButton* button_;
    GtkDialog* chooser_ = nullptr;
    std::string font_name_;
};

// A button that runs `action` when clicked; a UrlButton opens an address in
// the web browser.
GtkWidget* make_action_button(const std::string& label, std::function<void()> action);
GtkWidget* make_url_button(const std::string& label, const std::string& url);

// The dialog with one box of rows per category ("general").
class OptionsDialog {
  public:
    explicit OptionsDialog(GtkDialog* dialog) : dialog_(dialog) {}
    GtkDialog* dialog() const { return dialog_; }
    void add_category(const std::string& name, GtkBox* box) { categories_[name] = box; }
    // Packs the row at the end of the category's box and shows it.
    void add_option(const std::string& category, Option& option);
    // Removes every row from every category.
    void clear();
    // Lets the rows' scrolled area ask for the height of every row, up to
    // two thirds of the screen.
    void fit_rows();
    int run() { return gtk_dialog_run(dialog_); }
    void hide() { gtk_widget_hide(GTK_WIDGET(dialog_)); }

  private:
    GtkDialog* dialog_;
    std::map<std::string, GtkBox*> categories_;
};

class OptionsManager {
  public:
    // `main_window` must outlive the manager.
    explicit OptionsManager(MainWindow& main_window);
    OptionsManager(const OptionsManager&) = delete;
    OptionsManager& operator=(const OptionsManager&) = delete;

    // Builds, runs and evaluates the dialog.
    void on_options_dialog();
    void add_all_options();
    void save_options();

    // The rows of the current opening, in order.
    std::vector<std::unique_ptr<Option>> options;
    OptionsDialog dialog;
    // The installed program; the autostart row is offered only when it
    // exists (an autostart entry needs a program on the path).
    std::string installed_program;

  private:
    void build_options();

    MainWindow& main_window_;
};

}  // namespace dayleaf
