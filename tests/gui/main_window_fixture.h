// The program's journal with its real main window, started on a journal
// directory for a test, and helpers to answer the window's modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/journal.h"
#include "gui/main_window.h"
#include "gui_test_util.h"
#include "support/temp_dir.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf::test {

// A month file with one text per given day.
inline std::string month_file(const std::vector<std::pair<int, std::string>>& days) {
    std::string yaml;
    for (const auto& [number, text] : days) {
        yaml += std::to_string(number) + ":\n  text: '" + text + "'\n";
    }
    return yaml;
}

// Answers the next showing of a modal dialog with `response`, within five
// seconds; gives up with the test. `prepare` runs on the shown dialog first
// (choosing a folder, typing a name).
class DialogAnswer {
  public:
    DialogAnswer(GtkDialog* dialog, int response, std::function<void()> prepare = {})
        : dialog_(dialog), response_(response), prepare_(std::move(prepare)) {
        source_ = g_timeout_add(20, &DialogAnswer::poll, this);
    }
    ~DialogAnswer() {
        if (source_) {
            g_source_remove(source_);
        }
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;
    bool answered() const { return source_ == 0 && tries_ < kMaxTries; }

  private:
    static constexpr int kMaxTries = 250;
    static gboolean poll(gpointer data) {
        auto* self = static_cast<DialogAnswer*>(data);
        if (gtk_widget_get_visible(GTK_WIDGET(self->dialog_))) {
            if (self->prepare_) {
                self->prepare_();
            }
            gtk_dialog_response(self->dialog_, self->response_);
        } else if (++self->tries_ < kMaxTries) {
            return G_SOURCE_CONTINUE;
        }
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    GtkDialog* dialog_;
    int response_;
    std::function<void()> prepare_;
    int tries_ = 0;
    guint source_ = 0;
};

// Runs `act` once `dialog()` names a shown dialog (within five seconds),
// while the code under test waits in that dialog's own loop.
class WhenShown {
  public:
    WhenShown(std::function<GtkDialog*()> dialog, std::function<void(GtkDialog*)> act)
        : dialog_(std::move(dialog)), act_(std::move(act)) {
        source_ = g_timeout_add(20, &WhenShown::poll, this);
    }
    ~WhenShown() {
        if (source_ != 0)
            g_source_remove(source_);
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;
    bool done() const { return done_; }

  private:
    static gboolean poll(gpointer data) {
        auto* self = static_cast<WhenShown*>(data);
        GtkDialog* dialog = self->dialog_();
        if (dialog != nullptr && gtk_widget_get_mapped(GTK_WIDGET(dialog))) {
            self->source_ = 0;
            self->done_ = true;
            self->act_(dialog);
            return G_SOURCE_REMOVE;
        }
        if (++self->tries_ > 250) {
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    std::function<GtkDialog*()> dialog_;
    std::function<void(GtkDialog*)> act_;
    guint source_ = 0;
    int tries_ = 0;
    bool done_ = false;
};

class MainWindowFixture : public ::testing::Test {
  protected:
    // Starts the program's journal and window on `journal_dir` at `date`,
    // with `config` written into the user's configuration first, and lets
    // the window draw itself.
    void start(const std::string& journal_dir, const std::string& date = "2024-05-01",
               const std::string& config = "") {
        start_undrawn(journal_dir, date, config);
        if (journal_ && journal_->frame()) {
            test::wait_until_drawn(GTK_WIDGET(window().main_frame));
            // The work that waits for the first frame: the web views, and
            // the cloud's first page where opening asked for one.
            test::run_until([&] { return window().cloud != nullptr; });
            test::pump_events();
        }
    }
    // The same up to the window's construction: the main loop has not run,
    // nothing is drawn yet.
    void start_undrawn(const std::string& journal_dir, const std::string& date = "2024-05-01",
                       const std::string& config = "") {
        default_config_ = std::make_unique<Config>();
        dirs_ = std::make_unique<Filenames>(
            *default_config_,
            FixedDirs::with(DAYLEAF_SOURCE_DATA_DIR, tmp_ / "locale", tmp_ / "home"));
        if (!config.empty()) {
            tmp_.write("home/.dayleaf/configuration.cfg", config);
        }
        CommandLine args;
        args.journal = journal_dir;
        args.start_date = date;
        journal_ = std::make_unique<Journal>(*default_config_, *dirs_, args,
                                             [](Journal& j) -> std::unique_ptr<JournalWindow> {
                                                 return std::make_unique<MainWindow>(j);
                                             });
        // Registering runs the start-up. Several tests share this process,
        // and a Dayleaf may run on the session bus: no handing over.
        GApplication* app = G_APPLICATION(journal_->application().gtk());
        g_application_set_flags(
            app, GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE));
        ASSERT_TRUE(g_application_register(app, nullptr, nullptr));
        ASSERT_NE(journal_->frame(), nullptr);
    }
    void TearDown() override {
        journal_.reset();
        test::pump_events();
    }

    MainWindow& window() { return *static_cast<MainWindow*>(journal_->frame()); }
    Config& config() { return journal_->config(); }
    std::string title() { return gtk_window_get_title(window().main_frame); }
    Date shown_date() { return *journal_->date(); }
    // Closes the window as its close button does; answers whether the
    // window stopped the toolkit from destroying it.
    bool close_window() {
        gboolean stopped = FALSE;
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window =
            GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window().main_frame))));
        g_signal_emit_by_name(window().main_frame, "delete-event", event, &stopped);
        gdk_event_free(event);
        return stopped;
    }
    void press(const char* accelerator) {
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        gtk_accelerator_parse(accelerator, &key, &mods);
        gtk_accel_groups_activate(G_OBJECT(window().main_frame), key, mods);
        test::pump_events();
    }
    std::string journal_with_days() {
        tmp_.write("Travels/2024-04.txt", month_file({{20, "Spring walk"}}));
        tmp_.write("Travels/2024-05.txt", month_file({{1, "May day"}, {10, "Lake"}, {31, "End"}}));
        tmp_.write("Travels/2024-06.txt", month_file({{2, "June"}}));
        return tmp_ / "Travels";
    }

    dayleaf::testing::TempDir tmp_;
    std::unique_ptr<Config> default_config_;
    std::unique_ptr<Filenames> dirs_;
    std::unique_ptr<Journal> journal_;
};

}  // namespace dayleaf::test
