// The program's command line: `dayleaf [-h] [--version] [--date DATE] [journal]`.
//
// Parsing happens before any window exists. --help and --version answer at
// once and end the program with status 0; an unknown option, a --date without
// value or a second journal argument print the usage line and an error on
// standard error and end it with status 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/journal.h"

namespace dayleaf {

struct CommandLineResult {
    CommandLine args;
    // Set when the program ends here, with what to print.
    std::optional<int> exit_status;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// `argv` holds the program's path first.
CommandLineResult parse_command_line(const std::vector<std::string>& argv);

std::string usage_line(const std::string& prog);
std::string help_text(const std::string& prog);

}  // namespace dayleaf
