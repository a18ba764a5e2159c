// The help document: the program's manual, written in the journal's markup.
//
// The document itself is English; the sentences it shares with the example
// days, the template sentences and a few titles are looked up in the
// translation catalogue when the document is assembled, so call these after
// the program's translations are installed.
#pragma once

#include <string>

namespace dayleaf {

// The help document's markup. `command_line_help` is the program's full
// command-line help as its parser prints it; it is inserted unchanged in a
// verbatim block (the journal layer does not know the parser).
std::string get_help_text(const std::string& command_line_help);

// The document title used as the first header line of the help page.
std::string get_help_title();

}  // namespace dayleaf
