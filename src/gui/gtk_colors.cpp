/*
 * Reads the background and foreground colours from a widget's style context and returns them as
 * strings.
 */
#include "gui/gtk_colors.h"

#include "gui/gtk_helpers.h"
#include "util/log.h"

namespace dayleaf {

std::pair<std::string, std::string> get_gtk_colors(GtkWidget* widget) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    GdkRGBA* background = nullptr;
    // This getter hands out an allocated copy, which is freed below after its conversion to a
    // string; without a background the pointer stays null and the result is "". The foreground is
    // written into a local struct and needs no freeing.
    gtk_style_context_get(context, GTK_STATE_FLAG_NORMAL, GTK_STYLE_PROPERTY_BACKGROUND_COLOR,
                          &background, nullptr);
    GdkRGBA foreground;
    gtk_style_context_get_color(context, GTK_STATE_FLAG_NORMAL, &foreground);
    std::string bg = background ? to_string(GCharPtr(gdk_rgba_to_string(background))) : "";
    std::string fg = to_string(GCharPtr(gdk_rgba_to_string(&foreground)));
    if (background) {
        gdk_rgba_free(background);
    }
    log::debug("Background color: " + bg);
    log::debug("Foreground color: " + fg);
    return {bg, fg};
}

}  // namespace dayleaf
