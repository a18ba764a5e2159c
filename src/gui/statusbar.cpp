/*
 * Shows one message at a time in a GtkStatusbar and blanks it when a repeating GLib timer has
 * counted down. show_message builds the text, show_text swaps it in and starts the countdown, and
 * countdown_step ends it by showing an empty text.
 */
#include "gui/statusbar.h"

namespace dayleaf {

Statusbar::Statusbar(GtkStatusbar* statusbar, unsigned tick_ms)
    : statusbar_(statusbar),
      tick_ms_(tick_ms),
      context_id_(gtk_statusbar_get_context_id(statusbar, "Dayleaf")) {}

// The timer's callback holds a plain `this` and must not outlive the object.
Statusbar::~Statusbar() {
    stop_countdown();
}

void Statusbar::show_message(const std::string& title, const std::string& message, MessageType) {
    std::string text;
    if (!title.empty() && !message.empty()) {
        text = title + ": " + message;
    } else {
        text = title.empty() ? message : title;
    }
    show_text(text, true);
}

void Statusbar::show_text(const std::string& text, bool countdown) {
    // Taking the old message off first keeps at most one of ours on the GTK status bar's stack.
    if (message_id_) {
        remove_message();
    }
    message_id_ = gtk_statusbar_push(statusbar_, context_id_, text.c_str());
    if (countdown) {
        start_countdown();
    }
}

void Statusbar::remove_message() {
    if (message_id_) {
        gtk_statusbar_remove(statusbar_, context_id_, *message_id_);
        message_id_.reset();
    }
}

std::string Statusbar::text() const {
    if (!message_id_) {
        return "";
    }
    GtkWidget* area = gtk_statusbar_get_message_area(statusbar_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    std::string result;
    for (GList* l = children; l; l = l->next) {
        if (GTK_IS_LABEL(l->data)) {
            result = gtk_label_get_text(GTK_LABEL(l->data));
            break;
        }
    }
    g_list_free(children);
    return result;
}

void Statusbar::start_countdown() {
    // Two timers at once would count seconds_left_ down at double speed. With one, it goes from 10
    // to 0 in ten ticks, and the tenth blanks the bar.
    stop_countdown();
    seconds_left_ = kDisplayTime;
    timer_ = g_timeout_add(
        tick_ms_,
        [](gpointer self) -> gboolean {
            auto* bar = static_cast<Statusbar*>(self);
            // Tells countdown_step that the source will end through the return value, so it must
            // not remove it itself.
            bar->in_timer_ = true;
            bool go_on = bar->countdown_step();
            bar->in_timer_ = false;
            if (go_on) {
                return G_SOURCE_CONTINUE;
            }
            // The source ends by returning G_SOURCE_REMOVE; forget its id so
            // that nobody removes it a second time.
            bar->timer_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

void Statusbar::stop_countdown() {
    if (timer_) {
        g_source_remove(timer_);
        timer_ = 0;
    }
}

bool Statusbar::countdown_step() {
    seconds_left_ -= 1;
    if (seconds_left_ > 0) {
        return true;
    }
    // Called by hand (tests) while the timer still runs: stop it too.
    if (!in_timer_) {
        stop_countdown();
    }
    // Without a countdown, or blanking the bar would start the next one.
    show_text("", false);
    return false;
}

}  // namespace dayleaf
