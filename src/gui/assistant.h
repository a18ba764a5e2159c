// Small generic pieces of step-by-step assistants: the window (Assistant),
// a page with an optional header (AssistantPage), a page of radio buttons
// that each carry an object (RadioButtonPage) and a page that chooses a file
// or folder for an exporter (PathChooserPage).
//
// An Assistant owns its window; pages own their widgets and must outlive the
// window's use of them, so an assistant keeps its pages as members.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/gtk_helpers.h"

namespace dayleaf {

class Exporter;
class Journal;

class Assistant {
  public:
    // A window of 1000 x 500 pixels or more that hides itself on cancel or
    // when closed.
    explicit Assistant(Journal& journal);
    virtual ~Assistant();
    Assistant(const Assistant&) = delete;
    Assistant& operator=(const Assistant&) = delete;

    GtkAssistant* assistant() const { return GTK_ASSISTANT(window_); }
    // The window's title. GTK shows each page's title there; this one stays.
    void set_title(const std::string& title);
    Journal& journal;

  protected:
    // The confirmation page was applied.
    virtual void on_close() {}
    // `page` is about to be shown.
    virtual void on_prepare(GtkWidget* /*page*/) {}

  private:
    GtkWidget* window_;
    std::string title_;
};

// A vertical box of widgets with spacing 5.
class AssistantPage {
  public:
    AssistantPage();
    virtual ~AssistantPage() = default;
    AssistantPage(const AssistantPage&) = delete;
    AssistantPage& operator=(const AssistantPage&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    GtkBox* box() const { return GTK_BOX(box_.get()); }
    // Shows Pango markup in a label at the top, above a separator; both are
    // added on first use.
    void set_header(const std::string& markup);
    // The header label, or nullptr before the first set_header.
    GtkLabel* header() const { return header_; }

  private:
    GRef<GtkWidget> box_;
    GtkLabel* header_ = nullptr;
};

// Radio buttons of one group, each carrying an object (which must outlive the
// page) that offers is_available().
template <typename T>
class RadioButtonPage : public AssistantPage {
  public:
    // A button labelled `label` with `description` (Pango markup) as tooltip,
    // sensitive when the object is available; a description that is not
    // empty also stands below the button, indented.
    void add_radio_option(const T* object, const std::string& label,
                          const std::string& description) {
        GSList* group =
            buttons_.empty() ? nullptr : gtk_radio_button_get_group(buttons_.front().first);
        GtkWidget* button = gtk_radio_button_new_with_label(group, label.c_str());
        gtk_widget_set_tooltip_markup(button, description.c_str());
        const bool sensitive = object->is_available();
        gtk_widget_set_sensitive(button, sensitive);
        gtk_box_pack_start(box(), button, FALSE, FALSE, 0);
        if (!description.empty()) {
            GtkWidget* note = gtk_label_new(nullptr);
            gtk_label_set_markup(GTK_LABEL(note), (std::string(10, ' ') + description).c_str());
            gtk_widget_set_halign(note, GTK_ALIGN_START);
            gtk_widget_set_sensitive(note, sensitive);
            gtk_box_pack_start(box(), note, FALSE, FALSE, 0);
        }
        buttons_.emplace_back(GTK_RADIO_BUTTON(button), object);
    }

    // The object of the first active button; nullptr without buttons.
    const T* get_selected_object() const {
        for (const auto& [button, object] : buttons_) {
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)))
                return object;
        }
        return nullptr;
    }

    const std::vector<std::pair<GtkRadioButton*, const T*>>& buttons() const { return buttons_; }

  private:
    std::vector<std::pair<GtkRadioButton*, const T*>> buttons_;
};

// A file chooser that fills the page. The path chosen last is remembered for
// the page's (the program's) lifetime and proposed again.
class PathChooserPage : public AssistantPage {
  public:
    explicit PathChooserPage(Assistant& assistant);

    // Sets the chooser up for the exporter: its kind of path, a filter for
    // its extension, and a proposal: the last chosen path when it still
    // exists, else the exporter's default path; a file proposal takes the
    // exporter's extension.
    void prepare(const Exporter& exporter);
    // The chooser's current file name, remembered as last_path. The
    // proposal while the chooser has none (a page that "Finish" passed
    // without showing it).
    std::string get_selected_path();

    GtkFileChooser* chooser() const { return GTK_FILE_CHOOSER(chooser_); }
    std::optional<std::string> last_path;

  private:
    Assistant& assistant_;
    GtkWidget* chooser_;
    std::string proposal_;
};

}  // namespace dayleaf
