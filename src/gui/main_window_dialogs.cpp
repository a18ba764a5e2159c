// The window's questions about backups and new versions: the backup
// reminder, the backup file chooser and the new-version dialog.
#include <gtk/gtk.h>

#include "gui/main_window.h"
#include "util/filesystem.h"
#include "util/i18n.h"

namespace dayleaf {

namespace {

// The response of the new-version dialog's "Do not ask again".
constexpr int kDoNotAskAgain = 30;

// Puts the value in place of the first "%s" by plain text replacement, so a percent sign in the
// value is not read as a format. "version %s." with 1.2 gives "version 1.2."; a translation
// without "%s" comes back unchanged.
std::string with_value(const char* translated_template, const std::string& value) {
    std::string text = translated_template;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The GLib string is copied and then freed here, so callers own nothing but the std::string.
std::string escaped(const std::string& text) {
    gchar* markup = g_markup_escape_text(text.c_str(), -1);
    std::string out = markup;
    g_free(markup);
    return out;
}

}  // namespace

int MainWindow::ask_backup_reminder(long age) {
    // The finished sentence is passed as the argument of "%s", so that a percent sign in a
    // translation is not taken for a printf code. The temporary string lives until the call has
    // returned, which is long enough for its c_str().
    GtkWidget* dialog = gtk_message_dialog_new(
        main_frame, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
        with_value(_("It has been %s days since you made your last backup."), std::to_string(age))
            .c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), _("Backup"));
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog), "%s",
        _("You can backup your journal to a zip file to avoid data loss."));
    // Closing the window presses none of these buttons: gtk_dialog_run then gives
    // GTK_RESPONSE_DELETE_EVENT, which is returned as it is, so a caller has to expect more than
    // the three answers.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), _("Backup now"), BACKUP_NOW, _("Ask at next start"),
                           ASK_NEXT_TIME, _("Never ask again"), NEVER_ASK_AGAIN, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), BACKUP_NOW);
    // gtk_dialog_run runs a nested main loop, during which other code can reach the open dialog
    // through this field. It is cleared before the widget is destroyed, so that it does not
    // dangle.
    backup_reminder_dialog = GTK_DIALOG(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    backup_reminder_dialog = nullptr;
    gtk_widget_destroy(dialog);
    return response;
}

std::optional<std::string> MainWindow::choose_backup_file(const std::string& folder,
                                                          const std::string& proposed_name) {
    auto* chooser = get_object<GtkFileChooser>("backup_dialog");
    gtk_window_set_transient_for(GTK_WINDOW(chooser), main_frame);
    // The chooser is hidden after use, not destroyed, so a filter added once is still there at the
    // next call. GTK returns a new list each time: the list is freed, the filters stay with the
    // chooser. An empty list is null and needs no freeing.
    if (gtk_file_chooser_list_filters(chooser) == nullptr) {
        GtkFileFilter* zip = gtk_file_filter_new();
        gtk_file_filter_set_name(zip, _("Zip"));
        gtk_file_filter_add_pattern(zip, "*.zip");
        gtk_file_chooser_add_filter(chooser, zip);
    } else {
        g_slist_free(gtk_file_chooser_list_filters(chooser));
    }
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, proposed_name.c_str());
    const int response = gtk_dialog_run(GTK_DIALOG(chooser));
    gtk_widget_hide(GTK_WIDGET(chooser));
    if (response != GTK_RESPONSE_OK)
        return std::nullopt;
    gchar* path = gtk_file_chooser_get_filename(chooser);
    // There is no file name when the selection has no local path; the caller sees the same result
    // as after a cancel.
    if (path == nullptr)
        return std::nullopt;
    std::string chosen = path;
    g_free(path);
    return chosen;
}

VersionAnswer MainWindow::ask_new_version(const std::string& current, const std::string& newest,
                                          bool startup) {
    GtkWidget* dialog = gtk_message_dialog_new(
        main_frame, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_INFO, GTK_BUTTONS_YES_NO, "%s", "");
    // The versions are escaped before they go in, so that the tags of the templates are the sole
    // markup in the text.
    const std::string text = with_value(_("You have version <b>%s</b>."), escaped(current)) + " " +
                             with_value(_("The latest version is <b>%s</b>."), escaped(newest));
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), text.c_str());
    const std::string secondary =
        std::string(_("If you like the program, please consider making a donation.")) + " " +
        _("Do you want to visit the Dayleaf homepage?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
    if (startup)
        gtk_dialog_add_button(GTK_DIALOG(dialog), _("Do not ask again"), kDoNotAskAgain);
    version_dialog = GTK_DIALOG(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    version_dialog = nullptr;
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_YES)
        return VersionAnswer::kVisit;
    if (response == kDoNotAskAgain)
        return VersionAnswer::kDoNotAskAgain;
    // No, Escape and closing the window all end here.
    return VersionAnswer::kDismiss;
}

}  // namespace dayleaf
