/*
 * Builds the rows of the preferences dialog, runs it and carries out the answer. Each row pairs a
 * GTK control with a configuration key: its constructor fills the control from the stored value,
 * and get_value() reads the control back. The manager drops the old rows, sets the two static
 * pointers that rows rely on, builds and packs new rows, and blocks in the dialog. OK writes every
 * keyed row to the configuration and lets keyless rows act for themselves, after which the window
 * is brought up to date.
 */
#include "gui/options.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/info.h"
#include "app/journal.h"
#include "app/version_check.h"
#include "gui/editor.h"
#include "gui/main_window.h"
#include "gui/tray_icon.h"
#include "util/addresses.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/urls.h"

namespace dayleaf {

// Null until on_options_dialog() sets them. Rows read them while being constructed, so they have
// to be set before the first row is made.
Config* Option::config = nullptr;
MainWindow* Option::main_window = nullptr;

namespace {

// The stored value of `key`, else `fallback`, else the key's default; nothing
// is stored, so that a cancelled dialog leaves the configuration as it was.
ConfigValue stored(const std::string& key, const ConfigValue& fallback = ConfigValue()) {
    if (Option::config->contains(key))
        return Option::config->get(key);
    if (!fallback.is_none())
        return fallback;
    // A key without a default either yields an empty ConfigValue.
    const Config::Map& defaults = Config::defaults();
    auto it = defaults.find(key);
    return it != defaults.end() ? it->second : ConfigValue();
}

}  // namespace

// ------------------------------------------------------------------ rows

Option::Option(const std::string& text, std::string option_name, const std::string& tooltip)
    : box_(GRef<GtkBox>::ref_sink(GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5)))),
      label_(GTK_LABEL(gtk_label_new(text.c_str()))),
      option_name_(std::move(option_name)) {
    gtk_label_set_xalign(label_, 0);
    gtk_box_pack_start(box_.get(), GTK_WIDGET(label_), FALSE, FALSE, 0);
    if (!tooltip.empty())
        gtk_widget_set_tooltip_text(widget(), tooltip.c_str());
}

// Destroying the box takes it out of the dialog and destroys its label and controls too, so the
// raw pointers in the derived rows are good for as long as the row lives.
Option::~Option() {
    gtk_widget_destroy(widget());
}

// The one flag serves as both expand and fill: a control packed with true takes up the spare
// width.
void Option::pack(GtkWidget* control, bool expand) {
    gtk_box_pack_start(box_.get(), control, expand, expand, 0);
}

// The row's own label stays empty because the check button carries the text.
TickOption::TickOption(const std::string& text, const std::string& key, std::optional<bool> value,
                       const std::string& tooltip)
    : Option("", key, tooltip),
      check_button_(GTK_TOGGLE_BUTTON(gtk_check_button_new_with_label(text.c_str()))) {
    pack(GTK_WIDGET(check_button_), false);
    // A given value wins over the configuration. Otherwise just the number 1 ticks the box; a
    // stored 2 leaves it unticked.
    set_active(value ? *value : stored(key).as_int() == 1);
}

void TickOption::set_active(bool active) {
    gtk_toggle_button_set_active(check_button_, active);
}

ConfigValue TickOption::get_value() const {
    return gtk_toggle_button_get_active(check_button_) ? 1 : 0;
}

// The empty key makes save_options() call set() in place of storing a value. The tick shows
// whether the file exists, so the file itself is the setting.
AutostartOption::AutostartOption()
    : TickOption(_("Load Dayleaf at startup"), "", is_regular_file(autostart_file())) {}

std::string AutostartOption::autostart_file() {
    return path_join(main_window->journal.dirs().user_home_dir,
                     ".config/autostart/dayleaf.desktop");
}

void AutostartOption::set() {
    const std::string file = autostart_file();
    try {
        if (gtk_toggle_button_get_active(check_button_)) {
            // An existing entry (perhaps edited by the user) stays as it is.
            make_file_with_dir(file, info::desktop_file);
        } else if (path_exists(file)) {
            // Unticked with no file present, neither branch runs and nothing changes.
            std::filesystem::remove(file);
        }
    } catch (const std::filesystem::filesystem_error& e) {
        // The error is logged and goes no further, so that save_options() can carry on with the
        // rows that follow.
        log::error(std::string("The autostart file could not be changed: ") + e.what());
    }
}

TextOption::TextOption(const std::string& text, const std::string& key, const std::string& fallback,
                       const std::string& tooltip)
    : Option(text, key, tooltip), entry_(GTK_ENTRY(gtk_entry_new())) {
    pack(GTK_WIDGET(entry_), true);
    gtk_entry_set_text(entry_, stored(key, fallback).str().c_str());
}

ConfigValue TextOption::get_value() const {
    return std::string(gtk_entry_get_text(entry_));
}

IntegerOption::IntegerOption(const std::string& text, const std::string& key, long fallback,
                             long minimum, long maximum, long step, const std::string& tooltip)
    : Option(text, key, tooltip) {
    const long value = stored(key, fallback).as_int(fallback);
    // The last two numbers are the page step, 10, and the page size, 0. GTK takes the page size
    // off the highest value that can be reached, so with 0 the maximum itself can be chosen.
    GtkAdjustment* adjustment =
        gtk_adjustment_new(static_cast<double>(value), static_cast<double>(minimum),
                           static_cast<double>(maximum), static_cast<double>(step), 10, 0);
    spin_button_ = GTK_SPIN_BUTTON(gtk_spin_button_new(adjustment, 1, 0));
    gtk_spin_button_set_numeric(spin_button_, TRUE);
    // Text outside the range is dropped in favour of the last valid value: with a range of 0 to
    // 1000, typing 1500 over 30 leaves 30.
    gtk_spin_button_set_update_policy(spin_button_, GTK_UPDATE_IF_VALID);
    pack(GTK_WIDGET(spin_button_), true);
}

ConfigValue IntegerOption::get_value() const {
    // Text typed but not yet taken (no Enter, no focus change) is taken now,
    // or refused when out of range.
    gtk_spin_button_update(spin_button_);
    return static_cast<long>(gtk_spin_button_get_value_as_int(spin_button_));
}

// The stored value is not loaded here; a derived row does that once its own widgets are ready, as
// DateFormatOption does.
ComboBoxOption::ComboBoxOption(const std::string& text, const std::string& key,
                               const std::vector<std::string>& entries, const std::string& tooltip)
    : Option(text, key, tooltip),
      combo_(std::make_unique<CustomComboBoxEntry>(GTK_COMBO_BOX(gtk_combo_box_new_with_entry()))) {
    gtk_entry_set_placeholder_text(combo_->entry(), nullptr);
    combo_->set_entries(entries);
    pack(GTK_WIDGET(combo_->combo_box()), false);
}

ConfigValue ComboBoxOption::get_value() const {
    return combo_->get_active_text();
}

namespace {

// A function and not a constant, so that the translations are looked up when a row is built. The
// percent codes are those of strftime: "Day %j" gives "Day 032" on 1 February.
std::vector<std::string> date_formats() {
    return {"%A, %x %X", _("%A, %x, Day %j"), "%H:%M", _("Week %W of Year %Y"),
            "%y-%m-%d",  _("Day %j"),         "%A",    "%B"};
}

}  // namespace

DateFormatOption::DateFormatOption(const std::string& text, const std::string& key,
                                   const std::string& tooltip)
    : ComboBoxOption(text, key, date_formats(), tooltip), preview_(GTK_LABEL(gtk_label_new(""))) {
    gtk_label_set_xalign(preview_, 0);
    gtk_label_set_ellipsize(preview_, PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(GTK_WIDGET(preview_), TRUE);
    pack(GTK_WIDGET(preview_), true);
    gtk_box_pack_end(box_.get(), make_url_button(_("Help"), STRFTIME_HELP_URL), FALSE, FALSE, 0);
    // Connected before the stored format is put in, so later edits and choices from the list all
    // refresh the preview.
    connect<void(GtkEditable*)>(combo_->entry(), "changed",
                                [this](GtkEditable*) { on_format_changed(); });
    combo_->set_active_text(stored(key, "%A, %x %X").str());
    // Fills the preview even if setting the text sent no "changed", as can happen when the stored
    // format is as empty as the new entry.
    on_format_changed();
}

void DateFormatOption::on_format_changed() {
    const std::string preview =
        std::string(_("Preview:")) + " " + format_date(combo_->get_active_text());
    gtk_label_set_text(preview_, preview.c_str());
}

FontOption::FontOption(const std::string& text, const std::string& key)
    : Option(text, key),
      font_label_(GTK_LABEL(gtk_label_new(""))),
      button_(GTK_BUTTON(gtk_button_new_with_label(_("Choose font ...")))) {
    // This string is what get_value() returns; the label merely shows it, so the two are always
    // changed together.
    font_name_ = stored(key, Editor::default_font()).str();
    gtk_label_set_text(font_label_, font_name_.c_str());
    gtk_label_set_xalign(font_label_, 0);
    pack(GTK_WIDGET(font_label_), true);
    pack(GTK_WIDGET(button_), false);
    connect<void(GtkButton*)>(button_, "clicked", [this](GtkButton*) { on_button_clicked(); });
}

FontOption::~FontOption() {
    // The chooser is a window of its own and does not go with the row's box. Its handlers hold
    // `this`, so it has to go before the row does. The "destroy" handler still runs here, while
    // the members exist.
    if (chooser_ != nullptr)
        gtk_widget_destroy(GTK_WIDGET(chooser_));
}

void FontOption::on_button_clicked() {
    // A second click raises the open chooser instead of making another, which would overwrite the
    // pointer to the first.
    if (chooser_ != nullptr) {
        gtk_window_present(GTK_WINDOW(chooser_));
        return;
    }
    auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(widget()));
    // For a row that is not inside a window, the topmost widget is no toplevel, and the chooser
    // then gets no parent.
    chooser_ = GTK_DIALOG(gtk_font_chooser_dialog_new(
        _("Choose font"), gtk_widget_is_toplevel(GTK_WIDGET(parent)) ? parent : nullptr));
    gtk_window_set_modal(GTK_WINDOW(chooser_), TRUE);
    gtk_font_chooser_set_font(GTK_FONT_CHOOSER(chooser_), font_name_.c_str());
    // The chooser is shown without a loop of its own, so its answer arrives here later, while the
    // preferences dialog is still running. OK changes the row and the window but not the
    // configuration, which is written by save_options(). Any answer, closing the window included,
    // destroys the chooser.
    connect<void(GtkDialog*, int)>(chooser_, "response", [this](GtkDialog* dialog, int response) {
        if (response == GTK_RESPONSE_OK) {
            GCharPtr font(gtk_font_chooser_get_font(GTK_FONT_CHOOSER(dialog)));
            if (font) {
                font_name_ = font.get();
                gtk_label_set_text(font_label_, font_name_.c_str());
                main_window->set_font(font_name_);
            }
        }
        gtk_widget_destroy(GTK_WIDGET(dialog));
    });
    // Clears the pointer however the chooser ends, so that the next click can open a new one and
    // the destructor does not destroy it twice.
    connect<void(GtkWidget*)>(chooser_, "destroy", [this](GtkWidget*) { chooser_ = nullptr; });
    gtk_widget_show(GTK_WIDGET(chooser_));
}

// The click handler owns the action. Whatever the action refers to has to live as long as the
// button.
GtkWidget* make_action_button(const std::string& label, std::function<void()> action) {
    GtkWidget* button = gtk_button_new_with_label(label.c_str());
    connect<void(GtkButton*)>(button, "clicked",
                              [action = std::move(action)](GtkButton*) { action(); });
    return button;
}

GtkWidget* make_url_button(const std::string& label, const std::string& url) {
    return make_action_button(label, [url] { open_url(url); });
}

// ------------------------------------------------------------------ dialog

void OptionsDialog::add_option(const std::string& category, Option& option) {
    // at() throws std::out_of_range for a category that was not added before.
    GtkBox* box = categories_.at(category);
    gtk_box_pack_start(box, option.widget(), FALSE, FALSE, 0);
    // New GTK widgets start hidden, so the row and its children are shown here.
    gtk_widget_show_all(option.widget());
}

void OptionsDialog::clear() {
    for (const auto& [name, box] : categories_) {
        // GTK returns a separate list, so removing children during the walk does not disturb it.
        // Removal drops the box's reference; the row keeps its own through box_ and is freed by
        // its owner.
        GList* children = gtk_container_get_children(GTK_CONTAINER(box));
        for (GList* child = children; child != nullptr; child = child->next)
            gtk_container_remove(GTK_CONTAINER(box), GTK_WIDGET(child->data));
        g_list_free(children);
    }
}

void OptionsDialog::fit_rows() {
    // The default size leaves the cloud rows below the fold, behind a scroll
    // bar that only shows on hover; a taller dialog shows every row at once.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog_));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays, such as those under Wayland, report no primary monitor; the first one stands
    // in.
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    // Without any monitor the height stays 600, which caps the area at 400.
    GdkRectangle area{0, 0, 0, 600};
    if (monitor != nullptr)
        gdk_monitor_get_workarea(monitor, &area);
    for (const auto& [name, box] : categories_) {
        auto* scrolled = gtk_widget_get_ancestor(GTK_WIDGET(box), GTK_TYPE_SCROLLED_WINDOW);
        if (scrolled == nullptr)
            continue;
        int natural = 0;
        gtk_widget_get_preferred_height(GTK_WIDGET(box), nullptr, &natural);
        // The product comes first: 900 * 2 / 3 is 600, while 2 / 3 alone would be 0 in integers.
        // Rows needing 700 then get 600 and scroll; on a height of 1200 the cap is 800 and they
        // get their 700.
        gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled),
                                                   std::min(natural, area.height * 2 / 3));
    }
}

OptionsManager::OptionsManager(MainWindow& main_window)
    : dialog(main_window.get_object<GtkDialog>("options_dialog")),
      installed_program(DAYLEAF_INSTALLED_PROGRAM),
      main_window_(main_window) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog.dialog()), main_window.main_frame);
    gtk_window_set_default_size(GTK_WINDOW(dialog.dialog()), 600, 300);
    dialog.add_category("general", main_window.get_object<GtkBox>("general_vbox"));
}

// The order of the calls is the order of the rows in the dialog.
void OptionsManager::build_options() {
    if (current_platform() == Platform::kLinux && is_regular_file(installed_program)) {
        log::debug("Running on Linux. Is installed. Adding autostart option");
        options.push_back(std::make_unique<AutostartOption>());
    }
    if (tray_available()) {
        options.push_back(
            std::make_unique<TickOption>(_("Close to system tray"), "closeToTray", std::nullopt,
                                         _("Closing the window will send Dayleaf to the tray")));
    }
    options.push_back(std::make_unique<TickOption>(
        _("Switch between edit and preview mode automatically"), "autoSwitchMode"));
    options.push_back(std::make_unique<TickOption>(_("Search as you type"), "instantSearch"));
    options.push_back(std::make_unique<TickOption>(_("Auto indent"), "autoIndent"));

    auto check =
        std::make_unique<TickOption>(_("Check for new version at startup"), "checkForNewVersion");
    // The row moves into `options` below, but moving a unique_ptr leaves the object where it is,
    // so this pointer stays good. The button sits in the row's box and goes with it, so a click
    // cannot outlive the row.
    TickOption* check_row = check.get();
    GtkWidget* check_now = make_action_button(_("Check now"), [this, check_row] {
        check_new_version(main_window_.journal, info::version, false);
        // The tick is read again after the check, so that a change to the stored setting made
        // meanwhile shows here and is not overwritten on OK.
        check_row->set_active(stored("checkForNewVersion").as_int() == 1);
    });
    gtk_box_pack_start(GTK_BOX(check->widget()), check_now, FALSE, FALSE, 0);
    options.push_back(std::move(check));

    options.push_back(std::make_unique<FontOption>(_("Edit font:"), "mainFont"));
    options.push_back(std::make_unique<TextOption>(_("Preview font:"), "previewFont",
                                                   "Ubuntu, mingliu, MS Mincho, sans-serif",
                                                   _("Comma-separated font names")));
    options.push_back(std::make_unique<DateFormatOption>(
        _("Date/Time format"), "dateTimeString",
        _("Used by Date/Time button and $date$ template macro.")));
    options.push_back(std::make_unique<DateFormatOption>(
        _("Date format"), "exportDateFormat", _("Used for dates in titlebar and exports.")));
    options.push_back(
        std::make_unique<IntegerOption>(_("Tags in cloud"), "cloudMaxTags", 0, 0, 1000, 1,
                                        _("Maximum number of tags displayed in the cloud")));
    options.push_back(std::make_unique<TextOption>(
        _("Exclude from cloud"), "cloudIgnoreList", "",
        _("Do not show these comma separated words and #tags in the clouds")));
    options.push_back(std::make_unique<TextOption>(_("Include small words in cloud"),
                                                   "cloudIncludeList", "",
                                                   _("Allow these words with 4 letters or less")));
}

void OptionsManager::add_all_options() {
    for (const auto& option : options)
        dialog.add_option("general", *option);
}

void OptionsManager::save_options() {
    Config& config = main_window_.journal.config();
    log::debug("Saving Options");
    for (const auto& option : options) {
        // Read for every row, though a keyless row's value is dropped and set() does its work.
        ConfigValue value = option->get_value();
        if (option->option_name().empty()) {
            option->set();
            continue;
        }
        // Logged before the next line moves the value away.
        log::debug("Setting " + option->option_name() + " = " + value.str());
        config.set(option->option_name(), std::move(value));
    }
}

void OptionsManager::on_options_dialog() {
    // The rows leave the dialog's boxes first and are deleted after that. They were kept since the
    // last opening, so this is where their widgets go.
    dialog.clear();
    options.clear();
    Config& config = main_window_.journal.config();
    Option::config = &config;
    Option::main_window = &main_window_;
    build_options();
    add_all_options();
    // Measured after the rows are packed, since the height asked for depends on them.
    dialog.fit_rows();

    const int response = dialog.run();
    if (response == GTK_RESPONSE_OK) {
        // Saving comes before the updates, as the tray icon below is set from the stored value and
        // not from the row.
        save_options();
        if (main_window_.cloud) {
            main_window_.cloud->update_lists();
            main_window_.cloud->update(true);
        }
        main_window_.set_auto_indent();
        if (main_window_.tray_icon)
            main_window_.tray_icon->set_visible(stored("closeToTray").as_int() == 1);
    } else {
        // Without a stored font the editor's default is used, the same fallback that the font row
        // shows.
        main_window_.set_font(config.contains("mainFont") ? config.get("mainFont").str()
                                                          : Editor::default_font());
    }
    // Hidden and not destroyed, because the same dialog is run again at the next opening.
    dialog.hide();
}

}  // namespace dayleaf
