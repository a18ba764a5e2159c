// Converter throughput on the day texts of a synthetic thirty-year journal, for
// each target, beside the CommonMark reference converter (the `cmark`
// program) converting Markdown of the same size in the same run.
//
//   build/bench/quillmark_bench [--benchmark_filter=...]
//
// The journal is the shared synthetic journal (bench/support); the Markdown
// for cmark comes from a small generator of our own with the same kinds of
// content (titles, marks, hashtags, links, lists, tables, quotes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "journal/day.h"
#include "quillmark/quillmark.h"
#include "support/journal_generator.h"
#include "util/unicode.h"

extern char** environ;

namespace {

namespace qm = dayleaf::quillmark;

constexpr int kDays = 30 * 365 + 8;

class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    uint64_t s_;
};

const char* const kWords[] = {
    "morning", "walk",    "river",   "coffee",  "letter",   "garden",   "rain",    "friend",
    "train",   "meeting", "book",    "evening", "dinner",   "mountain", "quiet",   "bright",
    "window",  "music",   "market",  "bread",   "children", "school",   "office",  "project",
    "idea",    "weekend", "summer",  "winter",  "autumn",   "spring",   "lake",    "forest",
    "bicycle", "kitchen", "phone",   "doctor",  "travel",   "city",     "street",  "sunlight",
    "tired",   "happy",   "long",    "short",   "slow",     "early",    "late",    "wrote",
    "read",    "cooked",  "visited", "talked",  "finished", "started",  "planned", "über",
    "café",    "naïve",   "straße",  "and",     "the",      "with",     "after",   "before",
    "for",     "of",      "a",
};

enum class Dialect { quillmark, markdown };

std::string word(Rng& r) {
    return kWords[r.below(static_cast<int>(std::size(kWords)))];
}

std::string sentence(Rng& r, Dialect d) {
    std::string out;
    int n = 8 + r.below(9);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        std::string w = word(r);
        int roll = r.below(100);
        bool q = d == Dialect::quillmark;
        if (roll < 6) {
            out += q ? "**" + w + "**" : "**" + w + "**";
        } else if (roll < 9) {
            out += q ? "//" + w + "//" : "*" + w + "*";
        } else if (roll < 11) {
            out += q ? "``" + w + "``" : "`" + w + "`";
        } else if (roll < 14) {
            out += "#" + w;
        } else if (roll < 15) {
            out += "https://example.org/" + w;
        } else if (roll < 16) {
            out += q ? "[" + w + " https://example.org/" + w + "]"
                     : "[" + w + "](https://example.org/" + w + ")";
        } else {
            out += w;
        }
    }
    return out + ".";
}

std::string day(Rng& r, Dialect d) {
    bool q = d == Dialect::quillmark;
    std::string out;
    if (r.chance(30)) {
        std::string t = word(r) + " " + word(r);
        out += q ? "= " + t + " =\n\n" : "# " + t + "\n\n";
    }
    int paras = 1 + r.below(4);
    for (int p = 0; p < paras; ++p) {
        int lines = 1 + r.below(4);
        for (int l = 0; l < lines; ++l)
            out += sentence(r, d) + "\n";
        out += "\n";
        if (r.chance(20)) {
            int items = 2 + r.below(4);
            for (int i = 0; i < items; ++i) {
                out += "- " + word(r) + " " + word(r) + "\n";
                if (r.chance(20))
                    out += "  - " + word(r) + "\n";
            }
            out += "\n";
        }
        if (r.chance(5)) {
            int rows = 2 + r.below(3);
            for (int i = 0; i < rows; ++i) {
                out += (i == 0 && q ? "|| " : "| ") + word(r) + " | " + word(r) + " | " +
                       std::to_string(r.below(100)) + " |\n";
            }
            out += "\n";
        }
        if (r.chance(5))
            out += (q ? "\t" : "> ") + sentence(r, d) + "\n\n";
    }
    return out;
}

std::vector<std::string> journal(Dialect d) {
    Rng r(20240501);
    std::vector<std::string> days;
    days.reserve(kDays);
    for (int i = 0; i < kDays; ++i)
        days.push_back(day(r, d));
    return days;
}

struct Corpus {
    std::vector<std::vector<std::string>> days;  // body lines of each day
    std::size_t bytes = 0;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus out;
        dayleaf::MonthMap months = dayleaf::bench::generate_journal();
        for (const auto& [key, month] : months) {
            for (const auto& [number, d] : month->days()) {
                if (d->empty())
                    continue;
                out.bytes += d->text().size();
                out.days.push_back(dayleaf::unicode::split(d->text(), "\n"));
            }
        }
        return out;
    }();
    return c;
}

void BM_Convert(benchmark::State& state, const char* target) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        std::size_t out = 0;
        for (const std::vector<std::string>& lines : c.days) {
            qm::Settings config = qm::ConfigMaster()._get_defaults();
            config.set("target", std::string(target));
            config.set("outfile", std::string(qm::MODULEOUT));
            for (const std::string& l : qm::convert_document(lines, {}, config))
                out += l.size();
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.bytes));
}
BENCHMARK_CAPTURE(BM_Convert, html, "html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, tex, "tex")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, txt, "txt")->Unit(benchmark::kMillisecond);

// The same journal in Markdown, cut or padded to the size of the Quillmark
// journal, converted by one run of the cmark program.
void BM_CmarkBaseline(benchmark::State& state) {
    const Corpus& c = corpus();
    std::string md;
    for (const std::string& text : journal(Dialect::markdown))
        md += text;
    while (md.size() < c.bytes)
        md += md.substr(0, c.bytes - md.size());
    md.resize(c.bytes);
    std::string path = "/tmp/quillmark_bench_" + std::to_string(getpid()) + ".md";
    std::ofstream(path, std::ios::binary) << md;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char prog[] = "cmark";
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    char* argv[] = {prog, file.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        struct rusage usage {};
        if (posix_spawnp(&pid, prog, &actions, nullptr, argv, environ) != 0 ||
            wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cmark could not be run (Debian package cmark)");
            break;
        }
        // The child's processor time, comparable with the CPU time of the
        // converter benchmarks on a machine that is busy with other work.
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_CmarkBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
