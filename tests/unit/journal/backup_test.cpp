/*
 * Builds small journals in scratch directories, archives them and reads the result back with
 * libzip to compare names, contents and compression. The failure tests make a step go wrong
 * through a bad path, an injected disk error or a file size limit, then list the output directory
 * to see that an older archive survives and no partial file is left. The last tests cover the
 * proposed file name and the age of a stored backup date.
 */
#include "journal/backup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "support/fault_disk.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FaultDisk;
using testing::list_names;
using testing::TempDir;
using Strings = std::vector<std::string>;

// What is compared for one archive member; compression holds libzip's number for the method.
struct Entry {
    std::string data;
    int compression;
};

// The entries of an archive in archive order, read back with libzip after
// a consistency check of the whole file.
std::vector<std::pair<std::string, Entry>> read_archive(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        ADD_FAILURE() << "no readable archive at " << path << " (libzip error " << code << ")";
        return {};
    }
    std::vector<std::pair<std::string, Entry>> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        // The buffer has the size recorded in the archive, so a short read shows up as a differing
        // count.
        EXPECT_EQ(zip_fread(file, data.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(file);
        // The name belongs to the archive and is copied into a string here, before zip_close()
        // ends its life.
        entries.push_back({st.name, {data, st.comp_method}});
    }
    zip_close(archive);
    return entries;
}

Strings entry_names(const std::string& path) {
    Strings names;
    for (const auto& [name, entry] : read_archive(path))
        names.push_back(name);
    return names;
}

// Lists and archives the same directory. Tests pass their own disk to inject faults; a BackupError
// from either step reaches the caller.
void backup(const TempDir& journal, const std::string& archive, Disk& disk = real_disk()) {
    write_archive(archive, get_backup_files(journal.path()), journal.path(), disk);
}

// ------------------------------------------------------------------ contents

TEST(Backup, ArchivesEveryFileExceptEditorCopiesAndEarlierBackups) {
    TempDir journal;
    TempDir out;
    journal.write("2024-05.txt", "1: {text: May}\n");
    journal.write("2024-05.txt~", "old copy");
    journal.write("notes/a.txt", "a note");
    journal.write("Dayleaf-Backup-2024-05-01.zip", "an earlier backup");
    // The length is given because the data begins with a zero byte, at which a plain literal would
    // end and leave an empty string.
    journal.write("notes/deeper/pictures/b.bin", std::string("\0\x01\xff", 3));
    journal.write("notes/deeper/old-Dayleaf-Backup.zip", "nested earlier backup");

    backup(journal, out / "x.zip");

    auto entries = read_archive(out / "x.zip");
    // Six files were written and three stay out: the name ending in a tilde and the two earlier
    // backups, one of them in a subdirectory and with the marker in the middle of its name.
    ASSERT_EQ(entries.size(), 3u);
    // A directory's files come before its subdirectories, each by name.
    EXPECT_EQ(entry_names(out / "x.zip"),
              (Strings{"2024-05.txt", "notes/a.txt", "notes/deeper/pictures/b.bin"}));
    for (const auto& [name, entry] : entries) {
        EXPECT_EQ(entry.data, TempDir::read(journal / name)) << name;
        EXPECT_EQ(entry.compression, ZIP_CM_DEFLATE) << name;
    }
}

TEST(Backup, EntryNamesAreRelativeWhateverTheBaseLooksLike) {
    TempDir journal;
    TempDir out;
    journal.write("2024-05.txt", "x");
    journal.write("sub/2024-06.txt", "y");
    // A base directory given with a trailing separator cuts no letter off.
    write_archive(out / "x.zip", get_backup_files(journal.path()), journal.path() + "/");
    // Cutting the base's length plus one separator off each path would turn the first name into
    // "024-05.txt" here.
    EXPECT_EQ(entry_names(out / "x.zip"), (Strings{"2024-05.txt", "sub/2024-06.txt"}));
}

TEST(Backup, LinksAndSpecialFilesAreNeitherFollowedNorArchived) {
    TempDir journal;
    TempDir elsewhere;
    TempDir out;
    journal.write("2024-05.txt", "x");
    elsewhere.write("secret.txt", "not part of the journal");
    elsewhere.write("dir/other.txt", "nor this");
    fs::create_symlink(elsewhere / "secret.txt", journal / "link.txt");
    fs::create_directory_symlink(elsewhere / "dir", journal / "linked-dir");
    // Opening a pipe for reading waits for a writer, and there is none, so an archiver that tried
    // to read it would hang.
    ASSERT_EQ(::mkfifo((journal / "pipe").c_str(), 0600), 0);

    backup(journal, out / "x.zip");

    EXPECT_EQ(entry_names(out / "x.zip"), (Strings{"2024-05.txt"}));
}

TEST(Backup, AnEmptyJournalGivesAnEmptyArchive) {
    TempDir journal;
    TempDir out;
    backup(journal, out / "x.zip");
    // An unreadable archive also comes back as an empty list, but read_archive() has then already
    // recorded a failure.
    EXPECT_TRUE(read_archive(out / "x.zip").empty());
    EXPECT_EQ(list_names(out.path()), (Strings{"x.zip"}));
}

TEST(Backup, TheArchiveIsPrivateAndReplacesAnOlderOne) {
    TempDir journal;
    TempDir out;
    journal.write("2024-05.txt", "new");
    out.write("x.zip", "an older file under the chosen name");
    backup(journal, out / "x.zip");
    struct stat st {};
    ASSERT_EQ(::stat((out / "x.zip").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entry_names(out / "x.zip"), (Strings{"2024-05.txt"}));
    EXPECT_EQ(list_names(out.path()), (Strings{"x.zip"})) << "no temporary file is left";
}

// ------------------------------------------------------------------ failures

TEST(Backup, AMissingFolderFailsWithoutLeavingAnything) {
    TempDir journal;
    TempDir out;
    journal.write("2024-05.txt", "x");
    EXPECT_THROW(backup(journal, out / "missing/x.zip"), BackupError);
    // A regular file in the place of the folder gives a different system error from a missing
    // folder; both must end in a BackupError.
    out.write("file", "");
    EXPECT_THROW(backup(journal, out / "file/x.zip"), BackupError);
    EXPECT_EQ(list_names(out.path()), (Strings{"file"}));
}

TEST(Backup, AFailedRenameKeepsTheOlderArchiveAndRemovesTheNewOne) {
    TempDir journal;
    TempDir out;
    journal.write("2024-05.txt", "x");
    out.write("x.zip", "older");
    FaultDisk disk;
    // Only the rename fails, so the new archive has already been written under another name and
    // has to be removed again.
    disk.arm(FaultDisk::Op::kRename, EIO);
    EXPECT_THROW(backup(journal, out / "x.zip", disk), BackupError);
    EXPECT_EQ(list_names(out.path()), (Strings{"x.zip"}));
    EXPECT_EQ(TempDir::read(out / "x.zip"), "older");
}

TEST(Backup, AFullDiskLeavesNothingUnderTheChosenName) {
    TempDir journal;
    TempDir out;
    // Incompressible data, far more than the file size limit below.
    std::string noise;
    // A fixed seed gives the same bytes in every run. Unsigned arithmetic wraps by definition, and
    // the byte is taken from bit 16 upwards because the low bits of such a generator repeat
    // quickly.
    unsigned state = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 16));
    }
    journal.write("2024-05.txt", noise);
    journal.write("pictures/a.bin", noise);

    // The limit on file size makes writes fail as a full disk does (EFBIG);
    // it is set in a child process so that the test program is unaffected.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write returns an error that the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 KiB, against two files of 256 KiB that hardly shrink, so the limit is reached within
        // the first one.
        struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves through _exit() on both ways, so it runs no destructors and none of the
        // remaining tests. Status 3 stands for the expected error, 0 for a backup that wrongly
        // succeeded.
        try {
            backup(journal, out / "x.zip");
        } catch (const BackupError&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so this must hold before the status is
    // examined.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failure is reported";
    EXPECT_TRUE(list_names(out.path()).empty()) << "no archive and no temporary file";
}

TEST(Backup, AnUnreadableJournalFails) {
    TempDir out;
    EXPECT_THROW(get_backup_files(out / "missing"), BackupError);
}

// ------------------------------------------------------------------ names and dates

TEST(Backup, ProposedName) {
    const Date day{2024, 5, 9};
    // Month and day are padded to two digits: 5 and 9 become 05 and 09.
    EXPECT_EQ(get_backup_file_name("Travels", day), "Dayleaf-Backup-Travels-2024-05-09.zip");
    // The default journal's directory is called "data".
    EXPECT_EQ(get_backup_file_name("data", day), "Dayleaf-Backup-2024-05-09.zip");
}

TEST(Backup, AgeOfTheLastBackup) {
    struct Case {
        std::string stored;
        Date today;
        std::optional<long> age;
        const char* why;
    };
    // The age is the difference of day numbers. From 2023-12-31 it takes 31 days to the end of
    // January, 29 to the end of February and 1 more to 1 March, which makes 61. A text that is not
    // a date gives no age, which differs from 0 for today.
    const Case cases[] = {
        {"2024-05-01", {2024, 5, 1}, 0, "backed up today"},
        {"2024-05-01", {2024, 5, 8}, 7, "a week: not yet old"},
        {"2024-05-01", {2024, 5, 9}, 8, "more than a week: the reminder comes"},
        {"2023-12-31", {2024, 3, 1}, 61, "across a year and a leap day"},
        {"2024-5-1", {2024, 5, 9}, 8, "one-digit month and day read as the stored form does"},
        {"9999-12-31",
         {2024, 5, 9},
         Date{2024, 5, 9}.ordinal() - Date{9999, 12, 31}.ordinal(),
         "never ask again: negative"},
        {"01.05.2024", {2024, 5, 9}, std::nullopt, "another form"},
        {"2024-02-30", {2024, 5, 9}, std::nullopt, "no such day"},
        {"", {2024, 5, 9}, std::nullopt, "empty"},
        {"2024-05-01 12:00", {2024, 5, 9}, std::nullopt, "with a time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_backup_age(c.stored, c.today), c.age) << c.why;
    }
    // The error argument is optional: the loop above leaves it out, and here it receives the
    // reason.
    std::string error;
    EXPECT_FALSE(get_backup_age("01.05.2024", Date{2024, 5, 9}, &error));
    EXPECT_EQ(error, "time data '01.05.2024' does not match format '%Y-%m-%d'");
}

}  // namespace
}  // namespace dayleaf
