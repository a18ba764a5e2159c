#include "gui/browser.h"

#include <cstring>
#include <optional>

#include "markup/markup.h"
#include "util/filesystem.h"
#include "util/log.h"

namespace dayleaf {

namespace {

constexpr char kBaseUri[] = "file:///";

// One ephemeral context for every view of the program: nothing a page loads
// is kept on disk, and its web process is sandboxed. The sandbox must be on
// before the context starts its first web process.
WebKitWebContext* shared_context() {
    static WebKitWebContext* context = [] {
        WebKitWebContext* c = webkit_web_context_new_ephemeral();
        webkit_web_context_set_sandbox_enabled(c, TRUE);
        return c;
    }();
    return context;
}

struct FormulaScript {
    std::string path;
    bool read = false;
    WebKitUserScript* script = nullptr;

    void reset(const std::string& new_path) {
        if (script)
            webkit_user_script_unref(script);
        *this = FormulaScript{new_path};
    }
    // The script as a user script, read when first needed; null when there is
    // no script file (formulas then stay as their TeX text).
    WebKitUserScript* get() {
        if (read)
            return script;
        read = true;
        std::optional<std::string> source = path.empty() ? std::nullopt : try_read_file(path);
        if (!source || source->empty()) {
            log::warning("Formulas are shown as text: the formula script \"" + path +
                         "\" is missing");
            return nullptr;
        }
        script =
            webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        return script;
    }
};

FormulaScript& formula_script() {
    static FormulaScript formulas;
    return formulas;
}

bool is_link_click(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) ==
               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           webkit_navigation_action_is_user_gesture(action);
}

}  // namespace

Browser::Browser() {
    WebKitWebContext* context = shared_context();
    view_ = WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    g_object_set(settings, "enable-plugins", FALSE, nullptr);
    // Script stays on for the program's own user scripts; the page's own
    // script never runs.
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_top_navigation_to_data_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

Browser::~Browser() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

const char* Browser::content_security_policy() {
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "img-src file: data: http: https:; style-src 'unsafe-inline'; font-src file: data:; "
           "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; "
           "form-action 'none'; base-uri 'none'\">";
}

std::string Browser::with_content_security_policy(const std::string& html) {
    // First in the head, before anything taken from a day's text; without a
    // head of its own the element starts the document (after a doctype),
    // where the parser puts it into the head it makes.
    std::size_t at = 0;
    std::size_t head = html.find("<head");
    if (head != std::string::npos && head < html.find("<body")) {
        std::size_t end = html.find('>', head);
        if (end != std::string::npos)
            at = end + 1;
    } else if (html.compare(0, 9, "<!DOCTYPE") == 0 || html.compare(0, 9, "<!doctype") == 0) {
        std::size_t end = html.find('>');
        if (end != std::string::npos)
            at = end + 1;
    }
    std::string out = html;
    out.insert(at, content_security_policy());
    return out;
}

void Browser::set_formula_script_file(const std::string& path) {
    if (path != formula_script().path)
        formula_script().reset(path);
}

void Browser::load_html(const std::string& html) {
    WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_remove_all_scripts(scripts);
    if (html.find(markup::MATHJAX_MARKER) != std::string::npos) {
        if (WebKitUserScript* script = formula_script().get())
            webkit_user_content_manager_add_script(scripts, script);
    }
    ++own_loads_pending_;
    webkit_web_view_load_html(view_, with_content_security_policy(html).c_str(), kBaseUri);
}

gboolean Browser::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    return static_cast<Browser*>(self)->decide_policy(decision, type);
}

bool Browser::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    // Responses (the page's images and styles, already limited by the
    // page's policy) take WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return false;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool click = is_link_click(action);

    if (!click && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own_loads_pending_ > 0 &&
        uri == kBaseUri) {
        --own_loads_pending_;
        webkit_policy_decision_use(decision);
        return true;
    }
    webkit_policy_decision_ignore(decision);
    if (!click) {
        log::warning("Refused to load \"" + uri + "\" in the page: no click asked for it");
    } else if (link_handler_) {
        link_handler_(uri);
    } else {
        log::info("Ignored a click on \"" + uri + "\"");
    }
    return true;
}

}  // namespace dayleaf
