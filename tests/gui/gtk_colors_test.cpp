/*
 * Checks that get_gtk_colors answers a widget's background and foreground as "rgb(r,g,b)" strings
 * and logs both. Each case styles a fresh text view through its own CSS provider, then compares
 * the returned pair and the log. The form of the colour in the CSS does not matter: #102030 comes
 * back as rgb(16,32,48).
 */
#include "gui/gtk_colors.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace dayleaf {
namespace {

using testing::LogCapture;

TEST(GtkColors, ThemeColoursOfAWidgetInTheNormalState) {
    struct Case {
        const char* css;
        const char* background;
        const char* foreground;
    };
    const Case cases[] = {
        {"* { background-color: #ffffff; color: #000000; }", "rgb(255,255,255)", "rgb(0,0,0)"},
        {"* { background-color: rgb(40, 44, 52); color: #abb2bf; }", "rgb(40,44,52)",
         "rgb(171,178,191)"},
        // Only the normal state counts, not a hovered or selected one.
        {"* { background-color: #102030; color: #405060; } *:hover { color: #ff0000; }",
         "rgb(16,32,48)", "rgb(64,80,96)"},
    };
    for (const auto& c : cases) {
        GtkWidget* view = gtk_text_view_new();
        // A new widget has a floating reference; sinking it makes the test the owner, and the
        // unref below releases it.
        g_object_ref_sink(view);
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, c.css, -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // Created right before the call, so the captured log should hold its two lines and nothing
        // else.
        LogCapture logs;
        auto [background, foreground] = get_gtk_colors(view);
        EXPECT_EQ(background, c.background) << c.css;
        EXPECT_EQ(foreground, c.foreground) << c.css;
        EXPECT_EQ(logs.all(), std::string("DEBUG    Background color: ") + c.background +
                                  "\nDEBUG    Foreground color: " + c.foreground + "\n");
        g_object_unref(css);
        g_object_unref(view);
    }
}

}  // namespace
}  // namespace dayleaf
