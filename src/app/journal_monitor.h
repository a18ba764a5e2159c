// JournalMonitor: watches a journal directory (GIO's file monitor) for month
// files that other programs create, change, or rename into place, and calls
// back once such a burst of changes has quieted down. Sync clients write a
// file in several steps (a scratch file, its data, a rename, its time); one
// call follows them all.
//
// The callback runs on the main loop of the thread that made the monitor.
// When it answers false (the journal cannot look now), it is called again
// after the next quiet period. Events of the journal's own saves call back
// too: the callback tells them apart by the time and identity each save
// recorded, not by timing.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

namespace dayleaf {

class JournalMonitor {
  public:
    // How long the directory must be quiet before the callback runs, and the
    // longest a stream of events may put it off.
    static constexpr unsigned kQuietMilliseconds = 400;
    static constexpr std::int64_t kLongestDelayMicroseconds = 3'000'000;

    // Starts watching `directory`; without a usable file monitor (logged),
    // the monitor stays inactive and the window's focus check is all there is.
    JournalMonitor(const std::string& directory, std::function<bool()> on_change);
    ~JournalMonitor();
    JournalMonitor(const JournalMonitor&) = delete;
    JournalMonitor& operator=(const JournalMonitor&) = delete;

    bool active() const { return monitor_ != nullptr; }
    // Whether a call is waiting for the directory to be quiet.
    bool pending() const { return timer_ != 0; }

  private:
    static void on_event(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                         gpointer self);
    static gboolean on_quiet(gpointer self);
    void schedule();

    std::function<bool()> on_change_;
    GFileMonitor* monitor_ = nullptr;
    unsigned timer_ = 0;
    std::int64_t first_event_ = 0;  // monotonic time of the first unanswered event
};

}  // namespace dayleaf
