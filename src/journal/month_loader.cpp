#include "journal/month_loader.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace dayleaf {

MonthLoader::MonthLoader(std::vector<JournalFile> files, Disk& disk)
    : files_(std::move(files)), disk_(disk), months_(files_.size()), errors_(files_.size()) {
    for (const JournalFile& f : files_)
        keys_.insert(format_year_and_month(f.year, f.month));
}

void MonthLoader::start() {
    if (started_)
        return;
    started_ = true;
    // Every core but the one the program itself runs on (the window comes up
    // meanwhile), and at least one.
    std::size_t cores = std::thread::hardware_concurrency();
    std::size_t count = std::min<std::size_t>({cores > 2 ? cores - 1 : 1, 8, files_.size()});
    running_ = static_cast<int>(count);
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this] {
            // Below the program's own thread: the shown window comes first.
            // (On Linux a thread has a nice value of its own.)
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
            work();
            --running_;
        });
    }
}

MonthLoader::~MonthLoader() {
    failed_ = true;  // nothing more is wanted: stop early
    for (std::thread& t : threads_) {
        if (t.joinable())
            t.join();
    }
}

void MonthLoader::work() {
    // Each file goes to whichever thread asks next.
    for (std::size_t i = next_++; i < files_.size() && !failed_; i = next_++) {
        try {
            months_[i] = read_month_file(files_[i], disk_);
        } catch (...) {
            errors_[i] = std::current_exception();
            failed_ = true;
        }
    }
}

MonthMap MonthLoader::take() {
    // The caller waits for the months, so it reads the files still left at
    // its own priority instead of waiting for the lower one of the threads
    // (which a busy machine may hardly run).
    work();
    for (std::thread& t : threads_) {
        if (t.joinable())
            t.join();
    }
    for (const std::exception_ptr& e : errors_) {
        if (e)
            std::rethrow_exception(e);
    }
    MonthMap months;
    for (std::unique_ptr<Month>& m : months_) {
        std::string key = m->key();
        months.emplace(std::move(key), std::move(m));
    }
    return months;
}

}  // namespace dayleaf
