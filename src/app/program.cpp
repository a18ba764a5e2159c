#include "app/program.h"

#include <cstdio>

namespace dayleaf {

int run_program(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("Dayleaf 2.42");
    return 0;
}

}  // namespace dayleaf
