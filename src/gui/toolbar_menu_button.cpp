/*
 * Ties a tool button to a popup menu and opens that menu on every click. The constructor, set_menu
 * and the provider all fill the same held menu, and popup shows whatever is held at that moment,
 * so a provider, once set, replaces a menu given earlier.
 */
#include "gui/toolbar_menu_button.h"

namespace dayleaf {

ToolbarMenuButton::ToolbarMenuButton(const std::string& icon_name, GtkMenu* menu,
                                     const std::string& label)
    : button_(GRef<GtkToolButton>::ref_sink(
          GTK_TOOL_BUTTON(gtk_tool_button_new(nullptr, label.empty() ? nullptr : label.c_str())))) {
    gtk_tool_button_set_icon_name(button_.get(), icon_name.c_str());
    gtk_tool_item_set_is_important(GTK_TOOL_ITEM(button_.get()), TRUE);
    if (!label.empty()) {
        // A small arrow after the label tells that the button opens a menu.
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new_with_mnemonic(label.c_str()), FALSE, FALSE,
                           0);
        gtk_box_pack_start(GTK_BOX(box),
                           gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_MENU),
                           FALSE, FALSE, 0);
        // The gtk_widget_show at the end reaches only the button itself, not its children, so the
        // box and its contents must be shown here.
        gtk_widget_show_all(box);
        gtk_tool_button_set_label_widget(button_.get(), box);
    }
    set_menu(menu);
    g_signal_connect(button_.get(), "clicked", G_CALLBACK(+[](GtkToolButton*, gpointer self) {
                         static_cast<ToolbarMenuButton*>(self)->popup();
                     }),
                     this);
    gtk_widget_show(GTK_WIDGET(button_.get()));
}

void ToolbarMenuButton::set_menu(GtkMenu* menu) {
    // Holds a reference of its own, claiming the floating one of a new menu, so the menu stays
    // alive between clicks.
    menu_ = GRef<GtkMenu>::ref_sink(menu);
}

void ToolbarMenuButton::set_tooltip(const std::string& tooltip) {
    gtk_widget_set_tooltip_text(GTK_WIDGET(button_.get()), tooltip.c_str());
}

void ToolbarMenuButton::popup() {
    if (provider_) {
        set_menu(provider_());
    }
    // Until a menu has been given, a click does nothing.
    if (!menu_) {
        return;
    }
    gtk_widget_show_all(GTK_WIDGET(menu_.get()));
    gtk_menu_popup_at_widget(menu_.get(), GTK_WIDGET(button_.get()), GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace dayleaf
