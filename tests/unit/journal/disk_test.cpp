/*
 * Checks reading, exclusive creation and whole replacement of files against real files in a
 * temporary directory. Reading is tried on things that are not plain files, and creation on names
 * already taken, where the exact error message is compared. For write_whole_file a FaultDisk makes
 * one chosen operation fail with a given errno, and the test then looks at the target and the
 * names left in the directory. A failed write or rename must leave the old state, while a failed
 * directory flush must not count as an error.
 */
#include "journal/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "support/fault_disk.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FaultDisk;
using testing::list_names;
using testing::TempDir;
using testing::write_text;
using Strings = std::vector<std::string>;

// Only DiskError is turned into text. Another exception passes through and fails the test, and the
// fixed answer for success cannot match an expected message.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const DiskError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Disk, ReadsOnlyRegularFilesOfBoundedSize) {
    TempDir dir;
    write_text(dir / "month.txt", "1: {text: x}\n");
    // Nothing writes to this pipe, so an ordinary blocking open for reading would wait forever.
    // The kind has to be found out without that.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "month.txt", dir / "link");
    // A sparse file: larger than the limit, yet it takes no room on the disk.
    {
        int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        // One byte over the limit is the smallest size that must be refused, and ftruncate sets it
        // without writing data.
        ASSERT_EQ(::ftruncate(fd, kMaxJournalFileSize + 1), 0);
        ::close(fd);
    }
    struct Case {
        std::string path;
        std::string message;
    };
    // /dev/zero has no end, so reading it until the end would not return. The link points to a
    // readable regular file and is refused all the same, because it is a link.
    const Case cases[] = {
        {dir / "pipe", "Not a regular file but a named pipe: '" + dir / "pipe" + "'"},
        {"/dev/zero", "Not a regular file but a device: '/dev/zero'"},
        {dir / "folder", "Not a regular file but a directory: '" + dir / "folder" + "'"},
        {dir / "link", "Not a regular file but a symbolic link: '" + dir / "link" + "'"},
        {dir / "huge", "[Errno 27] File too large: '" + dir / "huge" + "'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { real_disk().read_file(c.path); }), c.message);

    // The kind is set to a wrong value first, so the check below proves that read_file filled it
    // in.
    FileInfo info;
    info.kind = FileKind::kOther;
    EXPECT_EQ(real_disk().read_file(dir / "month.txt", &info), "1: {text: x}\n");
    EXPECT_EQ(info.kind, FileKind::kRegular);
    EXPECT_GT(info.mtime, 0);
}

TEST(Disk, CreatesOnlyNewFilesAndNeverFollowsALink) {
    TempDir dir;
    write_text(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // The dangling link is the subtle case: an open that creates without demanding a new file
    // would follow it and make "nowhere". All three names must give the same error.
    for (const char* name : {"victim", "link", "dangling"}) {
        EXPECT_EQ(error_of([&] { real_disk().create_file(dir / name, "new"); }),
                  "[Errno 17] File exists: '" + dir / name + "'");
    }
    EXPECT_EQ(TempDir::read(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    // stat describes the link itself while resolve follows it. The expected path is made canonical
    // too, as the temporary directory may lie behind a link.
    EXPECT_EQ(real_disk().stat(dir / "link")->kind, FileKind::kLink);
    EXPECT_EQ(real_disk().resolve(dir / "link"), fs::canonical(dir / "victim").string());

    // With a umask of 0 the system takes away no permission bits, so the mode seen below is the
    // one create_file asked for. The umask belongs to the whole process and is put back at once.
    mode_t umask_before = ::umask(0);
    real_disk().create_file(dir / "fresh", "new");
    ::umask(umask_before);
    struct stat st {};
    ::stat((dir / "fresh").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "private whatever the umask";
    EXPECT_EQ(TempDir::read(dir / "fresh"), "new");
}

// --- writing a file whole ---

TEST(WriteWholeFile, ReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir / "out.html";
    testing::write_text(path, "old");
    write_whole_file(path, "new content");
    EXPECT_EQ(read_file(path), "new content");
    // The single name shows that no scratch file stays behind after success.
    EXPECT_EQ(list_names(dir.path()), Strings{"out.html"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteWholeFile, AFailureLeavesTheTargetAsItWasAndNoNewFile) {
    struct Case {
        const char* why;
        FaultDisk::Op op;
        int code;
    };
    // The cases fail at different steps, before the target is touched and at the rename that would
    // replace it. The outcome must be the same: an exception, the old text and no extra name.
    const Case cases[] = {
        {"disk full while writing", FaultDisk::Op::kWrite, ENOSPC},
        {"no permission to create the new file", FaultDisk::Op::kWrite, EACCES},
        {"the rename fails", FaultDisk::Op::kRename, EIO},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "out.txt";
        testing::write_text(path, "old");
        FaultDisk disk;
        disk.arm(c.op, c.code);
        EXPECT_THROW(write_whole_file(path, "new content", disk), DiskError) << c.why;
        EXPECT_EQ(read_file(path), "old") << c.why;
        EXPECT_EQ(list_names(dir.path()), Strings{"out.txt"}) << c.why;
    }
}

TEST(WriteWholeFile, AnUnwritableDirectoryGetsNoFile) {
    // Permission bits do not stop root, so the write would succeed and the test would fail for no
    // good reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any directory";
    TempDir dir;
    fs::create_directory(dir / "locked");
    // Read and execute without write lets the directory be entered and listed but no file be
    // created in it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(write_whole_file(dir / "locked/out.txt", "x"), DiskError);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(list_names(dir / "locked").empty());
}

TEST(WriteWholeFile, KeepsAFileThatHappensToHaveTheScratchName) {
    TempDir dir;
    // This is the scratch name for out.txt. A file already there belongs to someone else, so the
    // export must succeed without overwriting or removing it.
    testing::write_text(dir / ".out.txt.part", "someone's file");
    write_whole_file(dir / "out.txt", "export");
    EXPECT_EQ(read_file(dir / ".out.txt.part"), "someone's file");
    EXPECT_EQ(read_file(dir / "out.txt"), "export");
    EXPECT_EQ(list_names(dir.path()), (Strings{".out.txt.part", "out.txt"}));
}

TEST(WriteWholeFile, AFailedDirectoryFlushStillCountsAsWritten) {
    TempDir dir;
    FaultDisk disk;
    // When this flush fails the new content is already in place, so an exception would report a
    // loss that did not happen.
    disk.arm(FaultDisk::Op::kSyncDirectory, EIO);
    EXPECT_NO_THROW(write_whole_file(dir / "out.txt", "export", disk));
    EXPECT_EQ(read_file(dir / "out.txt"), "export");
}

}  // namespace
}  // namespace dayleaf
