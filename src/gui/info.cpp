/*
 * Builds the message bar once and then reuses its icon and two labels for each message.
 * show_message fills the widgets before it reveals the bar, and closing only hides the bar, so the
 * texts stay in the labels.
 */
#include "gui/info.h"

#include "gui/gtk_helpers.h"
#include "util/i18n.h"

namespace dayleaf {

namespace {

// Senders put plain texts such as directory names into messages; a text that
// Pango cannot parse (an ampersand in a path) is escaped instead of being
// shown as an empty label.
std::string valid_markup(const std::string& markup) {
    // Only a parse test, so all outputs are null. "R&D" fails it and becomes "R&amp;D", which the
    // label displays as "R&D" again.
    if (pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) {
        return markup;
    }
    return to_string(GCharPtr(g_markup_escape_text(markup.c_str(), -1)));
}

}  // namespace

Info::Info() {
    bar_ = GTK_INFO_BAR(gtk_info_bar_new());
    gtk_info_bar_add_button(bar_, _("_Close"), GTK_RESPONSE_CLOSE);
    // Keeps a show_all on the surrounding window from revealing the empty bar; show_message lifts
    // this before it shows the bar.
    gtk_widget_set_no_show_all(GTK_WIDGET(bar_), TRUE);

    GtkWidget* content = gtk_info_bar_get_content_area(bar_);
    image_ = GTK_IMAGE(gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG));
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(image_), FALSE, FALSE, 0);

    GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
    title_label_ = GTK_LABEL(gtk_label_new(""));
    message_label_ = GTK_LABEL(gtk_label_new(""));
    for (GtkLabel* label : {title_label_, message_label_}) {
        gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
        gtk_widget_set_valign(GTK_WIDGET(label), GTK_ALIGN_CENTER);
        gtk_label_set_xalign(label, 0);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_selectable(label, TRUE);
        // Has to follow gtk_label_set_selectable, which makes a label focusable. The text can
        // still be selected with the mouse.
        gtk_widget_set_can_focus(GTK_WIDGET(label), FALSE);
        gtk_box_pack_start(GTK_BOX(vbox), GTK_WIDGET(label), FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(content), vbox, FALSE, FALSE, 0);

    g_signal_connect(bar_, "response", G_CALLBACK(+[](GtkInfoBar* bar, int, gpointer) {
                         gtk_widget_hide(GTK_WIDGET(bar));
                     }),
                     nullptr);
    // Escape emits "close"; the bar has no Cancel button, so hide it here.
    g_signal_connect(
        bar_, "close",
        G_CALLBACK(+[](GtkInfoBar* bar, gpointer) { gtk_widget_hide(GTK_WIDGET(bar)); }), nullptr);
}

void Info::show_message(const std::string& title, const std::string& message, MessageType type) {
    std::string shown_title = title;
    std::string shown_message = message;
    if (shown_title.empty()) {
        shown_title = shown_message;
        shown_message.clear();
    }
    // The title is checked before the bold tags go around it, so a broken title is escaped alone
    // and the tags keep working.
    gtk_label_set_markup(title_label_, ("<b>" + valid_markup(shown_title) + "</b>").c_str());
    gtk_label_set_markup(message_label_, valid_markup(shown_message).c_str());

    GtkMessageType bar_type = GTK_MESSAGE_INFO;
    const char* icon = "dialog-information";
    if (type == MessageType::kError) {
        bar_type = GTK_MESSAGE_ERROR;
        icon = "dialog-error";
    } else if (type == MessageType::kWarning) {
        bar_type = GTK_MESSAGE_WARNING;
        icon = "dialog-warning";
    }
    gtk_info_bar_set_message_type(bar_, bar_type);
    gtk_image_set_from_icon_name(image_, icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_no_show_all(GTK_WIDGET(bar_), FALSE);
    gtk_widget_show_all(GTK_WIDGET(bar_));
}

void Info::hide_message(const std::string& title) {
    // Compares with the text as displayed, after markup was resolved. A message shown without a
    // title has to be named by its message text, because show_message moved that into the title
    // label.
    if (gtk_widget_get_visible(GTK_WIDGET(bar_)) && title_text() == title)
        gtk_widget_hide(GTK_WIDGET(bar_));
}

std::string Info::icon_name() const {
    const gchar* name = nullptr;
    // The image keeps ownership of the name, so it is copied and not freed.
    gtk_image_get_icon_name(image_, &name, nullptr);
    return name ? name : "";
}

}  // namespace dayleaf
