// Collects log records while it lives (and keeps them off standard output).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/log.h"

namespace dayleaf::testing {

class LogCapture {
  public:
    LogCapture() {
        log::set_sink([this](std::string_view record) { records_.emplace_back(record); });
    }
    ~LogCapture() { log::reset_sink(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every record, each with its level name and final line break.
    const std::vector<std::string>& records() const { return records_; }
    // Whether a record holds `text`.
    bool contains(std::string_view text) const {
        for (const auto& r : records_) {
            if (r.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string all() const {
        std::string out;
        for (const auto& r : records_)
            out += r;
        return out;
    }
    void clear() { records_.clear(); }

  private:
    std::vector<std::string> records_;
};

}  // namespace dayleaf::testing
