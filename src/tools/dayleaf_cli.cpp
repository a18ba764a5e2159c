// dayleaf-cli: a small companion program for scripting. Each subcommand is one
// function with its own usage line; main() only dispatches.
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/quillmark.h"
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
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--engine") {
            engine = true;
        } else if (a == "--toc") {
            toc = true;
        } else if (a == "--header" && i + 1 < args.size() && headers.size() < 3) {
            headers.emplace_back(args[++i]);
        } else {
            return kUsage;
        }
    }
    // The program's front end is not part of this build yet; until it is,
    // both ways convert with the engine alone.
    (void)engine;
    std::vector<std::string> body = body_lines(read_stdin());
    std::string document;
    int status = 0;
    try {
        document = convert_with_engine(body, target, toc, headers);
    } catch (const dayleaf::quillmark::error& e) {
        document = e.what();  // shown as the document, as the program shows it
    } catch (const std::exception&) {
        document = dayleaf::quillmark::getUnknownErrorMessage();
        status = 1;
    }
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fputc('\n', stdout);
    return status;
}

struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(Args);
};

constexpr Command kCommands[] = {
    {"convert", "convert TARGET [--engine] [--toc] [--header TEXT]...", cmd_convert},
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
