// dayleaf-cli: a small companion program for scripting. Each subcommand is one
// function with its own usage line; main() only dispatches.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "journal/example_content.h"
#include "journal/help.h"
#include "markup/markup.h"
#include "markup/pango_markup.h"
#include "quillmark/quillmark.h"
#include "util/log.h"
#include "util/unicode.h"

namespace {

using Args = std::span<char* const>;

// Returned by a subcommand whose arguments were wrong.
constexpr int kUsage = 2;

std::string read_stdin() {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// Standard input as body lines: cut at line feeds, the final line feed ending
// the last line rather than starting an empty one.
std::vector<std::string> body_lines(const std::string& text) {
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
    h.resize(3);
    return dayleaf::unicode::join(qm::convert_document(body, h, config), "\n");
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
            toc = true;
        } else if (a == "--header" && i + 1 < args.size() && headers.size() < 3) {
            headers.emplace_back(args[++i]);
        } else if (a == "--data-dir" && i + 1 < args.size() && !data_dir) {
            data_dir = args[++i];
        } else {
            return kUsage;
        }
    }
    std::string input = read_stdin();
    std::string document;
    int status = 0;
    if (engine) {
        try {
            document = convert_with_engine(body_lines(input), target, toc, headers);
        } catch (const dayleaf::quillmark::error& e) {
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
        if (!headers.empty())
            headers.resize(3);
        const std::string dir = data_dir ? *data_dir : std::filesystem::current_path().string();
        document = dayleaf::markup::convert(input, target, dir, headers, options);
    }
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fputc('\n', stdout);
    return status;
}

// Each line of standard input through `convert`, one result per line.
int each_line(Args args, std::string (*convert)(const std::string&)) {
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
    return each_line(
        args, [](const std::string& line) { return dayleaf::markup::convert_to_pango(line); });
}

int cmd_from_pango(Args args) {
    return each_line(args, dayleaf::markup::convert_from_pango);
}

int cmd_help_document(Args args) {
    if (!args.empty())
        return kUsage;
    const std::string doc = dayleaf::get_help_text(dayleaf::help_text("dayleaf"));
    std::fwrite(doc.data(), 1, doc.size(), stdout);
    return 0;
}

int cmd_example_content(Args args) {
    if (!args.empty())
        return kUsage;
    bool first = true;
    for (const dayleaf::DayContent& day : dayleaf::example_content()) {
        if (!first)
            std::fputs("####################\n", stdout);
        first = false;
        std::fwrite(day.text.data(), 1, day.text.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(Args);
};

constexpr Command kCommands[] = {
    {"convert", "convert TARGET [--engine] [--toc] [--header TEXT]... [--data-dir DIR]",
     cmd_convert},
    {"pango", "pango", cmd_pango},
    {"from-pango", "from-pango", cmd_from_pango},
    {"help-document", "help-document", cmd_help_document},
    {"example-content", "example-content", cmd_example_content},
};

void print_usage(const Command* only) {
    for (const Command& c : kCommands) {
        if (only && only != &c)
            continue;
        std::fprintf(stderr, "usage: dayleaf-cli %.*s\n", static_cast<int>(c.usage.size()),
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
    Args all(argv, static_cast<std::size_t>(argc));
    if (all.size() < 2) {
        print_usage(nullptr);
        return kUsage;
    }
    for (const Command& c : kCommands) {
        if (c.name == all[1]) {
            int status = c.run(all.subspan(2));
            if (status == kUsage)
                print_usage(&c);
            return status;
        }
    }
    print_usage(nullptr);
    return kUsage;
}
