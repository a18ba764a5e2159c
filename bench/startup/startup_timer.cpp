// Times programs from their start to their shown window on an X display
// (Xvfb in the benchmark script), in turn, several runs each, and prints the
// medians and each program's ratio to the first one (the yardstick).
//
//   startup_timer RUNS GOAL NAME=COMMAND NAME=COMMAND...
//
// Each COMMAND runs through /bin/sh. A run ends at the first top-level window
// the program maps ("mapped") and at the program's first frame drawn into it
// ("drawn", seen through the X DAMAGE extension: the window as the user sees
// it, not yet another blank rectangle); then the program is ended with SIGTERM
// (SIGKILL after five seconds). A first, untimed run of each warms the caches.
//
// Beside the wall clock, which a busy machine stretches, each run reports the
// processor time the program and every process it started (WebKit's) had
// used when the first frame came: a steadier measure of the work done.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Program {
    std::string name;
    std::string command;
    std::vector<double> mapped;
    std::vector<double> drawn;
    std::vector<double> cpu;
};

struct Times {
    double mapped = -1;
    double drawn = -1;
    double cpu = -1;
};

// The numeric entries of a /proc directory.
std::vector<int> numeric_entries(const std::string& dir) {
    std::vector<int> ids;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            char* end = nullptr;
            long id = std::strtol(e->d_name, &end, 10);
            if (end != e->d_name && *end == '\0')
                ids.push_back(static_cast<int>(id));
        }
        ::closedir(d);
    }
    return ids;
}

// The parent of a process, -1 when it is gone. (The command name in
// /proc/PID/stat is in parentheses and may hold blanks.)
int parent_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

// Milliseconds on a processor so far of the process `root` and all its
// descendants, summed over their threads (/proc/PID/task/TID/schedstat).
double processor_ms(int root) {
    std::map<int, int> parents;
    for (int pid : numeric_entries("/proc"))
        parents[pid] = parent_of(pid);
    std::set<int> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (tree.contains(parent) && tree.insert(pid).second)
                grew = true;
        }
    }
    double ns = 0;
    for (int pid : tree) {
        std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        for (int tid : numeric_entries(tasks)) {
            std::ifstream in(tasks + "/" + std::to_string(tid) + "/schedstat");
            double on_cpu = 0;
            if (in >> on_cpu)
                ns += on_cpu;
        }
    }
    return ns / 1e6;
}

void end_child(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Waits for the next X event for at most `timeout_ms`; false on timeout.
bool next_event(Display* display, XEvent& event, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!XPending(display)) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, left);
    }
    XNextEvent(display, &event);
    return true;
}

Times run_once(Display* display, int damage_event, const std::string& command) {
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    Times times;
    Clock::time_point start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Drawing into every new top-level window is watched from its creation.
    // When the first one is mapped, what the server reported up to then (its
    // background painted at the map, or the damage a watch begun on a mapped
    // window starts with) is dropped; the next report is the program's own
    // first frame.
    std::map<Window, Damage> watched;
    Window shown = 0;
    // When the reports dropped at the map: should no report follow them, the
    // program drew its frame that fast and they held it.
    double dropped_at = -1;
    XEvent event;
    while (times.drawn < 0) {
        if (!next_event(display, event, shown ? 10000 : 60000)) {
            if (shown && dropped_at >= 0) {
                times.drawn = dropped_at;
                times.cpu = processor_ms(pid);
            }
            break;
        }
        if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
            !event.xcreatewindow.override_redirect) {
            Window w = event.xcreatewindow.window;
            watched[w] = XDamageCreate(display, w, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && !shown && event.xmap.event == root &&
                   watched.count(event.xmap.window)) {
            times.mapped = ms_since(start);
            shown = event.xmap.window;
            XSync(display, False);
            while (XCheckTypedWindowEvent(display, shown, damage_event + XDamageNotify, &event))
                dropped_at = ms_since(start);
            XDamageSubtract(display, watched[shown], None, None);
        } else if (event.type == damage_event + XDamageNotify) {
            auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            if (shown && notify->drawable == shown) {
                times.drawn = ms_since(start);
                times.cpu = processor_ms(pid);
            } else
                XDamageSubtract(display, notify->damage, None, None);
        }
    }
    for (const auto& [window, damage] : watched)
        XDamageDestroy(display, damage);
    XSelectInput(display, root, NoEventMask);
    end_child(pid);
    XSync(display, True);
    return times;
}

// A window may be gone before its damage record is dropped; X errors about
// what a finished program left behind are no concern here.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS GOAL NAME=COMMAND...\n", argv[0]);
        return 2;
    }
    int runs = std::atoi(argv[1]);
    double goal = std::atof(argv[2]);
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "not NAME=COMMAND: %s\n", argv[i]);
            return 2;
        }
        programs.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}, {}});
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_error);
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    for (Program& p : programs)
        run_once(display, damage_event, p.command);
    for (int r = 0; r < runs; ++r) {
        for (Program& p : programs) {
            Times t = run_once(display, damage_event, p.command);
            std::printf("run %d  %-28s mapped %7.1f ms  drawn %7.1f ms  processor %7.1f ms\n",
                        r + 1, p.name.c_str(), t.mapped, t.drawn, t.cpu);
            std::fflush(stdout);
            if (t.mapped < 0 || t.drawn < 0) {
                std::fprintf(stderr, "%s showed no window\n", p.name.c_str());
                return 1;
            }
            p.mapped.push_back(t.mapped);
            p.drawn.push_back(t.drawn);
            p.cpu.push_back(t.cpu);
        }
    }
    std::printf("\nSummary (medians of %d runs each, in turn, same display)\n", runs);
    const Program& base = programs.front();
    for (const Program& p : programs) {
        std::printf("%-28s mapped %7.1f ms  drawn %7.1f ms", p.name.c_str(), median(p.mapped),
                    median(p.drawn));
        if (&p != &base) {
            std::printf("   %.2fx mapped, %.2fx drawn  (goal <= %.1fx drawn)",
                        median(p.mapped) / median(base.mapped),
                        median(p.drawn) / median(base.drawn), goal);
        }
        std::printf("\n");
    }
    std::printf(
        "\nProcessor time up to the first frame (the program and the processes it "
        "started; medians)\n");
    for (const Program& p : programs) {
        std::printf("%-28s %7.1f ms", p.name.c_str(), median(p.cpu));
        if (&p != &base)
            std::printf("   %.2fx", median(p.cpu) / median(base.cpu));
        std::printf("\n");
    }
    XCloseDisplay(display);
    return 0;
}
