// Tag-pane labels: entries are written in Quillmark markup and shown in tree
// cells that take Pango markup.
//
// convert_to_pango goes through the converter's HTML target and keeps the few
// tags that Pango also knows (bold, italic, strike-through, line breaks);
// anything Pango cannot show makes the label fall back to the raw text.
// convert_from_pango is the purely textual way back for the stored labels.
//
// Main thread only.
#pragma once

#include <string>

#include "markup/markup.h"

namespace dayleaf::markup {

// Pango markup for one entry, or `text` unchanged when the result is not
// valid Pango markup. `options` are copied into the converter's settings.
// Never throws: when the converter fails, the failure is logged and `text`
// comes back unchanged, so that reading the label back gives the entry.
std::string convert_to_pango(const std::string& text, const Options& options = {});

// Quillmark markup for a stored Pango label: <b>, <i>, <s> and <u> become
// their marks, &amp; &lt; &gt; their characters, line feeds forced line
// breaks. Other tags and entities stay as they are.
std::string convert_from_pango(const std::string& pango_markup);

}  // namespace dayleaf::markup
