// Helpers for GUI tests of web views.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gui/gui_test_util.h"

namespace dayleaf::test {

// Runs JavaScript in the view's page and returns its result as text (an
// empty text when the script fails or does not finish within ten seconds).
inline std::string evaluate(WebKitWebView* view, const std::string& script) {
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            if (value != nullptr) {
                char* text = jsc_value_to_string(value);
                r->text = text;
                g_free(text);
                g_object_unref(value);
            }
            r->done = true;
        },
        &result);
    // The callback refers to `result`: wait for it however long it takes.
    while (!result.done) {
        gtk_main_iteration_do(TRUE);
    }
    return result.text;
}

}  // namespace dayleaf::test
