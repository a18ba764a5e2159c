// The program's one log. Records go to an output (standard output at first,
// the duplicating stream of the log file after setup_logging) in one of two
// record formats:
//   before setup:  "INFO     message"
//   after setup:   "2024-05-01 09:30:00,125 INFO     message"
// Log texts are never translated.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dayleaf::log {

enum Level : int { kLevel5 = 5, kDebug = 10, kInfo = 20, kWarning = 30, kError = 40 };

// The level's name as it appears in records ("Level 5" for the level below DEBUG).
std::string level_name(int level);

// Where formatted records (each ending with a line break) are written. The
// default writes to file descriptor 1.
using Sink = std::function<void(std::string_view record)>;
void set_sink(Sink sink);
void reset_sink();
// Records below this level are dropped (default: everything from kLevel5 up
// is formatted, matching a root logger set to debug that still passes level 5
// records from the converter).
void set_level(int level);
int level();
// Switches to the record format with the local time in front.
void set_timestamps(bool on);

void write(int level, std::string_view message);
inline void level5(std::string_view m) {
    write(kLevel5, m);
}
inline void debug(std::string_view m) {
    write(kDebug, m);
}
inline void info(std::string_view m) {
    write(kInfo, m);
}
inline void warning(std::string_view m) {
    write(kWarning, m);
}
inline void error(std::string_view m) {
    write(kError, m);
}

// Formats one record as set_timestamps decides; exposed for tests.
std::string format_record(int level, std::string_view message);

}  // namespace dayleaf::log
