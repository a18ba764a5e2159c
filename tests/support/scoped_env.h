// Sets or clears environment variables for one test and puts the old values
// back afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace dayleaf::testing {

// The first set of a name keeps the process's own value in saved_, later calls leave that entry
// alone, and the destructor writes the entries back.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            // An entry without a value means the variable did not exist before, so it is removed
            // again instead of being left behind as an empty string.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // nullopt unsets the variable.
    ScopedEnv& set(const std::string& name, std::optional<std::string> value) {
        // With X=a at the start, setting b and then c must still restore a.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
        return *this;
    }
    static std::optional<std::string> get(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace dayleaf::testing
