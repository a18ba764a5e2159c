// Browser: a WebKit web view for pages the program makes itself (the preview
// of a day, the word cloud). Plugins are off. Pages are loaded with the base
// address "file:///", so relative paths resolve from the file system's root
// and a link to the anchor #2024-05-01 becomes file:///#2024-05-01.
//
// The Browser owns a reference to its web view; whoever packs the view into a
// container shares it. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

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

    // Loads the HTML text (asynchronously) with the base address "file:///".
    void load_html(const std::string& html);

  private:
    WebKitWebView* view_;
};

}  // namespace dayleaf
