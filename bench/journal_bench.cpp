// Benchmarks of the journal's data paths on a thirty-year synthetic journal,
// each beside a baseline measured in the same run, and a summary of the ratios:
//   opening (load_all_months_from_disk)   vs raw libyaml parsing of the files
//   saving one edited month (the protocol) vs a durable replace of the same text
//   search for a word and for a tag        vs one case-insensitive scan
//   search + filling the result list       vs one case-insensitive scan
//   get_word_count_dict                    in MB/s of day text
//   cloud rebuild after editing one day    vs counting every day from scratch
//   statistics dialog fill                 vs counting every day from scratch
//   memory after opening                   vs the bytes of day text
//
//   journal_bench [benchmark options]   (on a busy machine, for example
//                                         --benchmark_repetitions=5)
//   journal_bench --write-journal DIR      writes the synthetic journal and exits
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <yaml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/journal.h"
#include "gui/search.h"
#include "journal/day.h"
#include "journal/disk.h"
#include "journal/month_files.h"
#include "journal/search.h"
#include "journal/statistics.h"
#include "journal/word_cloud.h"
#include "journal/word_counts.h"
#include "support/child_output.h"
#include "support/journal_generator.h"
#include "support/quiet_window.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/log.h"
#include "util/regex.h"

namespace dayleaf::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSearchWord = "garden";
constexpr const char* kSearchTag = "work";
constexpr const char* kSavedMonth = "2010-06";

// The synthetic journal on disk and a Journal that opened it.
struct Setup {
    std::string root;
    std::string journal_dir;
    JournalSize size;
    std::size_t file_bytes = 0;
    std::vector<std::string> files;
    Config default_config;
    std::unique_ptr<Filenames> dirs;
    std::unique_ptr<Journal> journal;

    Setup() {
        std::string templ = (fs::temp_directory_path() / "dayleaf-bench-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        journal_dir = root + "/journal";
        {
            MonthMap months = generate_journal();
            size = measure(months);
            file_bytes = write_journal(months, journal_dir);
        }
        for (const JournalFile& f : get_journal_files(journal_dir))
            files.push_back(f.path);

        fs::create_directories(root + "/home/.dayleaf");
        std::ofstream(root + "/home/.dayleaf/configuration.cfg") << "firstStart=0";
        dirs = std::make_unique<Filenames>(
            default_config, FixedDirs::with(root + "/app", root + "/locale", root + "/home"));
        journal =
            std::make_unique<Journal>(default_config, *dirs, CommandLine{journal_dir, "2010-06-15"},
                                      [](Journal&) { return std::make_unique<QuietWindow>(); });
        journal->do_startup();
    }
    ~Setup() {
        journal.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Setup* g_setup = nullptr;

Setup& setup() {
    return *g_setup;
}

// ------------------------------------------------------------------ opening

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        MonthMap months = load_all_months_from_disk(setup().journal_dir);
        benchmark::DoNotOptimize(months);
        // Dropping the journal again is no part of opening it.
        state.PauseTiming();
        months.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup().file_bytes));
}

void BM_Open_Baseline_RawLibyaml(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : setup().files) {
            std::string data = real_disk().read_file(path);
            yaml_parser_t parser;
            yaml_parser_initialize(&parser);
            yaml_parser_set_input_string(
                &parser, reinterpret_cast<const unsigned char*>(data.data()), data.size());
            yaml_event_t event;
            bool done = false;
            while (!done && yaml_parser_parse(&parser, &event)) {
                done = event.type == YAML_STREAM_END_EVENT;
                yaml_event_delete(&event);
            }
            yaml_parser_delete(&parser);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup().file_bytes));
}

// ------------------------------------------------------------------ saving

void BM_SaveMonth(benchmark::State& state) {
    Month& month = *setup().journal->months().at(kSavedMonth);
    Day& day = month.get_day(1);
    std::string original = day.text();
    int round = 0;
    for (auto _ : state) {
        day.set_text(original + (++round % 2 ? "x" : "y"));
        month.set_edited(true);
        write_month(month, setup().journal_dir);
    }
    day.set_text(original);
    month.set_edited(true);
    write_month(month, setup().journal_dir);
}

// The least a durable replace of the same month text costs, in the same
// directory: a new file written and flushed, renamed over the old one, the
// directory flushed.
void BM_SaveMonth_Baseline_DurableReplace(benchmark::State& state) {
    Month& month = *setup().journal->months().at(kSavedMonth);
    std::string bytes = emit_month_content(month.content());
    std::string path = setup().journal_dir + "/durable-replace.txt";
    std::string new_path = setup().journal_dir + "/durable-replace.new.txt";
    real_disk().create_file(path, bytes);
    for (auto _ : state) {
        real_disk().create_file(new_path, bytes);
        real_disk().rename(new_path, path);
        real_disk().sync_directory(setup().journal_dir);
    }
    std::remove(path.c_str());
}

// ------------------------------------------------------------------ searching

std::size_t scan(const std::string& needle) {
    Regex pattern(Regex::escape(needle), kIgnoreCase);
    std::size_t hits = 0;
    for (const auto& [key, month] : setup().journal->months()) {
        for (const auto& [number, day] : month->days())
            hits += pattern.contains(day->text());
    }
    return hits;
}

void BM_SearchWord(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(setup().journal->search(kSearchWord, {}));
}

void BM_SearchTag(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(setup().journal->search("", {kSearchTag}));
}

void BM_Search_Baseline_CaselessScanWord(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scan(kSearchWord));
}

void BM_Search_Baseline_CaselessScanTag(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scan(std::string("#") + kSearchTag));
}

// What a key press in the search box costs with instant search: the query
// parsed, the journal searched and the first rows of the result list made
// (escaped, the hit in bold) in the list's store; the other rows follow
// while the program is idle. With `all`, every row at once.
void search_with_result_list(benchmark::State& state, bool all) {
    for (auto _ : state) {
        GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
        SearchQuery query = parse_search_query(kSearchWord);
        std::size_t next = 0;
        SearchTreeView::fill(store, setup().journal->search(query.text, query.tags), &next,
                             all ? SIZE_MAX : SearchTreeView::FIRST_ROWS);
        benchmark::DoNotOptimize(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr));
        state.PauseTiming();
        g_object_unref(store);
        state.ResumeTiming();
    }
}

void BM_SearchWithResultList(benchmark::State& state) {
    search_with_result_list(state, false);
}

void BM_SearchWithWholeResultList(benchmark::State& state) {
    search_with_result_list(state, true);
}

// ------------------------------------------------------------------ cloud and statistics

// The day edited between two rebuilds, and its text back and forth.
struct EditedDay {
    Day& day = setup().journal->months().at(kSavedMonth)->get_day(3);
    std::string original = day.text();
    int round = 0;
    void edit() { day.set_text(original + (++round % 2 ? " gardening" : " orchards")); }
    ~EditedDay() { day.set_text(original); }
};

CloudFilter cloud_filter() {
    CloudFilter filter;
    filter.set_lists({"filter", "these", "comma", "separated", "words", "and", "#tags"},
                     {"mtv", "spam", "work", "job", "play"});
    return filter;
}

void BM_CloudRebuildAfterEdit(benchmark::State& state) {
    Journal& journal = *setup().journal;
    CloudFilter filter = cloud_filter();
    journal.word_counts(journal.days());
    EditedDay edited;
    for (auto _ : state) {
        state.PauseTiming();
        edited.edit();
        state.ResumeTiming();
        const JournalCounts& counts = journal.word_counts(journal.days());
        CloudContent content = select_cloud_content(counts, filter, 1000);
        benchmark::DoNotOptimize(cloud_page(content, {"sans-serif", "black", "white"}));
    }
}

void BM_StatisticsFill(benchmark::State& state) {
    Journal& journal = *setup().journal;
    journal.word_counts(journal.days());
    EditedDay edited;
    for (auto _ : state) {
        state.PauseTiming();
        edited.edit();
        state.ResumeTiming();
        std::vector<Day*> days = journal.days();
        const JournalCounts& counts = journal.word_counts(days);
        benchmark::DoNotOptimize(JournalStatistics(days, counts).overall_pairs());
        benchmark::DoNotOptimize(JournalStatistics::day_pairs(edited.day));
    }
}

void BM_Cloud_Baseline_FullRecount(benchmark::State& state) {
    std::vector<Day*> days = setup().journal->days();
    for (auto _ : state) {
        JournalCounts counts;
        counts.update(days);
        benchmark::DoNotOptimize(counts.distinct_words());
    }
}

// ------------------------------------------------------------------ word counts

// Counting from scratch: the journal keeps its counts between calls, so a
// fresh set of counts is made every time.
void BM_WordCount(benchmark::State& state) {
    std::vector<Day*> days = setup().journal->days();
    for (auto _ : state) {
        JournalCounts counts;
        counts.update(days);
        benchmark::DoNotOptimize(counts.word_count_dict());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup().size.text_bytes));
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Baseline_RawLibyaml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMonth_Baseline_DurableReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Baseline_CaselessScanWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Baseline_CaselessScanTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithResultList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithWholeResultList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudRebuildAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cloud_Baseline_FullRecount)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ memory

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
            return std::atol(line.c_str() + n + 1);
        }
    }
    return -1;
}

// Runs in a fresh process (this program started again), so that nothing of
// the benchmarks' own memory counts: prints the resident size before opening,
// the peak while opening and the resident size after.
int measure_memory(const std::string& directory) {
    log::set_sink([](std::string_view) {});
    long before = status_kb("VmRSS");
    MonthMap months = load_all_months_from_disk(directory);
    long peak = status_kb("VmHWM");
    long after = status_kb("VmRSS");
    std::printf("%ld %ld %ld\n", before, peak, after);
    return months.empty() ? 1 : 0;
}

struct Memory {
    long before_kb = -1;
    long peak_kb = -1;
    long after_kb = -1;
};

Memory memory_after_opening(const std::string& directory) {
    Memory m;
    std::string out =
        bench::child_output("/proc/self/exe", {"journal_bench", "--measure-memory", directory});
    std::sscanf(out.c_str(), "%ld %ld %ld", &m.before_kb, &m.peak_kb, &m.after_kb);
    return m;
}

// ------------------------------------------------------------------ summary

// Keeps each benchmark's wall-clock and CPU time per iteration, in ms. On a
// busy machine the CPU times compare more fairly; saving waits for the disk,
// so there the wall clock counts.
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

void print_ratio(const Collector& c, const char* what, const std::string& name,
                 const char* baseline, const std::string& base_name, const char* goal) {
    if (!c.ms.count(name) || !c.ms.count(base_name))
        return;
    double wall = c.ms.at(name);
    double base_wall = c.ms.at(base_name);
    double cpu = c.cpu_ms.at(name);
    double base_cpu = c.cpu_ms.at(base_name);
    std::printf(
        "%-15s %8.2f ms (cpu %7.2f)  %-26s %8.2f ms (cpu %7.2f)  %5.2fx wall, %5.2fx cpu"
        "  (goal %s)\n",
        what, wall, cpu, baseline, base_wall, base_cpu, wall / base_wall, cpu / base_cpu, goal);
}

}  // namespace
}  // namespace dayleaf::bench

int main(int argc, char** argv) {
    using namespace dayleaf::bench;
    if (argc == 3 && std::strcmp(argv[1], "--measure-memory") == 0)
        return measure_memory(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--write-journal") == 0) {
        dayleaf::MonthMap months = generate_journal();
        std::size_t bytes = write_journal(months, argv[2]);
        JournalSize size = measure(months);
        std::printf("%zu months, %zu days, %zu bytes of day text, %zu bytes of month files\n",
                    size.months, size.days, size.text_bytes, bytes);
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    dayleaf::log::set_sink([](std::string_view) {});
    Setup journal;
    g_setup = &journal;
    std::printf(
        "Synthetic journal: %zu months, %zu days, %.1f MB of day text, %.1f MB of month files\n",
        journal.size.months, journal.size.days, journal.size.text_bytes / 1e6,
        journal.file_bytes / 1e6);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    Memory memory = memory_after_opening(journal.journal_dir);

    std::printf("\nSummary (baselines measured in this run)\n");
    print_ratio(collector, "open journal", "BM_Open", "raw libyaml parse",
                "BM_Open_Baseline_RawLibyaml", "<= 1.3x");
    print_ratio(collector, "save one month", "BM_SaveMonth", "durable replace",
                "BM_SaveMonth_Baseline_DurableReplace", "<= 2x");
    print_ratio(collector, "search a word", "BM_SearchWord", "caseless scan for the word",
                "BM_Search_Baseline_CaselessScanWord", "<= 2x");
    print_ratio(collector, "search a tag", "BM_SearchTag", "caseless scan for #tag",
                "BM_Search_Baseline_CaselessScanTag", "<= 2x");
    print_ratio(collector, "search + list", "BM_SearchWithResultList", "caseless scan for the word",
                "BM_Search_Baseline_CaselessScanWord", "<= 2x");
    print_ratio(collector, "... every row", "BM_SearchWithWholeResultList",
                "caseless scan for the word", "BM_Search_Baseline_CaselessScanWord", "(no goal)");
    print_ratio(collector, "cloud after edit", "BM_CloudRebuildAfterEdit", "full recount",
                "BM_Cloud_Baseline_FullRecount", "<= 0.1x");
    print_ratio(collector, "statistics fill", "BM_StatisticsFill", "full recount",
                "BM_Cloud_Baseline_FullRecount", "<= 1x");
    if (collector.ms.count("BM_WordCount")) {
        double mb = journal.size.text_bytes / 1e6;
        std::printf(
            "%-16s %8.2f ms (cpu %7.2f)   %.1f MB/s wall, %.1f MB/s cpu   (goal >= 50 MB/s)\n",
            "word counts", collector.ms["BM_WordCount"], collector.cpu_ms["BM_WordCount"],
            mb / (collector.ms["BM_WordCount"] / 1e3),
            mb / (collector.cpu_ms["BM_WordCount"] / 1e3));
    }
    if (memory.peak_kb > 0) {
        double text_kb = journal.size.text_bytes / 1024.0;
        std::printf(
            "%-22s peak +%.1f MB, resident +%.1f MB for %.1f MB of day text: %.2fx peak, "
            "%.2fx resident   (goal < 3x)\n",
            "memory after opening", (memory.peak_kb - memory.before_kb) / 1024.0,
            (memory.after_kb - memory.before_kb) / 1024.0, text_kb / 1024.0,
            (memory.peak_kb - memory.before_kb) / text_kb,
            (memory.after_kb - memory.before_kb) / text_kb);
    }
    benchmark::Shutdown();
    return 0;
}
