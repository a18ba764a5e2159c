// Turns an interrupt or termination of the process into an orderly exit.
//
// The handlers only note the signal; it is delivered to the callback on the
// main loop (the default main context), never in the interrupted context, so
// the callback may save, log and quit as any other event handler does.
#pragma once

#include <functional>
#include <vector>

namespace dayleaf {

// Installs handlers for SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM and SIGTSTP,
// in this order. A signal that cannot be handled is logged as "Could not
// connect signal number {n}" and skipped; then "Connected Signals: [..]" is
// logged. Returns the connected signal numbers. Calling it again replaces the
// callback.
std::vector<int> setup_signal_handlers(std::function<void(int signal_number)> on_signal);
// Restores the default dispositions and drops the callback (tests).
void remove_signal_handlers();

}  // namespace dayleaf
