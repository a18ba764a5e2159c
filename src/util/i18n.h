// Translation lookup. Every text the user sees goes through the catalogue of
// the text domain "dayleaf"; where no catalogue for the current language is
// installed, the English text itself comes back. Log texts are never looked up.
#pragma once

#include <libintl.h>

namespace dayleaf {

inline constexpr const char* TEXT_DOMAIN = "dayleaf";

// The translation of `msgid`; the pointer stays valid for the process's life.
inline const char* _(const char* msgid) {
    return dgettext(TEXT_DOMAIN, msgid);
}

// Marks a text that is translated later, where it is shown (menu labels of
// action groups, which translate through the text domain themselves; table
// entries). Returns the text unchanged; the marker lets the template
// extraction find it.
inline constexpr const char* N_(const char* msgid) {
    return msgid;
}

}  // namespace dayleaf
