/*
 * Formats log records and hands them to a replaceable output. write() drops a record below the
 * current level, has format_record() build the line, then calls the sink with the mutex held, so
 * records from several threads never interleave. Level, timestamp switch and sink live in one
 * shared state that is created on first use.
 */
#include "util/log.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "util/filesystem.h"

namespace dayleaf::log {

namespace {

void write_fd1(std::string_view record) {
    write_all(1, record);
}

// The sink is guarded by the mutex; level and format are read by every
// record, from any thread, without taking it.
struct State {
    std::mutex mutex;
    Sink sink = write_fd1;
    std::atomic<int> level{kLevel5};
    std::atomic<bool> timestamps{false};
};

State& state() {
    static State* s = new State;  // lives until the process ends; records may come late
    return *s;
}

}  // namespace

std::string level_name(int level) {
    switch (level) {
        case kDebug:
            return "DEBUG";
        case kInfo:
            return "INFO";
        case kWarning:
            return "WARNING";
        case kError:
            return "ERROR";
        default:
            // Names are matched exactly, not by range: 25 gives "Level 25".
            return "Level " + std::to_string(level);
    }
}

void set_sink(Sink sink) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sink = std::move(sink);
}

void reset_sink() {
    set_sink(write_fd1);
}

void set_level(int level) {
    state().level = level;
}

int level() {
    return state().level;
}

void set_timestamps(bool on) {
    state().timestamps = on;
}

std::string format_record(int level, std::string_view message) {
    std::string name = level_name(level);
    // Pads to 8 characters so messages line up: "INFO" gets four blanks and the separator below a
    // fifth. A longer name is not cut.
    if (name.size() < 8)
        name.resize(8, ' ');
    std::string out;
    if (state().timestamps) {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        std::tm tm{};
        localtime_r(&tv.tv_sec, &tm);
        char buf[64];
        std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        // Overwrites strftime's terminator; 125000 microseconds become ",125 ".
        std::snprintf(buf + n, sizeof buf - n, ",%03d ", static_cast<int>(tv.tv_usec / 1000));
        out += buf;
    }
    out += name;
    out += ' ';
    out += message;
    out += '\n';
    return out;
}

void write(int level, std::string_view message) {
    State& s = state();
    if (level < s.level)
        return;
    std::string record = format_record(level, message);
    std::lock_guard<std::mutex> lock(s.mutex);
    // The mutex is not recursive, so a sink must not log or replace the sink itself.
    s.sink(record);
}

}  // namespace dayleaf::log
