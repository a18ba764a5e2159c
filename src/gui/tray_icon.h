// The notification-area icon that a closed window hides into. Only offered
// where the platform has a system tray (tray_available()); the icon itself
// is the toolkit's status icon, so the class builds and runs everywhere.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "gui/gtk_helpers.h"

namespace dayleaf {

// has_system_tray(), unless a test says otherwise.
bool tray_available();
void set_tray_available_for_testing(std::optional<bool> available);

class TrayIcon {
  public:
    struct Callbacks {
        std::function<void()> activate;  // click on the icon
        std::function<void()> show;      // "Show Dayleaf"
        std::function<void()> quit;      // quit item
    };
    // Adds the "TrayActionGroup" actions and the "TrayMenu" popup to the
    // shared UI manager.
    TrayIcon(GtkUIManager* uimanager, const std::string& icon_file, Callbacks callbacks);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void set_visible(bool visible);
    bool visible() const;
    std::string tooltip() const;
    GtkMenu* menu() const;
    // What a click and the context-menu request do.
    void activate();
    void popup_menu(guint button, guint32 activate_time);

  private:
    GRef<GtkStatusIcon> icon_;
    GtkUIManager* uimanager_;
    GRef<GtkActionGroup> actions_;
    guint merge_id_ = 0;
    Callbacks callbacks_;
};

}  // namespace dayleaf
