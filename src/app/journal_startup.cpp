// Journal's start-up and exit: from the toolkit's start-up signal to a shown
// main window, and the orderly way out.
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/info.h"
#include "app/journal.h"
#include "app/journal_monitor.h"
#include "journal/month_loader.h"
#include "journal/word_counts.h"
#include "markup/markup.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/platform.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

const char* py_bool(bool b) {
    return b ? "True" : "False";
}

// A start-up failure ends the program: the user who ran it sees why on
// standard error, and the log keeps the record. (Straight to the stream, not
// through the log's copy of it, so the log file holds it once.)
void report_startup_failure(const std::string& message) {
    log::error(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

LibraryVersions library_versions() {
    return {
        version_tuple(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()),
        version_tuple(webkit_get_major_version(), webkit_get_minor_version(),
                      webkit_get_micro_version())};
}

}  // namespace

Journal::Journal(Config& default_config, Filenames& dirs, CommandLine args, WindowFactory factory)
    : default_config_(default_config),
      dirs_(dirs),
      args_(std::move(args)),
      factory_(std::move(factory)),
      app_(std::make_unique<Application>(
          Application::Handlers{[this] { do_startup(); }, [this] { do_activate(); },
                                [this] { return do_command_line(); }})),
      counts_(std::make_unique<JournalCounts>()) {}

Journal::~Journal() {
    if (save_timer_ != 0)
        g_source_remove(save_timer_);
    if (loader_timer_ != 0)
        g_source_remove(loader_timer_);
    loader_.reset();
    archiver_.reset();
    version_checker_.reset();
    // The window goes first: it may still reach the journal while it closes.
    frame_.reset();
}

int Journal::run(int argc, char** argv) {
    int status = app_->run(argc, argv);
    return exit_status_ != 0 ? exit_status_ : status;
}

void Journal::do_startup() {
    // Formulas render from the program's own copy of the formula script, so
    // the preview and the help page need no network for them.
    markup::use_local_mathjax(dirs_.app_dir);

    // The user's configuration, with every key of the default configuration
    // it lacks. The merge itself is no change that needs saving.
    config_ = std::make_unique<Config>(dirs_.config_file());
    for (const auto& [key, value] : default_config_) {
        if (!config_->contains(key))
            config_->set(key, value);
    }
    config_->save_state();

    log::info(std::string("Running in portable mode: ") + py_bool(dirs_.portable));

    months_.clear();
    month_ = nullptr;
    date_.reset();
    title_.clear();

    is_first_start_ = config_->read("firstStart").truthy();
    config_->set("firstStart", 0);
    log::info(std::string("First Start: ") + py_bool(is_first_start_));

    log::info(std::string("Dayleaf version: ") + info::version);
    log::info(get_platform_info(library_versions()));

    if (args_.start_date) {
        auto date = get_date_from_date_string(*args_.start_date);
        if (!date) {
            report_startup_failure("Invalid date: " + *args_.start_date +
                                   " (required format: YYYY-MM-DD).");
            stop(2);
            return;
        }
        actual_date_ = *date;
    } else {
        actual_date_ = Date::today();
    }

    do_activate();

    std::optional<std::string> path = journal_path();
    if (!path) {
        stop(2);
        return;
    }
    if (!dirs_.is_valid_journal_path(*path)) {
        log::error("Invalid directory: " + *path + ". Using default journal.");
        show_message(std::string(_("You cannot use this directory for your journal:")) + " " +
                         *path + ". " + _("Opening default journal."),
                     "", true);
        path = dirs_.default_data_dir();
    }
    if (!open_journal(*path))
        return;

    archiver_ = std::make_unique<Archiver>(*this);
    archiver_->schedule_check_last_backup_date();
    // Looked up without storing the default: starting alone changes no setting.
    if (config_->get("checkForNewVersion").as_int() == 1)
        check_new_version(*this, info::version, true);

    save_timer_ = g_timeout_add_seconds(
        600,
        [](gpointer journal) -> gboolean {
            static_cast<Journal*>(journal)->save_to_disk();
            return G_SOURCE_CONTINUE;
        },
        this);
}

std::optional<std::string> Journal::journal_path() {
    if (!args_.journal) {
        std::string path = config_->read("dataDir", dirs_.data_dir).str();
        // Left as it is for the validity check to refuse: joined, the empty
        // path would become the application directory.
        if (path.empty() || unicode::has_line_break(path))
            return path;
        return abspath(path_join(dirs_.app_dir, path));
    }
    const std::string& argument = *args_.journal;
    // The empty argument would name the working directory, whatever it is:
    // it names no journal.
    std::vector<std::string> candidates;
    if (!argument.empty()) {
        candidates.push_back(abspath(argument));
        std::string below = abspath(path_join(dirs_.journal_user_dir, argument));
        if (below != candidates.front())
            candidates.push_back(below);
    }
    for (const std::string& candidate : candidates) {
        if (is_directory(candidate))
            return candidate;
        if (path_exists(candidate))
            log::warning("To open a journal you must specify a directory, not a file.");
    }
    report_startup_failure("The path \"" + argument +
                           "\" is not a valid journal directory. Execute \"dayleaf -h\" for "
                           "instructions");
    return std::nullopt;
}

VersionChecker& Journal::version_checker() {
    if (!version_checker_)
        version_checker_ = std::make_unique<VersionChecker>(*this);
    return *version_checker_;
}

void Journal::do_activate() {
    if (exit_status_ != 0)
        return;
    if (!frame_)
        frame_ = factory_(*this);
    frame_->present();
}

int Journal::do_command_line() {
    if (exit_status_ != 0)
        return exit_status_;
    app_->activate();
    return 0;
}

void Journal::stop(int status) {
    exit_status_ = status;
    app_->quit();
}

void Journal::exit() {
    if (frame_)
        frame_->add_values_to_config();
    is_allowed_to_exit_ = true;
    // Also saves the configuration. A failed save asks the user, who may
    // keep the program running with the journal in memory.
    save_to_disk(true);
    if (!is_allowed_to_exit_)
        return;
    log::info("Goodbye!");
    app_->quit();
}

}  // namespace dayleaf
