/*
 * The handler writes each signal's number as one byte into a non-blocking pipe; a GLib watch on
 * the read end wakes the main loop, where dispatch passes the number to the stored callback. Pipe,
 * watch id, callback and connected list are process-wide and have no lock.
 */
#include "util/signals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/log.h"

namespace dayleaf {

namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM, SIGTSTP};

// The self-pipe: the handler writes the signal number, the main loop reads it.
int pipe_fds[2] = {-1, -1};
guint watch_id = 0;
std::vector<int> connected;
std::function<void(int)>& callback() {
    // Never freed, so the callback stays usable while static objects are destroyed at exit.
    static auto* fn = new std::function<void(int)>;
    return *fn;
}

extern "C" void note_signal(int number) {
    // The interrupted code may still need its errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the note; the signals already queued still arrive.
    [[maybe_unused]] ssize_t n = ::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

gboolean dispatch(gint fd, GIOCondition, gpointer) {
    unsigned char bytes[64];
    // A failed read gives -1 and skips the loop. Bytes beyond 64 wake the watch again: 70 queued
    // notes take two calls, 64 and then 6.
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
        // The callback may remove the handlers; take a copy first.
        auto fn = callback();
        // Empty once an earlier byte's callback has removed the handlers; the rest of the batch is
        // then dropped.
        if (fn)
            fn(bytes[i]);
    }
    return G_SOURCE_CONTINUE;
}

bool ensure_pipe() {
    if (pipe_fds[0] >= 0)
        return true;
    // Non-blocking, so a full pipe cannot hang the handler.
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    watch_id = g_unix_fd_add(pipe_fds[0], G_IO_IN, dispatch, nullptr);
    return true;
}

}  // namespace

std::vector<int> setup_signal_handlers(std::function<void(int)> on_signal) {
    callback() = std::move(on_signal);
    connected.clear();
    const bool have_pipe = ensure_pipe();
    for (int number : kSignals) {
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (!have_pipe || sigaction(number, &action, nullptr) != 0) {
            log::info("Could not connect signal number " + std::to_string(number));
            continue;
        }
        connected.push_back(number);
    }
    std::string list;
    for (int number : connected) {
        if (!list.empty())
            list += ", ";
        list += std::to_string(number);
    }
    log::info("Connected Signals: [" + list + "]");
    return connected;
}

void remove_signal_handlers() {
    // Handlers go first, then the watch, then the descriptors: neither a handler nor the main loop
    // may use a closed pipe.
    for (int number : connected)
        signal(number, SIG_DFL);
    connected.clear();
    callback() = nullptr;
    if (watch_id != 0)
        g_source_remove(watch_id);
    watch_id = 0;
    for (int& fd : pipe_fds) {
        if (fd >= 0)
            ::close(fd);
        // Lets ensure_pipe build a new pipe on the next setup.
        fd = -1;
    }
}

}  // namespace dayleaf
