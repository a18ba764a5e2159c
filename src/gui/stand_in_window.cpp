/*
 * Serves the journal as its window with nothing but a bare GTK toplevel. set_date copies the day's
 * text and categories into members, from which the journal gets them back; messages go to the log.
 * Closing the window is left to the journal to decide.
 */
#include "gui/stand_in_window.h"

#include "app/application.h"
#include "app/info.h"
#include "journal/day.h"
#include "util/log.h"

namespace dayleaf {

namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Journal*>(data)->exit();
    // exit() quits or, vetoed, keeps everything as it is; the window is
    // never destroyed behind the journal's back.
    return TRUE;
}

}  // namespace

StandInWindow::StandInWindow(Journal& journal)
    : journal_(journal),
      window_(GTK_WINDOW(gtk_application_window_new(journal.application().gtk()))) {
    // This reference keeps window_ a valid object until the destructor gives it up, even if GTK
    // destroys the window earlier.
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, info::program_name);
    gtk_window_set_default_size(window_, 800, 600);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), &journal_);
}

StandInWindow::~StandInWindow() {
    // The handler is found by its data pointer, which must be the same &journal_ it was connected
    // with.
    g_signal_handlers_disconnect_by_data(window_, &journal_);
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
}

void StandInWindow::set_date(Month&, const Date& date, Day& day) {
    date_ = date;
    text_ = day.content().text;
    categories_ = day.content();
    categories_.text.clear();
}

void StandInWindow::show_message(const std::string& title, const std::string& message,
                                 MessageType type) {
    // "Save" and "disk full" become "Save: disk full"; without a title the message stands alone.
    std::string line = title.empty() ? message : title + ": " + message;
    if (type == MessageType::kError) {
        log::error(line);
    } else {
        log::info(line);
    }
}

void StandInWindow::show_save_error_dialog(bool exit_imminent) {
    // A failed save with no exit under way is not reported here.
    if (exit_imminent) {
        log::error("The journal could not be saved; the program keeps running.");
        journal_.set_allowed_to_exit(false);
    }
}

void StandInWindow::set_title(const std::string& title) {
    gtk_window_set_title(window_, title.c_str());
}

void StandInWindow::present() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

std::pair<std::string, std::string> StandInWindow::get_text_view_colors() {
    return {"rgb(255,255,255)", "rgb(0,0,0)"};
}

}  // namespace dayleaf
