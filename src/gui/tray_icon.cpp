/*
 * Shows a status icon and passes what the user does with it to three callbacks. A click runs the
 * first directly; a context-menu request looks up the popup that the constructor merged into the
 * shared UI manager, and its two items run the others. The UI manager is kept as a bare pointer
 * and used again in the destructor, so it must outlive the icon.
 */
#include "gui/tray_icon.h"

#include "util/i18n.h"
#include "util/platform.h"

namespace dayleaf {

namespace {
// While empty, the platform's own answer counts; setting it to empty again restores that.
std::optional<bool> tray_override;

// The action names must match the entries in the constructor, and the popup's name is also the
// path that menu() looks up.
constexpr const char* kTrayUi =
    "<ui><popup action='TrayMenu'>"
    "<menuitem action='Show'/><separator/><menuitem action='Quit'/>"
    "</popup></ui>";
}  // namespace

bool tray_available() {
    return tray_override.value_or(has_system_tray());
}

void set_tray_available_for_testing(std::optional<bool> available) {
    tray_override = available;
}

TrayIcon::TrayIcon(GtkUIManager* uimanager, const std::string& icon_file, Callbacks callbacks)
    : icon_(gtk_status_icon_new_from_file(icon_file.c_str())),
      uimanager_(uimanager),
      actions_(gtk_action_group_new("TrayActionGroup")),
      callbacks_(std::move(callbacks)) {
    gtk_status_icon_set_name(icon_.get(), "Dayleaf");
    gtk_status_icon_set_tooltip_text(icon_.get(), "Dayleaf");
    gtk_status_icon_set_title(icon_.get(), "Dayleaf");

    // The group translates the labels below through the catalogue.
    gtk_action_group_set_translation_domain(actions_.get(), TEXT_DOMAIN);
    const GtkActionEntry entries[] = {
        {"TrayMenu", nullptr, "", nullptr, nullptr, nullptr},
        {"Show", nullptr, N_("_Show Dayleaf"), nullptr, nullptr,
         G_CALLBACK(
             +[](GtkAction*, gpointer self) { static_cast<TrayIcon*>(self)->callbacks_.show(); })},
        {"Quit", "application-exit", N_("_Quit"), nullptr, nullptr,
         G_CALLBACK(
             +[](GtkAction*, gpointer self) { static_cast<TrayIcon*>(self)->callbacks_.quit(); })},
    };
    // Labels are translated as the actions are added, so the translation domain has to be set
    // before this call.
    gtk_action_group_add_actions(actions_.get(), entries, G_N_ELEMENTS(entries), this);
    gtk_ui_manager_insert_action_group(uimanager_, actions_.get(), 0);
    // Answers 0 if the description cannot be parsed, which the destructor checks before removing
    // anything.
    merge_id_ = gtk_ui_manager_add_ui_from_string(uimanager_, kTrayUi, -1, nullptr);

    g_signal_connect(icon_.get(), "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                         static_cast<TrayIcon*>(self)->activate();
                     }),
                     this);
    g_signal_connect(icon_.get(), "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon*, guint button, guint time, gpointer self) {
                         static_cast<TrayIcon*>(self)->popup_menu(button, time);
                     }),
                     this);
}

TrayIcon::~TrayIcon() {
    // The handlers carry a bare pointer to this object, so they go first, in case the icon is
    // still referenced elsewhere.
    g_signal_handlers_disconnect_by_data(icon_.get(), this);
    if (merge_id_) {
        gtk_ui_manager_remove_ui(uimanager_, merge_id_);
    }
    gtk_ui_manager_remove_action_group(uimanager_, actions_.get());
}

void TrayIcon::set_visible(bool visible) {
    gtk_status_icon_set_visible(icon_.get(), visible);
}

bool TrayIcon::visible() const {
    return gtk_status_icon_get_visible(icon_.get());
}

std::string TrayIcon::tooltip() const {
    return to_string(GCharPtr(gtk_status_icon_get_tooltip_text(icon_.get())));
}

GtkMenu* TrayIcon::menu() const {
    return GTK_MENU(gtk_ui_manager_get_widget(uimanager_, "/TrayMenu"));
}

void TrayIcon::activate() {
    callbacks_.activate();
}

void TrayIcon::popup_menu(guint button, guint32 activate_time) {
    GtkMenu* popup = menu();
    // The lookup answers null when the popup is not in the UI manager, and the request is then
    // ignored.
    if (popup) {
        gtk_menu_popup(popup, nullptr, nullptr, nullptr, nullptr, button, activate_time);
    }
}

}  // namespace dayleaf
