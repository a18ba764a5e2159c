// Small file and log helpers for tests that look at a journal directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/log.h"

namespace dayleaf::testing {

// Writes `text` to the file at `path`, replacing it.
inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a directory, sorted.
inline std::vector<std::string> list_names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A log record's beginning and message as LogCapture holds it (no time).
inline std::string record(int level, const std::string& message) {
    std::string name = log::level_name(level);
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    return name + " " + message;
}

}  // namespace dayleaf::testing
