#include "gui/browser.h"

namespace dayleaf {

Browser::Browser() : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()))) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    g_object_set(settings, "enable-plugins", FALSE, nullptr);
}

Browser::~Browser() {
    g_object_unref(view_);
}

void Browser::load_html(const std::string& html) {
    webkit_web_view_load_html(view_, html.c_str(), "file:///");
}

}  // namespace dayleaf
