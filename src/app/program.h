// Process start: environment, logging, translations, command line, directory
// table, then the application's main loop.
#pragma once

#include <string>

#include "app/journal.h"

namespace dayleaf {

// Runs the program; `make_window` builds the main window once the application
// starts. Returns the process's exit status.
int run_program(int argc, char** argv, Journal::WindowFactory make_window);

// Sends every log record, and everything written to std::cout and std::cerr
// (and GLib's messages), to the truncated `log_file` as well as to the
// process's standard output or standard error, one write at a time; records
// get the time in front. False, with the system's error text in `error`, when
// the file cannot be opened.
bool setup_logging(const std::string& log_file, std::string* error);
// The log of a start that hands over to the running program, beside dayleaf.log.
inline constexpr char kSecondStartLog[] = "dayleaf-second-start.log";
// Undoes setup_logging (tests): console logging without time, the log file closed.
void reset_logging();

}  // namespace dayleaf
