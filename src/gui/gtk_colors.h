// The colours of a widget's theme, for pages that should look like the editor.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>

namespace dayleaf {

// The background and the foreground colour of the widget's style in the
// normal state, as the toolkit writes colours ("rgb(255,255,255)"). Logged
// at debug level.
std::pair<std::string, std::string> get_gtk_colors(GtkWidget* widget);

}  // namespace dayleaf
