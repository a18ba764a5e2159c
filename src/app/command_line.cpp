/*
 * Turns the argument list into either settings for the start or a finished answer with exit status
 * and output text. Nothing is printed here: a set exit_status tells the caller to print and end.
 * One pass from left to right decides, so help, version or a --date without value ends it at once,
 * while unrecognized arguments are collected and reported after the last one.
 */
#include "app/command_line.h"

#include "app/info.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// Column where the help texts of the arguments start.
constexpr std::size_t kHelpColumn = 15;

// One argument's entry: its name, then its help with every line of a
// multi-line help indented to the help column.
std::string help_entry(const std::string& name, const std::string& help) {
    // Pads the name to the help column: "  journal" has 9 characters and gets 6 spaces to reach
    // 15. A name that reaches the column still gets one space. Blank lines inside the help stay
    // empty, without trailing spaces.
    std::string out = "  " + name;
    out.append(out.size() < kHelpColumn ? kHelpColumn - out.size() : 1, ' ');
    std::string body = help;
    if (!body.empty() && body.back() == '\n')
        body.pop_back();
    bool first = true;
    for (const std::string& line : unicode::split(body, "\n")) {
        if (!first) {
            out += '\n';
            if (!line.empty())
                out.append(kHelpColumn, ' ');
        }
        out += line;
        first = false;
    }
    return out + "\n";
}

bool looks_like_option(const std::string& arg) {
    // A lone "-" and anything like "-5" count as values, so they can name a journal or follow
    // --date.
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

CommandLineResult fail(const std::string& prog, const std::string& message) {
    CommandLineResult r;
    r.exit_status = 2;
    r.err = usage_line(prog) + prog + ": error: " + message + "\n";
    return r;
}

}  // namespace

std::string usage_line(const std::string& prog) {
    return "usage: " + prog + " [-h] [--version] [--date DATE] [journal]\n";
}

std::string help_text(const std::string& prog) {
    std::string out = usage_line(prog) + "\n" + info::comments();
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += "\n" + std::string(_("positional arguments:")) + "\n";
    out += help_entry("journal", info::journal_path_help());
    out += "\n" + std::string(_("options:")) + "\n";
    out += help_entry("-h, --help", _("show this help message and exit"));
    out += help_entry("--version", _("show program's version number and exit"));
    out += help_entry("--date DATE", _("load specified date (format: YYYY-MM-DD)"));
    return out;
}

CommandLineResult parse_command_line(const std::vector<std::string>& argv) {
    const std::string prog = argv.empty() ? info::program_name : basename(argv[0]);
    CommandLineResult result;
    std::vector<std::string> unrecognized;
    bool only_positionals = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (!only_positionals && arg == "--") {
            only_positionals = true;
        } else if (!only_positionals && (arg == "-h" || arg == "--help")) {
            CommandLineResult r;
            r.exit_status = 0;
            // Wins over unknown arguments seen earlier: "--bogus --help" prints the help with
            // status 0.
            r.out = help_text(prog);
            return r;
        } else if (!only_positionals && arg == "--version") {
            CommandLineResult r;
            r.exit_status = 0;
            r.out = std::string(info::program_name) + " " + info::version + "\n";
            return r;
        } else if (!only_positionals && arg.rfind("--date=", 0) == 0) {
            // "--date=" is accepted with an empty value, unlike a bare --date at the end. The
            // date's format is not checked here, and a repeated --date replaces the earlier one.
            result.args.start_date = arg.substr(7);
        } else if (!only_positionals && arg == "--date") {
            // The bounds test comes first, so argv is not read past its end.
            if (i + 1 >= argv.size() || looks_like_option(argv[i + 1])) {
                return fail(prog, "argument --date: expected one argument");
            }
            // Steps over the value, which would otherwise be taken as the journal in the next
            // round.
            result.args.start_date = argv[++i];
        } else if (!result.args.journal && (only_positionals || !looks_like_option(arg))) {
            result.args.journal = arg;
        } else {
            // An unknown option, or a second journal.
            unrecognized.push_back(arg);
        }
    }
    // For "dayleaf a b -x" the journal is "a" and the message lists "b -x".
    if (!unrecognized.empty()) {
        return fail(prog, "unrecognized arguments: " + unicode::join(unrecognized, " "));
    }
    return result;
}

}  // namespace dayleaf
