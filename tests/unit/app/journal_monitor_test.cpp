#include "app/journal_monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "support/files.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

using testing::TempDir;
using testing::write_text;

// Runs the main loop until `done` holds or `ms` milliseconds have passed.
void run_until(const std::function<bool()>& done, int ms) {
    gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(10'000);
    }
}

void run_for(int ms) {
    run_until([] { return false; }, ms);
}

// A sync client writes in steps: a scratch file, its data, a rename into
// place, the time of the other machine; then, a moment later, once more.
TEST(JournalMonitor, ABurstOfStepsCallsOnceWhenQuiet) {
    TempDir dir;
    int calls = 0;
    JournalMonitor monitor(dir.path(), [&] {
        ++calls;
        return true;
    });
    ASSERT_TRUE(monitor.active());

    write_text(dir / ".2024-05.txt.part", "1: {text: ");
    run_for(50);
    write_text(dir / ".2024-05.txt.part", "1: {text: 'from the phone'}\n");
    ASSERT_EQ(std::rename((dir / ".2024-05.txt.part").c_str(), (dir / "2024-05.txt").c_str()), 0);
    struct timespec times[2] = {{1715612345, 0}, {1715612345, 0}};
    ::utimensat(AT_FDCWD, (dir / "2024-05.txt").c_str(), times, 0);
    run_for(100);
    write_text(dir / "2024-06.txt", "2: {text: 'another month'}\n");
    EXPECT_EQ(calls, 0) << "not while the steps go on";

    run_until([&] { return calls > 0; }, 5000);
    run_for(1500);
    EXPECT_EQ(calls, 1);
}

// Scratch, conflict and other files, and a month file that goes away, ask
// nothing of the journal.
TEST(JournalMonitor, OnlyMonthFilesCount) {
    TempDir dir;
    write_text(dir / "2024-04.txt", "1: {text: x}\n");
    int calls = 0;
    JournalMonitor monitor(dir.path(), [&] {
        ++calls;
        return true;
    });
    write_text(dir / "notes.txt", "x");
    write_text(dir / "2024-05.new.txt", "x");
    write_text(dir / "2024-05.CONFLICT_BACKUP1715612345.0.txt", "x");
    write_text(dir / "2024-5.txt", "x");
    std::remove((dir / "2024-04.txt").c_str());
    run_for(1500);
    EXPECT_EQ(calls, 0);
}

// While the journal saves it cannot look; it is asked again later.
TEST(JournalMonitor, ABusyJournalIsAskedAgain) {
    TempDir dir;
    int calls = 0;
    JournalMonitor monitor(dir.path(), [&] { return ++calls > 1; });
    write_text(dir / "2024-05.txt", "1: {text: x}\n");
    run_until([&] { return calls >= 2; }, 5000);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(monitor.pending());
}

}  // namespace
}  // namespace dayleaf
