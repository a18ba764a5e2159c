// An editable combo box whose drop-down list is a history without duplicates,
// with completion from that list. Wraps a combo box with entry that the caller
// supplies (from the window description or made by the caller).
#pragma once

#include <gtk/gtk.h>

#include <set>
#include <string>
#include <vector>

#include "gui/gtk_helpers.h"

namespace dayleaf {

class CustomComboBoxEntry {
  public:
    explicit CustomComboBoxEntry(GtkComboBox* combo_box);
    virtual ~CustomComboBoxEntry() = default;
    CustomComboBoxEntry(const CustomComboBoxEntry&) = delete;
    CustomComboBoxEntry& operator=(const CustomComboBoxEntry&) = delete;

    GtkComboBox* combo_box() const { return combo_box_; }
    GtkEntry* entry() const { return entry_; }

    // Appends the text unless it is already there (exact comparison).
    void add_entry(const std::string& text);
    // Replaces the history by the texts, in order.
    void set_entries(const std::vector<std::string>& texts);
    // The history, in order.
    std::vector<std::string> get_entries() const;
    std::string get_active_text() const;
    // Sets the entry's text (its change notification fires).
    void set_active_text(const std::string& text);
    // Empties the history and the entry.
    void clear();

  private:
    GtkComboBox* combo_box_;
    GtkEntry* entry_;
    GRef<GtkListStore> liststore_;
    std::set<std::string> entries_;
};

}  // namespace dayleaf
