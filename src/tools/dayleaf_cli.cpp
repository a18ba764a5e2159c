// dayleaf-cli: a small companion program for scripting. Each subcommand is one
// function with its own usage line; main() only dispatches.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/exports.h"
#include "journal/backup.h"
#include "journal/day.h"
#include "journal/example_content.h"
#include "journal/help.h"
#include "journal/month.h"
#include "journal/month_files.h"
#include "journal/search.h"
#include "journal/statistics.h"
#include "journal/word_counts.h"
#include "markup/markup.h"
#include "markup/pango_markup.h"
#include "quillmark/quillmark.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/log.h"
#include "util/unicode.h"

namespace {

using Args = std::span<char* const>;

// Returned by a subcommand whose arguments were wrong.
constexpr int kUsage = 2;

// Read in large blocks: a character at a time costs more than converting.
std::string read_stdin() {
    std::string out;
    // A file on standard input is read into room of its size, not into a
    // string that doubles (and, while it does, holds the text twice).
    struct stat st {};
    // The size only sets the room to reserve. A pipe reports no regular file and simply lets the
    // string grow; the loop below decides how much is read.
    if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, stdin))
        out.append(buf, n);
    return out;
}

// Standard input as body lines: cut at line feeds, the final line feed ending
// the last line rather than starting an empty one.
std::vector<std::string> body_lines(const std::string& text) {
    // "a\n\n" splits into "a" and two empty pieces, and dropping the last leaves "a" and one empty
    // line. Empty input becomes no lines at all, not one empty line.
    std::vector<std::string> lines = dayleaf::unicode::split(text, "\n");
    if (!text.empty() && text.back() == '\n')
        lines.pop_back();
    if (text.empty())
        lines.clear();
    return lines;
}

// The converter alone, assembled as a caller does it.
std::string convert_with_engine(const std::vector<std::string>& body, const std::string& target,
                                bool toc, const std::vector<std::string>& headers) {
    namespace qm = dayleaf::quillmark;
    qm::Settings config = qm::ConfigMaster()._get_defaults();
    config.set("target", target);
    config.set("outfile", std::string(qm::MODULEOUT));
    config.set("toc", toc ? 1L : 0L);
    std::vector<std::string> h = headers;
    // The engine gets exactly three header lines here: missing ones become empty strings and extra
    // ones are cut off.
    h.resize(3);
    // The views point into body, which the caller keeps alive until the conversion returns.
    return qm::convert_document_text(std::vector<std::string_view>(body.begin(), body.end()), h,
                                     config);
}

int cmd_convert(Args args) {
    if (args.empty())
        return kUsage;
    std::string target = args[0];
    if (target != "html" && target != "tex" && target != "txt")
        return kUsage;
    bool engine = false;
    bool toc = false;
    std::vector<std::string> headers;
    std::optional<std::string> data_dir;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--engine") {
            engine = true;
        } else if (a == "--toc") {
            // A fourth --header fails this test and ends in the usage error, as does one without a
            // value. The argument after it is taken as text even when it looks like an option.
            toc = true;
        } else if (a == "--header" && i + 1 < args.size() && headers.size() < 3) {
            headers.emplace_back(args[++i]);
        } else if (a == "--data-dir" && i + 1 < args.size() && !data_dir) {
            data_dir = args[++i];
        } else {
            return kUsage;
        }
    }
    // Standard input is read only once the arguments are known to be right, so wrong usage does
    // not wait for input.
    std::string input = read_stdin();
    std::string document;
    int status = 0;
    if (engine) {
        try {
            document = convert_with_engine(body_lines(input), target, toc, headers);
        } catch (const dayleaf::quillmark::error& e) {
            // An error of the engine's own type keeps status 0. Other exceptions put the
            // unknown-error text in the document and set status 1.
            document = e.what();  // shown as the document, as the program shows it
        } catch (const std::exception&) {
            document = dayleaf::quillmark::getUnknownErrorMessage();
            status = 1;
        }
    } else {
        // The program's own way: its extensions of the language, its style
        // sheet, and paths resolved against the journal directory. The front
        // end reports failures in the document it returns.
        if (!input.empty() && input.back() == '\n')
            input.pop_back();
        dayleaf::markup::Options options;
        if (toc)
            options["toc"] = "1";
        // With no --header the list stays empty instead of becoming three empty lines; with one or
        // two it is filled up to three.
        if (!headers.empty())
            headers.resize(3);
        const std::string dir = data_dir ? *data_dir : std::filesystem::current_path().string();
        document = dayleaf::markup::convert(input, target, dir, headers, options);
    }
    // Written by length, so a null byte in the text does not cut it short. The line feed is added
    // even when the document already ends in one.
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fputc('\n', stdout);
    return status;
}

// Each line of standard input through `convert`, one result per line.
int each_line(Args args, std::string (*convert)(const std::string&)) {
    // All input is read before the first result is printed, so this does not answer line by line
    // at a terminal. Blank lines are converted too, which keeps results and input lines in step as
    // long as a result holds no line feed.
    if (!args.empty())
        return kUsage;
    for (const std::string& line : body_lines(read_stdin())) {
        const std::string out = convert(line);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

int cmd_pango(Args args) {
    // The lambda captures nothing, so it converts to the plain function pointer that each_line
    // takes.
    return each_line(
        args, [](const std::string& line) { return dayleaf::markup::convert_to_pango(line); });
}

int cmd_from_pango(Args args) {
    return each_line(args, dayleaf::markup::convert_from_pango);
}

int cmd_help_document(Args args) {
    if (!args.empty())
        return kUsage;
    // The text goes out as it is, with no line feed added, unlike the output of convert.
    const std::string doc = dayleaf::get_help_text(dayleaf::help_text("dayleaf"));
    std::fwrite(doc.data(), 1, doc.size(), stdout);
    return 0;
}

int cmd_example_content(Args args) {
    if (!args.empty())
        return kUsage;
    bool first = true;
    for (const dayleaf::DayContent& day : dayleaf::example_content()) {
        // The separator stands between two days, neither before the first nor after the last.
        if (!first)
            std::fputs("####################\n", stdout);
        first = false;
        std::fwrite(day.text.data(), 1, day.text.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

// The export's option values; false when an option is unknown, repeated,
// lacks its value or has a value it does not take.
struct ExportArgs {
    // An optional tells an option that was not given from one given an empty value, and lets the
    // parser notice a repeated one.
    std::optional<std::string> journal;
    std::optional<std::string> format;
    std::optional<dayleaf::Date> from;
    std::optional<dayleaf::Date> to;
    std::optional<std::string> content;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> output;
    bool help = false;
};

// Reads name and value pairs from left to right and stops at the first bad one, possibly with out
// half filled, so the caller must not use it after false. --help takes no value and does not stop
// the reading: a bad option after it still fails.
bool parse_export_args(Args args, ExportArgs& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        // All options other than help need a value, so one test serves for them before the name is
        // even looked at.
        if (i + 1 >= args.size())
            return false;
        const std::string value = args[++i];
        auto set_once = [&value](std::optional<std::string>& slot) {
            if (slot)
                return false;
            slot = value;
            return true;
        };
        auto date_once = [&value](std::optional<dayleaf::Date>& slot) {
            if (slot)
                return false;
            // A value that is no date leaves the slot empty and reports false, which ends the
            // parsing.
            slot = dayleaf::get_date_from_date_string(value);
            return slot.has_value();
        };
        // Stays false for a name that no branch below knows, and for a second --tags.
        bool ok = false;
        if (a == "--journal") {
            ok = set_once(out.journal);
        } else if (a == "--format") {
            ok = set_once(out.format) && (value == "txt" || value == "html" || value == "tex");
        } else if (a == "--from") {
            ok = date_once(out.from);
        } else if (a == "--to") {
            ok = date_once(out.to);
        } else if (a == "--content") {
            ok = set_once(out.content) && (value == "text" || value == "tags" || value == "both");
        } else if (a == "--tags" && !out.tags) {
            // Tag names as the journal lists them; a leading "#" is allowed.
            out.tags.emplace();
            // "#work, home," gives "work" and "home": blanks are stripped, one leading "#" is
            // removed and empty pieces are dropped. A value such as "," leaves no tag and is
            // refused, so a filter holds at least one.
            for (std::string tag : dayleaf::unicode::split(value, ",")) {
                tag = dayleaf::unicode::strip(tag);
                if (!tag.empty() && tag.front() == '#')
                    tag.erase(0, 1);
                if (!tag.empty())
                    out.tags->push_back(tag);
            }
            ok = !out.tags->empty();
        } else if (a == "--output") {
            ok = set_once(out.output) && !value.empty();
        }
        if (!ok)
            return false;
    }
    // A request for help waives the two required options, so "--help" alone is valid.
    return out.help || (out.journal && out.format);
}

constexpr std::string_view kExportHelp =
    "Writes days of a journal to one file as plain text, an HTML page or a LaTeX document.\n"
    "\n"
    "  --journal DIR         the journal directory (its YYYY-MM.txt month files)\n"
    "  --format FORMAT       txt, html or tex\n"
    "  --from, --to DATE     only the days of this range, YYYY-MM-DD, in either order;\n"
    "                        either bound alone leaves the other side open\n"
    "  --content WHAT        text, tags or both (default both)\n"
    "  --tags TAG,...        only days that carry one of these tags (category names or\n"
    "                        hashtags as the journal lists them), with only their contents\n"
    "  --output FILE         the file to write (replaced whole, or left as it was on\n"
    "                        failure); standard output without it\n"
    "\n"
    "Exit status: 0 done, 1 failure (the reason on standard error), 2 wrong usage.\n";

// Returns the exit status so that a caller can report and leave in one statement.
int fail(const std::string& reason) {
    std::fprintf(stderr, "dayleaf-cli export: %s\n", reason.c_str());
    return 1;
}

// Parses, reads the journal, turns the options into an ExportChoice and writes. The options are
// checked before the disk is touched, and both output ways use the same choice, days and font.
int cmd_export(Args args) {
    ExportArgs parsed;
    if (!parse_export_args(args, parsed))
        return kUsage;
    if (parsed.help) {
        std::fputs(
            "usage: dayleaf-cli export --journal DIR --format txt|html|tex [--from DATE] "
            "[--to DATE]\n"
            "         [--content text|tags|both] [--tags TAG,...] [--output FILE]\n\n",
            stdout);
        std::fwrite(kExportHelp.data(), 1, kExportHelp.size(), stdout);
        return 0;
    }
    // Day headings in the user's language and date format, as the program writes them.
    std::setlocale(LC_ALL, "");

    const std::string& directory = *parsed.journal;
    // A missing directory is a failure with status 1 here. search, stats and backup return 2 for
    // it, which makes main print their usage as well.
    if (!dayleaf::is_directory(directory))
        return fail("the journal " + directory + " is no directory");
    dayleaf::MonthMap months;
    try {
        // The reason goes into the one line below rather than into a log record too.
        dayleaf::log::set_level(dayleaf::log::kError + 1);
        // The log level is above kError only while the months load, and the next line puts it back
        // to warnings. If loading throws, the command ends with its one line on standard error.
        months = dayleaf::load_all_months_from_disk(directory);
        dayleaf::log::set_level(dayleaf::log::kWarning);
    } catch (const std::exception& e) {
        return fail("cannot read the journal " + directory + ": " + e.what());
    }

    dayleaf::ExportChoice choice;
    // One bound is enough to leave the all-days mode; the other side is then filled with the
    // smallest or largest date.
    if (parsed.from || parsed.to) {
        choice.export_all_days = false;
        choice.start = parsed.from.value_or(dayleaf::kMinDate);
        choice.end = parsed.to.value_or(dayleaf::kMaxDate);
    }
    const std::string content = parsed.content.value_or("both");
    // Each flag is switched off by the opposite word, so "both" passes both tests, "text" drops
    // the tags and "tags" drops the text.
    choice.include_text = content != "tags";
    choice.include_tags = content != "text";
    if (parsed.tags) {
        choice.is_filtered = true;
        choice.exported_categories = *parsed.tags;
    }
    // The date format and the font come from the default settings, so this command does not look
    // at stored ones.
    choice.date_format = dayleaf::Config::defaults().at("exportDateFormat").as_string();
    const std::string font = dayleaf::Config::defaults().at("previewFont").as_string();

    // The pointers lead into the months, so that map must stay alive and unchanged until the
    // export is written.
    const std::vector<const dayleaf::Day*> days = dayleaf::non_empty_days(months);
    if (!parsed.output) {
        const std::string document = dayleaf::get_export_string(days, choice, *parsed.format,
                                                                dayleaf::abspath(directory), font);
        // The flush belongs to the test: output may still sit in the buffer after fwrite, and a
        // full disk may show only when it is written out.
        if (std::fwrite(document.data(), 1, document.size(), stdout) != document.size() ||
            std::fflush(stdout) != 0) {
            return fail("cannot write to standard output");
        }
        return 0;
    }
    try {
        dayleaf::write_export(*parsed.output, days, choice, *parsed.format,
                              dayleaf::abspath(directory), font);
    } catch (const dayleaf::DiskError& e) {
        // The code of the DiskError is handed to strerror, which turns an error number into the
        // reason the user reads.
        return fail("cannot write " + *parsed.output + ": " + std::strerror(e.code()));
    }
    return 0;
}

// Marks around the hit in the snippets that `search` prints.
constexpr std::string_view kHitOpen = "[[";
constexpr std::string_view kHitClose = "]]";

// A journal read for a query: never written back.
struct OpenedJournal {
    // The months own the days and the second list only points at them, so both are kept together
    // and the list must not outlive the map.
    dayleaf::MonthMap months;
    std::vector<dayleaf::Day*> days;
};

// Reads the journal of `dir` into `out`. 2 when `dir` names no directory,
// 1 when a month file cannot be read (the reason is logged), else 0.
int read_journal(const std::string& dir, OpenedJournal& out) {
    if (!dayleaf::is_directory(dir)) {
        std::fprintf(stderr, "dayleaf-cli: %s is no directory\n", dir.c_str());
        return kUsage;
    }
    try {
        out.months = dayleaf::load_all_months_from_disk(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dayleaf-cli: %s\n", e.what());
        return 1;
    }
    for (const auto& [key, month] : out.months) {
        // Days without content are left out, so the search and the statistics work on the filled
        // ones only.
        for (const auto& [number, day] : month->days()) {
            if (!day->empty())
                out.days.push_back(day.get());
        }
    }
    return 0;
}

// Writes by length and adds the line feed, so the text may hold any byte.
void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

int cmd_search(Args args) {
    // The form is fixed: option, directory, query. A query of several words must arrive as one
    // argument, so the shell needs quotes around it.
    if (args.size() != 3 || std::string_view(args[0]) != "--journal")
        return kUsage;
    OpenedJournal journal;
    // A status other than 0 has already been explained on standard error and is passed on
    // unchanged.
    if (int status = read_journal(args[1], journal))
        return status;
    dayleaf::SearchQuery query = dayleaf::parse_search_query(args[2]);
    for (const auto& [date, snippets] :
         dayleaf::search_days(journal.days, query.text, query.tags)) {
        // A day with three snippets gives three lines with the same date, cut from the text by a
        // tab for use in scripts. No hit prints nothing and still returns 0.
        for (const std::string& snippet : snippets)
            print_line(date + "\t" + dayleaf::snippet_plain(snippet, kHitOpen, kHitClose));
    }
    return 0;
}

int cmd_stats(Args args) {
    std::optional<std::string> dir;
    std::optional<std::string> date_text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--journal" && i + 1 < args.size() && !dir) {
            dir = args[++i];
        } else if (a == "--date" && i + 1 < args.size() && !date_text) {
            date_text = args[++i];
        } else {
            return kUsage;
        }
    }
    if (!dir)
        return kUsage;
    std::optional<dayleaf::Date> date;
    if (date_text) {
        // The date is checked before the journal is read, so a mistyped one is reported without
        // loading all the months.
        date = dayleaf::get_date_from_date_string(*date_text);
        if (!date) {
            std::fprintf(stderr, "dayleaf-cli: %s is no date YYYY-MM-DD\n", date_text->c_str());
            return kUsage;
        }
    }
    OpenedJournal journal;
    if (int status = read_journal(*dir, journal))
        return status;
    dayleaf::JournalCounts counts;
    // The counts are filled from the same days that the statistics get, and must be filled before
    // the rows are made.
    counts.update(journal.days);
    dayleaf::StatisticsRows rows = dayleaf::JournalStatistics(journal.days, counts).overall_pairs();
    if (date) {
        // A day the journal does not hold counts as an empty one.
        dayleaf::Month empty_month(date->year, date->month);
        // Starts on the empty day and moves to the journal's own if there is one. empty_month
        // lives to the end of this block, so the pointer stays valid while day_pairs reads it.
        const dayleaf::Day* day = &empty_month.get_day(date->day);
        auto month = journal.months.find(dayleaf::format_year_and_month(date->year, date->month));
        // Both the month and the day are tested before at() is called, since it throws for a
        // missing key.
        if (month != journal.months.end() && month->second->days().count(date->day))
            day = month->second->days().at(date->day).get();
        // The journal's rows, an empty line, the day's rows.
        for (const auto& [label, value] : rows)
            print_line(label + ": " + value);
        print_line("");
        // The journal's rows are already printed, so the variable is reused and the loop after
        // this block prints the day's rows. Without --date that loop prints the journal's.
        rows = dayleaf::JournalStatistics::day_pairs(*day);
    }
    for (const auto& [label, value] : rows)
        print_line(label + ": " + value);
    return 0;
}

// A zip archive of a journal directory, as the window's backup writes it.
int cmd_backup(Args args) {
    std::optional<std::string> journal;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--journal" && i + 1 < args.size() && !journal) {
            journal = args[++i];
        } else if (a == "--output" && i + 1 < args.size() && !output) {
            output = args[++i];
        } else {
            return kUsage;
        }
    }
    if (!journal)
        return kUsage;
    // The absolute path serves for the test, the title and the archive, while the message below
    // shows the path as the user typed it.
    const std::string directory = dayleaf::abspath(*journal);
    if (!dayleaf::is_directory(directory)) {
        std::fprintf(stderr, "dayleaf-cli backup: not a directory: %s\n", journal->c_str());
        return kUsage;
    }
    // Without --output the name is built from the journal's title and today's date. A relative
    // name is made absolute too, so the path printed at the end still fits after a change of
    // directory.
    const std::string archive = dayleaf::abspath(
        output ? *output
               : dayleaf::get_backup_file_name(dayleaf::get_journal_title(directory),
                                               dayleaf::Date::today()));
    try {
        dayleaf::write_archive(archive, dayleaf::get_backup_files(directory), directory);
    } catch (const dayleaf::BackupError& e) {
        std::fprintf(stderr, "dayleaf-cli backup: the backup could not be written: %s\n", e.what());
        return 1;
    }
    // The path goes to standard output only after the archive is written, so a script can take it
    // from there; failures go to standard error.
    std::printf("%s\n", archive.c_str());
    return 0;
}

// usage holds the text after the program's name. run gets the arguments after the subcommand's
// name and returns the exit status, where kUsage also asks main to print that usage line.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(Args);
};

// The order here is the order of the full usage listing. A new subcommand needs only its function
// and an entry in this table.
constexpr Command kCommands[] = {
    {"convert", "convert TARGET [--engine] [--toc] [--header TEXT]... [--data-dir DIR]",
     cmd_convert},
    {"pango", "pango", cmd_pango},
    {"from-pango", "from-pango", cmd_from_pango},
    {"help-document", "help-document", cmd_help_document},
    {"example-content", "example-content", cmd_example_content},
    {"export",
     "export --journal DIR --format txt|html|tex [--from DATE] [--to DATE] "
     "[--content text|tags|both] [--tags TAG,...] [--output FILE]",
     cmd_export},
    {"search", "search --journal DIR QUERY", cmd_search},
    {"stats", "stats --journal DIR [--date YYYY-MM-DD]", cmd_stats},
    {"backup", "backup --journal DIR [--output FILE.zip]", cmd_backup},
};

// A null pointer prints the lines of all commands. Otherwise the entry is found by its address, so
// only must point into kCommands and not at a copy.
void print_usage(const Command* only, FILE* to = stderr) {
    for (const Command& c : kCommands) {
        if (only && only != &c)
            continue;
        // A string_view need not end in a null byte, so its length is passed as the precision,
        // which printf takes as an int.
        std::fprintf(to, "usage: dayleaf-cli %.*s\n", static_cast<int>(c.usage.size()),
                     c.usage.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output carries the documents; warnings and errors of the
    // conversion go to standard error.
    dayleaf::log::set_sink(
        [](std::string_view record) { std::fwrite(record.data(), 1, record.size(), stderr); });
    dayleaf::log::set_level(dayleaf::log::kWarning);
    // The span keeps the program's name at index 0, so the subcommand is at 1 and its own
    // arguments start at 2.
    Args all(argv, static_cast<std::size_t>(argc));
    if (all.size() < 2) {
        print_usage(nullptr);
        return kUsage;
    }
    // Help that was asked for goes to standard output with status 0, while usage after a mistake
    // goes to standard error with status 2. Only the first argument is tested here; export reads
    // its own --help.
    if (std::string_view(all[1]) == "--help") {
        print_usage(nullptr, stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (c.name == all[1]) {
            // The size test above makes subspan(2) valid; with no further arguments it is an empty
            // span.
            int status = c.run(all.subspan(2));
            if (status == kUsage)
                print_usage(&c);
            return status;
        }
    }
    // No name matched, so the usage of all the subcommands is shown.
    print_usage(nullptr);
    return kUsage;
}
