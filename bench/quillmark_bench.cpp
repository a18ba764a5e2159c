// Converter speed and memory through the program's front end, beside the
// CommonMark reference converter (the `cmark` program, Debian package cmark)
// converting the Markdown twin of the same text in the same run.
//
//   quillmark_bench [benchmark options]   (default: 5 repetitions, interleaved)
//   quillmark_bench --write-twins DIR     writes the twin texts and long lines
//
// Both sides are whole programs reading a file on standard input and writing
// the document to /dev/null: `dayleaf-cli convert TARGET` (the front end with
// its filters, as the program converts a day) and `cmark -t FORMAT`. Times are
// the children's processor time (user + system), which a busy machine
// disturbs far less than the wall clock; memory is their peak resident size.
//
// The twins (bench/support/twin_text.h) are generated together, so that they
// hold the same words and only the marks are spelled differently: a diary of
// paragraphs, and days heavy in lists, tables and links. Each target is held
// against cmark's HTML renderer, its fastest; LaTeX and CommonMark output of
// cmark are printed beside it for tex and txt.
//
// Long lines: one line of 2 MB made of web addresses, of named links or of
// e-mail addresses, through the front end; its cost per MB is held against
// the diary twin's cost per MB for the same target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/twin_text.h"

extern char** environ;

namespace dayleaf::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTwinBytes = 16u << 20;
constexpr std::size_t kLongLineBytes = 2u << 20;

const char* const kTargets[] = {"html", "tex", "txt"};
// cmark's renderer nearest to each target.
const char* cmark_format(const std::string& target) {
    return target == "html" ? "html" : target == "tex" ? "latex" : "commonmark";
}

std::string repeat_to(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

struct Inputs {
    std::string dir;
    // name -> (path, bytes)
    std::map<std::string, std::pair<std::string, std::size_t>> files;

    void write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        files[name] = {path, text.size()};
    }

    explicit Inputs(std::string directory) : dir(std::move(directory)) {
        fs::create_directories(dir);
        TwinPair diary = make_twins(TwinKind::diary, kTwinBytes);
        write("diary.txt", diary.quillmark);
        write("diary.md", diary.markdown);
        TwinPair structured = make_twins(TwinKind::structured, kTwinBytes);
        write("structured.txt", structured.quillmark);
        write("structured.md", structured.markdown);
        write("addresses.txt", repeat_to("http://example.org/page ", kLongLineBytes) + "\n");
        write("named-links.txt", repeat_to("[home http://example.org/] ", kLongLineBytes) + "\n");
        write("mail-addresses.txt", repeat_to("ann@example.org ", kLongLineBytes) + "\n");
        // The program's start and end with nothing to convert.
        write("empty.txt", "");
    }
};

Inputs* g_inputs = nullptr;

struct Child {
    double cpu_seconds = 0;
    long peak_kb = 0;
    bool ok = false;
};

// Runs a program with `input` on standard input and its output thrown away.
Child run(const std::vector<std::string>& args, const std::string& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    pid_t pid = 0;
    int status = 0;
    struct rusage usage {};
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
        wait4(pid, &status, 0, &usage) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        c.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        c.peak_kb = usage.ru_maxrss;
        c.ok = true;
    }
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

void measure(benchmark::State& state, const std::vector<std::string>& args,
             const std::string& file) {
    const auto& [path, bytes] = g_inputs->files.at(file);
    long peak = 0;
    for (auto _ : state) {
        Child c = run(args, path);
        if (!c.ok) {
            state.SkipWithError((args[0] + " could not be run").c_str());
            return;
        }
        state.SetIterationTime(c.cpu_seconds);
        peak = std::max(peak, c.peak_kb);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_FrontEnd(benchmark::State& state, std::string file, std::string target) {
    measure(state, {DAYLEAF_CLI, "convert", target}, file);
}

void BM_Cmark(benchmark::State& state, std::string file, std::string format) {
    measure(state, {"cmark", "-t", format}, file);
}

void register_benchmarks() {
    auto add = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    for (const char* pair : {"diary", "structured"}) {
        for (const char* target : kTargets) {
            add(benchmark::RegisterBenchmark(
                (std::string("FrontEnd/") + pair + "/" + target).c_str(), BM_FrontEnd,
                std::string(pair) + ".txt", std::string(target)));
        }
        for (const char* format : {"html", "latex", "commonmark"}) {
            add(benchmark::RegisterBenchmark((std::string("Cmark/") + pair + "/" + format).c_str(),
                                             BM_Cmark, std::string(pair) + ".md",
                                             std::string(format)));
        }
    }
    for (const char* line : {"addresses", "named-links", "mail-addresses"}) {
        for (const char* target : kTargets) {
            add(benchmark::RegisterBenchmark(
                (std::string("LongLine/") + line + "/" + target).c_str(), BM_FrontEnd,
                std::string(line) + ".txt", std::string(target)));
        }
    }
    for (const char* target : kTargets) {
        add(benchmark::RegisterBenchmark((std::string("Start/empty/") + target).c_str(),
                                         BM_FrontEnd, std::string("empty.txt"),
                                         std::string(target)));
    }
}

// Medians (or single runs) by benchmark name: processor seconds per run and
// peak memory.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!run.error_occurred && (median || single)) {
                std::string name = run.run_name.function_name;
                seconds[name] = run.GetAdjustedRealTime() / 1e3;
                auto peak = run.counters.find("peak_MiB");
                if (peak != run.counters.end())
                    peak_mib[name] = peak->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> peak_mib;
};

double mb_per_s(const Collector& c, const std::string& name, const std::string& file) {
    return g_inputs->files.at(file).second / 1e6 / c.seconds.at(name);
}

void summary(const Collector& c) {
    std::printf(
        "\nSummary: converter through the front end against cmark on twin texts, processor "
        "time, medians of this run\n");
    std::printf("%-11s %-5s %9s %9s   %-12s %9s %9s   %-24s %-24s %s\n", "twins", "target", "MB/s",
                "peak MiB", "cmark", "MB/s", "peak MiB", "speed (goal >= 1.00x)",
                "memory (goal <= 1.00x)", "cmark same kind");
    for (const char* pair : {"diary", "structured"}) {
        for (const char* target : kTargets) {
            std::string ours = std::string("FrontEnd/") + pair + "/" + target;
            std::string html = std::string("Cmark/") + pair + "/html";
            std::string kind = std::string("Cmark/") + pair + "/" + cmark_format(target);
            if (!c.seconds.count(ours) || !c.seconds.count(html))
                continue;
            double our_rate = mb_per_s(c, ours, std::string(pair) + ".txt");
            double base_rate = mb_per_s(c, html, std::string(pair) + ".md");
            double speed = our_rate / base_rate;
            double memory = c.peak_mib.at(ours) / c.peak_mib.at(html);
            std::string kind_ratio = "-";
            if (c.seconds.count(kind)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.2fx vs -t %s",
                              our_rate / mb_per_s(c, kind, std::string(pair) + ".md"),
                              cmark_format(target));
                kind_ratio = buf;
            }
            std::printf(
                "%-11s %-5s %9.1f %9.1f   %-12s %9.1f %9.1f   %5.2fx %-17s %5.2fx %-17s %s\n", pair,
                target, our_rate, c.peak_mib.at(ours), "-t html", base_rate, c.peak_mib.at(html),
                speed, speed >= 1.0 ? "holds" : "MISSED", memory,
                memory <= 1.0 ? "holds" : "MISSED", kind_ratio.c_str());
        }
    }
    // Each run is a whole program: its start (reading its settings and
    // patterns, a few milliseconds) is no part of a text's cost per MB, and
    // weighs eight times more on a 2 MB line than on 16 MB of diary. It is
    // measured in this run on an empty input and taken off both sides; the
    // whole runs' figures are printed beside.
    std::printf(
        "\nLong lines (one line of 2 MB): cost per MB against diary text, same target, the "
        "program's start (an empty input, this run) taken off both\n");
    for (const char* line : {"addresses", "named-links", "mail-addresses"}) {
        for (const char* target : kTargets) {
            std::string name = std::string("LongLine/") + line + "/" + target;
            std::string diary = std::string("FrontEnd/diary/") + target;
            std::string start = std::string("Start/empty/") + target;
            if (!c.seconds.count(name) || !c.seconds.count(diary) || !c.seconds.count(start))
                continue;
            auto mb = [](const std::string& file) { return g_inputs->files.at(file).second / 1e6; };
            const double base = c.seconds.at(start);
            const double per_mb = (c.seconds.at(name) - base) / mb(std::string(line) + ".txt");
            const double diary_per_mb = (c.seconds.at(diary) - base) / mb("diary.txt");
            const double ratio = per_mb / diary_per_mb;
            const double whole = (c.seconds.at(name) / mb(std::string(line) + ".txt")) /
                                 (c.seconds.at(diary) / mb("diary.txt"));
            std::printf(
                "%-15s %-5s %7.1f ms/MB  diary %7.1f ms/MB  %5.2fx (goal <= 3x) %-6s  start %4.1f "
                "ms; whole runs %5.2fx\n",
                line, target, per_mb * 1e3, diary_per_mb * 1e3, ratio,
                ratio <= 3.0 ? "holds" : "MISSED", base * 1e3, whole);
        }
    }
}

}  // namespace
}  // namespace dayleaf::bench

int main(int argc, char** argv) {
    using namespace dayleaf::bench;
    if (argc == 3 && std::strcmp(argv[1], "--write-twins") == 0) {
        Inputs inputs(argv[2]);
        for (const auto& [name, file] : inputs.files)
            std::printf("%s: %zu bytes\n", file.first.c_str(), file.second);
        return 0;
    }
    // Repetitions, interleaved, unless asked otherwise: a shared machine's
    // load changes from second to second.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool has_reps = false;
    for (int i = 1; i < argc; ++i)
        has_reps = has_reps || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!has_reps) {
        args.push_back(reps.data());
        args.push_back(interleave.data());
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    std::string templ =
        (std::filesystem::temp_directory_path() / "dayleaf-qm-bench-XXXXXX").string();
    Inputs inputs(::mkdtemp(templ.data()));
    g_inputs = &inputs;
    register_benchmarks();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    summary(collector);
    std::error_code ec;
    std::filesystem::remove_all(inputs.dir, ec);
    benchmark::Shutdown();
    return 0;
}
