/*
 * Forks a child with its standard output on a pipe, reads from the other end and reaps the child
 * before returning, so that no zombie process stays behind.
 */
#include "support/child_output.h"

#include <sys/wait.h>
#include <unistd.h>

namespace dayleaf::bench {

std::string child_output(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings of `args`, which outlive the exec; execv needs a null
    // pointer at the end.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return "";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[256] = {};
    ssize_t n = pid > 0 ? ::read(fds[0], buf, sizeof buf - 1) : -1;
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace dayleaf::bench
