/*
 * Keeps a history of texts in one list store that feeds both the drop-down and the completion.
 * entries_ holds the same texts as a set, only to recognize duplicates, so whatever changes the
 * store has to change the set too. The order lives in the store alone, which is why reading the
 * history back walks the rows.
 */
#include "gui/custom_combo_box_entry.h"

#include "util/i18n.h"

namespace dayleaf {

// The combo box must have been made with an entry, since its child is taken as one; neither widget
// is owned here.
CustomComboBoxEntry::CustomComboBoxEntry(GtkComboBox* combo_box)
    : combo_box_(combo_box),
      entry_(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo_box)))),
      liststore_(gtk_list_store_new(1, G_TYPE_STRING)) {
    gtk_combo_box_set_model(combo_box_, GTK_TREE_MODEL(liststore_.get()));
    gtk_combo_box_set_entry_text_column(combo_box_, 0);
    gtk_entry_set_placeholder_text(entry_, _("Search"));

    GRef<GtkEntryCompletion> completion(gtk_entry_completion_new());
    gtk_entry_completion_set_model(completion.get(), GTK_TREE_MODEL(liststore_.get()));
    gtk_entry_completion_set_text_column(completion.get(), 0);
    gtk_entry_completion_set_minimum_key_length(completion.get(), 1);
    gtk_entry_set_completion(entry_, completion.get());
}

void CustomComboBoxEntry::add_entry(const std::string& text) {
    // The insertion reports whether the text was new: "Tea" and "tea" are two rows, a second "Tea"
    // adds none.
    if (entries_.insert(text).second) {
        gtk_list_store_insert_with_values(liststore_.get(), nullptr, -1, 0, text.c_str(), -1);
    }
}

void CustomComboBoxEntry::set_entries(const std::vector<std::string>& texts) {
    // This also empties the entry, and it puts the model back, so the model has to be detached
    // again below.
    clear();
    // Filling a detached model spares the view a redraw per row.
    gtk_combo_box_set_model(combo_box_, nullptr);
    for (const auto& text : texts) {
        add_entry(text);
    }
    gtk_combo_box_set_model(combo_box_, GTK_TREE_MODEL(liststore_.get()));
}

std::vector<std::string> CustomComboBoxEntry::get_entries() const {
    std::vector<std::string> result;
    GtkTreeModel* model = GTK_TREE_MODEL(liststore_.get());
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        // The model hands out a copy of the string, to be freed here.
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        result.emplace_back(text ? text : "");
        g_free(text);
    }
    return result;
}

std::string CustomComboBoxEntry::get_active_text() const {
    return gtk_entry_get_text(entry_);
}

void CustomComboBoxEntry::set_active_text(const std::string& text) {
    gtk_entry_set_text(entry_, text.c_str());
}

void CustomComboBoxEntry::clear() {
    gtk_combo_box_set_model(combo_box_, nullptr);
    gtk_list_store_clear(liststore_.get());
    entries_.clear();
    set_active_text("");
    gtk_combo_box_set_model(combo_box_, GTK_TREE_MODEL(liststore_.get()));
}

}  // namespace dayleaf
