// Exporting the whole thirty-year synthetic journal to HTML, beside a
// baseline measured in the same run: converting the journal's day texts alone
// (joined into one text, one conversion, same options). The export does that
// work plus the day headings, the tag lists, the date formatting and writing
// the file (new copy, flush, rename) as the document is made.
//
//   export_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/exports.h"
#include "journal/day.h"
#include "markup/markup.h"
#include "support/journal_generator.h"
#include "util/log.h"

namespace dayleaf::bench {
namespace {

namespace fs = std::filesystem;

struct Setup {
    std::string root;
    MonthMap months = generate_journal();
    std::vector<const Day*> days = non_empty_days(months);
    std::string texts;
    std::size_t html_bytes = 0;

    Setup() {
        std::string templ = (fs::temp_directory_path() / "dayleaf-bench-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        for (const Day* day : days)
            texts += day->text() + "\n\n";
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Setup* g_setup = nullptr;

ExportChoice all_days() {
    ExportChoice choice;
    choice.date_format = "%A, %x";
    return choice;
}

void BM_ExportHtml(benchmark::State& state) {
    Setup& s = *g_setup;
    const std::string path = s.root + "/export.html";
    // As the window and the command line export: the document goes to the
    // file as it is made.
    for (auto _ : state)
        write_export(path, s.days, all_days(), "html", s.root, "sans-serif");
    s.html_bytes = fs::file_size(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.texts.size()));
}

// The export's three steps on their own, to tell where its time goes:
// gathering the days' markup, converting it, writing the file.
void BM_ExportHtml_Gather(benchmark::State& state) {
    Setup& s = *g_setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(get_export_markup(s.days, all_days(), "html"));
}

void BM_ExportHtml_Convert(benchmark::State& state) {
    Setup& s = *g_setup;
    const std::string markup = get_export_markup(s.days, all_days(), "html");
    for (auto _ : state) {
        markup::Options options{{"toc", "0"}, {"font", "sans-serif"}};
        benchmark::DoNotOptimize(markup::convert(markup, "html", s.root, {}, options));
    }
}

void BM_ExportHtml_Write(benchmark::State& state) {
    Setup& s = *g_setup;
    const std::string html = get_export_string(s.days, all_days(), "html", s.root, "sans-serif");
    const std::string path = s.root + "/written.html";
    for (auto _ : state)
        write_whole_file(path, html);
}

void BM_ExportHtml_Baseline_ConvertTexts(benchmark::State& state) {
    Setup& s = *g_setup;
    for (auto _ : state) {
        markup::Options options{{"toc", "0"}, {"font", "sans-serif"}};
        benchmark::DoNotOptimize(markup::convert(s.texts, "html", s.root, {}, options));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.texts.size()));
}

BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportHtml_Baseline_ConvertTexts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportHtml_Gather)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ExportHtml_Convert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ExportHtml_Write)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class Collector : public benchmark::ConsoleReporter {
  public:
    // With --benchmark_repetitions, the median of the repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                ms[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu_ms[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
    std::map<std::string, double> cpu_ms;
};

}  // namespace
}  // namespace dayleaf::bench

int main(int argc, char** argv) {
    using namespace dayleaf::bench;
    // Every run as in a program that exports once: memory of 128 kB and more
    // comes fresh from the system each time. Left to itself, the allocator
    // moves that limit with what was freed last, so that a buffer of some
    // size is new memory in one run and memory kept from the run before in
    // the next, on one side of the comparison and not on the other, by
    // where the size falls against the limit of the moment.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    dayleaf::log::set_sink([](std::string_view) {});
    Setup setup;
    g_setup = &setup;
    std::printf("Synthetic journal: %zu days, %.1f MB of day text\n", setup.days.size(),
                setup.texts.size() / 1e6);

    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    const char* name = "BM_ExportHtml";
    const char* base = "BM_ExportHtml_Baseline_ConvertTexts";
    if (c.ms.count(name) && c.ms.count(base)) {
        std::printf("\nSummary (baseline measured in this run)\n");
        std::printf(
            "export to html  %8.1f ms (cpu %8.1f)  convert day texts alone %8.1f ms (cpu %8.1f)"
            "  %5.2fx wall, %5.2fx cpu  (goal <= 1.3x cpu) %s; %.1f MB of HTML\n",
            c.ms.at(name), c.cpu_ms.at(name), c.ms.at(base), c.cpu_ms.at(base),
            c.ms.at(name) / c.ms.at(base), c.cpu_ms.at(name) / c.cpu_ms.at(base),
            c.cpu_ms.at(name) / c.cpu_ms.at(base) <= 1.3 ? "holds" : "MISSED",
            setup.html_bytes / 1e6);
        const char* steps[] = {"BM_ExportHtml_Gather", "BM_ExportHtml_Convert",
                               "BM_ExportHtml_Write"};
        if (c.cpu_ms.count(steps[0]) && c.cpu_ms.count(steps[1]) && c.cpu_ms.count(steps[2])) {
            std::printf(
                "  its steps (cpu): gathering %.1f ms, converting %.1f ms (%.2fx the day texts "
                "alone), writing %.1f ms\n",
                c.cpu_ms.at(steps[0]), c.cpu_ms.at(steps[1]),
                c.cpu_ms.at(steps[1]) / c.cpu_ms.at(base), c.cpu_ms.at(steps[2]));
        }
    }
    return 0;
}
