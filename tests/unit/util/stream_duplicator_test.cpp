/*
 * Checks that text given to StreamDuplicator is in each working target file when the write
 * returns, whether it came through write() or stream(). Targets are plain file descriptors, which
 * close() closes.
 */
#include "util/stream_duplicator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace dayleaf {
namespace {

using testing::TempDir;

TEST(StreamDuplicator, EveryWriteReachesEveryTargetAtOnce) {
    TempDir dir;
    int a = open((dir / "a").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int b = open((dir / "b").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    StreamDuplicator dup({a, b});
    dup.write("one\n");
    // No flush: the text is in both files as soon as write returns.
    EXPECT_EQ(TempDir::read(dir / "a"), "one\n");
    EXPECT_EQ(TempDir::read(dir / "b"), "one\n");
    dup.stream() << "two " << 2 << '\n';
    EXPECT_EQ(TempDir::read(dir / "a"), "one\ntwo 2\n");
    EXPECT_EQ(TempDir::read(dir / "b"), "one\ntwo 2\n");
    dup.close();
    // Writing after close is ignored.
    dup.write("gone");
    EXPECT_EQ(TempDir::read(dir / "a"), "one\ntwo 2\n");
    EXPECT_EQ(fcntl(a, F_GETFD), -1) << "close closes the targets";
}

TEST(StreamDuplicator, AFailingTargetDoesNotStopTheOthers) {
    TempDir dir;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);  // a terminal that went away
    int file = open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Writing to a pipe without a reader raises SIGPIPE, which would end the test process by
    // default.
    signal(SIGPIPE, SIG_IGN);
    // The broken pipe and the invalid descriptor come before the file, so stopping at the first
    // failure would lose the text.
    StreamDuplicator dup({pipe_fds[1], -1, file});
    dup.write("kept\n");
    EXPECT_EQ(TempDir::read(dir / "log"), "kept\n");
    signal(SIGPIPE, SIG_DFL);
    close(pipe_fds[1]);
    close(file);
}

TEST(StreamDuplicator, TextSurvivesAKillRightAfterTheWrite) {
    TempDir dir;
    const std::string path = dir / "log";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        StreamDuplicator dup({fd});
        dup.stream() << "last words\n";
        // SIGKILL cannot be caught, so no destructor or exit-time flush can run and only text
        // already written survives.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(TempDir::read(path), "last words\n");
}

}  // namespace
}  // namespace dayleaf
