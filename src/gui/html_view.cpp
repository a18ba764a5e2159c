/*
 * Wraps the web view's zoom, find and copy functions. The search text is kept in search_text_, so
 * that the load handler can repeat the search on each finished page.
 */
#include "gui/html_view.h"

namespace dayleaf {

namespace {
// Upper limit on the matches the find controller is asked to handle.
constexpr guint kMaxMatches = 1000000;
}

HtmlView::HtmlView() {
    load_handler_ = g_signal_connect(web_view(), "load-changed", G_CALLBACK(on_load_changed), this);
    gtk_widget_show(widget());
}

HtmlView::~HtmlView() {
    // Destroying the widget already dropped its handlers.
    if (g_signal_handler_is_connected(web_view(), load_handler_)) {
        g_signal_handler_disconnect(web_view(), load_handler_);
    }
}

// Scales in proportion to 10 points: 10 gives 0.9 and 20 gives 1.8.
double HtmlView::zoom_level_for(double points) {
    return points <= 0 ? 0.9 : 0.9 * (points / 10.0);
}

void HtmlView::set_font_size(double points) {
    webkit_web_view_set_zoom_level(web_view(), zoom_level_for(points));
}

// Always works from search_text_, so callers set that first. With an empty text it ends the
// running search instead of starting one.
void HtmlView::search() {
    WebKitFindController* finder = webkit_web_view_get_find_controller(web_view());
    if (search_text_.empty()) {
        webkit_find_controller_search_finish(finder);
        return;
    }
    webkit_find_controller_search(finder, search_text_.c_str(),
                                  WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, kMaxMatches);
}

void HtmlView::highlight(const std::string& text) {
    search_text_ = text;
    if (!text.empty())
        search();
}

void HtmlView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Marking during a load has no effect; every finished page is marked anew.
    if (event == WEBKIT_LOAD_FINISHED)
        static_cast<HtmlView*>(self)->search();
}

void HtmlView::copy_to_clipboard() {
    webkit_web_view_execute_editing_command(web_view(), WEBKIT_EDITING_COMMAND_COPY);
}

}  // namespace dayleaf
