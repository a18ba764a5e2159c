// A journal that is being saved is killed (SIGKILL) well over a thousand
// times: before, in the middle of and after every step of the write protocol,
// on its plain path, with a conflict copy and where the file system has no
// second names, and at random moments. After each kill every month file must
// read back whole, as the content it had before the save or as the new
// content, and the journal must load again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "journal/month_files.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

using testing::TempDir;

constexpr int kMonths = 4;

// The content of month `m` (1 to kMonths) in version `v`: several days, one
// of them long, so that writes take more than one system call's moment.
MonthContent version(int m, int v) {
    MonthContent content;
    for (int day = 1; day <= 6; ++day) {
        DayContent c;
        c.text = "month " + std::to_string(m) + " version " + std::to_string(v) + " day " +
                 std::to_string(day) + "\nGrüße, trailing blanks   \n";
        if (day == 2) {
            for (int i = 0; i < 400; ++i)
                c.text += "A longer line of text number " + std::to_string(i) + ".\n";
        }
        if (day % 2 == 0)
            c.set("Work", std::vector<std::string>{"v" + std::to_string(v)});
        if (day == 3)
            c.set("yes", std::nullopt);
        content[day] = std::move(c);
    }
    return content;
}

std::string key_of(int m) {
    return format_year_and_month(2024, m);
}

// The version a month file holds, or -1 when it is not whole.
int version_on_disk(const std::string& directory, int m) {
    try {
        MonthContent c = parse_month_content(
            real_disk().read_file(directory + "/" + key_of(m) + ".txt"), 2024, m);
        const std::string& text = c.at(1).text;
        std::size_t at = text.find(" version ");
        int v = std::stoi(text.substr(at + 9));
        return c == version(m, v) ? v : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// Kills the process at the n-th file operation: before it, in the middle of
// it (half the data written, for writes and copies), or after it.
class KillingDisk : public Disk {
  public:
    enum class When { kBefore, kMiddle, kAfter };
    KillingDisk(int at, When when, bool second_names = true)
        : at_(at), when_(when), second_names_(second_names) {}

    std::vector<std::string> list_directory(const std::string& d) override {
        step();
        auto r = real().list_directory(d);
        after();
        return r;
    }
    std::optional<FileInfo> stat(const std::string& p) override {
        step();
        auto r = real().stat(p);
        after();
        return r;
    }
    std::string resolve(const std::string& p) override {
        step();
        auto r = real().resolve(p);
        after();
        return r;
    }
    std::string read_file(const std::string& p, FileInfo* info = nullptr) override {
        step();
        auto r = real().read_file(p, info);
        after();
        return r;
    }
    void create_file(const std::string& p, std::string_view data) override {
        if (step_is_due() && when_ == When::kMiddle) {
            real().create_file(p, data.substr(0, data.size() / 2));
            ::raise(SIGKILL);
        }
        real().create_file(p, data);
        after();
    }
    void copy_file(const std::string& from, const std::string& to, bool flush) override {
        if (step_is_due() && when_ == When::kMiddle) {
            std::string data = real().read_file(from);
            real().create_file(to, std::string_view(data).substr(0, data.size() / 2));
            ::raise(SIGKILL);
        }
        real().copy_file(from, to, flush);
        after();
    }
    void link_file(const std::string& from, const std::string& to) override {
        step();
        if (!second_names_)
            throw DiskError(EPERM, to);
        real().link_file(from, to);
        after();
    }
    void rename(const std::string& from, const std::string& to) override {
        step();
        real().rename(from, to);
        after();
    }
    void remove(const std::string& p) override {
        step();
        real().remove(p);
        after();
    }
    void sync_directory(const std::string& d) override {
        step();
        real().sync_directory(d);
        after();
    }

    int steps() const { return n_; }

  private:
    static Disk& real() { return real_disk(); }
    bool step_is_due() {
        due_ = ++n_ == at_;
        if (due_ && when_ == When::kBefore)
            ::raise(SIGKILL);
        return due_;
    }
    void step() { step_is_due(); }
    void after() {
        if (due_ && when_ == When::kAfter)
            ::raise(SIGKILL);
    }

    int at_;
    When when_;
    bool second_names_;
    int n_ = 0;
    bool due_ = false;
};

// In a child process: loads the journal (exit status 3 when that fails), then
// saves every month in its next version, `rounds` times (forever when 0).
// With `outside_change`, the second month's file counts as changed by someone
// else since it was loaded, so that its save keeps a conflict copy first.
[[noreturn]] void save_in_child(const std::string& directory, Disk& disk, int rounds,
                                bool outside_change = false) {
    log::set_sink([](std::string_view) {});
    try {
        MonthMap months = load_all_months_from_disk(directory);
        if (months.size() != kMonths)
            ::_exit(3);
        for (int round = 0; rounds == 0 || round < rounds; ++round) {
            for (int m = 1; m <= kMonths; ++m) {
                Month& month = *months.at(key_of(m));
                const std::string& text = month.get_day(1).text();
                int v = std::stoi(text.substr(text.find(" version ") + 9));
                for (auto& [day, content] : version(m, v + 1))
                    month.get_day(day).set_content(content);
                month.set_edited(true);
            }
            if (outside_change)
                months.at(key_of(2))->set_mtime(1.5);
            save_months_to_disk(months, directory, false, disk);
        }
    } catch (const std::exception&) {
        ::_exit(2);
    }
    ::_exit(0);
}

struct Outcome {
    bool killed = false;
    int status = 0;
};

Outcome wait_for(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

class CrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MonthMap months;
        for (int m = 1; m <= kMonths; ++m) {
            months[key_of(m)] = std::make_unique<Month>(2024, m, version(m, 0));
            months[key_of(m)]->set_edited(true);
            versions_[m] = 0;
        }
        log::set_sink([](std::string_view) {});
        save_months_to_disk(months, dir_.path());
        log::reset_sink();
    }

    // Every month reads back whole, in the version it had or a later one.
    ::testing::AssertionResult check(const std::string& moment) {
        for (int m = 1; m <= kMonths; ++m) {
            int v = version_on_disk(dir_.path(), m);
            if (v < versions_[m]) {
                return ::testing::AssertionFailure()
                       << key_of(m) << " holds version " << v << " instead of " << versions_[m]
                       << " or later, after a kill " << moment;
            }
            versions_[m] = v;
        }
        return ::testing::AssertionSuccess();
    }

    TempDir dir_;
    int versions_[kMonths + 1] = {};
};

TEST_F(CrashTest, KilledAtEveryStepOfTheProtocol) {
    struct Path {
        bool outside_change;
        bool second_names;
        const char* name;
    };
    const Path paths[] = {
        {false, true, "the plain path"},
        {true, true, "a conflict copy"},
        {false, false, "no second names on the file system"},
    };
    int kills = 0;
    for (const Path& path : paths) {
        // Count the steps of one save of every month on this path.
        MonthMap months = load_all_months_from_disk(dir_.path());
        int steps = 0;
        {
            KillingDisk counter(-1, KillingDisk::When::kBefore, path.second_names);
            for (auto& [key, month] : months)
                month->set_edited(true);
            if (path.outside_change)
                months.at(key_of(2))->set_mtime(1.5);
            log::set_sink([](std::string_view) {});
            save_months_to_disk(months, dir_.path(), false, counter);
            log::reset_sink();
            steps = counter.steps();
        }
        ASSERT_TRUE(check("(none)"));
        ASSERT_GT(steps, 20) << path.name;

        int path_kills = 0;
        for (auto when :
             {KillingDisk::When::kBefore, KillingDisk::When::kMiddle, KillingDisk::When::kAfter}) {
            for (int at = 1; at <= steps; ++at) {
                KillingDisk disk(at, when, path.second_names);
                pid_t pid = ::fork();
                if (pid == 0)
                    save_in_child(dir_.path(), disk, 1, path.outside_change);
                Outcome outcome = wait_for(pid);
                ASSERT_TRUE(outcome.killed || outcome.status == 0)
                    << path.name << ": the child could not load or save: status " << outcome.status;
                path_kills += outcome.killed;
                ASSERT_TRUE(
                    check(std::string("on ") + path.name + " at step " + std::to_string(at)));
            }
        }
        EXPECT_GT(path_kills, 2 * steps) << path.name;
        std::printf("%s: %d steps, %d kills\n", path.name, steps, path_kills);
        kills += path_kills;
    }
    EXPECT_GE(kills, 300);
}

TEST_F(CrashTest, KilledAtRandomMoments) {
    // One save of every month, timed, sets the range of the kill delays: the
    // loading, a whole round and the start of the next. Most of a round is
    // spent waiting for the disk, so longer delays would mostly repeat the
    // same moments at a higher cost in time.
    auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0)
        save_in_child(dir_.path(), real_disk(), 1);
    ASSERT_FALSE(wait_for(pid).killed);
    auto round = std::chrono::steady_clock::now() - started;
    auto range = std::chrono::duration_cast<std::chrono::microseconds>(round * 3 / 2).count();

    std::mt19937 rng(1234);
    std::uniform_int_distribution<long> delay(0, std::max<long>(range, 1000));
    int kills = 0;
    constexpr int kKills = 700;
    for (int i = 0; i < kKills; ++i) {
        pid = ::fork();
        if (pid == 0)
            save_in_child(dir_.path(), real_disk(), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        Outcome outcome = wait_for(pid);
        ASSERT_TRUE(outcome.killed) << "the child ended by itself: status " << outcome.status;
        ++kills;
        ASSERT_TRUE(check("after a random delay"));
    }
    EXPECT_EQ(kills, kKills);
    std::printf("random moments: %d kills\n", kills);

    // A later start loads the journal and saves it again.
    log::set_sink([](std::string_view) {});
    MonthMap months = load_all_months_from_disk(dir_.path());
    for (auto& [key, month] : months)
        month->set_edited(true);
    EXPECT_TRUE(save_months_to_disk(months, dir_.path()));
    log::reset_sink();
    EXPECT_TRUE(check("(none)"));
}

}  // namespace
}  // namespace dayleaf
