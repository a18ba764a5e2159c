// Runs a program as a child process and hands back what it wrote to its
// standard output: benchmarks measure memory in a fresh process of their own.
#pragma once

#include <string>
#include <vector>

namespace dayleaf::bench {

// Runs `program` with `args` (args[0] is the name the child sees) and
// returns the first 255 bytes of its standard output; empty when it could not
// be started.
std::string child_output(const std::string& program, const std::vector<std::string>& args);

}  // namespace dayleaf::bench
