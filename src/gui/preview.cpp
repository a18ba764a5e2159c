#include "gui/preview.h"

#include "journal/day.h"

namespace dayleaf {

Preview::Preview(Converter convert) : convert_(std::move(convert)) {}

void Preview::show_day(const Day& day) {
    load_html(convert_(shown_text(day.text())));
}

}  // namespace dayleaf
