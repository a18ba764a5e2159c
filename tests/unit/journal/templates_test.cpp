/*
 * Runs TemplateFiles and the free functions for titles and macros against real files, so the proof
 * is what lies on disk afterwards. A typical test fills a temporary directory, builds a
 * TemplateFiles on its path, calls it, and compares the names and bytes it finds. Where a write
 * has to fail, a FaultDisk armed with an error is handed over as the second argument. The tests on
 * titles and dates are tables of cases that need no directory. Apart from one constant list of
 * names, the tests share no state and can run in any order.
 */
#include "journal/templates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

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
using Strings = std::vector<std::string>;

// Kept in byte order, digits before capitals, because it is compared directly with the sorted
// result of list_names.
const Strings kWeekdayAndHelp = {"1.txt", "2.txt", "3.txt", "4.txt",
                                 "5.txt", "6.txt", "7.txt", "Help.txt"};

// Takes the first list by value, so the shared constant stays as it is. Sorting the joined list
// puts each added name where a directory listing has it: "Call.txt" ends up between "7.txt" and
// "Help.txt".
Strings with(Strings names, const Strings& more) {
    names.insert(names.end(), more.begin(), more.end());
    std::sort(names.begin(), names.end());
    return names;
}

// --- the default files ---

TEST(TemplateDefaults, FirstStartWritesWeekdaysHelpAndTheNamedTemplates) {
    TempDir dir;
    TemplateFiles files(dir.path());
    // The answer is a list of failures, so empty means that everything was written. The argument
    // true marks a first start, which adds the four named templates to the eight other files.
    EXPECT_TRUE(files.make_empty_template_files(true).empty());
    EXPECT_EQ(list_names(dir.path()),
              with(kWeekdayAndHelp, {"Call.txt", "Journey.txt", "Meeting.txt", "Personal.txt"}));

    // Monday's title names Monday; the rest is the example template.
    const std::string monday = TempDir::read(dir / "1.txt");
    // Cuts at the first line break, so only the title line is compared.
    EXPECT_EQ(monday.substr(0, monday.find('\n')),
              "=== This is an example template for Monday ===");
    // 48 bytes are the 46 of the title line and two line breaks, which also proves the blank line
    // below the title.
    EXPECT_EQ(TempDir::read(dir / "7.txt").substr(0, 48),
              "=== This is an example template for Sunday ===\n\n");
    EXPECT_NE(monday.find("$date$"), std::string::npos);
    // The help text quotes the directory given to the constructor, so it differs from one
    // TemplateFiles to the next.
    EXPECT_NE(TempDir::read(dir / "Help.txt").find("in the directory \"" + dir.path() + "\"."),
              std::string::npos);
    EXPECT_EQ(TempDir::read(dir / "Call.txt"),
              "==================================\n=== Phone Call ===\n- **Person:**\n"
              "- **Time:**\n- **Topic:**\n- **Outcome and Follow up:**\n"
              "==================================\n");
    // Written like the journal's files: readable by the owner only.
    EXPECT_EQ(fs::status(dir / "3.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Each case starts with a complete directory, edits two files, deletes some, and starts again.
// Only the flag for a first start decides whether a deleted named template returns; weekdays and
// Help return either way.
TEST(TemplateDefaults, LaterStartsBringBackWeekdaysAndHelpOnlyAndKeepEveryEdit) {
    struct Case {
        const char* why;
        bool first_start;
        Strings removed;
        Strings expected;
    };
    const Strings all =
        with(kWeekdayAndHelp, {"Call.txt", "Journey.txt", "Meeting.txt", "Personal.txt"});
    const Case cases[] = {
        {"a second start changes nothing", false, {}, all},
        {"a deleted weekday template comes back", false, {"5.txt"}, all},
        {"a deleted Help comes back", false, {"Help.txt"}, all},
        {"a deleted named template stays away",
         false,
         {"Meeting.txt"},
         with(kWeekdayAndHelp, {"Call.txt", "Journey.txt", "Personal.txt"})},
        {"a first start (a new configuration) writes it again", true, {"Meeting.txt"}, all},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TemplateFiles files(dir.path());
        // This call creates all twelve files; the one under test comes further down, with the
        // case's own flag.
        files.make_empty_template_files(true);
        testing::write_text(dir / "3.txt", "My Wednesday");
        // An emptied file counts as an edit too: existence decides, not size, so the second start
        // must not fill it again.
        testing::write_text(dir / "Call.txt", "");
        for (const std::string& name : c.removed) {
            fs::remove(dir / name);
        }
        EXPECT_TRUE(files.make_empty_template_files(c.first_start).empty()) << c.why;
        EXPECT_EQ(list_names(dir.path()), c.expected) << c.why;
        EXPECT_EQ(TempDir::read(dir / "3.txt"), "My Wednesday") << c.why;
        EXPECT_EQ(TempDir::read(dir / "Call.txt"), "") << c.why;
    }
}

// A name that is taken counts as present whatever stands there. The link at 2.txt and the
// directory at 4.txt must survive, and neither is reported as a failure.
TEST(TemplateDefaults, AnythingAtATemplateNameIsLeftAlone) {
    TempDir dir;
    testing::write_text(dir / "elsewhere", "not a template");
    fs::create_symlink(dir / "elsewhere", dir / "2.txt");
    fs::create_directory(dir / "4.txt");
    TemplateFiles files(dir.path());
    EXPECT_TRUE(files.make_empty_template_files(false).empty());
    EXPECT_TRUE(fs::is_symlink(dir / "2.txt"));
    // The link's target keeps its text, which shows that nothing was written through the link.
    EXPECT_EQ(TempDir::read(dir / "elsewhere"), "not a template");
    EXPECT_TRUE(fs::is_directory(dir / "4.txt"));
}

TEST(TemplateDefaults, AFailureIsAnsweredAndTheOtherFilesAreStillWritten) {
    TempDir dir;
    FaultDisk disk;
    // The fault is armed for the dotted name beside 6.txt, not for 6.txt itself, so only this one
    // template fails, with "no space left on device".
    disk.arm(FaultDisk::Op::kWrite, ENOSPC, "/.6.txt");
    TemplateFiles files(dir.path(), disk);
    Strings failures = files.make_empty_template_files(false);
    // ASSERT rather than EXPECT, because the next line reads failures[0], which would be out of
    // range on an empty list.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("6.txt"), std::string::npos) << failures[0];
    Strings expected = kWeekdayAndHelp;
    // The name has to be in the list: std::find would otherwise return end(), which erase must not
    // be given.
    expected.erase(std::find(expected.begin(), expected.end(), "6.txt"));
    EXPECT_EQ(list_names(dir.path()), expected);
}

// --- listing ---

TEST(TemplateListing, OnlyRegularTxtFilesWithAllowedTitlesInCodePointOrder) {
    TempDir dir;
    // Six of these must stay out: notes.md and .hidden.txt.part for their endings, UPPER.TXT
    // because the ending is matched by case, ".txt" for its empty title, "..txt" for the title
    // ".", and the one whose title holds a backslash.
    for (const char* name :
         {"Meeting.txt", "12.txt", "3.txt", "a<b>.txt", "Zoo.txt", "été.txt", "notes.md",
          "UPPER.TXT", "a.b.txt", ".txt", "..txt", "back\\slash.txt", ".hidden.txt.part"}) {
        testing::write_text(dir / name, "x");
    }
    // From here on the names are fine but the kinds are not: a directory, a link to a good
    // template, a link to nothing, and a pipe.
    fs::create_directory(dir / "folder.txt");
    fs::create_symlink(dir / "Meeting.txt", dir / "link.txt");
    fs::create_symlink(dir / "nowhere", dir / "dangling.txt");
    // Opening a pipe for reading waits for a writer, so a listing that opened its candidates would
    // hang here. The kind of file has to decide.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);

    TemplateFiles files(dir.path());
    // Weekday templates are listed here too; the menu leaves them out.
    EXPECT_EQ(files.titles(), (Strings{"12", "3", "Meeting", "Zoo", "a.b", "a<b>", "été"}));
    // Paths come in the order of the titles: "12" before "3" since characters are compared and not
    // numbers, capitals before small letters, "a.b" before "a<b>" since the dot has the lower
    // code, and "é" after all ASCII.
    EXPECT_EQ(files.get_available_template_files(),
              (Strings{dir / "12.txt", dir / "3.txt", dir / "Meeting.txt", dir / "Zoo.txt",
                       dir / "a.b.txt", dir / "a<b>.txt", dir / "été.txt"}));
}

TEST(TemplateListing, AMissingDirectoryListsNothing) {
    TempDir dir;
    EXPECT_TRUE(TemplateFiles(dir / "gone").titles().empty());
}

TEST(TemplateTitles, WeekdaysAndActionNames) {
    struct Case {
        const char* title;
        bool weekday;
        const char* action;
    };
    // A weekday is exactly one digit from 1 to 7. The action name is "Edit" and the title without
    // the signs < > & ' and ", while blanks and non-ASCII letters stay. Dropping the & from "Tom &
    // Jerry's" therefore leaves two blanks in a row.
    const Case cases[] = {
        {"1", true, "Edit1"},
        {"7", true, "Edit7"},
        {"0", false, "Edit0"},
        {"8", false, "Edit8"},
        {"12", false, "Edit12"},  // made of digits, yet a named template
        {"Meeting", false, "EditMeeting"},
        {"a<b>", false, "Editab"},  // label and file keep the signs
        {"Tom & Jerry's \"Show\"", false, "EditTom  Jerrys Show"},
        {"Übung", false, "EditÜbung"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_weekday_title(c.title), c.weekday) << c.title;
        EXPECT_EQ(template_action_name(c.title), c.action) << c.title;
    }
}

TEST(TemplateTitles, NamesThatWouldLeaveTheDirectoryAreRefused) {
    struct Case {
        std::string title;
        bool allowed;
    };
    // Dots are refused only as the whole title "." or "..", so ".hidden" and "..." pass. A colon
    // is refused after a single leading letter, as in "C:x", but "Note: later" passes. The length
    // 8 keeps the zero byte inside the string; without it the title would end at "nul" and be
    // allowed.
    const Case cases[] = {
        {"Meeting", true},     {"Trip to Rome, day 2", true},
        {".hidden", true},     {"...", true},
        {"C", true},           {"Note: later", true},
        {"", false},           {".", false},
        {"..", false},         {"../escape", false},
        {"sub/dir", false},    {"/etc/passwd", false},
        {"..\\escape", false}, {"C:\\Windows\\x", false},
        {"C:x", false},        {std::string("nul\0byte", 8), false},
    };
    for (const Case& c : cases) {
        // The function answers with a message when it refuses and with nothing when the title is
        // allowed, hence the negation.
        EXPECT_EQ(!check_template_title(c.title).has_value(), c.allowed) << c.title;
    }
    EXPECT_EQ(*check_template_title(""), "Please enter a name for the template.");
    EXPECT_EQ(*check_template_title("../escape"),
              "A template name cannot be \".\" or \"..\" and cannot contain \"/\", \"\\\" or a "
              "drive letter: templates are files in the template directory.");
}

TEST(TemplateTitles, ARefusedTitleWritesNoFileAnywhere) {
    TempDir root;
    // The template directory lies one level below the root of the test, so that a file written to
    // "../escape" would show up in the listing of the root.
    fs::create_directory(root / "templates");
    TemplateFiles files(root / "templates");
    for (const char* title : {"../escape", "..", "/tmp/escape", "a/b"}) {
        // Calls that need a path throw, whereas read and get_text answer as they do for a template
        // that cannot be read.
        EXPECT_THROW(files.write(title, "text"), TemplateTitleError) << title;
        EXPECT_THROW(files.get_path(title), TemplateTitleError) << title;
        EXPECT_EQ(files.read(title), std::nullopt) << title;
        EXPECT_EQ(files.get_text(title), template_texts::unreadable()) << title;
    }
    EXPECT_EQ(list_names(root.path()), Strings{"templates"});
    EXPECT_TRUE(list_names(root / "templates").empty());
}

// --- reading and writing ---

TEST(TemplateFilesText, MissingEmptyOrUnreadableGiveTheFixedText) {
    TempDir dir;
    testing::write_text(dir / "Empty.txt", "");
    // The byte e9 is not valid UTF-8 before a blank, so it must come back as U+FFFD, the bytes ef
    // bf bd, with the rest of the text kept.
    testing::write_text(dir / "Bytes.txt", "caf\xe9 ok\r\n");
    testing::write_text(dir / "secret", "the target of a link");
    // The target is readable, so only a refusal to follow the link can give the fixed text.
    fs::create_symlink(dir / "secret", dir / "Link.txt");
    fs::create_directory(dir / "Folder.txt");
    TemplateFiles files(dir.path());
    const std::string fixed = "This template file contains no text or has unreadable content.";
    EXPECT_EQ(files.get_text("Missing"), fixed);
    EXPECT_EQ(files.get_text("Empty"), fixed);
    EXPECT_EQ(files.get_text("Link"), fixed);
    EXPECT_EQ(files.get_text("Folder"), fixed);
    // Invalid UTF-8 is replaced; line breaks stay as they are.
    EXPECT_EQ(files.get_text("Bytes"), "caf\xef\xbf\xbd ok\r\n");
}

TEST(TemplateFilesText, WriteReplacesTheFileWholeAndNeverThroughALink) {
    TempDir dir;
    testing::write_text(dir / "Meeting.txt", "old");
    testing::write_text(dir / "secret", "the target of a link");
    fs::create_symlink(dir / "secret", dir / "Link.txt");
    TemplateFiles files(dir.path());
    files.write("Meeting", "new $date$");
    files.write("New one", "fresh");
    // The link itself is replaced by a regular file, and its former target stays untouched.
    files.write("Link", "replaces the link");
    EXPECT_EQ(TempDir::read(dir / "Meeting.txt"), "new $date$");
    EXPECT_EQ(TempDir::read(dir / "New one.txt"), "fresh");
    EXPECT_FALSE(fs::is_symlink(dir / "Link.txt"));
    EXPECT_EQ(TempDir::read(dir / "Link.txt"), "replaces the link");
    EXPECT_EQ(TempDir::read(dir / "secret"), "the target of a link");
    EXPECT_EQ(list_names(dir.path()),
              (Strings{"Link.txt", "Meeting.txt", "New one.txt", "secret"}));
}

TEST(TemplateFilesText, AFailedWriteLeavesTheOldTemplate) {
    // Failing at the rename matters as much as failing at the write: by then new text exists under
    // another name, and the old template must still be the one in place.
    for (FaultDisk::Op op : {FaultDisk::Op::kWrite, FaultDisk::Op::kRename}) {
        TempDir dir;
        testing::write_text(dir / "Meeting.txt", "old");
        FaultDisk disk;
        disk.arm(op, ENOSPC);
        EXPECT_THROW(TemplateFiles(dir.path(), disk).write("Meeting", "new"), DiskError);
        EXPECT_EQ(TempDir::read(dir / "Meeting.txt"), "old");
        // The listing must hold the old file alone, so the failed attempt also has to clear away
        // what it had begun.
        EXPECT_EQ(list_names(dir.path()), Strings{"Meeting.txt"});
    }
}

// --- the macro ---

TEST(TemplateMacros, EveryDateIsReplacedOnlyThere) {
    const DateTime when{{2024, 5, 8}, 14, 5, 9};
    struct Case {
        const char* text;
        const char* format;
        const char* expected;
    };
    // The macro matches by case and needs both dollar signs. In "$$date$$" the inner pair belongs
    // to the macro and the outer signs stay, giving "$2024$". A format that cannot be used puts a
    // message in the text instead of throwing.
    const Case cases[] = {
        {"Day: $date$", "%Y-%m-%d %H:%M", "Day: 2024-05-08 14:05"},
        {"$date$ and $date$", "%d.%m.", "08.05. and 08.05."},
        {"no macro $Date$ $date", "%Y", "no macro $Date$ $date"},
        {"$$date$$", "%Y", "$2024$"},
        {"$date$", "%Q", "Incorrect date format"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace_template_macros(c.text, c.format, when), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace dayleaf
