/*
 * Connects GTK's C signals to the std::function handlers given to the constructor. The signals
 * carry a pointer to handlers_ inside the object, so it must stay in place until the destructor
 * has disconnected them. With G_APPLICATION_HANDLES_COMMAND_LINE, run() leads to the command-line
 * handler and not to activate, which is raised by calling activate().
 */
#include "app/application.h"

#include <gtk/gtk.h>

namespace dayleaf {

namespace {

void on_startup(GApplication*, gpointer data) {
    auto* h = static_cast<Application::Handlers*>(data);
    if (h->startup)
        h->startup();
}

void on_activate(GApplication*, gpointer data) {
    auto* h = static_cast<Application::Handlers*>(data);
    if (h->activate)
        h->activate();
}

int on_command_line(GApplication*, GApplicationCommandLine*, gpointer data) {
    auto* h = static_cast<Application::Handlers*>(data);
    // An unset handler answers 0; calling an empty std::function would throw through GLib's C
    // code.
    return h->command_line ? h->command_line() : 0;
}

}  // namespace

bool Application::runs_elsewhere() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", ID), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    // Stays FALSE when the call fails or gets no answer within 5000 ms, so a failed query counts
    // as not running.
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    } else {
        g_clear_error(&error);
    }
    g_object_unref(bus);
    return owned;
}

Application::Application(Handlers handlers)
    : app_(gtk_application_new(ID, G_APPLICATION_HANDLES_COMMAND_LINE)),
      handlers_(std::move(handlers)) {
    // "startup" runs its class handler (the toolkit's start-up) first, so
    // connecting here chains up before our start-up runs.
    g_signal_connect(app_, "startup", G_CALLBACK(on_startup), &handlers_);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), &handlers_);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), &handlers_);
}

Application::~Application() {
    // Something else may still hold a reference to app_, which would then outlive handlers_ and
    // call into freed memory.
    g_signal_handlers_disconnect_by_data(app_, &handlers_);
    g_object_unref(app_);
}

int Application::run(int argc, char** argv) {
    // The list ends with a null pointer, and is empty when argc is 0.
    char* program[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    return g_application_run(G_APPLICATION(app_), argc > 0 ? 1 : 0, program);
}

void Application::activate() {
    g_application_activate(G_APPLICATION(app_));
}

void Application::quit() {
    g_application_quit(G_APPLICATION(app_));
}

}  // namespace dayleaf
