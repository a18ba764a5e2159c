// Helpers shared by the GUI tests: driving the main loop and taking
// screenshots of windows for a human to look at.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dayleaf::test {

// Handles every pending event, idle callback and due timer.
inline void pump_events() {
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

// Runs the main loop until `done` holds or the time is up; answers `done()`.
inline bool run_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        if (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        } else {
            g_usleep(2000);
        }
    }
    return done();
}

// Lets the window manager-less Xvfb server map and draw a window.
inline void wait_until_drawn(GtkWidget* toplevel) {
    run_until([&] { return gtk_widget_get_mapped(toplevel); }, 3000);
    run_until([] { return false; }, 150);
}

// Writes the window's current contents to DAYLEAF_BINARY_DIR/screenshots/<name>.png.
inline std::string save_screenshot(GtkWidget* toplevel, const std::string& name) {
    wait_until_drawn(toplevel);
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window) {
        return "";
    }
    std::string dir = std::string(DAYLEAF_BINARY_DIR) + "/screenshots";
    g_mkdir_with_parents(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                   gdk_window_get_height(window));
    if (!pixbuf) {
        return "";
    }
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return path;
}

// Runs xdotool with `args` while the main loop runs, so that the program sees
// the pointer moves and key presses as they happen; answers whether it ended
// within 15 seconds. The pointer and the keyboard are shared by everything on
// the display: tests that use this run alone (named Pointer*).
inline bool xdotool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    GPid pid = 0;
    bool done = false;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, nullptr)) {
        return false;
    }
    g_child_watch_add(
        pid,
        [](GPid p, gint, gpointer d) {
            *static_cast<bool*>(d) = true;
            g_spawn_close_pid(p);
        },
        &done);
    bool finished = run_until([&] { return done; }, 15000);
    run_until([] { return false; }, 300);
    return finished;
}

// The middle of `widget` on the screen, where a pointer click lands.
inline std::pair<int, int> screen_centre(GtkWidget* widget) {
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    if (!gtk_widget_get_has_window(widget)) {
        x += a.x;
        y += a.y;
    }
    return {x + a.width / 2, y + a.height / 2};
}

// Moves the pointer to `at` (screen coordinates) and clicks `button` there.
inline bool click_at(std::pair<int, int> at, const char* button = "1") {
    return xdotool({"mousemove", std::to_string(at.first), std::to_string(at.second), "sleep",
                    "0.2", "click", button, "sleep", "0.2"});
}

// Whether the spell checker marked the character at `offset`: gspell marks
// with a coloured underline.
inline bool spelling_marked(GtkTextBuffer* buffer, int offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    GSList* tags = gtk_text_iter_get_tags(&iter);
    bool found = false;
    for (GSList* l = tags; l != nullptr; l = l->next) {
        PangoUnderline underline;
        gboolean colour_set;
        g_object_get(l->data, "underline", &underline, "underline-rgba-set", &colour_set, nullptr);
        found = found || underline == PANGO_UNDERLINE_ERROR ||
                (colour_set && underline != PANGO_UNDERLINE_NONE);
    }
    g_slist_free(tags);
    return found;
}

// A screenshot name that tells the theme apart: "<prefix>-Adwaita-dark" under
// GTK_THEME=Adwaita:dark, "<prefix>-default" without a theme.
inline std::string themed_name(const std::string& prefix) {
    const char* theme = g_getenv("GTK_THEME");
    std::string name = prefix + "-" + (theme != nullptr && *theme ? theme : "default");
    for (char& c : name) {
        if (c == ':') {
            c = '-';
        }
    }
    return name;
}

}  // namespace dayleaf::test
