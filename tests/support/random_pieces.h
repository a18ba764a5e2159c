// Random texts glued together from pieces, for the tests that hold a matcher
// written by hand against the pattern it stands in for. A seed gives the same
// texts on every run, so a failure can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dayleaf::testing {

class RandomPieces {
  public:
    explicit RandomPieces(std::uint64_t seed) : state_(seed) {}

    // A xorshift generator: quick and the same everywhere.
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

    // One piece chosen at random.
    const std::string& piece(const std::vector<std::string>& pieces) {
        return pieces[next() % pieces.size()];
    }

    // From one to `most` pieces in a row.
    std::string text(const std::vector<std::string>& pieces, std::size_t most) {
        std::string out;
        const std::size_t n = 1 + next() % most;
        for (std::size_t i = 0; i < n; ++i)
            out += piece(pieces);
        return out;
    }

  private:
    std::uint64_t state_;
};

}  // namespace dayleaf::testing
