/*
 * Asks for a category and an entry and hands both to the tag pane, then refreshes the word cloud
 * if there is one. The widgets are set up once, by the first call that needs them, and are hidden
 * between uses. Each change of the category text reloads the entries on offer and switches the OK
 * button, so an empty category cannot be confirmed.
 */
#include "gui/new_entry_dialog.h"

#include "app/journal.h"
#include "gui/main_window.h"

namespace dayleaf {

NewEntryDialog::NewEntryDialog(MainWindow& main_window)
    : main_window_(main_window), journal_(main_window.journal) {}

void NewEntryDialog::build() {
    // This also ends the recursion with on_category_changed(), which calls build() and is called
    // at its end: dialog_ is set by then.
    if (dialog_)
        return;
    dialog_ = main_window_.get_object<GtkDialog>("new_entry_dialog");
    categories_ = std::make_unique<CustomComboBoxEntry>(
        main_window_.get_object<GtkComboBox>("categories_combo_box"));
    entries_ = std::make_unique<CustomComboBoxEntry>(
        main_window_.get_object<GtkComboBox>("entry_combo_box"));
    gtk_window_set_transient_for(GTK_WINDOW(dialog_), main_window_.main_frame);
    for (GtkEntry* entry : {categories_->entry(), entries_->entry()}) {
        connect<void(GtkEntry*)>(entry, "activate", [this](GtkEntry*) { respond(); });
    }
    // The entry's own notification covers typing and choosing from the list.
    connect<void(GtkEditable*)>(categories_->entry(), "changed",
                                [this](GtkEditable*) { on_category_changed(); });
    on_category_changed();
}

void NewEntryDialog::respond() {
    // gtk_dialog_response() works even while the OK button is insensitive, so Enter needs its own
    // check.
    if (!categories_->get_active_text().empty()) {
        gtk_dialog_response(dialog_, GTK_RESPONSE_OK);
    }
}

void NewEntryDialog::on_category_changed() {
    build();
    std::string category = categories_->get_active_text();
    entries_->set_entries(journal_.get_entries(category));
    gtk_dialog_set_response_sensitive(dialog_, GTK_RESPONSE_OK, !category.empty());
}

void NewEntryDialog::show_dialog(const std::string& category) {
    build();
    entries_->clear();
    if (categories_tree_view) {
        categories_->set_entries(categories_tree_view->categories);
    }
    std::string shown = category;
    // The fallback changes just the text shown; the focus below still goes by the argument, to the
    // category field when none was given.
    if (shown.empty() && categories_tree_view) {
        shown = categories_tree_view->last_category;
    }
    categories_->set_active_text(shown);
    gtk_widget_grab_focus(category.empty() ? GTK_WIDGET(categories_->entry())
                                           : GTK_WIDGET(entries_->entry()));

    int response = gtk_dialog_run(dialog_);
    gtk_widget_hide(GTK_WIDGET(dialog_));
    if (response != GTK_RESPONSE_OK || !categories_tree_view) {
        return;
    }
    std::string category_text = categories_->get_active_text();
    // A category the tag pane refuses ends the call with nothing added.
    if (!categories_tree_view->check_category(category_text)) {
        return;
    }
    categories_tree_view->add_entry(category_text, entries_->get_active_text());
    if (main_window_.cloud) {
        main_window_.cloud->update();
    }
}

}  // namespace dayleaf
