// The program: main() only hands over to the application layer.
#include "app/program.h"

int main(int argc, char** argv) { return dayleaf::run_program(argc, argv); }
