// The program: main() hands over to the application layer with the window
// the application shows.
#include <memory>

#include "app/program.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
    return dayleaf::run_program(argc, argv, [](dayleaf::Journal& journal) {
        return std::make_unique<dayleaf::MainWindow>(journal);
    });
}
