/*
 * Drives a whole Journal on real files in a temporary home, from opening through dates, queries
 * and saving to changes by other programs, loading in the background and disk errors. A test
 * typically lays out month files, calls start(), plays the user by changing the FakeWindow's text,
 * pane or answers, and then calls the Journal. Results are read from three sides: what the window
 * recorded, the Journal's own months and log, and the month files loaded afresh from disk. Disk
 * errors come from a FaultDisk that is handed over after start(), so the start itself uses the
 * normal disk. For large journals the tests run the GLib main loop themselves.
 */
#include "app/journal.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "journal/day.h"
#include "journal/example_content.h"
#include "journal/month_files.h"
#include "support/fault_disk.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "unit/app/fake_window.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FakeWindow;
using testing::FaultDisk;
using testing::list_names;
using testing::LogCapture;
using testing::record;
using testing::TempDir;
using testing::write_text;
using Strings = std::vector<std::string>;

// Read only by copy_sample(): tests work on a copy, because a Journal writes into the directory it
// has open.
const std::string kSample = std::string(DAYLEAF_FIXTURES) + "/journal/sample";

// A Journal started as the program starts it, with a fake window, a home
// directory of its own and the user's configuration given as text.
class JournalTest : public ::testing::Test {
  protected:
    // Can be called several times in one test. Each call writes the configuration anew and
    // replaces the directory table, the Journal and the window, while month files already in the
    // home stay. Pointers into the previous Journal or window end with it.
    void start(CommandLine args = {}, const std::string& user_config = "firstStart=0",
               std::optional<Date> date = Date{2024, 5, 3}) {
        fs::create_directories(home_.path() + "/.dayleaf");
        // The fixed date format keeps titles such as "Dayleaf - Travels - 2024-05-03" the same on
        // every machine; the format used without it, %A, %x, follows the locale.
        write_text(home_.path() + "/.dayleaf/configuration.cfg",
                   user_config + "\nexportDateFormat=%Y-%m-%d");
        // A start date already in args wins over the date parameter, which is passed on as text,
        // just as it would come from the command line.
        if (date && !args.start_date)
            args.start_date = date->iso();
        // The application directory is the real one of the source tree, while the home and locale
        // directories lie in the temporary directory, so the configuration and default journal end
        // up there.
        dirs_ = std::make_unique<Filenames>(
            default_config_,
            FixedDirs::with(DAYLEAF_SOURCE_DATA_DIR, home_.path() + "/locale", home_.path()));
        // The Journal owns the window, so window_ is taken before the hand-over and is valid only
        // as long as that Journal. hold_first_frame has to be set here: the start already passes
        // on its work for the first frame, and setting it after start() would come too late.
        journal_ = std::make_unique<Journal>(default_config_, *dirs_, args, [this](Journal& j) {
            auto window = std::make_unique<FakeWindow>(j);
            window->hold_first_frame = hold_first_frame_;
            window_ = window.get();
            return window;
        });
        journal_->do_startup();
    }

    // A journal directory holding the given month files.
    std::string make_journal(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& files) {
        std::string dir = home_.path() + "/" + name;
        fs::create_directories(dir);
        for (const auto& [file, text] : files)
            write_text(dir + "/" + file, text);
        return dir;
    }

    std::string copy_sample() {
        std::string dir = home_.path() + "/sample";
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(kSample)) {
            fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
        }
        return dir;
    }

    // Turns days into date texts, so that a test can spell out the expected days, in their order,
    // without holding the Journal's objects.
    Strings dates(const std::vector<Day*>& days) {
        Strings out;
        for (Day* d : days)
            out.push_back(d->str());
        return out;
    }

    // Members are destroyed in reverse order: the Journal goes first, while the directory table,
    // the default configuration, the home and the log it works with still exist. Keep journal_
    // below them.
    LogCapture log_;
    TempDir home_;
    // Left empty, so a setting comes either from the text given to start() or from the Journal
    // itself.
    Config default_config_;
    std::unique_ptr<Filenames> dirs_;
    bool hold_first_frame_ = false;  // see FakeWindow::draw_first_frame
    std::unique_ptr<Journal> journal_;
    FakeWindow* window_ = nullptr;
};

// Tests rely on these details: 3 May 2024, the usual start date, has no entry although its month
// has a file; the four days with text span three months and two years; the category Work and the
// tag #work differ only in case; and the files are not listed in date order.
const std::vector<std::pair<std::string, std::string>> kThreeMonths = {
    {"2024-04.txt", "28: {text: 'April day #work'}\n"},
    {"2024-05.txt", "1: {text: 'May first', Work: {Meeting: null}}\n13: {text: 'May 13'}\n"},
    {"2023-12.txt", "31: {text: 'Old year'}\n"},
};

// ------------------------------------------------------------------ opening

TEST_F(JournalTest, OpensTheJournalOfTheArgument) {
    std::string dir = make_journal("Travels", kThreeMonths);
    start({dir, std::nullopt});

    EXPECT_EQ(journal_->months().size(), 3u) << "the shown date lies in a month with a file";
    EXPECT_EQ(window_->shown, (Date{2024, 5, 3}));
    EXPECT_EQ(window_->title, "Dayleaf - Travels - 2024-05-03");
    EXPECT_EQ(journal_->title(), "Travels");
    EXPECT_EQ(dirs_->data_dir, dir);
    EXPECT_EQ(journal_->config().get("dataDir").str(), dir);
    EXPECT_EQ(window_->categories, (Strings{"Work", "work"}));
    // The text #work occurs once in the files, so the second entry stems from the category Work.
    // The two are written alike and both stay in the list.
    EXPECT_EQ(window_->search_entries, (Strings{"#work", "#work"}));
    EXPECT_GE(window_->cloud_updates, 1);
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Opening journal at '" + dir + "'")));
    EXPECT_EQ(dates(journal_->days()),
              (Strings{"2023-12-31", "2024-04-28", "2024-05-01", "2024-05-13"}));
}

// The first start leaves an empty .dayleaf behind it, in which Notes is then made. The second
// start gets the bare name, not a path, and has to find that directory.
TEST_F(JournalTest, FindsTheArgumentBelowTheProgramDirectory) {
    start({}, "firstStart=0");
    std::string below = home_.path() + "/.dayleaf/Notes";
    fs::create_directories(below);
    write_text(below + "/2024-05.txt", "2: {text: below}\n");
    start({"Notes", std::nullopt});
    EXPECT_EQ(dirs_->data_dir, below);
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 2}).text(), "below");
}

// A path that exists but is a file counts as a wrong call: status 2 and no months, with no move to
// the default journal as in the next test.
TEST_F(JournalTest, AFileAsArgumentStopsWithStatus2) {
    write_text(home_.path() + "/plain-file", "x");
    start({home_.path() + "/plain-file", std::nullopt});
    EXPECT_TRUE(log_.contains(
        record(log::kWarning, "To open a journal you must specify a directory, not a file.")));
    EXPECT_TRUE(
        log_.contains(record(log::kError, "The path \"" + home_.path() +
                                              "/plain-file\" is not a valid journal directory. "
                                              "Execute \"dayleaf -h\" for instructions")));
    EXPECT_EQ(journal_->exit_status(), 2);
    EXPECT_TRUE(journal_->months().empty());
}

// The home exists and is a directory, yet is refused as a journal. The program goes on with the
// default journal instead of stopping, so the user is told in the window as well as in the log.
TEST_F(JournalTest, TheHomeDirectoryFallsBackToTheDefaultJournal) {
    start({home_.path(), std::nullopt});
    EXPECT_TRUE(log_.contains(
        record(log::kError, "Invalid directory: " + home_.path() + ". Using default journal.")));
    ASSERT_FALSE(window_->messages.empty());
    EXPECT_EQ(window_->messages.front().message,
              "You cannot use this directory for your journal: " + home_.path() +
                  ". Opening default journal.");
    EXPECT_EQ(window_->messages.front().type, MessageType::kError);
    EXPECT_EQ(dirs_->data_dir, dirs_->default_data_dir());
    EXPECT_EQ(window_->title, "Dayleaf - 2024-05-03") << "the default journal's directory is data";
}

TEST_F(JournalTest, SystemDirectoriesAndOddPathsFallBackToTheDefaultJournal) {
    // A line break in the path would also break the configuration, which holds one key=value pair
    // on each line.
    std::string two_lines = home_.path() + "/two\nlines";
    fs::create_directories(two_lines);
    struct Case {
        std::optional<std::string> argument;
        std::string data_dir;
        std::string shown;
    };
    // The first four paths come from the command line, the last three from dataDir in the
    // configuration. An empty dataDir is refused like a system directory, and the message then
    // shows an empty name.
    const Case cases[] = {
        {"/", "", "/"},           {"/etc", "", "/etc"},
        {"/proc", "", "/proc"},   {two_lines, "", two_lines},
        {std::nullopt, "/", "/"}, {std::nullopt, "/usr", "/usr"},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        log_.clear();
        start({c.argument, std::nullopt}, "firstStart=0\ndataDir=" + c.data_dir);
        std::string what = c.argument ? "argument " + *c.argument : "dataDir " + c.data_dir;
        EXPECT_EQ(dirs_->data_dir, dirs_->default_data_dir()) << what;
        ASSERT_FALSE(window_->messages.empty()) << what;
        EXPECT_EQ(window_->messages.front().message,
                  "You cannot use this directory for your journal: " + c.shown +
                      ". Opening default journal.")
            << what;
        // The refused path is replaced in the configuration too, so it is not the one remembered
        // as the last journal.
        EXPECT_EQ(journal_->config().get("dataDir").str(), dirs_->default_data_dir()) << what;
    }
}

// An argument that is given but empty differs from none at all: it ends with status 2, whereas an
// empty dataDir, in the test above, leads to the default journal.
TEST_F(JournalTest, AnEmptyArgumentNamesNoJournal) {
    start({std::string(), std::nullopt});
    EXPECT_TRUE(log_.contains(record(log::kError,
                                     "The path \"\" is not a valid journal directory. "
                                     "Execute \"dayleaf -h\" for instructions")));
    EXPECT_EQ(journal_->exit_status(), 2);
    EXPECT_TRUE(journal_->months().empty());
}

TEST_F(JournalTest, WithoutArgumentOpensDataDir) {
    std::string dir = make_journal("Last", kThreeMonths);
    start({}, "firstStart=0\ndataDir=" + dir);
    EXPECT_EQ(dirs_->data_dir, dir);
}

// The mapping opened with { is never closed. A journal that cannot be read ends with status 1, a
// wrong argument with status 2.
TEST_F(JournalTest, AnUnreadableMonthFileEndsTheProgramWithStatus1) {
    std::string dir = make_journal("Broken", {{"2024-05.txt", "1: {text: x\n"}});
    start({dir, std::nullopt});
    EXPECT_EQ(journal_->exit_status(), 1);
    EXPECT_TRUE(log_.contains(record(log::kError, "Error in file " + dir + "/2024-05.txt:")));
}

// The user sees why the program ends: the file, the line and the reason, in
// a dialog and in the log; the journal is left as it was.
TEST_F(JournalTest, AJournalThatCannotBeReadIsExplainedBeforeTheEnd) {
    struct Case {
        const char* yaml;
        const char* shown;  // the line and reason the dialog shows
    };
    const Case cases[] = {
        {"1:\n  text: x\n2: {text: y\n",
         "Line 4: did not find expected ',' or '}' (while parsing a flow mapping)"},
        {"1:\n  text: x\n1:\n  text: y\n", "Line 3: day 1 is given twice"},
        {"1:\n  text: x\n  W: ~\n  text: y\n", "Line 4: day 1 holds the key 'text' twice"},
        {"1:\n  text: x\n  W: {a: }\n  W: ~\n", "Line 4: day 1 holds the key 'W' twice"},
        {"1:\n  text: x\n9:\n  W: ~\n", "Line 5: day 9 has no text"},
        {"1:\n  text: \"ok\"\n2:\n  text: \"\xff\"\n",
         "Line 4: invalid leading UTF-8 octet (byte 28)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        // A directory of its own for each case, so that the listing below must hold exactly one
        // file.
        std::string dir = make_journal("Broken" + std::to_string(++n), {{"2024-05.txt", c.yaml}});
        start({dir, std::nullopt});
        EXPECT_EQ(journal_->exit_status(), 1);
        ASSERT_EQ(window_->error_dialogs.size(), 1u);
        EXPECT_EQ(window_->error_dialogs[0].first, "The journal cannot be opened");
        EXPECT_EQ(window_->error_dialogs[0].second,
                  "The month file " + dir + "/2024-05.txt cannot be read.\n" + c.shown +
                      "\n\nNothing has been changed. Dayleaf will close now.");
        EXPECT_TRUE(log_.contains(
            record(log::kError, "The journal cannot be opened: The month file " + dir +
                                    "/2024-05.txt cannot be read. " + c.shown)));
        EXPECT_EQ(TempDir::read(dir + "/2024-05.txt"), c.yaml) << "nothing rewritten";
        EXPECT_EQ(list_names(dir), Strings{"2024-05.txt"});
        journal_.reset();
    }
}

// The start opens the directory normally, because set_disk() needs a Journal to be called on. The
// armed error therefore meets only the second opening of the same directory, which returns false
// and sets status 1.
TEST_F(JournalTest, AnUnreadableJournalDirectoryIsExplainedBeforeTheEnd) {
    std::string dir = make_journal("Locked", kThreeMonths);
    FaultDisk disk;
    disk.arm(FaultDisk::Op::kList, EACCES);
    start({dir, std::nullopt});
    journal_->set_disk(disk);
    EXPECT_FALSE(journal_->open_journal(dir));
    EXPECT_EQ(journal_->exit_status(), 1);
    ASSERT_EQ(window_->error_dialogs.size(), 1u);
    EXPECT_EQ(window_->error_dialogs[0].second,
              "The journal directory " + dir +
                  " cannot be read.\nPermission denied\n\nNothing has been changed. Dayleaf will "
                  "close now.");
    EXPECT_TRUE(log_.contains(record(log::kError, "The journal directory " + dir +
                                                      " could not be read: [Errno 13] "
                                                      "Permission denied: '" +
                                                      dir + "'")));
}

TEST_F(JournalTest, OpeningAnotherJournalSavesTheFirst) {
    std::string first = make_journal("First", kThreeMonths);
    std::string second = make_journal("Second", {{"2020-01.txt", "1: {text: second}\n"}});
    start({first, std::nullopt});
    // This edit is only in the window. open_journal() has to fetch it and save it before the
    // months of the first journal are replaced.
    window_->text = "Edited in the first journal";
    int cloud_updates = window_->cloud_updates;

    EXPECT_TRUE(journal_->open_journal(second));

    EXPECT_EQ(load_all_months_from_disk(first).at("2024-05")->get_day(3).text(),
              "Edited in the first journal");
    EXPECT_EQ(window_->cloud_updates, cloud_updates + 1)
        << "only the new journal's cloud, none after the changing save";
    // The second journal has no file for May 2024. The month is in memory because the shown date
    // stays at 3 May.
    EXPECT_EQ(journal_->months().count("2024-05"), 1u) << "the shown date's month";
    EXPECT_EQ(journal_->months().count("2020-01"), 1u);
    EXPECT_EQ(window_->search_entries, Strings{});

    // True does not mean that the directory was opened: it also comes back when the directory is
    // missing and the current journal stays. The unreadable directory above, which ends the
    // program, gives false.
    EXPECT_TRUE(journal_->open_journal(home_.path() + "/missing"));
    EXPECT_TRUE(log_.contains(
        record(log::kWarning,
               "The dir " + home_.path() + "/missing does not exist. Select a different dir.")));
    EXPECT_EQ(dirs_->data_dir, second);
}

// Leaving the journal after a failed save would lose the edit, which exists nowhere but in memory.
// So the switch is refused and the first journal stays open, with its edit, until a save succeeds.
TEST_F(JournalTest, AJournalThatCannotBeSavedIsNotLeft) {
    std::string first = make_journal("First", kThreeMonths);
    std::string second = make_journal("Second", {{"2020-01.txt", "1: {text: second}\n"}});
    start({first, std::nullopt});
    FaultDisk disk;
    journal_->set_disk(disk);
    disk.arm(FaultDisk::Op::kWrite, ENOSPC);
    window_->text = "Unsaved edit";

    // True here as well, although nothing was switched; last_save_failed() and data_dir tell the
    // outcome.
    EXPECT_TRUE(journal_->open_journal(second));
    EXPECT_TRUE(journal_->last_save_failed());
    EXPECT_EQ(window_->save_error_dialogs, 1);
    EXPECT_EQ(dirs_->data_dir, first);
    EXPECT_EQ(journal_->months().count("2020-01"), 0u);
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 3}).text(), "Unsaved edit");

    // Once the journal is saved, the other one opens.
    disk.disarm();
    EXPECT_TRUE(journal_->open_journal(second));
    EXPECT_FALSE(journal_->last_save_failed());
    EXPECT_EQ(dirs_->data_dir, second);
    EXPECT_EQ(load_all_months_from_disk(first).at("2024-05")->get_day(3).text(), "Unsaved edit");
}

TEST_F(JournalTest, AFirstStartWritesTheExampleDays) {
    // Read once and also given as the start date, so that the shown day and the expected days are
    // counted from the same date.
    Date today = Date::today();
    // The configuration has no firstStart key, which makes this a first start.
    start({}, "", today);
    std::vector<DayContent> examples = example_content();
    ASSERT_FALSE(examples.empty());
    EXPECT_EQ(window_->shown, today) << "back on today";
    std::vector<Day*> days = journal_->days();
    ASSERT_EQ(days.size(), examples.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The examples fill consecutive days from today on, so near the end of a month they run
        // into the next one. Hence each day is asked for its own month below.
        EXPECT_EQ(days[i]->date(), today.add_days(static_cast<long>(i)));
        EXPECT_EQ(days[i]->content(), examples[i]);
        EXPECT_TRUE(days[i]->month().edited());
    }
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Adding example content on " + today.iso())));

    journal_->save_to_disk();
    EXPECT_EQ(load_all_months_from_disk(dirs_->data_dir)
                  .at(format_year_and_month(today.year, today.month))
                  ->get_day(today.day)
                  .content(),
              examples[0]);
}

// ------------------------------------------------------------------ the shown day

TEST_F(JournalTest, SaveOldDayMarksTheMonthOnlyWhenTheDayChanged) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt}, "firstStart=0", Date{2024, 5, 1});
    // A reference is enough, as the journal stays open and this Month object is the one being
    // changed throughout the test.
    Month& may = *journal_->months().at("2024-05");

    journal_->save_old_day();
    EXPECT_FALSE(may.edited()) << "the window gave the day back unchanged";
    EXPECT_TRUE(window_->marks.at(1));

    // The first of May came with Meeting alone under Work. The text is the same as before, so the
    // pane alone makes the day count as changed.
    window_->pane.set("Work", std::vector<std::string>{"Meeting", "Lunch"});
    journal_->save_old_day();
    EXPECT_TRUE(may.edited()) << "an entry was added";

    // Cleared by hand, so that the flag checked below can only come from the next save_old_day().
    may.set_edited(false);
    window_->text = "";
    window_->pane = DayContent{};
    // In a month file the key text holds the day's text, so a category of that name would clash
    // with it. As the editor's text is empty too, nothing of the day remains and its calendar mark
    // goes.
    window_->pane.set("text", std::nullopt);
    journal_->save_old_day();
    EXPECT_TRUE(may.edited());
    EXPECT_TRUE(journal_->day().empty()) << "a category named text cannot be stored";
    EXPECT_FALSE(window_->marks.at(1));
}

// A day holding a NUL reaches the window with a stand-in for it; handed back
// unchanged, the day and its month file stay as they were.
TEST_F(JournalTest, ViewingADayWithANulChangesNothing) {
    // The doubled backslash puts the two characters \0 into the file, and YAML's double quotes
    // turn them into a NUL byte when the month is read.
    const std::string yaml = "3:\n  text: \"before\\0after\"\n4:\n  text: other\n";
    std::string dir = make_journal("Nul", {{"2024-05.txt", yaml}});
    start({dir, std::nullopt});
    // The length has to be given, since a plain C string would end at the NUL: 6 letters, the NUL
    // and 5 letters make 12.
    const std::string original("before\0after", 12);
    EXPECT_EQ(journal_->day().text(), original);
    window_->text = shown_text(window_->text);  // what the editor shows
    journal_->change_date(Date{2024, 5, 4});
    journal_->exit();
    EXPECT_FALSE(journal_->months().at("2024-05")->edited());
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 3}).text(), original);
    EXPECT_EQ(TempDir::read(dir + "/2024-05.txt"), yaml);

    journal_->change_date(Date{2024, 5, 3});
    window_->text = shown_text(original) + " and more";
    journal_->save_to_disk();
    // The three bytes are the UTF-8 form of U+2400, the visible sign for NUL. The literal is split
    // after them because \x takes as many hex digits as follow, and the a and f of "after" are hex
    // digits.
    EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(3).text(),
              "before\xE2\x90\x80"
              "after and more")
        << "an edited day keeps what the editor holds";
}

TEST_F(JournalTest, ChangeDate) {
    start({make_journal("J", kThreeMonths), std::nullopt});
    window_->text = "typed on the third";
    // The day before the first one allowed; 1 January 1900 itself is accepted further down. A
    // refused date leaves the shown day and the typed text in place.
    journal_->change_date(Date{1899, 12, 31});
    EXPECT_EQ(window_->shown, (Date{2024, 5, 3}));
    EXPECT_EQ(window_->last_message().title, "Too Early");
    EXPECT_EQ(window_->last_message().message, "Only dates after 1900 are supported.");
    EXPECT_EQ(window_->last_message().type, MessageType::kError);
    EXPECT_TRUE(
        log_.contains(record(log::kError, "Too Early. Only dates after 1900 are supported.")));

    // Moving to another day first reads the editor's text, so an unchanged count shows that the
    // call returned before doing that.
    int reads = window_->text_reads;
    journal_->change_date(Date{2024, 5, 3});
    EXPECT_EQ(window_->text_reads, reads) << "the shown date: nothing happens";

    journal_->change_date(Date{1900, 1, 1});
    EXPECT_EQ(window_->shown, (Date{1900, 1, 1}));
    // The text typed before the refused jump was still in the window and was stored when the day
    // was really left.
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 3}).text(), "typed on the third");
    EXPECT_EQ(window_->title, "Dayleaf - J - 1900-01-01");
}

// Goes through the days with text as a list: 1 May, 13 May, then past its end to the empty 14 May
// and back again. Outside the list, a step is one calendar day.
TEST_F(JournalTest, NextAndPreviousDay) {
    start({make_journal("J", kThreeMonths), std::nullopt}, "firstStart=0", Date{2024, 5, 1});
    journal_->go_to_next_day();
    EXPECT_EQ(window_->shown, (Date{2024, 5, 13})) << "jumps to the next non-empty day";
    journal_->go_to_next_day();
    EXPECT_EQ(window_->shown, (Date{2024, 5, 14})) << "after the last one: one day on";
    journal_->go_to_prev_day();
    EXPECT_EQ(window_->shown, (Date{2024, 5, 13}));
    // The first step leads from 13 May to 1 May, the second over the month's edge to 28 April.
    journal_->go_to_prev_day();
    journal_->go_to_prev_day();
    EXPECT_EQ(window_->shown, (Date{2024, 4, 28})) << "across months";
    journal_->change_date(Date{2023, 1, 1});
    journal_->go_to_prev_day();
    EXPECT_EQ(window_->shown, (Date{2022, 12, 31})) << "before the first one: one day back";
}

// ------------------------------------------------------------------ queries

TEST_F(JournalTest, Queries) {
    start({make_journal("J", kThreeMonths), std::nullopt}, "firstStart=0", Date{2024, 5, 1});
    // Both ends belong to the range: 13 May is the later bound here, and 28 April the end in the
    // next query. A missing bound leaves that side open.
    EXPECT_EQ(dates(journal_->get_days_in_date_range(Date{2024, 5, 13}, Date{2024, 4, 1})),
              (Strings{"2024-04-28", "2024-05-01", "2024-05-13"}))
        << "start and end are swapped when the start is later";
    EXPECT_EQ(dates(journal_->get_days_in_date_range(std::nullopt, Date{2024, 4, 28})),
              (Strings{"2023-12-31", "2024-04-28"}));
    // Tags are compared without regard to case, and the category Work on 1 May counts as well as
    // #work in April's text. With several tags a day must have them all, so adding x leaves none.
    EXPECT_EQ(dates(journal_->get_days_with_tags({"work"})), (Strings{"2024-04-28", "2024-05-01"}));
    EXPECT_EQ(dates(journal_->get_days_with_tags({"work", "x"})), Strings{});
    EXPECT_EQ(journal_->get_entries("Work"), Strings{"Meeting"});

    auto results = journal_->search("", {});
    ASSERT_EQ(results.size(), 4u) << "one pair per non-empty day";
    EXPECT_EQ(results.front().first, "2024-05-13") << "newest first";
    for (const auto& [date, snippets] : results)
        EXPECT_TRUE(snippets.empty()) << date;
    // A day without a hit keeps its pair, with no snippets: results[3] is 31 December, "Old year".
    // For "May 13" the hit is wrapped in the two bold marks, and the cut at the blank drops the
    // 13.
    results = journal_->search("may", {});
    EXPECT_EQ(results[0].second, Strings{"STARTBOLDMayENDBOLD ..."}) << "cut at the last blank";
    EXPECT_EQ(results[3].second, Strings{});

    // Not saved or stored by the test: the count has to take the text from the window. It replaces
    // "May first" as the text of the shown 1 May.
    window_->text = "The the THE word";
    auto counts = journal_->get_word_count_dict();
    ASSERT_GE(counts.size(), 3u);
    // The word old from the oldest day comes first although "the" occurs three times, so the list
    // is not ordered by count. Words are counted in lower case.
    EXPECT_EQ(counts[0], (std::pair<std::string, long>{"old", 1}));
    auto the =
        std::find_if(counts.begin(), counts.end(), [](const auto& p) { return p.first == "the"; });
    ASSERT_NE(the, counts.end());
    EXPECT_EQ(the->second, 3) << "the shown day is taken from the window first";
}

TEST_F(JournalTest, ReplaceAll) {
    std::string dir = make_journal("J", {{"2024-04.txt", "2: {text: 'A cat and a CAT'}\n"},
                                         {"2024-03.txt", "1: {text: dog}\n"}});
    start({dir, std::nullopt}, "firstStart=0", Date{2024, 4, 2});
    // Switched on after the start, so previews_shown counts from the replacements on. FakeWindow
    // reports the preview as internal unless told otherwise.
    window_->preview = true;

    journal_->replace_all("bird", "fish");
    EXPECT_EQ(window_->last_message().message, "No text has been replaced");
    EXPECT_FALSE(journal_->months().at("2024-04")->edited());

    // The search ignores case, so cat and CAT both count. The replacement is taken literally: \1
    // ends up in the text and is no reference to a matched group.
    journal_->replace_all("cat", "c\\1t");
    EXPECT_EQ(window_->last_message().message, "Replaced 2 occurrences of the search text");
    EXPECT_EQ(window_->last_message().type, MessageType::kInfo);
    EXPECT_EQ(window_->text, "A c\\1t and a c\\1t") << "the editor shows the new text";
    EXPECT_TRUE(journal_->months().at("2024-04")->edited());
    EXPECT_FALSE(journal_->months().at("2024-03")->edited());
    EXPECT_EQ(window_->search_updates, 1);
    EXPECT_GE(window_->buffer_clears, 1);
    EXPECT_EQ(window_->previews_shown, 2) << "the preview inside the window shows the day again";
}

// The font comes from the configuration and the colours from FakeWindow::get_text_view_colors().
// The checks only ask whether each text occurs, so the rest of the page may change freely.
TEST_F(JournalTest, ConvertTakesThePreviewFontAndTheEditorColours) {
    start({make_journal("J", kThreeMonths), std::nullopt}, "firstStart=0\npreviewFont=Test Sans");
    std::map<std::string, std::string> options;
    std::string html = journal_->convert("Some text", "html", {}, options, true);
    EXPECT_NE(html.find("Test Sans"), std::string::npos);
    EXPECT_NE(html.find("rgb(255,255,255)"), std::string::npos);
    EXPECT_NE(html.find("rgb(0,0,0)"), std::string::npos);
    EXPECT_NE(html.find("Some text"), std::string::npos);
    EXPECT_NE(journal_->convert("Some text", "txt", {}, options).find("Some text"),
              std::string::npos);
}

// ------------------------------------------------------------------ saving

TEST_F(JournalTest, SaveToDisk) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    std::string config_file = dirs_->config_file();
    journal_->save_to_disk();
    EXPECT_EQ(window_->last_message().message, "Nothing to save");
    EXPECT_EQ(list_names(dir), (Strings{"2023-12.txt", "2024-04.txt", "2024-05.txt"}));
    // Read after the first save and not before it, because settings changed during the start, such
    // as dataDir, are written then. The second save must leave this text as it is.
    std::string config_text = TempDir::read(config_file);
    journal_->save_to_disk();
    EXPECT_EQ(TempDir::read(config_file), config_text) << "written only when a setting changed";

    window_->text = "Written on the third";
    // Emptied so that the check below proves that the save filled the list again, rather than
    // finding what the start put there.
    window_->search_entries.clear();
    int cloud_updates = window_->cloud_updates;
    journal_->save_to_disk();
    EXPECT_EQ(window_->last_message().message, "The content has been saved to " + dir);
    EXPECT_TRUE(log_.contains(record(log::kInfo, "The content has been saved to '" + dir + "'")));
    // FakeWindow counts only updates asked for with force, and a save that changed something makes
    // exactly one.
    EXPECT_EQ(window_->cloud_updates, cloud_updates + 1);
    EXPECT_EQ(window_->search_entries, (Strings{"#work", "#work"}));
    EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(3).text(),
              "Written on the third");
}

// GLib returns a new buffer that the caller must free, so the text is copied first. Even without
// odd characters in the path, the message differs from its plain form by the apostrophe in
// "program's".
std::string markup_escaped(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), -1);
    std::string out(escaped);
    g_free(escaped);
    return out;
}

// A month changed both here and by another program: both versions stay on
// disk, and the message bar (a warning, kept until closed) says where.
TEST_F(JournalTest, ASaveOverAnOutsideChangeSaysWhereTheOtherVersionIs) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    // Written behind the Journal's back after it has loaded the month. The time is then set by
    // hand, because it becomes part of the name of the copy.
    write_text(dir + "/2024-05.txt", "2: {text: 'Added by the phone'}\n");
    struct timespec times[2] = {{1715612345, 250000000}, {1715612345, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/2024-05.txt").c_str(), times, 0), 0);
    window_->text = "Written on the third";

    journal_->save_to_disk();

    // The copy carries the modification time of the other program's file: 1715612345 seconds and
    // 250000000 nanoseconds give 1715612345.25.
    std::string copy = dir + "/2024-05.CONFLICT_BACKUP1715612345.25.txt";
    EXPECT_EQ(TempDir::read(copy), "2: {text: 'Added by the phone'}\n");
    EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(3).text(),
              "Written on the third");
    // Refers into the window's list of messages, which may move when another is added, so it is
    // used only before the next save.
    const auto& warning = window_->last_message();
    std::string plain = "May 2024: your version is saved in " + dir +
                        "/2024-05.txt, the other program's version is kept in " + copy + ".";
    EXPECT_EQ(warning.type, MessageType::kWarning);
    EXPECT_EQ(warning.title, "Another program changed the journal too");
    EXPECT_EQ(warning.message, markup_escaped(plain)) << "the window shows markup";
    EXPECT_TRUE(log_.contains(record(log::kWarning, warning.title + ". " + plain)));

    // The next save has nothing to report: the month file is the journal's own.
    window_->text = "Written again";
    journal_->save_to_disk();
    EXPECT_NE(window_->last_message().type, MessageType::kWarning);
}

// ------------------------------------------------ changes by other programs

// Writes a month file as another program would, with a time of its own (a
// second apart from every other, whatever the file system's resolution).
void write_outside(const std::string& path, const std::string& text, long seconds) {
    // The time has to be set after the text, since writing sets it to the present. An ASSERT that
    // fails here leaves only this helper, not the test that called it.
    write_text(path, text);
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool has_conflict_copy(const std::string& dir) {
    for (const std::string& name : list_names(dir)) {
        if (name.find("CONFLICT") != std::string::npos)
            return true;
    }
    return false;
}

// The check replaces an unedited month in memory and has to refresh whatever was built from the
// old one: the editor, the pane, the marks, the tag lists, the cloud, the search results and the
// word counts.
TEST_F(JournalTest, AMonthChangedOutsideWithoutEditsIsShownAtOnce) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    journal_->get_word_count_dict();  // counts kept from here on
    int cloud_updates = window_->cloud_updates;

    // The phone added the shown day and removed the 13th.
    write_outside(dir + "/2024-05.txt",
                  "1: {text: 'May first', Work: {Meeting: null}}\n"
                  "3: {text: 'Phoned #family', Calls: null}\n",
                  1715612345);
    // True means that the check is finished. False, as during loading, asks for another call
    // later, which is how JournalMonitor treats the answer of its callback.
    EXPECT_TRUE(journal_->check_outside_changes());

    EXPECT_EQ(window_->reloaded, Strings{"2024-05"});
    EXPECT_EQ(window_->text, "Phoned #family") << "the shown day";
    EXPECT_TRUE(window_->pane.find("Calls")) << "its tag pane";
    EXPECT_TRUE(window_->marks.at(3));
    // at() throws for a day that was never marked, so this also shows that the mark of the 13th
    // was set to false and not merely left out.
    EXPECT_FALSE(window_->marks.at(13)) << "calendar marks";
    EXPECT_EQ(window_->categories, (Strings{"Calls", "Work", "family", "work"}));
    EXPECT_NE(std::find(window_->search_entries.begin(), window_->search_entries.end(), "#family"),
              window_->search_entries.end());
    EXPECT_EQ(window_->cloud_updates, cloud_updates + 1);
    EXPECT_GE(window_->search_updates, 1);
    EXPECT_EQ(window_->last_message().message, "Loaded what another program wrote to May 2024");
    EXPECT_EQ(window_->last_message().type, MessageType::kInfo);
    auto words = journal_->get_word_count_dict();
    EXPECT_NE(std::find(words.begin(), words.end(), std::pair<std::string, long>{"phoned", 1}),
              words.end())
        << "the kept word counts follow";
    EXPECT_EQ(dates(journal_->days()),
              (Strings{"2023-12-31", "2024-04-28", "2024-05-01", "2024-05-03"}));

    // Nothing is unsaved, and the next save writes nothing over the file.
    EXPECT_FALSE(journal_->months().at("2024-05")->edited());
    // Had the reload counted as an edit, the month would be written back here.
    journal_->save_to_disk();
    EXPECT_EQ(window_->last_message().message, "Nothing to save");
    EXPECT_FALSE(has_conflict_copy(dir));
    // The shown month, when its file first appears outside.
    journal_->change_date(Date{2024, 6, 10});
    // June had no file when the date was changed, so the shown month was an empty one in memory.
    // The new file must replace it and reach the editor.
    write_outside(dir + "/2024-06.txt", "10: {text: 'Written in the editor'}\n", 1715612400);
    journal_->check_outside_changes();
    EXPECT_EQ(window_->text, "Written in the editor");
    EXPECT_TRUE(window_->marks.at(10));
}

TEST_F(JournalTest, TheJournalsOwnSavesAreNoOutsideChanges) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    window_->text = "Saved here";
    journal_->save_to_disk();
    // August has no file yet, so the next save creates one. A file that appears this way must not
    // look like another program's work either.
    journal_->change_date(Date{2024, 8, 1});
    window_->text = "A new month";
    journal_->save_to_disk();
    std::size_t messages = window_->messages.size();

    EXPECT_TRUE(journal_->check_outside_changes());

    EXPECT_EQ(window_->reloaded, Strings{});
    EXPECT_EQ(window_->messages.size(), messages);
    // One more edit of the month just created. If the Journal had not noted the state of its own
    // file after the first save, this one would take it for a foreign version and set a copy
    // aside.
    window_->text = "A new month, longer";
    journal_->save_to_disk();
    EXPECT_FALSE(has_conflict_copy(dir));
}

// Both sides keep their words: the check leaves the month alone, the save
// writes the journal's version and keeps the other one beside it.
TEST_F(JournalTest, AMonthChangedOnBothSidesWaitsForTheSave) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    // The edit is only in the editor at this point. The check has to take it into account, or May
    // would seem unedited and be replaced by the phone's version.
    window_->text = "Typed here";
    std::string theirs = "2: {text: 'Added by the phone'}\n13: {text: 'May 13'}\n";
    write_outside(dir + "/2024-05.txt", theirs, 1715612345);
    std::size_t messages = window_->messages.size();

    EXPECT_TRUE(journal_->check_outside_changes());
    EXPECT_EQ(window_->reloaded, Strings{});
    EXPECT_EQ(window_->text, "Typed here");
    EXPECT_EQ(window_->messages.size(), messages);

    journal_->save_to_disk();
    EXPECT_EQ(TempDir::read(dir + "/2024-05.CONFLICT_BACKUP1715612345.0.txt"), theirs);
    // The map is a temporary that ends with this statement, so the month is moved out of it to
    // stay usable.
    std::unique_ptr<Month> mine = std::move(load_all_months_from_disk(dir).at("2024-05"));
    EXPECT_EQ(mine->get_day(3).text(), "Typed here");
    // The phone's version lacks 1 May. The file holds the Journal's month as a whole, not a
    // mixture of the two.
    EXPECT_EQ(mine->get_day(1).text(), "May first");
    EXPECT_EQ(window_->last_message().type, MessageType::kWarning);
    EXPECT_EQ(window_->last_message().title, "Another program changed the journal too");
}

// A month other than the shown one joins the journal: its tags and days turn up in lists and
// queries, but the calendar, which shows May, gets no mark for the 4th.
TEST_F(JournalTest, ANewMonthFileIsLoaded) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    write_outside(dir + "/2024-07.txt", "4: {text: 'Summer #holiday', Travel: null}\n", 1715612345);

    journal_->check_outside_changes();

    EXPECT_EQ(window_->reloaded, Strings{"2024-07"});
    EXPECT_EQ(window_->categories, (Strings{"Travel", "Work", "holiday", "work"}));
    EXPECT_EQ(dates(journal_->get_days_in_date_range(Date{2024, 7, 1}, std::nullopt)),
              Strings{"2024-07-04"});
    EXPECT_FALSE(window_->marks.contains(4)) << "another month than the shown one";
    EXPECT_EQ(window_->last_message().message, "Loaded what another program wrote to July 2024");
    journal_->save_to_disk();
    EXPECT_EQ(window_->last_message().message, "Nothing to save");
}

// Nothing that appears in the directory ends the program or blocks it: a
// file that cannot be read is reported once, and the journal keeps its own.
TEST_F(JournalTest, AMonthFileThatCannotBeReadIsReportedAndLeftAlone) {
    std::string dir = make_journal("J", kThreeMonths);
    std::string elsewhere = make_journal("Elsewhere", {{"2024-10.txt", "1: {text: linked}\n"}});
    start({dir, std::nullopt});
    write_outside(dir + "/2024-08.txt", "1: {text: x\n", 1715612345);
    // This one is sound YAML, but a list stands where the day's keys should be. August's file
    // fails earlier, at the brace that is never closed.
    write_outside(dir + "/2024-04.txt", "28: [a list]\n", 1715612345);
    // Opening a pipe for reading normally waits until someone opens it for writing, so treating it
    // like a month file would block the program here.
    ASSERT_EQ(::mkfifo((dir + "/2024-09.txt").c_str(), 0600), 0);
    fs::create_symlink(elsewhere + "/2024-10.txt", dir + "/2024-10.txt");
    std::size_t messages = window_->messages.size();

    EXPECT_TRUE(journal_->check_outside_changes());

    EXPECT_EQ(journal_->exit_status(), 0);
    // Four names were added or changed, but the link gives no message. The others are reported in
    // the order of their months, so the first is April and the third the pipe.
    ASSERT_EQ(window_->messages.size(), messages + 3) << "April, August and the pipe";
    for (std::size_t i = messages; i < window_->messages.size(); ++i) {
        EXPECT_EQ(window_->messages[i].type, MessageType::kError);
        EXPECT_EQ(window_->messages[i].title,
                  "A month file changed by another program cannot be read");
    }
    EXPECT_NE(window_->messages[messages].message.find(dir + "/2024-04.txt: "), std::string::npos);
    EXPECT_NE(window_->messages[messages + 2].message.find("Not a regular file"),
              std::string::npos);
    EXPECT_EQ(journal_->get_day(Date{2024, 4, 28}).text(), "April day #work")
        << "the journal keeps what it had";
    EXPECT_EQ(journal_->months().count("2024-08"), 0u);
    EXPECT_EQ(journal_->months().count("2024-10"), 0u) << "a link is not followed";
    EXPECT_EQ(window_->reloaded, Strings{});

    // The same files are still there and still broken. Without remembering them, each check would
    // show the three messages again.
    journal_->check_outside_changes();
    EXPECT_EQ(window_->messages.size(), messages + 3) << "reported once";

    // The new content comes with a new time, which makes the Journal look at August again after it
    // was given up as unreadable.
    write_outside(dir + "/2024-08.txt", "1: {text: 'mended'}\n", 1715612400);
    journal_->check_outside_changes();
    EXPECT_EQ(journal_->get_day(Date{2024, 8, 1}).text(), "mended");
}

// ------------------------------------------------------------------ a large journal

// Five years of month files, one day each with its own tag: more than a
// journal that loads in one go.
std::vector<std::pair<std::string, std::string>> five_years(const std::string& broken = "") {
    std::vector<std::pair<std::string, std::string>> files;
    for (int year = 2019; year <= 2023; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // For June 2021 the key is 2021-06 and the tag #t202106. As no tag occurs twice, 5
            // years of 12 months give 60 files, 60 categories and 60 search entries, the numbers
            // the tests below expect.
            std::string key = format_year_and_month(year, month);
            std::string text =
                "2: {text: 'Day of " + key + " #t" + key.substr(0, 4) + key.substr(5) + "'}\n";
            files.emplace_back(key + ".txt", key == broken ? "2: {text: [unclosed\n" : text);
        }
    }
    return files;
}

// Runs the main loop without blocking and pauses 1 ms a round, so it gives up after 5000 rounds,
// about five seconds. It reports nothing by itself; the caller has to look at loading() or at the
// outcome.
void run_until_loaded(Journal& journal) {
    for (int i = 0; i < 5000 && journal.loading(); ++i) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

TEST_F(JournalTest, ALargeJournalShowsItsDayFirstAndLoadsTheRestMeanwhile) {
    std::string dir = make_journal("Large", five_years());
    start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});

    // The checks before run_until_loaded() see the journal as start() left it, with the main loop
    // not yet run by the test. The shown month must be there by then, so that its day can be
    // edited at once.
    EXPECT_TRUE(journal_->loading());
    EXPECT_EQ(window_->shown, (Date{2021, 6, 2}));
    EXPECT_EQ(window_->text, "Day of 2021-06 #t202106") << "the shown month is in";
    EXPECT_TRUE(window_->categories.empty()) << "the tag lists wait for the whole journal";

    run_until_loaded(*journal_);
    ASSERT_FALSE(journal_->loading());
    EXPECT_EQ(window_->categories.size(), 60u);
    EXPECT_EQ(window_->search_entries.size(), 60u);
    EXPECT_GE(window_->cloud_updates, 1);
    EXPECT_EQ(journal_->months().size(), 60u);
    EXPECT_EQ(journal_->exit_status(), 0);
}

TEST_F(JournalTest, WhatNeedsTheWholeLargeJournalWaitsForIt) {
    std::string dir = make_journal("Large", five_years());
    struct Case {
        std::function<void(Journal&)> action;
        const char* why;
    };
    // No case runs the main loop, so each action has to bring in the remaining months itself
    // before it answers. An early answer would be incomplete without saying so, for example fewer
    // than 60 days.
    const Case cases[] = {
        {[](Journal& j) { EXPECT_EQ(j.days().size(), 60u); }, "the list of days"},
        {[](Journal& j) { EXPECT_EQ(j.categories().size(), 60u); }, "the categories"},
        {[](Journal& j) { EXPECT_EQ(j.get_days_with_tags({"t202312"}).size(), 1u); }, "a tag"},
        {[](Journal& j) {
             j.change_date(Date{2019, 1, 2});
             EXPECT_EQ(j.day().text(), "Day of 2019-01 #t201901");
         },
         "another month"},
    };
    for (const Case& c : cases) {
        // A new start for each case, because the action before has loaded everything.
        start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});
        ASSERT_TRUE(journal_->loading()) << c.why;
        c.action(*journal_);
        EXPECT_FALSE(journal_->loading()) << c.why;
    }
}

// The threads begin after the window's first frame; whatever needs the
// months before takes them in on its own thread.
TEST_F(JournalTest, TheBackgroundLoadingWaitsForTheFirstFrame) {
    std::string dir = make_journal("Large", five_years());
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "asked for first");
        hold_first_frame_ = true;
        start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});
        EXPECT_EQ(window_->text, "Day of 2021-06 #t202106");
        // Gives work that was scheduled too early a chance to run, so that the check after the
        // loop means something.
        for (int i = 0; i < 20; ++i) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        ASSERT_TRUE(journal_->loading()) << "nothing loads before the first frame";
        EXPECT_TRUE(window_->categories.empty());
        if (drawn) {
            window_->draw_first_frame();
            run_until_loaded(*journal_);
        } else {
            // The first frame has not been drawn, so no background work can be waited for: days()
            // must read the months itself.
            EXPECT_EQ(journal_->days().size(), 60u);
            window_->draw_first_frame();  // nothing left to start
        }
        EXPECT_FALSE(journal_->loading());
        // The months may be in before the tag lists reach the window, which happens in a later
        // round of the main loop. The number of rounds is limited, so a list that never comes
        // fails below and does not hang.
        for (int i = 0; i < 20 && window_->categories.empty(); ++i)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(window_->categories.size(), 60u) << "the tag lists follow";
        EXPECT_EQ(journal_->months().size(), 60u);
        journal_.reset();
    }
}

TEST_F(JournalTest, ASaveDuringTheLoadSavesTheWholeJournal) {
    std::string dir = make_journal("Large", five_years());
    start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});
    ASSERT_TRUE(journal_->loading());
    // The edit belongs to a month that is already in, yet the save first waits for the others, as
    // loading() shows afterwards.
    window_->text = "Edited while loading";
    journal_->save_to_disk();
    EXPECT_FALSE(journal_->loading());
    MonthMap on_disk = load_all_months_from_disk(dir);
    EXPECT_EQ(on_disk.size(), 60u);
    EXPECT_EQ(on_disk.at("2021-06")->get_day(2).text(), "Edited while loading");
    EXPECT_EQ(on_disk.at("2019-01")->get_day(2).text(), "Day of 2019-01 #t201901");
}

TEST_F(JournalTest, ABrokenMonthFoundWhileLoadingEndsTheProgramWithoutSaving) {
    std::string dir = make_journal("Large", five_years("2020-03"));
    std::string broken_before = TempDir::read(dir + "/2020-03.txt");
    start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});
    EXPECT_EQ(window_->text, "Day of 2021-06 #t202106");
    // Without an unsaved edit the refused save would prove nothing, as there would be nothing to
    // write.
    window_->text = "Typed at once";
    run_until_loaded(*journal_);
    EXPECT_EQ(journal_->exit_status(), 1);
    EXPECT_TRUE(log_.contains("Error in file " + dir + "/2020-03.txt:"));
    ASSERT_EQ(window_->error_dialogs.size(), 1u) << "the user is told which file";
    EXPECT_EQ(window_->error_dialogs[0].second,
              "The month file " + dir +
                  "/2020-03.txt cannot be read.\nLine 2: did not find expected ',' or ']' (while "
                  "parsing a flow sequence)\n\nNothing has been changed. Dayleaf will close now.");

    // False, unlike after a disk error, where save_to_disk() returns true and the months stay
    // ready for another attempt.
    EXPECT_FALSE(journal_->save_to_disk());
    EXPECT_TRUE(log_.contains("Not saving: the journal could not be loaded whole"));
    EXPECT_EQ(TempDir::read(dir + "/2020-03.txt"), broken_before);
    EXPECT_EQ(TempDir::read(dir + "/2021-06.txt"), "2: {text: 'Day of 2021-06 #t202106'}\n")
        << "not even the shown month is written from a half-loaded journal";
}

// A month that arrives from the background loading is no change by another
// program; a change made while the months load is taken in once they are.
TEST_F(JournalTest, MonthsLoadedInTheBackgroundAreNoOutsideChanges) {
    std::string dir = make_journal("Large", five_years());
    start({dir, std::nullopt}, "firstStart=0", Date{2021, 6, 2});
    ASSERT_TRUE(journal_->loading());
    EXPECT_FALSE(journal_->check_outside_changes()) << "asked again once the months are in";
    write_outside(dir + "/2019-01.txt", "2: {text: 'Changed while loading'}\n", 1715612345);

    run_until_loaded(*journal_);
    ASSERT_FALSE(journal_->loading());
    EXPECT_TRUE(journal_->check_outside_changes());
    // Read before or after the change: either way it is in, and no other
    // month counts as changed.
    EXPECT_TRUE(window_->reloaded.empty() || window_->reloaded == Strings{"2019-01"});
    EXPECT_EQ(journal_->months().at("2019-01")->get_day(2).text(), "Changed while loading");
    window_->reloaded.clear();
    // A second check straight after the first finds nothing, so the first has noted the state of
    // the file it took in.
    EXPECT_TRUE(journal_->check_outside_changes());
    EXPECT_EQ(window_->reloaded, Strings{});

    write_outside(dir + "/2019-02.txt", "2: {text: 'Changed after loading'}\n", 1715612400);
    EXPECT_TRUE(journal_->check_outside_changes());
    EXPECT_EQ(window_->reloaded, Strings{"2019-02"});
    window_->text = "Typed after loading";
    journal_->save_to_disk();
    EXPECT_FALSE(has_conflict_copy(dir)) << "no month taken for another program's";
    EXPECT_EQ(load_all_months_from_disk(dir).size(), 60u);
}

TEST_F(JournalTest, WriteFailuresKeepEveryUnsavedMonth) {
    using Op = FaultDisk::Op;
    struct Case {
        Op op;
        int code;
        const char* error;
    };
    // The errors strike at different steps of a save: writing the data, renaming the file into
    // place and syncing the directory. Whichever step fails, the month must stay marked as edited
    // and the user must be told.
    const Case cases[] = {
        {Op::kWrite, ENOSPC, "Saving month files failed: [Errno 28] No space left on device: '"},
        {Op::kWrite, EACCES, "Saving month files failed: [Errno 13] Permission denied: '"},
        {Op::kRename, EXDEV, "Saving month files failed: [Errno 18] Invalid cross-device link: '"},
        {Op::kSyncDirectory, EIO, "Saving month files failed: [Errno 5] Input/output error: '"},
    };
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    FaultDisk disk;
    journal_->set_disk(disk);
    int n = 0;
    for (const auto& c : cases) {
        std::string text = "Attempt " + std::to_string(++n);
        window_->text = text;
        disk.arm(c.op, c.code);
        int dialogs = window_->save_error_dialogs;
        journal_->save_to_disk();
        EXPECT_TRUE(log_.contains(record(log::kError, c.error))) << c.error;
        EXPECT_EQ(window_->save_error_dialogs, dialogs + 1);
        EXPECT_FALSE(window_->last_exit_imminent);
        EXPECT_EQ(window_->last_message().message, "The journal could not be saved");
        EXPECT_TRUE(journal_->months().at("2024-05")->edited());
        EXPECT_EQ(journal_->get_day(Date{2024, 5, 3}).text(), text);
        // Looks at 1 May, which no attempt edits, so the check holds for the old and for the new
        // version of the file and fails only if it is cut short or missing.
        EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(1).text(), "May first")
            << "the month file is whole";
        disk.disarm();
    }
    // No text is typed before this save. It writes Attempt 4, the text of the last failed round,
    // because the month kept its edited flag.
    journal_->save_to_disk();
    EXPECT_EQ(window_->last_message().message, "The content has been saved to " + dir);
    EXPECT_FALSE(journal_->months().at("2024-05")->edited());
    EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(3).text(), "Attempt 4");
}

// A journal directory that went away while the program ran is not made anew
// with only the edited months in it: the user is told, and keeps everything.
TEST_F(JournalTest, AJournalDirectoryThatIsGone) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    window_->text = "Written while the directory went away";
    fs::rename(dir, home_.path() + "/moved");
    // A changed setting would normally be written along with the months. It is made here so that
    // the comparison below can show that the configuration was left alone.
    journal_->config().set("someSetting", 1);
    std::string config_text = TempDir::read(dirs_->config_file());

    // True although nothing was written; last_save_failed() holds the result.
    EXPECT_TRUE(journal_->save_to_disk());

    EXPECT_FALSE(fs::exists(dir)) << "not made anew";
    EXPECT_TRUE(journal_->last_save_failed());
    EXPECT_TRUE(log_.contains(
        record(log::kError, "The journal directory " + dir + " is gone; nothing was saved")));
    EXPECT_EQ(window_->last_message().message,
              "The journal directory " + dir +
                  " is gone (moved, renamed or unmounted). Your entries are kept in memory.");
    EXPECT_EQ(window_->last_message().type, MessageType::kError);
    EXPECT_EQ(window_->save_error_dialogs, 1);
    EXPECT_TRUE(journal_->months().at("2024-05")->edited());
    EXPECT_EQ(TempDir::read(dirs_->config_file()), config_text) << "the configuration is not saved";

    // Saved elsewhere (what the dialog's save as does), every month is there.
    std::string elsewhere = home_.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    dirs_->data_dir = elsewhere;
    // The third argument makes months without edits be written too. Otherwise only May would reach
    // the new directory, and the other two would be missing there.
    journal_->save_to_disk(false, false, true);
    EXPECT_EQ(list_names(elsewhere), (Strings{"2023-12.txt", "2024-04.txt", "2024-05.txt"}));
    EXPECT_EQ(load_all_months_from_disk(elsewhere).at("2024-05")->get_day(3).text(),
              "Written while the directory went away");
}

TEST_F(JournalTest, ExitSavesAndQuits) {
    std::string dir = make_journal("J", kThreeMonths);
    start({dir, std::nullopt});
    window_->text = "Last words";
    // exit() itself takes the text from the window and saves it; the test makes no save of its
    // own.
    journal_->exit();
    EXPECT_EQ(window_->geometry_stores, 1);
    EXPECT_TRUE(journal_->is_allowed_to_exit());
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Goodbye!")));
    EXPECT_EQ(load_all_months_from_disk(dir).at("2024-05")->get_day(3).text(), "Last words");
}

TEST_F(JournalTest, AFailedExitSaveCanVetoTheExit) {
    start({make_journal("J", kThreeMonths), std::nullopt});
    FaultDisk disk;
    journal_->set_disk(disk);
    disk.arm(FaultDisk::Op::kWrite, ENOSPC);
    window_->text = "Not yet saved";
    // Makes the fake dialog call set_allowed_to_exit(false) while exit() is still running. The
    // Journal therefore has to look at the flag after the dialog returns and before it says
    // goodbye.
    window_->veto_exit = true;
    journal_->exit();
    EXPECT_TRUE(window_->last_exit_imminent);
    EXPECT_FALSE(journal_->is_allowed_to_exit());
    EXPECT_FALSE(log_.contains(record(log::kInfo, "Goodbye!")));
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 3}).text(), "Not yet saved");
}

TEST_F(JournalTest, SaveAsWritesEveryMonthIntoTheNewDirectory) {
    std::string dir = copy_sample();
    start({dir, std::nullopt});
    std::string target = home_.path() + "/copy";
    fs::create_directories(target);
    // Changing data_dir alone moves nothing; the save that follows fills the new directory.
    dirs_->data_dir = target;
    journal_->save_to_disk(false, false, true);
    EXPECT_EQ(list_names(target), (Strings{"2024-04.txt", "2024-05.txt"}));
    // Opening the copy reads the months back from its files. The line break at the end of the
    // entry belongs to the day's text and must survive the writing and reading.
    EXPECT_TRUE(journal_->open_journal(target));
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 12}).text(), "Kurzer Eintrag\n");
}

}  // namespace
}  // namespace dayleaf
