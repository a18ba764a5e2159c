/*
 * Makes sort keys, escapes text for markup, and shows a page by saving it and passing its file
 * address to the browser.
 */
#include "util/utils.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/filesystem.h"
#include "util/unicode.h"
#include "util/urls.h"

namespace dayleaf {

std::string sort_asc(std::string_view value) {
    return unicode::lower(value);
}

std::string safe_strxfrm(std::string_view text) {
    std::string in(text);
    // Collation works in the locale's encoding; texts that do not fit it (or
    // hold a NUL) are left as they are.
    const char* charset = nullptr;
    if (!g_get_charset(&charset) || in.find('\0') != std::string::npos)
        return in;
    // strxfrm has no return value for failure, so errno is cleared before each call and read after
    // it.
    errno = 0;
    // This call only measures; n leaves out the closing NUL, hence the extra byte in buf.
    std::size_t n = std::strxfrm(nullptr, in.c_str(), 0);
    if (errno != 0)
        return in;
    std::vector<char> buf(n + 1);
    errno = 0;
    std::strxfrm(buf.data(), in.c_str(), buf.size());
    if (errno != 0)
        return in;
    return std::string(buf.data(), n);
}

bool show_html_in_browser(std::string_view html, const std::string& path) {
    // The page must be on disk before the browser is asked to load it.
    if (!write_file(path, html))
        return false;
    open_url_in_browser(get_local_url(abspath(path)));
    return true;
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte suits UTF-8, where multi-byte characters contain no ASCII bytes.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace dayleaf
