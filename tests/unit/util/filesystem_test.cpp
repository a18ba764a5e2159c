/*
 * Checks where the program puts its user directory and files, which directories may serve as a
 * journal, and the helpers for files and paths beneath that. A temporary directory holds a home
 * and an application directory, and a Config supplies the portable and userDir keys from which the
 * paths are worked out. Constructing the Filenames object also creates the directories and files,
 * so its tests look at the disk as well as at the strings. Read and write failures are reported
 * through the log and the return value, while a directory that cannot be made raises an exception.
 */
#include "util/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/config.h"

namespace dayleaf {
namespace {

using testing::LogCapture;
using testing::TempDir;

// A home directory and an application directory side by side in a temporary
// directory.
struct Layout {
    // The root must be declared first, since members are initialised in this order and the next
    // two build their paths from it. It is also destroyed last.
    TempDir root;
    std::string home = root / "home";
    std::string app = root / "app";
    Layout() {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(app + "/files");
    }
    FixedDirs fixed() const { return FixedDirs::with(app, root / "locale", home); }
    // The text is parsed and set key by key, so a test can state its default configuration inline
    // and no default.cfg is written here.
    Config config(const std::string& text) const {
        Config c;
        c.set_filename(root / "default.cfg");
        for (const auto& [k, v] : Config::parse(text))
            c.set(k, v);
        return c;
    }
};

// Puts the layout's root in place of "/ROOT" in a configuration text.
std::string with_root(std::string text, const Layout& l) {
    // The temporary path is not known when the tables are written. With a root of /tmp/t,
    // userDir=/ROOT/abs becomes userDir=/tmp/t/abs; a text without the marker is returned as it
    // is.
    auto pos = text.find("/ROOT");
    if (pos != std::string::npos)
        text.replace(pos, 5, l.root.path());
    return text;
}

// The two keys work together: portable alone moves the user directory to app/user, and a non-empty
// userDir takes its place whether portable is set or not. An empty userDir counts as not given.
TEST(Filenames, UserDirectoryAndDerivedPaths) {
    struct Case {
        std::string default_cfg;
        std::string user_dir;  // relative to the layout root
        bool portable;
    };
    const Case cases[] = {
        {"", "home/.dayleaf", false},
        {"portable=0\nuserDir=", "home/.dayleaf", false},
        {"portable=1", "app/user", true},
        {"userDir=/ROOT/abs", "abs", false},
        // Joined to app_dir, not normalised.
        {"userDir=../shared", "app/../shared", false},
        {"portable=1\nuserDir=mine", "app/mine", true},
    };
    for (const auto& c : cases) {
        // A fresh layout for each case keeps directories made by an earlier case from satisfying
        // the checks of a later one.
        Layout l;
        Config config = l.config(with_root(c.default_cfg, l));
        Filenames dirs(config, l.fixed());
        const std::string user = l.root / c.user_dir;
        SCOPED_TRACE(c.default_cfg);
        EXPECT_EQ(dirs.journal_user_dir, user);
        EXPECT_EQ(dirs.portable, c.portable);
        EXPECT_EQ(dirs.template_dir(), user + "/templates");
        EXPECT_EQ(dirs.temp_dir(), user + "/tmp");
        EXPECT_EQ(dirs.default_data_dir(), user + "/data");
        EXPECT_EQ(dirs.config_file(), user + "/configuration.cfg");
        EXPECT_EQ(dirs.log_file(), user + "/dayleaf.log");
        EXPECT_EQ(dirs.data_dir, user + "/data");
        // The constructor has already run, so these directories must exist without any further
        // call.
        for (const auto& d : {user, user + "/data", user + "/templates", user + "/tmp"}) {
            EXPECT_TRUE(is_directory(d)) << d;
        }
        EXPECT_TRUE(is_regular_file(dirs.config_file()));
        EXPECT_TRUE(is_regular_file(dirs.log_file()));
        EXPECT_EQ(dirs.last_pic_dir, l.home);
        EXPECT_EQ(dirs.last_file_dir, l.home);
        // Building the table reads both keys, which stores their defaults.
        EXPECT_TRUE(config.contains("portable"));
        EXPECT_TRUE(config.contains("userDir"));
    }
}

// The files are written before Filenames is built, because its constructor creates the two if they
// are missing and must not empty a user's configuration or log.
TEST(Filenames, ExistingFilesAreLeftAlone) {
    Layout l;
    l.root.write("home/.dayleaf/configuration.cfg", "keep=1");
    l.root.write("home/.dayleaf/dayleaf.log", "old log");
    Config config = l.config("");
    Filenames dirs(config, l.fixed());
    EXPECT_EQ(TempDir::read(dirs.config_file()), "keep=1");
    EXPECT_EQ(TempDir::read(dirs.log_file()), "old log");
}

TEST(Filenames, UncreatableUserDirectoryThrows) {
    Layout l;
    // A plain file stands where a parent directory is needed, so creation fails even for root.
    l.root.write("blocker", "");
    Config config = l.config("userDir=" + (l.root / "blocker/user"));
    EXPECT_THROW(Filenames(config, l.fixed()), std::filesystem::filesystem_error);
}

TEST(Filenames, ValidJournalPaths) {
    Layout l;
    Config config = l.config("");
    Filenames dirs(config, l.fixed());
    l.root.write("file.txt", "x");
    struct Case {
        std::string path;
        bool valid;
    };
    // The table holds strings alone, so it can name paths that are created further down. The path
    // home/.dayleaf/../ leads back to the home directory and has to be refused like the home
    // directory itself, which needs the path resolved before it is compared.
    const Case cases[] = {
        {dirs.default_data_dir(), true},
        {l.root.path(), true},
        {l.home, false},
        {l.home + "/", false},
        {l.home + "/.dayleaf/../", false},
        {dirs.journal_user_dir, false},
        {l.root / "file.txt", false},
        {l.root / "missing", false},
        // Never a journal, even as root: saving would write month files into
        // the system or the working directory, and a line break would break
        // the configuration file that remembers the journal.
        {"", false},
        {"/", false},
        {"/etc", false},
        {"/etc/", false},
        {"/proc", false},
        {"/proc/self", false},
        {"/usr/share", false},
        {"/dev", false},
        {"/sys", false},
        {"/var", false},
        {"/run", false},
        {"/lib/../etc", false},
        {l.root / "linked-etc", false},
        {l.root / "two\nlines", false},
        {l.root / "paragraph\u2029break", false},
    };
    // The link and the two directories have to exist before the loop. If they were missing they
    // would be refused for that reason, and the checks for link targets and line breaks would not
    // be tested.
    std::filesystem::create_directory_symlink("/etc", l.root / "linked-etc");
    std::filesystem::create_directory(l.root / "two\nlines");
    std::filesystem::create_directory(l.root / "paragraph\u2029break");
    for (const auto& c : cases)
        EXPECT_EQ(dirs.is_valid_journal_path(c.path), c.valid) << c.path;
}

// Names are matched by whole components, so /etcetera is not taken for /etc nor /usr2 for /usr.
TEST(Filenames, SystemDirectories) {
    struct Case {
        const char* path;
        bool system;
    };
    // /home itself counts as a system directory but what lies below it does not, while for /etc
    // and /usr the whole tree counts. Under /var and /run, the places for users' own files are
    // exempt.
    const Case cases[] = {
        {"/", true},
        {"/etc", true},
        {"/etc/cron.d", true},
        {"/usr/local/share/journal", true},
        {"/bin", true},
        {"/sbin", true},
        {"/lib", true},
        {"/lib64", true},
        {"/libx32/x", true},
        {"/boot", true},
        {"/var", true},
        {"/run", true},
        {"/home", true},
        // Where users keep their own files on some systems.
        {"/var/home/ann/journal", false},
        {"/run/media/ann/usb/journal", false},
        {"/home/ann/journal", false},
        {"/etcetera", false},
        {"/usr2", false},
        {"/mnt/backup/journal", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_system_directory(c.path), c.system) << c.path;
}

TEST(FileHelpers, ReadFileReplacesInvalidUtf8AndKeepsLineBreaks) {
    TempDir dir;
    auto p = dir.write("f.txt",
                       "a\r\nb\rc\n\xff"
                       "d");
    // The byte 0xff cannot occur in UTF-8 and is replaced by the three bytes of U+FFFD. The three
    // kinds of line break stay as they were.
    EXPECT_EQ(read_file(p),
              "a\r\nb\rc\n\xEF\xBF\xBD"
              "d");
}

// Each failure returns an empty text, which looks the same as an empty file, so the log is where
// the difference shows.
TEST(FileHelpers, ReadFileFailuresAreLogged) {
    TempDir dir;
    {
        LogCapture logs;
        EXPECT_EQ(read_file(dir / "missing"), "");
        ASSERT_EQ(logs.records().size(), 1u);
        EXPECT_EQ(logs.records()[0].rfind("ERROR    ", 0), 0u);
        EXPECT_TRUE(logs.contains("No such file or directory"));
    }
    {
        LogCapture logs;
        EXPECT_EQ(read_file(dir.path()), "") << "a directory";
        EXPECT_TRUE(logs.contains("ERROR    "));
    }
    {
        LogCapture logs;
        // The length of 8 keeps the NUL and the four letters after it; without it the string would
        // end at "bad" and the test would look for an ordinary missing file.
        EXPECT_EQ(read_file(std::string("bad\0path", 8)), "");
        ASSERT_EQ(logs.records().size(), 1u);
        EXPECT_EQ(logs.records()[0].rfind("INFO     ", 0), 0u) << "a malformed path";
    }
}

TEST(FileHelpers, WriteFile) {
    TempDir dir;
    const std::string p = dir / "out.txt";
    EXPECT_TRUE(write_file(p, "one\r\ntwo\n"));
    EXPECT_EQ(TempDir::read(p), "one\r\ntwo\n") << "line breaks unchanged";
    EXPECT_TRUE(write_file(p, "x\xff"));
    EXPECT_EQ(TempDir::read(p), "x\xEF\xBF\xBD") << "replaces the old content; invalid UTF-8 fixed";
    // A relative path raises an exception instead of returning false, so it is treated as a
    // mistake of the caller and not as a failed write.
    EXPECT_THROW(write_file("relative.txt", "x"), std::invalid_argument);

    LogCapture logs;
    EXPECT_FALSE(write_file(dir / "missing/out.txt", "x"));
    EXPECT_EQ(logs.all(), "ERROR    Error while writing to \"" + (dir / "missing/out.txt") +
                              "\": No such file or directory\n");
    logs.clear();
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. The failure can
    // surface as late as the flush or close, so a result taken from opening alone would be wrong.
    EXPECT_FALSE(write_file("/dev/full", "x"));
    EXPECT_EQ(logs.all(),
              "ERROR    Error while writing to \"/dev/full\": No space left on device\n");
}

TEST(FileHelpers, MakeHelpers) {
    TempDir dir;
    make_directory(dir / "a/b/c");
    EXPECT_TRUE(is_directory(dir / "a/b/c"));
    make_directory(dir / "a/b/c");  // already there: no error

    make_file(dir / "f", "first");
    // The second call neither fails nor overwrites.
    make_file(dir / "f", "second");
    EXPECT_EQ(TempDir::read(dir / "f"), "first") << "an existing file is untouched";

    make_files({{dir / "g", "G"}, {dir / "h", ""}});
    EXPECT_EQ(TempDir::read(dir / "g"), "G");
    EXPECT_TRUE(is_regular_file(dir / "h"));

    make_file_with_dir(dir / "x/y/z.txt", "Z");
    EXPECT_EQ(TempDir::read(dir / "x/y/z.txt"), "Z");

    dir.write("plain", "");
    EXPECT_THROW(make_directory(dir / "plain/sub"), std::filesystem::filesystem_error);
    // The second entry cannot be created, but the first has been made by then and stays: a failure
    // in the middle does not undo the earlier directories.
    EXPECT_THROW(make_directories({dir / "ok", dir / "plain/sub"}),
                 std::filesystem::filesystem_error);
    EXPECT_TRUE(is_directory(dir / "ok")) << "made in order";
}

// Drive letters and backslashes are handled on every platform, because these cases are not limited
// to Windows.
TEST(PathHelpers, RelativePath) {
    struct Case {
        std::string from, to, expected;
    };
    // From /opt/app to /opt/other/j one step up leaves app, which gives ../other/j. There is no
    // relative way from one drive to another, so the target is returned as it is. For paths with a
    // drive, letter case and the kind of slash do not matter when the common part is compared.
    const Case cases[] = {
        {"/opt/app", "/opt/app/user/data", "user/data"},
        {"/opt/app/", "/opt/app/user/data/", "user/data"},
        {"/opt/app", "/opt/other/j", "../other/j"},
        {"/opt/app", "/opt/app", "."},
        {"/a/b/c", "/", "../../.."},
        {"/opt/app", "/opt/app/x/../y", "y"},
        {"C:\\App", "D:\\Journal", "D:\\Journal"},
        {"c:\\App", "C:\\App\\user\\data", "user\\data"},
        {"C:\\App", "c:/app/user", "user"},
        {"C:\\App\\sub", "C:\\Other", "..\\..\\Other"},
        {"/opt/app", "D:\\Journal", "D:\\Journal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_relative_path(c.from, c.to), c.expected) << c.from << " -> " << c.to;
    }
    // Relative paths are taken from the working directory.
    auto cwd = std::filesystem::current_path().string();
    // The target is first completed with the working directory, which is also the starting point,
    // so the same relative path comes back.
    EXPECT_EQ(get_relative_path(cwd, "x/y"), "x/y");
}

TEST(PathHelpers, JournalTitle) {
    struct Case {
        std::string dir, title;
    };
    // The title is the last component after the path has been cleaned up: /home/ann/x/.. is
    // /home/ann and gives ann. A root has no last component and stands for itself.
    const Case cases[] = {
        {"/home/ann/diary/", "diary"},
        {"/home/ann/diary", "diary"},
        {"/", "/"},
        {"/home/ann/x/..", "ann"},
        {"C:\\Users\\ann\\Tagebuch\\", "Tagebuch"},
        {"C:\\", "C:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_journal_title(c.dir), c.title) << c.dir;
}

TEST(PathHelpers, JoinAndSplit) {
    EXPECT_EQ(path_join("/a", "b"), "/a/b");
    EXPECT_EQ(path_join("/a/", "b"), "/a/b");
    // An absolute second part replaces the first instead of being appended.
    EXPECT_EQ(path_join("/a", "/b"), "/b");
    // Joining leaves .. in place, and abspath() below is what removes it: in /a/./b/../c/ the dot
    // goes, b cancels with the dots, and /a/c remains without the final slash.
    EXPECT_EQ(path_join("/a", "../b"), "/a/../b");
    EXPECT_EQ(dirname("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(dirname("/c.txt"), "/");
    EXPECT_EQ(basename("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(abspath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(abspath("/"), "/");
}

TEST(PathHelpers, PeakMemory) {
    // The figure differs between runs and machines, so the test asks merely that there is one and
    // that it is positive.
    auto kb = get_peak_memory_in_kb();
    ASSERT_TRUE(kb.has_value());
    EXPECT_GT(*kb, 0);
}

}  // namespace
}  // namespace dayleaf
