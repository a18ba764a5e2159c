// Process start: environment, logging, translations, command line, directory
// table and the application's main loop.
#pragma once

namespace dayleaf {

int run_program(int argc, char** argv);

}  // namespace dayleaf
