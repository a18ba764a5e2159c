// The status bar at the bottom of the main window: shows one information
// message at a time and clears it ten seconds after it was shown. A new
// message replaces the old one and restarts the countdown, so every message
// stays the full time whatever came before it.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "app/journal_window.h"

namespace dayleaf {

class Statusbar {
  public:
    static constexpr int kDisplayTime = 10;  // seconds a message stays

    // tick_ms is the countdown's step; tests shorten it.
    explicit Statusbar(GtkStatusbar* statusbar, unsigned tick_ms = 1000);
    ~Statusbar();
    Statusbar(const Statusbar&) = delete;
    Statusbar& operator=(const Statusbar&) = delete;

    // Shows "title: message", or whichever of the two is non-empty; the type
    // plays no part.
    void show_message(const std::string& title, const std::string& message,
                      MessageType type = MessageType::kInfo);
    void remove_message();

    // The text on display ("" when none).
    std::string text() const;
    int seconds_left() const { return seconds_left_; }
    bool countdown_running() const { return timer_ != 0; }
    // One step of the countdown, as the timer runs it; answers whether the
    // countdown goes on.
    bool countdown_step();

  private:
    void show_text(const std::string& text, bool countdown);
    void start_countdown();
    void stop_countdown();

    GtkStatusbar* statusbar_;
    unsigned tick_ms_;
    guint context_id_;
    std::optional<guint> message_id_;
    int seconds_left_ = 0;
    guint timer_ = 0;
    bool in_timer_ = false;
};

}  // namespace dayleaf
