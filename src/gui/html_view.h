// HtmlView: a Browser that zooms with the editor's font size, marks the
// matches of a search text in every page it loads, and copies its selection.
// The view is shown at construction.
#pragma once

#include <string>

#include "gui/browser.h"

namespace dayleaf {

class HtmlView : public Browser {
  public:
    HtmlView();
    ~HtmlView() override;

    // Zoom level 0.9 x (points / 10); 0.9 for a size of 0 or less.
    void set_font_size(double points);
    static double zoom_level_for(double points);
    // Marks every match of the text, ignoring case, now and after every page
    // load; an empty text removes the marks.
    void highlight(const std::string& text);
    const std::string& search_text() const { return search_text_; }
    // Copies the selection to the clipboard.
    void copy_to_clipboard();

  private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    void search();

    std::string search_text_;
    gulong load_handler_ = 0;
};

}  // namespace dayleaf
