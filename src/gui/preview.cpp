/*
 * A day's text and a loose text take one path: shown_text, the converter, then load_html.
 */
#include "gui/preview.h"

#include "journal/day.h"

namespace dayleaf {

Preview::Preview(Converter convert) : convert_(std::move(convert)) {}

void Preview::show_day(const Day& day) {
    show_text(day.text());
}

void Preview::show_text(const std::string& text) {
    load_html(convert_(shown_text(text)));
}

}  // namespace dayleaf
