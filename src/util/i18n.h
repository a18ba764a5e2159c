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

}  // namespace dayleaf
