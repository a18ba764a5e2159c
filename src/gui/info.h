// The message bar above the day text: shows an error (or another message) with
// an icon, a bold title and the message until the user closes it with its
// Close button or Escape. A new message replaces the old one.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/journal_window.h"

namespace dayleaf {

class Info {
  public:
    // Builds the bar, hidden; the owner packs widget() into its container.
    Info();
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(bar_); }
    // Without a title the message becomes the title. Texts are Pango markup;
    // a text that is no valid markup is shown literally.
    void show_message(const std::string& title, const std::string& message, MessageType type);
    // Hides the bar when it shows the message with this title.
    void hide_message(const std::string& title);

    // For tests and the window: the labels' texts and the icon's name.
    std::string title_text() const { return gtk_label_get_text(title_label_); }
    std::string message_text() const { return gtk_label_get_text(message_label_); }
    std::string icon_name() const;

  private:
    GtkInfoBar* bar_;
    GtkImage* image_;
    GtkLabel* title_label_;
    GtkLabel* message_label_;
};

}  // namespace dayleaf
