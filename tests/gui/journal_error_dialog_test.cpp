// A journal the program cannot read: before the program ends with status 1,
// a modal error dialog over the main window names the file, the line and the
// reason, and says that nothing was changed.
#include <gtest/gtest.h>

#include <string>

#include "gui_test_util.h"
#include "main_window_fixture.h"

namespace dayleaf::test {
namespace {

// The texts of every label inside `widget`, one after the other.
void collect_labels(GtkWidget* widget, std::string& out) {
    if (GTK_IS_LABEL(widget)) {
        out += gtk_label_get_text(GTK_LABEL(widget));
        out += "\n";
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c != nullptr; c = c->next) {
            collect_labels(GTK_WIDGET(c->data), out);
        }
        g_list_free(children);
    }
}

// Waits for a shown message dialog, keeps its title, text and a screenshot,
// then closes it the way a user does, with its Close button.
struct ErrorDialogWatch {
    std::string title;
    std::string text;
    bool modal = false;
    bool transient = false;
    guint source = 0;

    ErrorDialogWatch() { source = g_timeout_add(50, &ErrorDialogWatch::poll, this); }
    ~ErrorDialogWatch() {
        if (source != 0) {
            g_source_remove(source);
        }
    }

    static gboolean poll(gpointer data) {
        auto* self = static_cast<ErrorDialogWatch*>(data);
        GList* toplevels = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* w = toplevels; w != nullptr; w = w->next) {
            if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) {
                dialog = GTK_WIDGET(w->data);
            }
        }
        g_list_free(toplevels);
        if (dialog == nullptr) {
            return G_SOURCE_CONTINUE;
        }
        const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
        self->title = title ? title : "";
        collect_labels(dialog, self->text);
        self->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
        self->transient = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr;
        save_screenshot(dialog, "journal_error_dialog");
        GtkWidget* close =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
        if (close != nullptr) {
            gtk_button_clicked(GTK_BUTTON(close));
        }
        self->source = 0;
        return G_SOURCE_REMOVE;
    }
};

using JournalErrorDialog = MainWindowFixture;

TEST_F(JournalErrorDialog, NamesTheFileTheLineAndTheReasonThenTheProgramEnds) {
    const std::string broken = "1:\n  text: fine\n2:\n  text: x\n  text: y\n";
    tmp_.write("Broken/2024-05.txt", broken);
    ErrorDialogWatch watch;
    start(tmp_ / "Broken");

    EXPECT_EQ(journal_->exit_status(), 1);
    EXPECT_EQ(watch.title, "The journal cannot be opened");
    EXPECT_NE(watch.text.find(tmp_ / "Broken/2024-05.txt"), std::string::npos) << watch.text;
    EXPECT_NE(watch.text.find("Line 5: day 2 holds the key 'text' twice"), std::string::npos)
        << watch.text;
    EXPECT_NE(watch.text.find("Nothing has been changed."), std::string::npos) << watch.text;
    EXPECT_TRUE(watch.modal);
    EXPECT_TRUE(watch.transient) << "over the main window";
    EXPECT_EQ(dayleaf::testing::TempDir::read(tmp_ / "Broken/2024-05.txt"), broken);
}

}  // namespace
}  // namespace dayleaf::test
