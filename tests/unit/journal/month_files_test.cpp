/*
 * Tests how months go to disk and come back: which file names count, which YAML is written and
 * accepted, and what a save leaves behind when one of its steps fails. The saving tests load or
 * build a MonthMap, change a day, mark its month edited and save, because an ordinary save passes
 * over unedited months. They then compare bytes, names, permissions and times in a temporary
 * directory. FaultDisk makes a chosen step fail, and LogCapture collects the messages. The last
 * group puts links, pipes and directories where the journal expects regular files.
 */
#include "journal/month_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "support/fault_disk.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FaultDisk;
using testing::list_names;
using testing::LogCapture;
using testing::record;
using testing::TempDir;
using testing::write_text;
using Strings = std::vector<std::string>;
using Entries = DayContent::Entries;

// Tests that save work on a copy made by copy_sample(), so the fixture itself is only read.
const std::string kSample = std::string(DAYLEAF_FIXTURES) + "/journal/sample";

// A category is a name with its entries. std::nullopt in place of the entries means a plain tag,
// written as "name: null", while a list becomes a mapping whose keys are the entries.
DayContent content(std::string text, std::vector<std::pair<std::string, Entries>> categories = {}) {
    DayContent c;
    c.text = std::move(text);
    c.categories = std::move(categories);
    return c;
}

// Takes the files that are no month files along, so that tests can see them ignored. copy_file()
// does not carry the modification time over; a test that depends on a time sets it itself.
void copy_sample(const TempDir& dir) {
    for (const auto& entry : fs::directory_iterator(kSample)) {
        fs::copy_file(entry.path(), dir / entry.path().filename().string());
    }
}

// A double near 1.7e9 seconds has steps of about 2.4e-7, so comparing for equality is sound only
// for values computed alike or held exactly, such as 1715612345.25. A file that cannot be examined
// gives 0, since the structure starts zeroed.
double mtime_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

// Sets the access time and the modification time alike. Tests use this to fix the time that a save
// compares with the one remembered at load, and so the number in a conflict copy's name.
void set_mtime(const std::string& path, long seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The mask leaves only the permission bits, without the file type, so the result compares directly
// with values such as 0600. For a file that does not exist it is 0.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// ------------------------------------------------------------------ the sample journal

TEST(MonthFiles, ListsOnlyMonthFileNames) {
    // Has to exist before the directory is listed, because the messages checked below are logged
    // during that call.
    LogCapture log;
    std::vector<JournalFile> files = get_journal_files(kSample);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, kSample + "/2024-04.txt");
    EXPECT_EQ(files[1].year, 2024);
    EXPECT_EQ(files[1].month, 5);
    // These names come close without fitting: a month of one digit, a name without a date, and the
    // scratch name of a save. Taking the last for a month would load a half-written file.
    for (const char* name : {"2024-5.txt", "notes.txt", "2024-05.new.txt"}) {
        EXPECT_TRUE(
            log.contains(record(log::kDebug, std::string(name) + " is not a valid month filename")))
            << name;
    }
    // The year is padded to four digits and the month to two, so keys and file names of the same
    // width sort by date.
    EXPECT_EQ(format_year_and_month(987, 3), "0987-03");
}

TEST(MonthFiles, LoadsTheSampleJournal) {
    MonthMap months = load_all_months_from_disk(kSample);
    ASSERT_EQ(months.size(), 2u);
    Month& may = *months.at("2024-05");
    // The edited mark lets the next save write the migrated form. April needed no migration and
    // stays unmarked, which is why the saving test expects its file to be left alone.
    EXPECT_TRUE(may.edited()) << "the legacy Tags map was migrated";
    EXPECT_FALSE(months.at("2024-04")->edited());
    EXPECT_EQ(may.mtime(), mtime_of(kSample + "/2024-05.txt"));
    // The names "2024" and "yes" and the entry "null" must arrive as text, although YAML 1.1 would
    // read them as a number, a boolean and a null. The blanks at the line ends have to survive as
    // well.
    EXPECT_EQ(may.get_day(3).content(),
              content("Grüße aus Köln  \nzweite Zeile mit Leerzeichen   \nÄrger über Öl\n",
                      {{"2024", std::nullopt},
                       {"yes", Strings{"null", "Meeting at noon"}},
                       {"holiday", std::nullopt},
                       {"travel", std::nullopt}}));
    EXPECT_EQ(may.get_day(12).text(), "Kurzer Eintrag\n");
}

TEST(MonthFiles, SavesTheSampleJournal) {
    TempDir dir;
    copy_sample(dir);
    std::string april_before = TempDir::read(dir / "2024-04.txt");
    // A whole second far in the past makes any rewriting of the April file visible in its time,
    // even if the bytes came out the same.
    set_mtime(dir / "2024-04.txt", 1700000000, 0);
    MonthMap months = load_all_months_from_disk(dir.path());
    LogCapture log;

    EXPECT_TRUE(save_months_to_disk(months, dir.path()));

    // Days are in numeric order, 3 before 12, and names within a day are sorted, with "text" among
    // them. Names that would resolve to another type are quoted. The first text needs double
    // quotes to keep blanks before its line breaks; in the single-quoted one an empty line stands
    // for one line break.
    EXPECT_EQ(TempDir::read(dir / "2024-05.txt"),
              "3:\n"
              "  '2024': null\n"
              "  holiday: null\n"
              "  text: \"Grüße aus Köln  \\nzweite Zeile mit Leerzeichen   \\nÄrger über Öl\\n\"\n"
              "  travel: null\n"
              "  'yes':\n"
              "    Meeting at noon: null\n"
              "    'null': null\n"
              "12:\n"
              "  text: 'Kurzer Eintrag\n"
              "\n"
              "    '\n");
    EXPECT_EQ(TempDir::read(dir / "2024-04.txt"), april_before) << "unedited months are untouched";
    EXPECT_EQ(mtime_of(dir / "2024-04.txt"), 1700000000.0);
    EXPECT_EQ(list_names(dir.path()),
              (Strings{"2024-04.txt", "2024-05.txt", "2024-5.txt", "notes.txt"}))
        << "no .new.txt, .old.txt or conflict copy is left";
    // The copied file is replaced by a newly made one that only its owner can read and write.
    EXPECT_EQ(mode_of(dir / "2024-05.txt"), 0600u);
    EXPECT_FALSE(months.at("2024-05")->edited());
    // The month takes over the time of the file just written. With the time from the load it would
    // see its own file as changed by someone else at the next save.
    EXPECT_EQ(months.at("2024-05")->mtime(), mtime_of(dir / "2024-05.txt"));
    EXPECT_TRUE(log.contains(record(log::kInfo, "Wrote file " + dir / "2024-05.txt")));

    EXPECT_FALSE(save_months_to_disk(months, dir.path())) << "nothing is edited any more";
    MonthMap again = load_all_months_from_disk(dir.path());
    EXPECT_EQ(again.at("2024-05")->content(), months.at("2024-05")->content());
    // The migrated form was saved, so a second load finds nothing to migrate and leaves the month
    // unmarked.
    EXPECT_FALSE(again.at("2024-05")->edited());
}

// ------------------------------------------------------------------ reading and writing YAML

TEST(MonthFiles, QuotesWhatWouldResolveToAnotherType) {
    // Written without quotes, these would come back as a null, a boolean, a number, a date or a
    // special key instead of text. "1:30", for example, is a number in base 60 under YAML 1.1,
    // that is 90.
    const char* typed[] = {"",      "~",     "null",       "NULL",
                           "yes",   "No",    "ON",         "off",
                           "y",     "N",     "TRUE",       "fAlSe",
                           "2024",  "-12",   "0x1F",       "0b101",
                           "017",   "1_000", "1:30",       "1.5",
                           "-.5",   "1e5",   "1.0e+3",     ".inf",
                           "-.INF", ".NaN",  "0o17",       "1:30.5",
                           "<<",    "=",     "2024-05-01", "2024-5-1 10:20:30.5 +02:00"};
    for (const char* s : typed)
        EXPECT_TRUE(resolves_to_non_string(s)) << s;
    // Near misses that stay text: one letter too many, a prefix without digits, a date with a
    // letter after it. "- x" needs quotes for its syntax, but this function answers only the
    // question of type.
    const char* strings[] = {"text",       "yess", "nope",    "2024a", "1.2.3a", "x1",
                             "Null value", "0x",   "one two", "ü",     "- x",    "2024-05-01x"};
    for (const char* s : strings)
        EXPECT_FALSE(resolves_to_non_string(s)) << s;
}

TEST(MonthFiles, EveryStringReadsBackUnchanged) {
    // The strings cover what can go wrong in writing: values of other types, YAML indicators,
    // leading and trailing blanks, control characters, several kinds of line break, a zero byte,
    // document markers and lines long enough to be folded. The zero byte needs the length given,
    // since a C string would end there.
    const std::string hard[] = {"",
                                "2024",
                                "yes",
                                "null",
                                "~",
                                "1.5",
                                "<<",
                                "2024-05-01",
                                "- item",
                                "#x",
                                ": x",
                                "x: y",
                                "x #y",
                                "'q'",
                                "\"dq\"",
                                " lead",
                                "trail ",
                                "\t",
                                "a\nb",
                                "a  \n  b",
                                "\x01\x02\x1f",
                                "\x7f",
                                "\xc2\x85",
                                "\xe2\x80\xa8 \xe2\x80\xa9",
                                "\xef\xbb\xbf",
                                "Grüße 😀",
                                "%x",
                                "@x",
                                "`x",
                                "!x",
                                "&x",
                                "*x",
                                "|",
                                ">",
                                "[x]",
                                "{x}",
                                "?",
                                "? x",
                                ",x",
                                "\r\n",
                                "\r",
                                std::string("a\0b", 3),
                                "text",
                                "\n",
                                "\n\n",
                                " \n",
                                "a\n\n b",
                                "a\n",
                                "  ",
                                "---",
                                "...",
                                "--- x",
                                std::string(300, 'x') + " " + std::string(100, 'y'),
                                "word " + std::string(200, 'z') + "  \n next"};
    MonthContent month;
    // The day runs from 1 to 28 and starts again, so it is a valid date in the February used
    // below. The month is cleared after each string and holds one day at a time.
    int day = 1;
    for (const std::string& s : hard) {
        // Each string is tried as the start of a text, as a category name, as an entry and at the
        // end of a name. The "!" keeps the text from being blank. "text" cannot name a category,
        // because it is the key of the day's own text, so both it and the empty string are
        // replaced.
        month[day++] =
            content(s + "!", {{s.empty() || s == "text" ? "empty" : s, Strings{s, s + "x"}},
                              {"cat " + s, std::nullopt}});
        if (day > 28)
            day = 1;
        std::string yaml = emit_month_content(month);
        EXPECT_EQ(parse_month_content(yaml, 2024, 2), month) << ::testing::PrintToString(s);
        month.clear();
        month[1] = content(s);
        // Here the string is the whole text. The blank ones listed are left out; their characters
        // were already tried above with the "!" behind them.
        if (!s.empty() && s != "  " && s != "\n" && s != " \n" && s != "\t" && s != "\r\n" &&
            s != "\r") {
            yaml = emit_month_content(month);
            EXPECT_EQ(parse_month_content(yaml, 2024, 2), month) << ::testing::PrintToString(s);
        }
        month.clear();
    }
}

TEST(MonthFiles, WritesEveryCharacterAsItIs) {
    // Characters beyond U+FFFF (emoji) too, also beside private-use ones.
    MonthContent month;
    // The emoji entry is given first but is written second: keys come out in code point order, and
    // U+E001 is below U+1F600. Sorting by UTF-16 units would turn this around, since the emoji
    // starts with D83D. Reading back must still give an equal month.
    month[1] = content("Grüße 😀 \xEE\x80\x80 \xF0\x9D\x84\x9E, \"quoted\"\nline",
                       {{"🎉 party", Strings{"😀", "\xEE\x80\x81"}}});
    std::string yaml = emit_month_content(month);
    EXPECT_EQ(yaml,
              "1:\n"
              "  text: 'Grüße 😀 \xEE\x80\x80 \xF0\x9D\x84\x9E, \"quoted\"\n"
              "\n"
              "    line'\n"
              "  🎉 party:\n"
              "    \xEE\x80\x81: null\n"
              "    😀: null\n");
    EXPECT_EQ(parse_month_content(yaml, 2024, 5), month);
}

TEST(MonthFiles, RandomStringsReadBackUnchanged) {
    // Strings made of the pieces that YAML treats specially.
    const std::string pieces[] = {" ",        "  ",
                                  "\n",       "\t",
                                  "\r",       "#",
                                  ":",        "- ",
                                  "'",        "\"",
                                  "\\",       "x",
                                  "ä",        "😀",
                                  "{",        "}",
                                  "[",        "]",
                                  ",",        "?",
                                  "!",        "&",
                                  "*",        "|",
                                  ">",        "%",
                                  "@",        "`",
                                  "0",        "1",
                                  ".",        "e",
                                  "yes",      "null",
                                  "~",        "\x01",
                                  "\xc2\x85", "\xe2\x80\xa8",
                                  "---",      "..."};
    // A fixed seed makes a failing string come up again in the next run with the same standard
    // library.
    std::mt19937 rng(20240501);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        for (int n = length(rng); n > 0; --n)
            s += pieces[piece(rng)];
        MonthContent month;
        // The added letters keep the text from being blank and the category name from being empty
        // or "text". The entry is the bare string and may be empty, because the length can be 0.
        month[1] = content(s + "x", {{s + "c", Strings{s}}});
        std::string yaml = emit_month_content(month);
        // A mismatch ends the test at once and prints both the string and the YAML, so it can be
        // seen whether writing or reading went wrong.
        ASSERT_EQ(parse_month_content(yaml, 2024, 5), month) << ::testing::PrintToString(s) << "\n"
                                                             << yaml;
    }
}

TEST(MonthFiles, ReadsEveryStyleAndEmptyForms) {
    struct Case {
        const char* yaml;
        MonthContent expected;
        const char* why;
    };
    // Scalars are judged by where they stand. A day key has to be an integer, so 0x05 is day 5,
    // while in the place of a text or a name the characters count as written: 42 is the text "42"
    // and yes is a category called "yes". An entry given twice is accepted because both say the
    // same.
    const Case cases[] = {
        {"", {}, "an empty file"},
        {"null\n", {}, "a null document"},
        {"~", {}, "a null document"},
        {"{}\n", {}, "an empty mapping"},
        {"# only a comment\n", {}, "no document"},
        {"{5: {text: 'Flow style', Work: {Meeting: null}}}",
         {{5, content("Flow style", {{"Work", Strings{"Meeting"}}})}},
         "flow style, as the help document shows"},
        {"5:\n", {{5, content("")}}, "a null day is an empty day"},
        {"0x05:\n  text: hex\n", {{5, content("hex")}}, "day numbers in any YAML 1.1 base"},
        {"5:\n  text: 42\n  2024:\n  yes:\n",
         {{5, content("42", {{"2024", {}}, {"yes", {}}})}},
         "plain scalars where texts belong are taken as written"},
        {"5:\n  text: a\n  W: {e: , e: }\n",
         {{5, content("a", {{"W", Strings{"e"}}})}},
         "an entry given twice loses nothing"},
        {"--- !!map\n5: {text: !!str 12, W: !!null }\n",
         {{5, content("12", {{"W", std::nullopt}})}},
         "standard tags of the kinds the journal stores"},
        {"\xEF\xBB\xBF"
         "5: {text: x}\n",
         {{5, content("x")}},
         "a byte order mark"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_month_content(c.yaml, 2024, 5), c.expected) << c.why;
    }
}

TEST(MonthFiles, RejectsBadFiles) {
    struct Case {
        const char* yaml;
        bool syntax;
        const char* why;
    };
    // The flag chooses between two exception types: one for text the YAML parser cannot take as a
    // single document, the other for content that makes no valid month, including bytes that are
    // not UTF-8. Repeated days are found by value, so 5 and 0x05 collide. A category given twice
    // is refused, unlike a repeated entry, because one of its two values would be lost.
    const Case cases[] = {
        {"5: {text: x", true, "unclosed flow mapping"},
        {"5:\n  text: 'x\n", true, "unclosed quote"},
        {"a: b\n c: d\n", true, "bad indentation"},
        {"5: {text: x}\n---\n6: {text: y}\n", true, "two documents"},
        {"5:\n  text: \"\xff\"\n", false, "not UTF-8"},
        {"- 1\n- 2\n", false, "a list"},
        {"just text\n", false, "a text"},
        {"'5': {text: x}\n", false, "a quoted day number is a text"},
        {"x: {text: x}\n", false, "no day number"},
        {"31: {text: x}\n", false, "a date that does not exist (in April)"},
        {"0: {text: x}\n", false, "day 0"},
        {"5: {W: ~}\n", false, "a day without text"},
        {"5: text\n", false, "a day that is a text"},
        {"5: {text: x, W: entry}\n", false, "a category holding a text"},
        {"5: {text: x, W: {e: 1}}\n", false, "an entry holding a value"},
        {"5: {text: [a]}\n", false, "a list as text"},
        {"5: &a {text: x}\n6: *a\n", false, "aliases"},
        {"5: {text: !!python/object:os.system x}\n", false, "a foreign tag"},
        {"5: {text: !!binary eA==}\n", false, "a tag of a kind the journal does not store"},
        {"5: {text: x, ~: y}\n", false, "a null key"},
        {"5: {text: x}\n5: {text: y}\n", false, "a day given twice"},
        {"5: {text: x}\n0x05: {text: y}\n", false, "a day given twice in two bases"},
        {"5: {text: x, text: y}\n", false, "two texts"},
        {"5: {text: x, W: {a: }, W: ~}\n", false, "a category given twice"},
    };
    for (const auto& c : cases) {
        // All cases are read as April 2024, which has 30 days; this is what makes day 31 invalid.
        // EXPECT_THROW fails on an exception of an unrelated type, so the two kinds cannot stand
        // in for each other.
        if (c.syntax) {
            EXPECT_THROW(parse_month_content(c.yaml, 2024, 4), MonthFileSyntaxError) << c.why;
        } else {
            EXPECT_THROW(parse_month_content(c.yaml, 2024, 4), MonthFileContentError) << c.why;
        }
    }
}

// Errors name the file, the line at fault and the reason on its own, for the
// message that tells the user why the journal cannot be opened.
TEST(MonthFiles, ErrorsNameTheLineAndTheReason) {
    struct Case {
        const char* yaml;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"1:\n  text: x\n2: {text: y\n", 4,
         "did not find expected ',' or '}' (while parsing a flow mapping)"},
        {"1: {text: x}\n---\n2: {text: y}\n", 2, "expected a single document in the stream"},
        {"1:\n  text: x\n\n1:\n  text: y\n", 4, "day 1 is given twice"},
        {"1:\n  text: x\n  text: y\n", 3, "day 1 holds the key 'text' twice"},
        {"1:\n  text: x\n  Work: ~\n  Work: {a: }\n", 4, "day 1 holds the key 'Work' twice"},
        {"1:\n  text: x\n2:\n  text: [x]\n", 4, "unexpected list"},
        {"1:\n  text: ok\n2:\n  text: \"\xc3\"\n", 4, "invalid trailing UTF-8 octet (byte 27)"},
    };
    for (const Case& c : cases) {
        try {
            // The path is given only so that the error can name it; the text comes from the first
            // argument and no file is opened.
            parse_month_content(c.yaml, 2024, 5, "/j/2024-05.txt");
            ADD_FAILURE() << "accepted: " << c.yaml;
        } catch (const MonthFileError& e) {
            // Catching the common base covers syntax and content errors alike, so path, line and
            // reason have to be filled in for both.
            EXPECT_EQ(e.path(), "/j/2024-05.txt") << c.yaml;
            EXPECT_EQ(e.line(), c.line) << c.yaml;
            EXPECT_EQ(e.reason(), c.reason) << c.yaml;
        }
    }
}

TEST(MonthFiles, LoadErrorsAreLogged) {
    TempDir dir;
    LogCapture log;
    // The same file is rewritten for each of the three kinds of failure: broken syntax, content
    // that is no month, and a file that cannot be read. Each has its own exception and its own
    // opening words in the log.
    write_text(dir / "2024-05.txt", "5: {text: x\n");
    EXPECT_THROW(load_all_months_from_disk(dir.path()), MonthFileSyntaxError);
    EXPECT_TRUE(log.contains(record(
        log::kError, "Error in file " + dir / "2024-05.txt" + ":\nwhile parsing a flow mapping")));

    write_text(dir / "2024-05.txt", "5: {W: ~}\n");
    EXPECT_THROW(load_all_months_from_disk(dir.path()), MonthFileContentError);
    EXPECT_TRUE(
        log.contains(record(log::kError, "An error occurred while reading " + dir / "2024-05.txt" +
                                             ":\nday 5 has no text")));

    write_text(dir / "2024-05.txt", "5: {text: x}\n");
    FaultDisk disk;
    // The file on disk is good at this point, so the error comes from the armed read alone. Taking
    // the permission away instead would not stop a run as root.
    disk.arm(FaultDisk::Op::kRead, EACCES);
    EXPECT_THROW(load_all_months_from_disk(dir.path(), disk), MonthFileReadError);
    EXPECT_TRUE(log.contains(
        record(log::kError, "Error: The file " + dir / "2024-05.txt" + " could not be read")));
}

// ------------------------------------------------------------------ the write protocol

TEST(MonthFiles, EmptyMonths) {
    TempDir dir;
    MonthMap months;
    months["2024-05"] = std::make_unique<Month>(2024, 5);
    // Blanks alone do not count as content. The month is marked edited, yet nothing is written and
    // the save returns false, so merely visiting a day creates no file.
    months["2024-05"]->get_day(3).set_text("  ");
    months["2024-05"]->set_edited(true);
    EXPECT_FALSE(save_months_to_disk(months, dir.path())) << "a new month of empty days";
    EXPECT_EQ(list_names(dir.path()), Strings{});

    months["2024-05"]->get_day(3).set_text("x");
    EXPECT_TRUE(save_months_to_disk(months, dir.path()));
    months["2024-05"]->get_day(3).set_text("");
    months["2024-05"]->set_edited(true);
    // This month has a file already, so it is written although it is empty now. Passing over it
    // would bring the old text back at the next load.
    EXPECT_TRUE(save_months_to_disk(months, dir.path()));
    EXPECT_EQ(TempDir::read(dir / "2024-05.txt"), "{}\n") << "the last day was emptied";
    EXPECT_TRUE(load_all_months_from_disk(dir.path()).at("2024-05")->days().empty());
}

TEST(MonthFiles, KeepsAConflictCopy) {
    TempDir dir;
    write_text(dir / "2024-05.txt", "5: {text: mine}\n");
    MonthMap months = load_all_months_from_disk(dir.path());
    // Another program changes the file after it was loaded.
    write_text(dir / "2024-05.txt", "5: {text: theirs}\n");
    ::chmod((dir / "2024-05.txt").c_str(), 0640);
    // Differs from the time remembered at load, which is how the save notices the other program.
    // The fraction .25 is exact in a double and gives the copy a name that can be foretold.
    set_mtime(dir / "2024-05.txt", 1715612345, 250000000);
    months["2024-05"]->get_day(5).set_text("mine, edited");
    months["2024-05"]->set_edited(true);
    LogCapture log;
    std::vector<ConflictCopy> copies;

    // The last argument receives a record for each conflict copy made. The disk has to be named
    // here only because it stands before that argument.
    EXPECT_TRUE(save_months_to_disk(months, dir.path(), false, real_disk(), &copies));

    std::string conflict = dir / "2024-05.CONFLICT_BACKUP1715612345.25.txt";
    ASSERT_EQ(copies.size(), 1u) << "the caller learns of the copy, to tell the user";
    EXPECT_EQ(copies[0].month_key, "2024-05");
    EXPECT_EQ(copies[0].month_path, dir / "2024-05.txt");
    EXPECT_EQ(copies[0].copy_path, conflict);
    EXPECT_EQ(TempDir::read(conflict), "5: {text: theirs}\n");
    // The name, the time and the permissions all come from the other program's file, so the copy
    // still shows when that version was written.
    EXPECT_EQ(mtime_of(conflict), 1715612345.25) << "the copy keeps the modification time";
    EXPECT_EQ(mode_of(conflict), 0640u) << "and the permissions";
    EXPECT_EQ(TempDir::read(dir / "2024-05.txt"), "5:\n  text: mine, edited\n");
    EXPECT_TRUE(log.contains(record(log::kDebug, "Last edit time of " + dir / "2024-05.txt" +
                                                     " conflicts with edit time at file load\n"
                                                     "--> Backing up to " +
                                                     conflict)));

    // A month made in memory (mtime 0) whose file appeared on disk meanwhile.
    write_text(dir / "2024-06.txt", "1: {text: outside}\n");
    set_mtime(dir / "2024-06.txt", 1715612345, 0);
    months["2024-06"] = std::make_unique<Month>(2024, 6);
    months["2024-06"]->get_day(1).set_text("inside");
    months["2024-06"]->set_edited(true);
    // Emptied so that the size checked below counts the copies of the next save alone.
    copies.clear();
    EXPECT_TRUE(save_months_to_disk(months, dir.path(), false, real_disk(), &copies));
    EXPECT_EQ(TempDir::read(dir / "2024-06.CONFLICT_BACKUP1715612345.0.txt"),
              "1: {text: outside}\n");
    ASSERT_EQ(copies.size(), 1u) << "the month saved before is no conflict any more";
    EXPECT_EQ(copies[0].month_key, "2024-06");
}

TEST(MonthFiles, FormatsConflictTimes) {
    EXPECT_EQ(format_mtime(1715612345.25), "1715612345.25");
    EXPECT_EQ(format_mtime(1715612345.0), "1715612345.0");
    EXPECT_EQ(format_mtime(1715612345.123456789), "1715612345.1234567");
    EXPECT_EQ(format_mtime(0.1), "0.1");
}

TEST(MonthFiles, SaveAsWritesEveryNonEmptyMonth) {
    TempDir from;
    TempDir to;
    copy_sample(from);
    MonthMap months = load_all_months_from_disk(from.path());
    months["2024-06"] = std::make_unique<Month>(2024, 6);
    // Asking for the day is enough to create it in the month, but without text the month still
    // counts as empty and gets no file.
    months["2024-06"]->get_day(1);  // visited, empty
    // The third argument asks for all months with content, edited or not. April is unedited and
    // still has to appear in the new directory, while the files that are no months stay behind.
    EXPECT_TRUE(save_months_to_disk(months, to.path(), true));
    EXPECT_EQ(list_names(to.path()), (Strings{"2024-04.txt", "2024-05.txt"}));
    EXPECT_EQ(TempDir::read(to / "2024-04.txt"), TempDir::read(from / "2024-04.txt"));
}

// ------------------------------------------------------------------ failures

struct Edited {
    TempDir dir;
    MonthMap months;
    // The bytes of 2024-05.txt after the first save. A save that fails before the replacement must
    // leave exactly these.
    std::string before;

    // Two saved months, 2024-05 and 2024-06, then both edited in memory.
    Edited() {
        // Swallows the messages of the preparing save. It ends with the constructor, so a capture
        // that the test opens later does not contain them.
        LogCapture quiet;
        for (const char* key : {"2024-05", "2024-06"}) {
            // The last character of the key is the month: "2024-05"[6] is '5', which gives 5. This
            // holds only for months below 10.
            int month = key[6] - '0';
            months[key] = std::make_unique<Month>(2024, month);
            months[key]->get_day(1).set_text(std::string("old ") + key);
            months[key]->set_edited(true);
        }
        // Besides writing the files, this clears the edited marks and stores the file times in the
        // months, so the save under test starts without a conflict.
        save_months_to_disk(months, dir.path());
        before = TempDir::read(dir / "2024-05.txt");
        for (auto& [key, month] : months) {
            month->get_day(1).set_text("new " + key);
            month->set_edited(true);
        }
    }
    // True only while neither month has been saved. The failing month comes first in the loop, so
    // a correct failure leaves the second one marked as well.
    bool both_edited() const {
        return months.at("2024-05")->edited() && months.at("2024-06")->edited();
    }
};

TEST(MonthFiles, FailedStepsLeaveTheMonthFileWholeAndTheMonthsMarked) {
    using Op = FaultDisk::Op;
    struct Case {
        Op op;
        int code;
        const char* path_part;
        const char* message;
        bool outside;   // someone else changed the month file: a conflict copy is made
        bool replaced;  // the failure comes after the month file was replaced
        const char* why;
    };
    // The rows walk through the steps of a save. The directory flush occurs twice because it runs
    // at two points: after a conflict copy and after the rename. With a conflict the first of them
    // fails, before the month file is touched; without one it is the flush after the replacement.
    const Case cases[] = {
        {Op::kWrite, ENOSPC, ".new.txt", "[Errno 28] No space left on device: '", false, false,
         "a full disk"},
        {Op::kWrite, EACCES, ".new.txt", "[Errno 13] Permission denied: '", false, false,
         "an unwritable directory"},
        {Op::kLink, EIO, ".old.txt", "[Errno 5] Input/output error: '", false, false,
         "the second name of the previous file fails"},
        {Op::kCopy, ENOSPC, ".CONFLICT", "[Errno 28] No space left on device: '", true, false,
         "the conflict copy fills the disk"},
        {Op::kSyncDirectory, EIO, "", "[Errno 5] Input/output error: '", true, false,
         "the directory's flush that puts the conflict copy on the disk"},
        {Op::kRename, EXDEV, ".new.txt", "[Errno 18] Invalid cross-device link: '", false, false,
         "the rename"},
        {Op::kSyncDirectory, EIO, "", "[Errno 5] Input/output error: '", false, true,
         "the directory's flush, which makes the rename last"},
    };
    for (const auto& c : cases) {
        Edited journal;
        const bool outside = c.outside;
        if (outside) {
            // Moving the time back by an hour is enough to look like an outside change. The
            // content stays the same, so the comparison with the earlier bytes further down holds
            // for these rows too.
            std::filesystem::last_write_time(
                journal.dir / "2024-05.txt",
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        FaultDisk disk;
        disk.arm(c.op, c.code, c.path_part);
        try {
            save_months_to_disk(journal.months, journal.dir.path(), false, disk);
            ADD_FAILURE() << c.why << ": no error";
        } catch (const DiskError& e) {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // beginning of the message; the path follows it.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.why << ": " << e.what();
            EXPECT_EQ(e.code(), c.code);
        }
        // Read through the real disk, without the armed fault. That the file can be parsed at all
        // shows that no failure leaves half a file behind.
        std::string text =
            load_all_months_from_disk(journal.dir.path()).at("2024-05")->get_day(1).text();
        if (c.replaced) {
            EXPECT_EQ(text, "new 2024-05") << c.why << ": the new file is whole";
        } else {
            EXPECT_EQ(TempDir::read(journal.dir / "2024-05.txt"), journal.before) << c.why;
        }
        // Holds even when the new file is already in place: until the directory is flushed the
        // rename may not last, so the month stays marked and is written again.
        EXPECT_TRUE(journal.both_edited()) << c.why << ": the loop stops at the first failure";
        EXPECT_EQ(list_names(journal.dir.path()), (Strings{"2024-05.txt", "2024-06.txt"}))
            << c.why << ": the partial files and second names of the attempt are removed";

        // The same months are saved again with the fault lifted, as happens when a user retries
        // after making room on the disk.
        disk.disarm();
        LogCapture log;
        EXPECT_TRUE(save_months_to_disk(journal.months, journal.dir.path(), false, disk))
            << c.why << ": a later save succeeds";
        // In the row that fails after the replacement the file on disk is already the program's
        // own new one. The month must know its time although the save failed, or this retry would
        // make a conflict copy of it.
        if (!outside) {
            EXPECT_FALSE(log.contains("conflicts with edit time"))
                << c.why << ": the program's own file is no one else's version";
        }
        EXPECT_EQ(load_all_months_from_disk(journal.dir.path()).at("2024-05")->get_day(1).text(),
                  "new 2024-05");
        // The third name is the conflict copy of the retry. The copy of the failed attempt was
        // removed, so there is one and not two.
        EXPECT_EQ(list_names(journal.dir.path()).size(), outside ? 3u : 2u) << c.why;
    }
}

// Once the new month file is in place the month is saved, even when the
// second name of its previous version cannot be removed: the month keeps the new file's
// time, so the next save takes the file for its own, not for an outside change.
TEST(MonthFiles, ALeftoverCopyAfterTheReplacementIsNoFailure) {
    Edited journal;
    LogCapture log;
    FaultDisk disk;
    disk.arm(FaultDisk::Op::kRemove, EACCES, "2024-05.old.txt");
    // Returns true and only logs a warning: the new content is in place, and reporting a failure
    // would suggest that the text was not saved.
    EXPECT_TRUE(save_months_to_disk(journal.months, journal.dir.path(), false, disk));
    EXPECT_FALSE(journal.months.at("2024-05")->edited());
    EXPECT_TRUE(log.contains(record(log::kWarning,
                                    "The month is saved, but the second name of its previous "
                                    "version is left over: [Errno 13] Permission denied: '" +
                                        journal.dir / "2024-05.old.txt" + "'")));
    EXPECT_EQ(journal.months.at("2024-05")->mtime(),
              real_disk().stat(journal.dir / "2024-05.txt")->mtime);

    // The leftover 2024-05.old.txt still occupies its name when the next save needs it, so that
    // save has to clear it away before making a new one.
    disk.disarm();
    journal.months.at("2024-05")->get_day(1).set_text("again");
    journal.months.at("2024-05")->set_edited(true);
    EXPECT_TRUE(save_months_to_disk(journal.months, journal.dir.path(), false, disk));
    EXPECT_EQ(list_names(journal.dir.path()), (Strings{"2024-05.txt", "2024-06.txt"}))
        << "no conflict copy of the program's own file; the leftover goes with the next save";
}

TEST(MonthFiles, WithoutSecondNamesTheOldFileIsCopied) {
    // File systems without hard links (FAT, some network shares) and a
    // system that refuses them for files of other owners.
    for (int code : {EPERM, EOPNOTSUPP, EMLINK}) {
        Edited journal;
        FaultDisk disk;
        // These three codes say that no second name can be had for this file, and the save falls
        // back to copying it. EIO from the same step fails the save in the table above, so the
        // code decides and not the step alone.
        disk.arm(FaultDisk::Op::kLink, code);
        EXPECT_TRUE(save_months_to_disk(journal.months, journal.dir.path(), false, disk)) << code;
        EXPECT_EQ(disk.count(FaultDisk::Op::kCopy), 2) << code << ": one copy per month";
        EXPECT_EQ(load_all_months_from_disk(journal.dir.path()).at("2024-05")->get_day(1).text(),
                  "new 2024-05");
        EXPECT_EQ(list_names(journal.dir.path()), (Strings{"2024-05.txt", "2024-06.txt"}));
    }
}

TEST(MonthFiles, AFailureLaterInTheLoopKeepsTheEarlierMonthsWritten) {
    Edited journal;
    FaultDisk disk;
    // The path part lets the first month through and stops the second. Months are saved one after
    // the other and nothing is rolled back, so the first stays written and loses its mark.
    disk.arm(FaultDisk::Op::kWrite, ENOSPC, "2024-06");
    EXPECT_THROW(save_months_to_disk(journal.months, journal.dir.path(), false, disk), DiskError);
    EXPECT_FALSE(journal.months.at("2024-05")->edited());
    EXPECT_TRUE(journal.months.at("2024-06")->edited());
}

TEST(MonthFiles, AReadBackThatDiffersFailsTheSave) {
    // One text is valid but different, one is broken YAML and one is not UTF-8. All three have to
    // end in the same write error, not in the parser's own errors, because the user's journal is
    // not what is at fault.
    const char* read_backs[] = {"1:\n  text: something else\n", "1: {text: x", "\xff\xfe"};
    for (const char* read_back : read_backs) {
        Edited journal;
        FaultDisk disk;
        // Only the reading back of the new file is falsified. The comparison happens before the
        // rename, which is why the month file still has its old bytes afterwards.
        disk.corrupt_reads(".new.txt", read_back);
        try {
            save_months_to_disk(journal.months, journal.dir.path(), false, disk);
            ADD_FAILURE() << "no error";
        } catch (const MonthFileWriteError& e) {
            EXPECT_STREQ(e.what(), "writing month file to disk failed");
        }
        EXPECT_EQ(TempDir::read(journal.dir / "2024-05.txt"), journal.before);
        EXPECT_EQ(list_names(journal.dir.path()), (Strings{"2024-05.txt", "2024-06.txt"}))
            << "the new file is removed";
        EXPECT_TRUE(journal.both_edited());
    }
}

// ------------------------------------------------------------------ a journal from someone else

// Runs `action` in a child process and reports whether it ended within two
// seconds; a child that hangs (in open() of a named pipe, say) is killed.
bool ends_within_two_seconds(const std::function<void()>& action) {
    pid_t pid = ::fork();
    // The child swallows the action's exceptions because only its ending counts here. It leaves
    // through _exit(), so it neither returns into the test nor runs the exit handlers of the
    // parent's process image.
    if (pid == 0) {
        log::set_sink([](std::string_view) {});
        try {
            action();
        } catch (...) {
        }
        ::_exit(0);
    }
    // 200 rounds of 10 milliseconds make the two seconds. With WNOHANG the call returns 0 while
    // the child runs and its process number once it has ended. After a kill, the blocking call
    // below collects the child so that no zombie remains.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

// Turns the outcome into text. An action that unexpectedly succeeds gives "no error", so the
// comparison fails with both texts shown.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

struct Victim {
    // Declared before the path, whose initial value is made from it. A directory of its own keeps
    // the file out of the journal's listings.
    TempDir elsewhere;
    std::string path = elsewhere / "precious.txt";
    Victim() {
        write_text(path, "precious\n");
        ::chmod(path.c_str(), 0644);
    }
    // Checks the permissions too, since a save could leave the content alone and still change the
    // mode through a link.
    bool untouched() const { return TempDir::read(path) == "precious\n" && mode_of(path) == 0644u; }
};

// symlink_status() looks at the name itself; status() would follow the link and describe its
// target.
bool is_link(const std::string& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

TEST(HostileJournal, NoScratchNameIsWrittenThroughALink) {
    struct Case {
        const char* link;
        bool month_file_exists;
        const char* why;
    };
    // These are the names that a save makes up beside the month file. The last one can be known
    // beforehand because it is built from the file's modification time.
    const Case cases[] = {
        {"2024-05.new.txt", true, "the new file of a month that has a file"},
        {"2024-05.new.txt", false, "the new file of a month that has none yet"},
        {"2024-05.old.txt", true, "the copy of the previous month file"},
        {"2024-05.CONFLICT_BACKUP1715612345.25.txt", true, "a conflict copy, its time foreseen"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Victim victim;
        MonthMap months;
        if (c.month_file_exists) {
            write_text(dir / "2024-05.txt", "5: {text: mine}\n");
            months = load_all_months_from_disk(dir.path());
            // Set after loading, so the file counts as changed from outside and the save wants to
            // make a conflict copy with exactly the foreseen name.
            set_mtime(dir / "2024-05.txt", 1715612345, 250000000);
        } else {
            months["2024-05"] = std::make_unique<Month>(2024, 5);
        }
        std::string before = TempDir::read(dir / "2024-05.txt");
        fs::create_symlink(victim.path, dir / c.link);
        months["2024-05"]->get_day(5).set_text("$(touch /tmp/x)");
        months["2024-05"]->set_edited(true);
        LogCapture quiet;

        // The error names the link, not the file behind it, because the link is what the user has
        // to move out of the way.
        EXPECT_EQ(error_of([&] { save_months_to_disk(months, dir.path()); }),
                  "Not a regular file but a symbolic link, in the way of saving and left alone: '" +
                      dir / c.link + "'")
            << c.why;
        EXPECT_TRUE(victim.untouched()) << c.why;
        EXPECT_TRUE(is_link(dir / c.link)) << c.why;
        EXPECT_EQ(TempDir::read(dir / "2024-05.txt"), before) << c.why;
        // Renaming a link over the month file would leave a link here, possibly with fitting
        // content behind it, so the kind of the file is checked besides its bytes.
        EXPECT_FALSE(is_link(dir / "2024-05.txt")) << c.why;
        EXPECT_TRUE(months["2024-05"]->edited()) << c.why << ": the next save tries again";
    }
}

TEST(HostileJournal, ALeftoverRegularFileIsReplacedNotWrittenInto) {
    Edited journal;
    // An interrupted save left both scratch files; the new one is hard-linked
    // to another file, which must keep its content.
    Victim victim;
    // After this both names lead to the same file. Opening the scratch name and emptying it would
    // destroy the other file's content; removing the name and creating a new file does not.
    ASSERT_EQ(::link(victim.path.c_str(), (journal.dir / "2024-05.new.txt").c_str()), 0);
    write_text(journal.dir / "2024-05.old.txt", "stale");
    // With a umask of 0 nothing is taken away from the mode a file is created with, so 0600 below
    // has to come from the program itself. The old value is restored right after the save.
    mode_t before = ::umask(0);
    EXPECT_TRUE(save_months_to_disk(journal.months, journal.dir.path()));
    ::umask(before);
    EXPECT_EQ(TempDir::read(victim.path), "precious\n");
    EXPECT_EQ(list_names(journal.dir.path()), (Strings{"2024-05.txt", "2024-06.txt"}));
    EXPECT_EQ(mode_of(journal.dir / "2024-05.txt"), 0600u) << "whatever the umask";
}

TEST(HostileJournal, OnlyRegularFilesAreReadOrReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool at_load;
        const char* message;
    };
    // ASSERT_EQ returns from the function it stands in, here the lambda. If mkfifo() fails, the
    // loop goes on and the checks that follow fail as well.
    auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    auto directory = [](const std::string& p) { fs::create_directory(p); };
    auto to_zero = [](const std::string& p) { fs::create_symlink("/dev/zero", p); };
    // Opening a pipe with no one at the other end can wait forever, and /dev/zero never comes to
    // an end, so neither may be opened and read like a month file. Loading and saving are tried
    // apart, because each looks at the file for itself.
    const Case cases[] = {
        {"2024-05.txt", fifo, true,
         "Not a regular file but a special file (a pipe, a device or a socket)"},
        {"2024-05.txt", fifo, false,
         "Not a regular file but a special file (a pipe, a device or a socket)"},
        {"2024-05.new.txt", fifo, false,
         "Not a regular file but a special file (a pipe, a device or a socket), in the way of "
         "saving and left alone"},
        {"2024-05.txt", directory, true, "Not a regular file but a directory"},
        {"2024-05.txt", to_zero, true,
         "A symbolic link to /dev/zero, which is no month file, not followed"},
        {"2024-05.txt", to_zero, false,
         "A symbolic link to /dev/zero, which is no month file, not followed"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.make(dir / c.name);
        MonthMap months;
        // Built in memory, since loading would already stop at the file in the way.
        months["2024-05"] = std::make_unique<Month>(2024, 5);
        months["2024-05"]->get_day(1).set_text("x");
        months["2024-05"]->set_edited(true);
        auto action = [&] {
            if (c.at_load)
                load_all_months_from_disk(dir.path());
            else
                save_months_to_disk(months, dir.path());
        };
        std::string where = std::string(c.name) + (c.at_load ? " at load" : " at save");
        // The action runs first in a child process with a time limit; only when it is known to end
        // is it repeated here for its message. The other way round, a hang would stop the whole
        // test run.
        ASSERT_TRUE(ends_within_two_seconds(action)) << where << ": never waited for";
        LogCapture log;
        EXPECT_EQ(error_of(action), std::string(c.message) + ": '" + dir / c.name + "'") << where;
        if (c.at_load) {
            EXPECT_TRUE(log.contains(record(
                log::kError, "Error: The file " + dir / "2024-05.txt" + " could not be read")))
                << where;
        }
    }
}

TEST(HostileJournal, ALinkedMonthFileIsWrittenThrough) {
    TempDir dir;
    TempDir elsewhere;
    write_text(elsewhere / "2024-05.txt", "5: {text: kept elsewhere}\n");
    ::chmod((elsewhere / "2024-05.txt").c_str(), 0644);
    fs::create_symlink(elsewhere / "2024-05.txt", dir / "2024-05.txt");
    // A relative link too, through a linked directory.
    fs::create_directory(elsewhere / "june");
    write_text(elsewhere / "june/2024-06.txt", "1: {text: June}\n");
    fs::create_directory_symlink(elsewhere / "june", dir / "linked-june");
    // A relative target counts from the directory that holds the link: this leads to linked-june
    // in the journal, and from there to june in the other directory.
    fs::create_symlink("linked-june/2024-06.txt", dir / "2024-06.txt");

    MonthMap months = load_all_months_from_disk(dir.path());
    EXPECT_EQ(months.at("2024-05")->get_day(5).text(), "kept elsewhere");
    EXPECT_EQ(months.at("2024-06")->get_day(1).text(), "June");
    for (auto& [key, month] : months) {
        month->get_day(2).set_text("new in " + key);
        month->set_edited(true);
    }
    LogCapture log;
    EXPECT_TRUE(save_months_to_disk(months, dir.path()));

    // Renaming onto the link's name would replace the link by a file and leave the target
    // outdated. The link therefore has to be resolved first and the whole save carried out at the
    // target.
    EXPECT_TRUE(is_link(dir / "2024-05.txt")) << "the link stays a link";
    EXPECT_TRUE(is_link(dir / "2024-06.txt"));
    EXPECT_EQ(TempDir::read(elsewhere / "2024-05.txt"),
              "2:\n  text: new in 2024-05\n5:\n  text: kept elsewhere\n");
    EXPECT_EQ(TempDir::read(elsewhere / "june/2024-06.txt"),
              "1:\n  text: June\n2:\n  text: new in 2024-06\n");
    // The file had 0644 before. It was replaced by a new one, which gets the same permissions as a
    // month file inside the journal.
    EXPECT_EQ(mode_of(elsewhere / "2024-05.txt"), 0600u);
    // Neither the journal nor the directories of the targets may keep scratch files, since the
    // scratch names are used beside the target.
    EXPECT_EQ(list_names(dir.path()), (Strings{"2024-05.txt", "2024-06.txt", "linked-june"}));
    EXPECT_EQ(list_names(elsewhere.path()), (Strings{"2024-05.txt", "june"}));
    EXPECT_EQ(list_names(elsewhere / "june"), (Strings{"2024-06.txt"}));
    // The message gives the resolved path, so the expected one is made canonical too; the
    // temporary directory may itself lie behind a link.
    EXPECT_TRUE(log.contains(
        record(log::kInfo, "Wrote file " + fs::canonical(elsewhere / "2024-05.txt").string())));

    // Changed by another program through the link: the conflict copy is kept
    // beside the target.
    write_text(elsewhere / "2024-05.txt", "5: {text: theirs}\n");
    set_mtime(elsewhere / "2024-05.txt", 1715612345, 0);
    // The text needs no change: the mark alone makes the save write, and the differing file time
    // alone makes the conflict copy.
    months.at("2024-05")->set_edited(true);
    EXPECT_TRUE(save_months_to_disk(months, dir.path()));
    EXPECT_EQ(TempDir::read(elsewhere / "2024-05.CONFLICT_BACKUP1715612345.0.txt"),
              "5: {text: theirs}\n");
    EXPECT_TRUE(is_link(dir / "2024-05.txt"));
}

TEST(HostileJournal, ALinkToAnythingButAMonthFileIsNotFollowed) {
    TempDir dir;
    Victim victim;
    // The link has the name of a month file, but its target is called precious.txt. The target's
    // name decides, so both loading and saving refuse it with the same message.
    fs::create_symlink(victim.path, dir / "2024-05.txt");
    LogCapture log;
    std::string message = "A symbolic link to " + fs::canonical(victim.path).string() +
                          ", which is no month file, not followed: '" + dir / "2024-05.txt" + "'";
    EXPECT_EQ(error_of([&] { load_all_months_from_disk(dir.path()); }), message);

    MonthMap months;
    months["2024-05"] = std::make_unique<Month>(2024, 5);
    months["2024-05"]->get_day(1).set_text("x");
    months["2024-05"]->set_edited(true);
    EXPECT_EQ(error_of([&] { save_months_to_disk(months, dir.path()); }), message);
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(is_link(dir / "2024-05.txt"));

    // A link that leads nowhere is no month file either.
    fs::remove(dir / "2024-05.txt");
    // The removal before took away only the link, not the file it led to. The new target does have
    // the name of a month file, but its directory does not exist, so the save fails with the
    // system's error for the link and creates nothing at the target.
    fs::create_symlink(dir / "missing/2024-05.txt", dir / "2024-05.txt");
    EXPECT_EQ(error_of([&] { save_months_to_disk(months, dir.path()); }),
              "[Errno 2] No such file or directory: '" + dir / "2024-05.txt" + "'");
}

}  // namespace
}  // namespace dayleaf
