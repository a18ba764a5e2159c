/*
 * Checks a key=value configuration from text to map and back, including typed values, defaults
 * stored on reading, and the rules for when and how a file is written. A value is either a number,
 * a text or nothing, and comparisons keep these apart. Reading an absent key adds it to the map,
 * which makes the map differ from the saved state, and that difference decides whether a save
 * touches the disk. The file tests run in temporary directories and capture the log, since a
 * failed load or save is reported there. A failed save has to leave the change pending, so that a
 * later save can write it.
 */
#include "util/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

using testing::LogCapture;
using testing::TempDir;
using Map = Config::Map;

// The parsed map is compared as a whole, so a key that should have been ignored fails a case just
// as a wrong value does. The type counts too: 5 is expected as a number, 5px as a text.
TEST(Config, ParsingRules) {
    struct Case {
        std::string text;
        Map expected;
        const char* why;
    };
    // In the line break case the literal is split after \x1c because the following f is a hex
    // digit and would become part of the escape. The g after \x1d is not one, so no split is
    // needed there.
    const Case cases[] = {
        {"width = 5", {{"width", 5}}, "blanks around = are trimmed; digits give a number"},
        {"width=5px", {{"width", "5px"}}, "anything but sign and digits stays text"},
        {"empty=", {{"empty", ""}}, "an empty value is the empty text"},
        {"no equals sign", {}, "a line without = is ignored"},
        {"  # a=1\n#b=2", {}, "a comment may hold ="},
        {"url=a=b=c", {{"url", "a=b=c"}}, "the value is everything after the first ="},
        {"n=-3\np=+3\nz=007", {{"n", -3}, {"p", 3}, {"z", 7}}, "signs and leading zeros"},
        {"s=+\nt=-\nu=1.5\nv=1 2",
         {{"s", "+"}, {"t", "-"}, {"u", "1.5"}, {"v", "1 2"}},
         "a sign alone, a fraction or inner blanks are texts"},
        {"big=99999999999999999999999",
         {{"big", "99999999999999999999999"}},
         "a number too large stays text so it writes back unchanged"},
        {"k=1\nk=2", {{"k", 2}}, "the later line wins"},
        {"a=1\rb=2\r\nc=3\vd=4\fe=5\x1c"
         "f=6\x1dg=7\x1eh=8\u0085i=9\u2028j=10\u2029k=11",
         {{"a", 1},
          {"b", 2},
          {"c", 3},
          {"d", 4},
          {"e", 5},
          {"f", 6},
          {"g", 7},
          {"h", 8},
          {"i", 9},
          {"j", 10},
          {"k", 11}},
         "every Unicode line break ends a line"},
        {"\u3000key\u00a0=\tvalue \n", {{"key", "value"}}, "Unicode white space is trimmed"},
        {"useWebkit=1\nrunning=1\nmainFontSize=12\nLD_LIBRARY_PATH=x\nkept=1",
         {{"kept", 1}},
         "obsolete keys are dropped"},
        {"=5", {{"", 5}}, "an empty key is kept as the reader finds it"},
        {"bad=\xff", {{"bad", "\xEF\xBF\xBD"}}, "invalid UTF-8 becomes U+FFFD"},
        {"None=None", {{"None", "None"}}, "the text None reads back as text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Config::parse(c.text), c.expected) << c.why;
}

// Writing is checked apart from parsing because the two are not mirror images. Some keys are held
// in memory but not written, and a missing value turns into the text None.
TEST(Config, WritingRules) {
    struct Case {
        Map entries;
        std::string expected;
        const char* why;
    };
    const Case cases[] = {
        {{}, "", "an empty map writes an empty file"},
        {{{"b", 1}, {"a", "x"}}, "a=x\nb=1", "sorted keys, no blanks, no final line break"},
        {{{"autoSwitchMode", 0}, {"autoIndent", 1}},
         "autoIndent=1\nautoSwitchMode=0",
         "autoIndent before autoSwitchMode"},
        {{{"cloudIncludeList", ""}, {"cloudIgnoreList", ""}},
         "cloudIgnoreList=\ncloudIncludeList=",
         "cloudIgnoreList before cloudIncludeList"},
        {{{"mainFrameWidth", 1}, {"mainFrameMaximized", 0}, {"mainFrameHeight", 2}},
         "mainFrameHeight=2\nmainFrameMaximized=0\nmainFrameWidth=1",
         "mainFrameHeight, mainFrameMaximized, mainFrameWidth"},
        {{{"a", 1}, {"B", 1}, {"\u00e4", 1}, {"z", 1}},
         "B=1\na=1\nz=1\n\u00e4=1",
         "code-point order: upper case first, non-ASCII last"},
        {{{"portable", 1}, {"user_dir", "/x"}, {"userDir", "/y"}},
         "userDir=/y",
         "portable and user_dir are never written; userDir is"},
        {{{"mainFrameX", nullptr}}, "mainFrameX=None", "no value is written as None"},
        {{{"n", -42}}, "n=-42", "numbers in decimal"},
        {{{"dataDir", "/home/ann/a\nuserDir=/etc"}, {"x", 1}, {"y\rz", 1}, {"w", "a\u2028b"}},
         "x=1",
         "a key or value with a line break is left out instead of breaking the file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Config::serialize(c.entries), c.expected) << c.why;
}

// The steps share one Config and build on each other, because a read is also a write: the first
// read of a key decides what later reads return.
TEST(Config, ReadStoresTheDefault) {
    Config config;
    EXPECT_EQ(config.read("cloudMaxTags"), Config::Value(1000));
    EXPECT_TRUE(config.contains("cloudMaxTags"));
    // A default passed by the caller wins over the table...
    EXPECT_EQ(config.read("leftDividerPosition", 7), Config::Value(7));
    // ...but only for an absent key.
    EXPECT_EQ(config.read("leftDividerPosition", 9), Config::Value(7));
    // A passed default that holds no value falls back to the table.
    EXPECT_EQ(config.read("firstStart", nullptr), Config::Value(1));
    // The table's "no value" is stored as such.
    EXPECT_TRUE(config.read("mainFrameX").is_none());
    // A stored "no value" is different from an absent key: the key is present and holds nothing.
    EXPECT_TRUE(config.contains("mainFrameX"));
    // A key the table does not know needs a default.
    EXPECT_THROW(config.read("noSuchKey"), std::logic_error);
    // The failed read must not leave an entry behind, or the next save would write a key nobody
    // set.
    EXPECT_FALSE(config.contains("noSuchKey"));
    // ...also when the file happens to hold it, so the fault shows on every run.
    config.set("noSuchKey", 3);
    EXPECT_THROW(config.read("noSuchKey"), std::logic_error);
    // With a default passed, the key is allowed, and the stored 3 wins over the default 0.
    EXPECT_EQ(config.read("noSuchKey", 0), Config::Value(3));
    EXPECT_EQ(config.read("rightDividerPosition", 1024), Config::Value(1024));
}

// Lists are kept as one text and split on reading, so the map itself holds no list type.
TEST(Config, ReadList) {
    struct Case {
        Config::Value stored;
        std::vector<std::string> expected;
    };
    // Commas, semicolons and white space, including U+3000, all separate, and a run of them counts
    // as one break. That is why ",;, ;" gives no entries instead of several empty ones. The number
    // 5 is split through its text form.
    const Case cases[] = {
        {"red, green;blue  violet", {"red", "green", "blue", "violet"}},
        {5, {"5"}},
        {",;, ;", {}},
        {"", {}},
        {"#tag,\u00e4pfel\u3000x", {"#tag", "\u00e4pfel", "x"}},
    };
    for (const auto& c : cases) {
        Config config;
        config.set("list", c.stored);
        // The default is named "unused" so that it would show up in the result if it were taken
        // although the key is present. That matters for the empty text, which is a stored value
        // and gives an empty list.
        EXPECT_EQ(config.read_list("list", "unused"), c.expected) << c.stored.str();
    }
    Config config;
    EXPECT_EQ(config.read_list("absent", "a, b"), (std::vector<std::string>{"a", "b"}));
    // What gets stored is the default text as passed, not a rejoined list.
    EXPECT_EQ(config.get("absent"), Config::Value("a, b"));
}

TEST(Config, WriteListJoinsWithCommaAndBlank) {
    Config config;
    config.write_list("cloudIgnoreList", {"one", "two", "#three"});
    // The # belongs to the entry and is kept. It starts a comment only at the beginning of a line,
    // and here the key stands in front of it.
    EXPECT_EQ(config.get("cloudIgnoreList"), Config::Value("one, two, #three"));
    EXPECT_EQ(config.read_list("cloudIgnoreList", ""),
              (std::vector<std::string>{"one", "two", "#three"}));
}

// The comparison is by content, not by a flag raised in set(). Setting a key and setting it back
// therefore ends up as unchanged.
TEST(Config, ChangedComparesWithTheSavedState) {
    Config config;
    EXPECT_FALSE(config.changed());
    config.set("a", 1);
    EXPECT_TRUE(config.changed());
    config.save_state();
    EXPECT_FALSE(config.changed());
    config.set("a", 1);
    EXPECT_FALSE(config.changed()) << "the same value again is no change";
    // Both forms would be written to the file as a=1, yet they differ in memory, so the type takes
    // part in the comparison.
    config.set("a", "1");
    EXPECT_TRUE(config.changed()) << "the text 1 is not the number 1";
    config.set("a", 1);
    EXPECT_FALSE(config.changed());
    config.erase("a");
    EXPECT_TRUE(config.changed()) << "a removed key is a change";
}

// Covers a load, a save with nothing to do, and a save brought about by a mere read.
TEST(Config, SaveWritesOnlyWhenChanged) {
    TempDir dir;
    const std::string file = dir / "configuration.cfg";
    // The comment, the blanks around = and the obsolete key would all be lost in a rewrite.
    // Finding the same bytes later shows that the file was not written at all.
    dir.write("configuration.cfg", "# comment\nautoIndent = 0\nuseWebkit=1\n");
    {
        LogCapture logs;
        Config config(file);
        // The obsolete key was dropped while loading, but that alone does not count as a change.
        EXPECT_FALSE(config.changed());
        EXPECT_TRUE(config.save_to_disk());
        EXPECT_TRUE(logs.records().empty()) << "an unchanged configuration is not written";
        EXPECT_EQ(TempDir::read(file), "# comment\nautoIndent = 0\nuseWebkit=1\n");

        // One read of an absent key makes the next save write it.
        config.read("mainFrameX");
        // The read stored "no value" for mainFrameX, so the map now differs from the loaded state.
        EXPECT_TRUE(config.save_to_disk());
        EXPECT_EQ(TempDir::read(file), "autoIndent=0\nmainFrameX=None");
        EXPECT_EQ(logs.records(), std::vector<std::string>{
                                      "INFO     Configuration has been saved to " + file + "\n"});
        // A successful save takes the written entries as the new saved state.
        EXPECT_FALSE(config.changed());
    }
    // "None" comes back as text.
    Config again(file);
    // The type is lost on the way through the file: what was "no value" before the save is the
    // four-letter text after the load, and code reading the key must expect both.
    EXPECT_EQ(again.get("mainFrameX"), Config::Value("None"));
    EXPECT_EQ(again.get("autoIndent"), Config::Value(0));
}

TEST(Config, SaveCreatesMissingDirectories) {
    TempDir dir;
    // Neither a nor a/b exists yet, so the save has to create two levels.
    const std::string file = dir / "a/b/configuration.cfg";
    Config config;
    config.set_filename(file);
    config.set("k", "v");
    LogCapture logs;
    EXPECT_TRUE(config.save_to_disk());
    EXPECT_EQ(TempDir::read(file), "k=v");
}

// One Config goes through a failed and then a successful save, to show that the failure loses
// neither the entries nor the knowledge that they are unsaved.
TEST(Config, FailedSaveStaysPendingAndIsRetried) {
    TempDir dir;
    // A file where the directory should be: creating the directory fails
    // even for root.
    dir.write("blocker", "");
    const std::string unreachable = dir / "blocker/sub/configuration.cfg";
    Config config;
    config.set_filename(unreachable);
    config.set("k", 1);
    {
        LogCapture logs;
        EXPECT_FALSE(config.save_to_disk());
        EXPECT_TRUE(logs.contains(
            "ERROR    Configuration could not be saved. Please check your permissions\n"));
        // The success message must not appear beside the error.
        EXPECT_FALSE(logs.contains("has been saved"));
    }
    EXPECT_TRUE(config.changed());
    // The disk_full() result sets this cause apart from others; here a plain file stands in the
    // path, which has nothing to do with space.
    EXPECT_FALSE(config.disk_full());

    // Changing the file name keeps the entries, so the next save writes the pending k=1 to the new
    // place.
    config.set_filename(dir / "ok.cfg");
    {
        LogCapture logs;
        EXPECT_TRUE(config.save_to_disk());
    }
    EXPECT_FALSE(config.changed());
    EXPECT_EQ(TempDir::read(dir / "ok.cfg"), "k=1");
}

// The configuration is replaced as a whole: on a disk with no byte left, the
// previous file stays whole (a configuration cut short would read as a first
// start), nothing is left behind, and the reason is the full disk.
TEST(Config, AFullDiskLeavesTheOldConfigurationWhole) {
    TempDir dir;
    const std::string file = dir / "configuration.cfg";
    const std::string before = "dataDir=/home/someone/Journal\nfirstStart=0";
    // The first function writes the old file and the second tries to replace it on the full disk.
    // The second reports through its return value, one number for each failed check and 0 for
    // success, and the message at the end of the test explains the numbers.
    int status = testing::with_full_disk(
        dir.path(), [&] { dir.write("configuration.cfg", before); },
        [&] {
            LogCapture logs;
            Config config(file);
            // The long value makes the new content far larger than the short file that is already
            // there.
            config.set("previewFont", std::string(20000, 'x'));
            if (config.save_to_disk())
                return 1;
            if (!config.disk_full())
                return 2;
            if (!logs.contains("ERROR    Configuration could not be saved: the disk is full\n"))
                return 3;
            if (TempDir::read(file) != before)
                return 4;
            // The new content goes to a file named with .new at the end, which has to be removed
            // when the save fails.
            if (::access((file + ".new").c_str(), F_OK) == 0)
                return 5;
            if (!config.changed())
                return 6;
            return 0;
        });
    if (status == testing::kFullDiskUnavailable) {
        // Without a small file system nothing was tested, so the test is skipped instead of
        // passed.
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    EXPECT_EQ(status, 0) << "1: saved; 2: not the full disk; 3: log; 4: old file changed; "
                            "5: new file left; 6: change dropped";
}

// Replacing a file could easily lose its mode or turn a link into a plain file. The test therefore
// saves through a link to a file with unusual permissions.
TEST(Config, SaveReplacesTheFileAndKeepsItsPermissionsAndLinks) {
    TempDir dir;
    const std::string file = dir.write("real.cfg", "a=1");
    ::chmod(file.c_str(), 0640);
    const std::string link = dir / "configuration.cfg";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // An old .new file must neither block the save nor leak its text into the result.
    dir.write("real.cfg.new", "a leftover of an interrupted save");
    Config config(link);
    config.set("b", 2);
    LogCapture logs;
    EXPECT_TRUE(config.save_to_disk());
    EXPECT_EQ(TempDir::read(file), "a=1\nb=2");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report the file behind it.
    // The second call below uses stat because the permissions of the target are wanted.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(::access((file + ".new").c_str(), F_OK), 0) << "the leftover is gone";
}

TEST(Config, DroppedKeysDisappearAtTheNextSave) {
    TempDir dir;
    // The keys leave at two different points: useWebkit is dropped while parsing, while user_dir
    // and portable stay readable in memory and are left out when writing.
    const std::string file =
        dir.write("c.cfg", "useWebkit=1\nuser_dir=/x\nportable=1\ncloudTabActive=0\nkeep=yes");
    Config config(file);
    // Obsolete keys are gone already; suppressed ones stay in memory.
    EXPECT_FALSE(config.contains("useWebkit"));
    EXPECT_TRUE(config.contains("portable"));
    // Without a real change the save would do nothing, and the old keys would remain in the file.
    config.set("other", 1);
    LogCapture logs;
    ASSERT_TRUE(config.save_to_disk());
    EXPECT_EQ(TempDir::read(file), "keep=yes\nother=1");
}

TEST(Config, UnreadableFileGivesAnEmptyConfiguration) {
    TempDir dir;
    // The capture has to exist before the Config, because the error is logged while the file is
    // loaded in the constructor.
    LogCapture logs;
    Config config(dir / "missing.cfg");
    EXPECT_EQ(config.size(), 0u);
    // The empty map is taken as the saved state, so a save right after a failed load has nothing
    // to write.
    EXPECT_FALSE(config.changed());
    ASSERT_EQ(logs.records().size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks the prefix of the
    // record.
    EXPECT_EQ(logs.records()[0].rfind("ERROR    ", 0), 0u) << logs.records()[0];
    EXPECT_TRUE(logs.contains("No such file or directory"));
}

// Truth depends on the type: the number 0 is false, but the text "0" is true because it is not
// empty. A bool is shown as the number 1 or 0.
TEST(ConfigValue, Forms) {
    struct Case {
        Config::Value value;
        std::string str;
        bool truthy;
    };
    const Case cases[] = {
        {nullptr, "None", false}, {0, "0", false},        {-7, "-7", true},  {"", "", false},
        {"0", "0", true},         {"text", "text", true}, {true, "1", true}, {false, "0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.str(), c.str);
        EXPECT_EQ(c.value.truthy(), c.truthy) << c.str;
    }
    // as_int() gives back the fallback for a text even if it consists of digits, and as_string()
    // below gives an empty text for a number. Neither converts.
    EXPECT_EQ(Config::Value("5").as_int(-1), -1) << "a text is no number";
    EXPECT_EQ(Config::Value(5).as_string(), "");
}

}  // namespace
}  // namespace dayleaf
