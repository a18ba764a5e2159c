// Preview: the day rendered as HTML in the main window's preview mode. The
// day's text is converted with the preview font and the editor's theme
// colours, so that the preview matches the editor; its categories are not
// shown.
#pragma once

#include <functional>
#include <string>

#include "gui/html_view.h"

namespace dayleaf {

class Day;

class Preview : public HtmlView {
  public:
    // Turns a day's text into an HTML page (the journal's conversion to
    // "html" with the theme colours).
    using Converter = std::function<std::string(const std::string& text)>;
    explicit Preview(Converter convert);

    // Tells the real preview from the null object (none) of the window.
    bool internal = true;

    void show_day(const Day& day);
    // A text that is no day's (the template being edited).
    void show_text(const std::string& text);
    // Called when the window closes.
    void shutdown() {}

  private:
    Converter convert_;
};

}  // namespace dayleaf
