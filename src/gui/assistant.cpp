/*
 * Wraps a GtkAssistant window and provides pages for it: a box with an optional header, and a file
 * chooser set up for an exporter. The window's signals are passed on to the virtual on_close and
 * on_prepare, where a derived assistant adds its steps. On the chooser page, prepare has to run
 * before get_selected_path, because it sets the proposal the latter falls back on. The path
 * returned there is kept and becomes the starting point of the next prepare.
 */
#include "gui/assistant.h"

#include "app/exports.h"
#include "app/journal.h"
#include "util/filesystem.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

Assistant::Assistant(Journal& journal) : journal(journal), window_(gtk_assistant_new()) {
    gtk_widget_set_size_request(window_, 1000, 500);
    connect<void(GtkAssistant*)>(window_, "cancel",
                                 [](GtkAssistant* a) { gtk_widget_hide(GTK_WIDGET(a)); });
    // Closing the window is cancelling; the assistant is shown again later.
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    connect<void(GtkAssistant*)>(window_, "close", [this](GtkAssistant*) { on_close(); });
    connect<void(GtkAssistant*, GtkWidget*)>(
        window_, "prepare", [this](GtkAssistant*, GtkWidget* page) { on_prepare(page); });
    // GTK puts each page's title into the window's title; the assistant's
    // own title comes back.
    connect<void(GObject*, GParamSpec*)>(window_, "notify::title", [this](GObject*, GParamSpec*) {
        const char* shown = gtk_window_get_title(GTK_WINDOW(window_));
        // Setting the title emits notify::title again. The comparison ends that second round,
        // which would otherwise repeat without end.
        if (!title_.empty() && (!shown || title_ != shown))
            gtk_window_set_title(GTK_WINDOW(window_), title_.c_str());
    });
}

void Assistant::set_title(const std::string& title) {
    // Stored first, because the next call triggers the notify::title handler, which would put the
    // old title back.
    title_ = title;
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

// GTK itself keeps a reference to a toplevel window, so it has to be destroyed explicitly.
Assistant::~Assistant() {
    gtk_widget_destroy(window_);
}

// A new widget starts with a floating reference. Sinking it makes the page an owner, so the box
// lives on whether or not it is in a window.
AssistantPage::AssistantPage()
    : box_(GRef<GtkWidget>::ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 5))) {}

void AssistantPage::set_header(const std::string& markup) {
    if (!header_) {
        header_ = GTK_LABEL(gtk_label_new(nullptr));
        gtk_widget_set_halign(GTK_WIDGET(header_), GTK_ALIGN_START);
        gtk_widget_set_valign(GTK_WIDGET(header_), GTK_ALIGN_CENTER);
        gtk_box_pack_start(box(), GTK_WIDGET(header_), FALSE, FALSE, 0);
        // The page may already have content, as a chooser page does from its constructor, so the
        // label and the separator are moved to positions 0 and 1.
        gtk_box_reorder_child(box(), GTK_WIDGET(header_), 0);
        GtkWidget* separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_box_pack_start(box(), separator, FALSE, FALSE, 0);
        gtk_box_reorder_child(box(), separator, 1);
        gtk_widget_show(GTK_WIDGET(header_));
        gtk_widget_show(separator);
    }
    gtk_label_set_markup(header_, markup.c_str());
}

PathChooserPage::PathChooserPage(Assistant& assistant)
    : assistant_(assistant), chooser_(gtk_file_chooser_widget_new(GTK_FILE_CHOOSER_ACTION_SAVE)) {
    gtk_box_pack_start(box(), chooser_, TRUE, TRUE, 0);
}

void PathChooserPage::prepare(const Exporter& exporter) {
    // The list is a copy whose filters still belong to the chooser. It can therefore be walked
    // while filters are removed, and only the list itself is freed.
    GSList* filters = gtk_file_chooser_list_filters(chooser());
    for (GSList* f = filters; f; f = f->next)
        gtk_file_chooser_remove_filter(chooser(), GTK_FILE_FILTER(f->data));
    g_slist_free(filters);

    // Upper case makes the comparisons below independent of how the exporter spells its type.
    const std::string path_type = unicode::upper(exporter.PATHTYPE);
    std::string path = exporter.DEFAULTPATH(assistant_.journal.dirs().user_home_dir);
    const std::string& extension = exporter.EXTENSION;
    if (!exporter.PATHTEXT.empty())
        set_header(exporter.PATHTEXT);

    if (path_type == "DIR") {
        gtk_file_chooser_set_action(chooser(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    } else if (path_type == "FILE") {
        gtk_file_chooser_set_action(chooser(), GTK_FILE_CHOOSER_ACTION_OPEN);
    } else if (path_type == "NEWFILE") {
        gtk_file_chooser_set_action(chooser(), GTK_FILE_CHOOSER_ACTION_SAVE);
    } else {
        log::error("Wrong path_type \"" + path_type + "\"");
    }
    if ((path_type == "FILE" || path_type == "NEWFILE") && !extension.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, extension.c_str());
        // The extension "pdf" gives the pattern "*.pdf".
        gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser(), filter);
    }

    if (last_path && path_exists(*last_path))
        path = *last_path;
    // For a folder the proposal is the folder itself, and no file name is suggested.
    if (is_directory(path)) {
        proposal_ = path;
        gtk_file_chooser_set_current_folder(chooser(), path.c_str());
        return;
    }
    gtk_file_chooser_set_current_folder(chooser(), dirname(path).c_str());
    // The stem of the proposal stays; the extension is the format's.
    std::string name = basename(path);
    // Only the last extension is replaced: with "html", "report.old.pdf" becomes
    // "report.old.html". A dot in first place belongs to the name, so ".notes" is not cut down to
    // nothing.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    proposal_ = path_join(dirname(path), name + "." + extension);
    gtk_file_chooser_set_current_name(chooser(), (name + "." + extension).c_str());
}

std::string PathChooserPage::get_selected_path() {
    GCharPtr filename(gtk_file_chooser_get_filename(chooser()));
    last_path = filename ? to_string(filename) : proposal_;
    return *last_path;
}

}  // namespace dayleaf
