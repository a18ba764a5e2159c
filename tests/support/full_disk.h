// A real full disk for a test: a child process gets a mount namespace of its
// own with a small tmpfs at a directory, fills it to the last byte and runs
// the test's action there. Needs root or unprivileged user namespaces; where
// neither is there, the test is skipped.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace dayleaf::testing {

inline constexpr int kFullDiskUnavailable = 77;

namespace full_disk_detail {

inline bool write_proc(const char* file, const std::string& text) {
    int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace where mounts stay private to this process.
inline bool enter_mount_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        write_proc("/proc/self/setgroups", "deny");
        if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Writes a filler file until nothing more fits.
inline bool fill(const std::string& dir) {
    int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    ::close(fd);
    return true;
}

}  // namespace full_disk_detail

// Runs `prepare` on an empty small file system mounted at `dir` (an existing
// directory), fills it, then runs `action`, all in a child process. Returns
// the action's answer as the child's exit status (0 for success, the action's
// own codes for failures), or kFullDiskUnavailable when no file system could
// be mounted.
inline int with_full_disk(const std::string& dir, const std::function<void()>& prepare,
                          const std::function<int()>& action) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!full_disk_detail::enter_mount_namespace() ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(kFullDiskUnavailable);
        }
        prepare();
        if (!full_disk_detail::fill(dir)) {
            ::_exit(kFullDiskUnavailable);
        }
        int status = action();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dayleaf::testing
