// Small helpers for tests that touch files or read the log.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/log.h"

namespace dayleaf::test {

// A fresh directory under the system's temporary directory, removed with its
// content at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "dayleaf-test-XXXXXX").string();
        path_ = ::mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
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

// Collects log records ("LEVEL    message") while it lives.
class LogCapture {
  public:
    LogCapture() {
        log::set_sink([this](std::string_view record) { records_.emplace_back(record); });
    }
    ~LogCapture() { log::reset_sink(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a record of that level holds `text`.
    bool has(int level, const std::string& text) const {
        std::string prefix = log::level_name(level);
        prefix.resize(std::max<std::size_t>(prefix.size(), 8), ' ');
        prefix += ' ';
        for (const std::string& r : records_) {
            if (r.starts_with(prefix) && r.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    const std::vector<std::string>& records() const { return records_; }

  private:
    std::vector<std::string> records_;
};

}  // namespace dayleaf::test
