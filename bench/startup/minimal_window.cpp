// The yardstick of the start-up benchmark: the least a GTK 3 program with a
// source view and a web view does to show a window, built on the same
// libraries as Dayleaf. It shows one window with a GtkSourceView beside a
// WebKit view that loads one small page, and runs until it is ended.
#include <gtk/gtk.h>
#include <gtksourceview/gtksource.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Minimal window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    GtkSourceBuffer* buffer = gtk_source_buffer_new(nullptr);
    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(buffer), "A day's text.", -1);
    GtkWidget* source = gtk_source_view_new_with_buffer(buffer);
    g_object_unref(buffer);
    GtkWidget* web = webkit_web_view_new();
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), "<p>A page.</p>", nullptr);
    gtk_paned_pack1(GTK_PANED(paned), source, TRUE, FALSE);
    gtk_paned_pack2(GTK_PANED(paned), web, TRUE, FALSE);
    gtk_container_add(GTK_CONTAINER(window), paned);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
