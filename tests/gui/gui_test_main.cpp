// Entry point of the GUI tests: the toolkit is initialised once for the whole
// process. Listing the tests (as CTest's discovery does, also without a
// display) needs no toolkit.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    std::setlocale(LC_ALL, "");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "The GUI tests need a display; run them under xvfb-run -a.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
