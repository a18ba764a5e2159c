// The check for a newer release: fetches the project's newest-version file
// over HTTPS, compares its version with the running one and lets the window
// ask whether to visit the downloads page.
//
// The request is asynchronous on the main loop: start-up and exit never wait
// for the network, and a request still under way when the program ends is
// simply dropped. The server's certificate is always verified (against the
// system's trusted authorities unless a source names its own); a request that
// has no answer after the source's timeout counts as failed.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dayleaf {

class Journal;

// A version as the triple of its whole numbers (2.42 is 2, 42, 0).
using VersionTriple = std::array<long, 3>;

// Blanks and dots are removed from both ends, the rest is split at "." and
// each part read as a whole number; missing parts are 0. Nothing when the
// text is not made of up to three whole numbers.
std::optional<VersionTriple> version_triple(std::string_view version);

// The version of the first line that reads exactly `version = "{version}"`.
std::optional<std::string> find_version_line(std::string_view text);

// Where the newest-version file is fetched from.
struct VersionSource {
    std::string url;
    // PEM file of the authorities to trust instead of the system's (tests).
    std::string ca_file;
    unsigned timeout_seconds = 15;

    // The project's file, checked against the system's authorities.
    static VersionSource project();
};

class VersionChecker {
  public:
    // `journal` must outlive the checker.
    explicit VersionChecker(Journal& journal, VersionSource source = VersionSource::project());
    // Requests under way are cancelled and their results dropped.
    ~VersionChecker();
    VersionChecker(const VersionChecker&) = delete;
    VersionChecker& operator=(const VersionChecker&) = delete;

    // Starts a check and returns at once. When it is done, the window's
    // new-version dialog comes up (as an idle callback) if the newest version
    // is newer, or always unless `startup` (then "unknown" stands for a
    // version that could not be fetched).
    void check_new_version(const std::string& current, bool startup);
    void set_source(VersionSource source) { source_ = std::move(source); }
    // Whether a request is under way or its dialog still waits.
    bool busy() const { return !requests_.empty() || !dialogs_.empty(); }

  private:
    struct Request;
    struct Dialog;
    void finish(Request& request, std::optional<std::string> newest);
    void show_dialog(const Dialog& dialog);

    Journal& journal_;
    VersionSource source_;
    std::set<Request*> requests_;
    std::set<Dialog*> dialogs_;
};

// The version check of `journal` (its VersionChecker), as start-up and the
// preferences dialog call it.
void check_new_version(Journal& journal, const std::string& current, bool startup);

}  // namespace dayleaf
