/*
 * Supplies the texts that describe the program and its journal argument, passed through _() on
 * each call, and the credits, which are returned untranslated as new lists.
 */
#include "app/info.h"

#include "util/i18n.h"

namespace dayleaf::info {

std::string tagline() {
    return _("A Desktop Journal");
}

// The adjacent literals join into one string before _() sees it, so changing a word or a line
// break changes the whole lookup key.
std::string comments() {
    return _(
        "Dayleaf is a modern desktop journal. It lets you format, tag and\n"
        "search your entries. You can also add pictures, links and customizable\n"
        "templates, spell check your notes, and export to plain text, HTML or\n"
        "Latex.\n");
}

// $HOME is plain text for the reader here; this function does not expand it.
std::string journal_path_help() {
    return _(
        "(optional) Specify the directory storing the journal data.\n"
        "The journal argument can be one of the following:\n"
        " - An absolute path (e.g. /home/username/myjournal)\n"
        " - A relative path (e.g. ../dir/myjournal)\n"
        " - The name of a directory under $HOME/.dayleaf/ (e.g. myjournal)\n"
        "\n"
        "If the journal argument is omitted then the last session's journal\n"
        "path will be used. At the first program start, this defaults to\n"
        "\"$HOME/.dayleaf/data\".\n");
}

std::vector<std::string> developers() {
    return {"The Dayleaf developers"};
}

std::vector<std::string> artists() {
    return {"The Dayleaf developers (the leaf mark)"};
}

}  // namespace dayleaf::info
