/*
 * Checks what parse_command_line makes of an argument vector whose first element is the program.
 * Accepted arguments fill args and leave exit_status empty without any text; errors give status 2
 * with the usage line and a message in err; version and help give status 0 with their text in out.
 * The texts are compared whole, so a change of wording or spacing shows up here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace dayleaf {
namespace {

const std::string kUsage = "usage: dayleaf [-h] [--version] [--date DATE] [journal]\n";

TEST(CommandLine, AcceptedArguments) {
    struct Case {
        std::vector<std::string> argv;
        std::optional<std::string> journal;
        std::optional<std::string> date;
    };
    // Both spellings of the option work, and of two dates the last wins: 1 and then 2 gives "2".
    // After "--" a name beginning with dashes is the journal, and a lone "-" is a journal name
    // too.
    const Case cases[] = {
        {{"dayleaf"}, std::nullopt, std::nullopt},
        {{"dayleaf", "diary"}, "diary", std::nullopt},
        {{"dayleaf", "--date", "2024-5-1"}, std::nullopt, "2024-5-1"},
        {{"dayleaf", "--date=2024-05-01", "/j"}, "/j", "2024-05-01"},
        {{"dayleaf", "/j", "--date", "x"}, "/j", "x"},  // checked later, at start-up
        {{"dayleaf", "--date", "1", "--date", "2"}, std::nullopt, "2"},
        {{"dayleaf", "--", "--weird-dir"}, "--weird-dir", std::nullopt},
        {{"dayleaf", "-"}, "-", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = parse_command_line(c.argv);
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
        EXPECT_FALSE(r.exit_status.has_value()) << r.err;
        EXPECT_EQ(r.args.journal, c.journal);
        EXPECT_EQ(r.args.start_date, c.date);
        // Joined so that one comparison shows both texts to be empty.
        EXPECT_EQ(r.out + r.err, "");
    }
}

TEST(CommandLine, Errors) {
    struct Case {
        std::vector<std::string> argv;
        std::string error;
    };
    // Unknown arguments are gathered into one message: in the second case j is taken as the
    // journal, while -x and --y are reported together. An option is not accepted as the value of
    // --date, so --version after it gives an error and not the version.
    const Case cases[] = {
        {{"dayleaf", "--frobnicate"}, "unrecognized arguments: --frobnicate"},
        {{"dayleaf", "-x", "j", "--y"}, "unrecognized arguments: -x --y"},
        {{"dayleaf", "one", "two"}, "unrecognized arguments: two"},
        {{"dayleaf", "--date"}, "argument --date: expected one argument"},
        {{"dayleaf", "--date", "--version"}, "argument --date: expected one argument"},
    };
    for (const auto& c : cases) {
        auto r = parse_command_line(c.argv);
        EXPECT_EQ(r.exit_status, 2) << c.error;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kUsage + "dayleaf: error: " + c.error + "\n");
    }
}

TEST(CommandLine, VersionAndHelpAnswerAtOnce) {
    // The unknown argument after --version is not reported, since the version is answered as soon
    // as its option is reached.
    auto version = parse_command_line({"/usr/bin/dayleaf", "--version", "--bogus"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "Dayleaf 2.42\n");
    EXPECT_EQ(version.err, "");

    for (const char* flag : {"-h", "--help"}) {
        // The flag also works after the journal, and the directory in the program's path does not
        // show up in the help.
        auto help = parse_command_line({"build/dayleaf", "diary", flag});
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.out, help_text("dayleaf"));
    }
}

TEST(CommandLine, HelpKeepsTheLineBreaksOfItsTexts) {
    const std::string expected =
        "usage: dayleaf [-h] [--version] [--date DATE] [journal]\n"
        "\n"
        "Dayleaf is a modern desktop journal. It lets you format, tag and\n"
        "search your entries. You can also add pictures, links and customizable\n"
        "templates, spell check your notes, and export to plain text, HTML or\n"
        "Latex.\n"
        "\n"
        "positional arguments:\n"
        "  journal      (optional) Specify the directory storing the journal data.\n"
        "               The journal argument can be one of the following:\n"
        "                - An absolute path (e.g. /home/username/myjournal)\n"
        "                - A relative path (e.g. ../dir/myjournal)\n"
        "                - The name of a directory under $HOME/.dayleaf/ (e.g. myjournal)\n"
        "\n"
        "               If the journal argument is omitted then the last session's journal\n"
        "               path will be used. At the first program start, this defaults to\n"
        "               \"$HOME/.dayleaf/data\".\n"
        "\n"
        "options:\n"
        "  -h, --help   show this help message and exit\n"
        "  --version    show program's version number and exit\n"
        "  --date DATE  load specified date (format: YYYY-MM-DD)\n";
    EXPECT_EQ(help_text("dayleaf"), expected);
}

}  // namespace
}  // namespace dayleaf
