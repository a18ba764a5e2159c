// Loads month files on worker threads, one per core, while the program goes
// on: a journal of many years opens with its shown month first and the rest
// arriving while the window is already up.
//
// The threads only read and parse files into new Month records; they touch
// nothing else, so the caller may go on with its own months meanwhile and
// takes the loaded ones over with take(). The Disk must allow calls from
// several threads (the real disk does).
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "journal/disk.h"
#include "journal/month.h"
#include "journal/month_files.h"

namespace dayleaf {

class MonthLoader {
  public:
    // Loads nothing before start() or take().
    MonthLoader(std::vector<JournalFile> files, Disk& disk);
    // Waits for the threads; what they loaded is dropped.
    ~MonthLoader();
    MonthLoader(const MonthLoader&) = delete;
    MonthLoader& operator=(const MonthLoader&) = delete;

    // Starts the threads (once).
    void start();
    // Whether the threads were started and every file is read (or a thread
    // failed); take() then returns at once.
    bool done() const { return started_ && running_.load() == 0; }
    // Whether the month with this key ("YYYY-MM") is among the files.
    bool has(const std::string& key) const { return keys_.count(key) > 0; }
    // Loads the files no thread has begun on the calling thread, waits for
    // the threads and hands over the months by key. Throws what
    // loading the first failing file (in name order) threw; the loader has
    // logged it, as load_all_months_from_disk does.
    MonthMap take();

  private:
    // Loads files until none is left (or one failed).
    void work();

    std::vector<JournalFile> files_;
    Disk& disk_;
    std::set<std::string> keys_;
    std::vector<std::unique_ptr<Month>> months_;
    std::vector<std::exception_ptr> errors_;
    std::atomic<std::size_t> next_{0};  // the next file to load
    std::atomic<int> running_{0};
    std::atomic<bool> failed_{false};
    bool started_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dayleaf
