// Browser: a WebKit web view for pages the program makes itself (the preview
// of a day, the word cloud). Pages are loaded with the base address
// "file:///", so relative paths resolve from the file system's root and a link
// to the anchor #2024-05-01 becomes file:///#2024-05-01.
//
// A day's text comes from a journal directory that may be someone else's, so
// the view is a sandbox:
//  - Page content runs no script: <script>, event attributes and javascript:
//    addresses are dead. The program's own script (the formula renderer) is a
//    user script, added only to pages that hold formulas.
//  - Every page carries a Content-Security-Policy: no scripts, frames,
//    objects, forms or fetches from the page; styles inline; images from
//    file:, data: and the web.
//  - Only the program's own loads (load_html) navigate the view. A click on a
//    link (mouse or keyboard) is handed to the link handler and never loaded
//    here; every other navigation (a meta refresh, a frame) is refused and
//    logged.
//  - No file access beyond what a page shows, no windows, no local storage,
//    an ephemeral web context whose web process runs in WebKit's sandbox.
//
// Clicks without page script: a page that wants the program to act on a
// click makes an ordinary link. Its address reaches the handler of
// set_link_handler whatever its scheme; an address of the program's own
// (a scheme such as "dayleaf-cloud:", which nothing else knows) is handed
// over, never loaded.
//
// The Browser owns a reference to its web view; whoever packs the view into a
// container shares it. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace dayleaf {

class Browser {
  public:
    Browser();
    virtual ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    WebKitWebView* web_view() const { return view_; }
    GtkWidget* widget() const { return GTK_WIDGET(view_); }

    // Loads the HTML text (asynchronously) with the base address "file:///",
    // the page's Content-Security-Policy put first into its head. A page that
    // holds the formula marker gets the formula script.
    void load_html(const std::string& html);

    // What a click on a link asked for: the link's whole address. Without a
    // handler clicks are only logged.
    using LinkHandler = std::function<void(const std::string& uri)>;
    void set_link_handler(LinkHandler handler) { link_handler_ = std::move(handler); }

    // The page's policy, a <meta> element.
    static const char* content_security_policy();
    // The HTML with the policy as the first element of its head.
    static std::string with_content_security_policy(const std::string& html);

    // The file of the formula script (MathJax, the SVG output of TeX), read
    // once when a page first needs it. Empty or missing: formulas stay text.
    static void set_formula_script_file(const std::string& path);

  private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

    WebKitWebView* view_;
    LinkHandler link_handler_;
    // load_html calls whose navigation has not been decided yet.
    int own_loads_pending_ = 0;
};

}  // namespace dayleaf
