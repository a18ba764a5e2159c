/*
 * Raises real signals in the test process and checks that the callback runs later, from the GLib
 * main loop, and not inside the signal handler. Handlers are process-wide, so each test removes
 * what it installed.
 */
#include "util/signals.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "support/log_capture.h"

namespace dayleaf {
namespace {

using testing::LogCapture;

// Runs the default main context until `done` or a second has passed.
template <typename F>
bool iterate_until(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
        // FALSE keeps the iteration from blocking, so the deadline is checked even when no event
        // arrives.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done();
}

TEST(Signals, EachSignalReachesTheCallbackOnTheMainLoop) {
    LogCapture logs;
    std::vector<int> received;
    auto connected = setup_signal_handlers([&](int n) { received.push_back(n); });
    EXPECT_EQ(connected, (std::vector<int>{1, 2, 3, 6, 15, 20}));
    EXPECT_EQ(logs.all(), "INFO     Connected Signals: [1, 2, 3, 6, 15, 20]\n");

    for (int number : connected) {
        received.clear();
        ASSERT_EQ(raise(number), 0);
        // The handler only noted it: nothing ran in the interrupted context.
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(iterate_until([&] { return !received.empty(); })) << number;
        EXPECT_EQ(received, std::vector<int>{number});
    }
    // The callback refers to the local vector, so it must be disconnected before the test returns.
    remove_signal_handlers();
}

TEST(Signals, RemovedHandlersRestoreTheDefault) {
    LogCapture logs;
    setup_signal_handlers([](int) {});
    remove_signal_handlers();
    struct sigaction current {};
    // A null new action only queries the current one.
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace dayleaf
