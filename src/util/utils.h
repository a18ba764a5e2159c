// Sort keys and showing a page in the user's web browser.
#pragma once

#include <string>
#include <string_view>

namespace dayleaf {

// The text lower-cased: the tag pane's sort key.
std::string sort_asc(std::string_view value);
// The collation key of `text` in the user's locale (LC_COLLATE): comparing
// keys bytewise sorts as the locale does. Where the locale cannot transform
// the text, the text itself.
std::string safe_strxfrm(std::string_view text);
// Writes `html` to `path` (absolute), then opens file://{path} in the user's
// default web browser. False when the file could not be written (logged); a
// browser that cannot be started is logged by the URL opener.
bool show_html_in_browser(std::string_view html, const std::string& path);

// The text with &, < and > replaced by their entities, for HTML and Pango markup.
std::string escape_html(std::string_view text);

}  // namespace dayleaf
