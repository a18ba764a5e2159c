// Showing a very long day in the editor: the memory it takes against the
// size of the day's text (goal: at most 20 times the text), and how long the
// editor needs until the day is on screen and the view has settled.
//
// Each measurement runs in a child process of its own, so that the peak
// memory of one does not hide the next. Beside each figure stands the same
// text in a bare GtkTextView (the toolkit alone: no highlighting, no spell
// checker, no Dayleaf code), shown in the same run: what the editor costs
// above that is Dayleaf's own share. Needs a display: run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/editor_bench
// (--sizes=1,10,100 picks the day sizes in MB).
#include <gspell/gspell.h>
#include <gtksourceview/gtksource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/day_editor.h"
#include "support/child_output.h"
#include "util/log.h"

namespace {

using Clock = std::chrono::steady_clock;

long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// A day of `bytes` bytes. "lines": paragraphs of journal prose with markup,
// hashtags and addresses; "line": the same words without a single line break;
// "tabs": lines that begin with a long run of tabs (deeply nested quotes).
std::string make_day(std::size_t bytes, const std::string& kind) {
    static const char* const words[] = {"walked",
                                        "to",
                                        "the",
                                        "lake",
                                        "with",
                                        "#family",
                                        "and",
                                        "**friends**,",
                                        "saw",
                                        "//herons//",
                                        "near",
                                        "http://example.org/#anchor",
                                        "then",
                                        "coffee",
                                        "at",
                                        "noon.",
                                        "Weather",
                                        "was",
                                        "[fine 2024-05-01]",
                                        "__really__",
                                        "warm",
                                        "—",
                                        "schön",
                                        "und",
                                        "ruhig."};
    const std::size_t n_words = sizeof words / sizeof words[0];
    std::string text;
    text.reserve(bytes + 128);
    std::size_t w = 0, line_length = 0;
    while (text.size() < bytes) {
        if (kind == "tabs" && line_length == 0)
            text.append(2000, '\t');
        const char* word = words[w++ % n_words];
        text += word;
        line_length += std::strlen(word) + 1;
        if (kind != "line" && line_length > 72) {
            text += (w % 7 == 0) ? "\n\n" : "\n";
            line_length = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(bytes);
    // Never cut inside a character.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

// Child: shows a day of `mb` MB in a window like the main window's (or, when
// `bare`, in a plain text view with the same wrapping) and prints
// "<ms until drawn> <ms until settled> <kB before> <kB peak>".
int show_day(double mb, const std::string& kind, bool bare) {
    dayleaf::log::set_sink([](std::string_view) {});
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 700);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    GtkWidget* view = bare ? gtk_text_view_new() : gtk_source_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    std::unique_ptr<dayleaf::DayEditor> editor;
    if (!bare) {
        editor = std::make_unique<dayleaf::DayEditor>(
            GTK_SOURCE_VIEW(view), std::string(DAYLEAF_SOURCE_DATA_DIR) + "/files");
    }
    if (editor && gspell_language_lookup("en_US") != nullptr) {
        editor->set_spell_check_language("en_US");
        editor->enable_spell_check();
    }
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();

    const long before = status_kb("VmRSS");
    const Clock::time_point start = Clock::now();
    {
        std::string text = make_day(static_cast<std::size_t>(mb * 1e6), kind);
        if (editor) {
            editor->show_day(dayleaf::Date{2024, 5, 1}, text);
        } else {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
            gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<int>(text.size()));
            GtkTextIter start;
            gtk_text_buffer_get_start_iter(buffer, &start);
            gtk_text_buffer_place_cursor(buffer, &start);
        }
    }
    // Drawn: the first frame after the swap.
    bool drawn = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(view);
    gulong handler = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer done) { *static_cast<bool*>(done) = true; }),
        &drawn);
    gtk_widget_queue_draw(view);
    while (!drawn)
        gtk_main_iteration();
    g_signal_handler_disconnect(clock, handler);
    const double drawn_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Settled: nothing left for the main loop for a quarter of a second (the
    // view measures every line and the highlighter colours them in the
    // background).
    Clock::time_point quiet_since = Clock::now();
    while (Clock::now() - quiet_since < std::chrono::milliseconds(250)) {
        if (gtk_events_pending()) {
            gtk_main_iteration();
            quiet_since = Clock::now();
        } else {
            g_usleep(5000);
        }
    }
    const double settled_ms =
        std::chrono::duration<double, std::milli>(quiet_since - start).count();
    std::printf("%.0f %.0f %ld %ld\n", drawn_ms, settled_ms, before, status_kb("VmHWM"));
    return 0;
}

struct Result {
    double drawn_ms = -1, settled_ms = -1;
    long before_kb = -1, peak_kb = -1;
};

Result measure(const char* self, double mb, const std::string& kind, bool bare) {
    Result r;
    std::string out = dayleaf::bench::child_output(
        self, {self, "--show-day", std::to_string(mb), kind, bare ? "bare" : "editor"});
    std::sscanf(out.c_str(), "%lf %lf %ld %ld", &r.drawn_ms, &r.settled_ms, &r.before_kb,
                &r.peak_kb);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--show-day") == 0)
        return show_day(std::atof(argv[2]), argv[3], std::strcmp(argv[4], "bare") == 0);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fprintf(stderr, "editor_bench needs a display; run it under xvfb-run\n");
        return 2;
    }
    std::vector<double> sizes{1, 10, 100};
    std::vector<std::string> kinds{"lines", "line", "tabs"};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const char* p = argv[i] + 8; *p != '\0';) {
                char* end = nullptr;
                sizes.push_back(std::strtod(p, &end));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (std::strncmp(argv[i], "--kinds=", 8) == 0) {
            kinds.clear();
            std::string list = argv[i] + 8;
            for (std::size_t at = 0; at <= list.size();) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos)
                    comma = list.size();
                kinds.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        }
    }
    std::printf("Showing one day in the editor (large-day limit %zu bytes)\n",
                dayleaf::DayEditor::LARGE_DAY_SIZE);
    std::printf("%-6s %8s %10s %11s %12s %9s %12s   %s\n", "kind", "MB", "drawn ms", "settled ms",
                "memory MB", "x text", "bare view x", "goal");
    for (const std::string& kind : kinds) {
        for (double mb : sizes) {
            Result r = measure("/proc/self/exe", mb, kind, false);
            Result bare = measure("/proc/self/exe", mb, kind, true);
            if (r.peak_kb < 0 || bare.peak_kb < 0) {
                std::printf("%-6s %8.1f   failed\n", kind.c_str(), mb);
                continue;
            }
            auto used_mb = [](const Result& m) { return (m.peak_kb - m.before_kb) * 1024.0 / 1e6; };
            std::printf("%-6s %8.1f %10.0f %11.0f %12.1f %9.1f %12.1f   (goal <= 20x)\n",
                        kind.c_str(), mb, r.drawn_ms, r.settled_ms, used_mb(r), used_mb(r) / mb,
                        used_mb(bare) / mb);
            std::fflush(stdout);
        }
    }
    return 0;
}
