#include "journal/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/files.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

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
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "month.txt", dir / "link");
    // A sparse file: larger than the limit, yet it takes no room on the disk.
    {
        int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::ftruncate(fd, kMaxJournalFileSize + 1), 0);
        ::close(fd);
    }
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir / "pipe", "Not a regular file but a named pipe: '" + dir / "pipe" + "'"},
        {"/dev/zero", "Not a regular file but a device: '/dev/zero'"},
        {dir / "folder", "Not a regular file but a directory: '" + dir / "folder" + "'"},
        {dir / "link", "Not a regular file but a symbolic link: '" + dir / "link" + "'"},
        {dir / "huge", "[Errno 27] File too large: '" + dir / "huge" + "'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { real_disk().read_file(c.path); }), c.message);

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
    for (const char* name : {"victim", "link", "dangling"}) {
        EXPECT_EQ(error_of([&] { real_disk().create_file(dir / name, "new"); }),
                  "[Errno 17] File exists: '" + dir / name + "'");
    }
    EXPECT_EQ(TempDir::read(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    EXPECT_EQ(real_disk().stat(dir / "link")->kind, FileKind::kLink);
    EXPECT_EQ(real_disk().resolve(dir / "link"), fs::canonical(dir / "victim").string());

    mode_t umask_before = ::umask(0);
    real_disk().create_file(dir / "fresh", "new");
    ::umask(umask_before);
    struct stat st {};
    ::stat((dir / "fresh").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "private whatever the umask";
    EXPECT_EQ(TempDir::read(dir / "fresh"), "new");
}

}  // namespace
}  // namespace dayleaf
