/*
 * Brings the process up step by step: environment fixes, translations, command line, configuration
 * and directories, the log file, and finally the journal's main loop. The order matters, because
 * each step uses what the earlier ones made: the log file's path comes from the directory table,
 * which in turn needs the configuration. Until setup_logging succeeds, records go to the console
 * alone. After it, std::cout, std::cerr, log records and GLib's messages run through two
 * duplicators held in one process-wide LoggingState, which reset_logging takes apart again.
 */
#include "app/program.h"

#include <enchant.h>
#include <fcntl.h>
#include <glib.h>
#include <libintl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/platform.h"
#include "util/signals.h"
#include "util/stream_duplicator.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// What setup_logging put in place and reset_logging has to undo. Both duplicators write to the
// same fd, so it must stay open for as long as either exists. The original buffers are null, and
// fd is -1, while no log file is in use.
struct LoggingState {
    int fd = -1;
    std::unique_ptr<StreamDuplicator> out;
    std::unique_ptr<StreamDuplicator> err;
    std::streambuf* original_cout = nullptr;
    std::streambuf* original_cerr = nullptr;
};

LoggingState& logging_state() {
    static auto* state = new LoggingState;  // records may come until the very end
    return *state;
}

void print_to_out(const gchar* text) {
    if (auto& out = logging_state().out)
        out->write(text);
}

// The check matters after reset_logging: that call does not take back the GLib log writer, so a
// message may still arrive here when err is gone. It is then dropped.
void print_to_err(const gchar* text) {
    if (auto& err = logging_state().err)
        err->write(text);
}

// GLib's and GTK's own messages go to standard error through the log file.
GLogWriterOutput write_glib_message(GLogLevelFlags level, const GLogField* fields, gsize n_fields,
                                    gpointer) {
    const char* domain = nullptr;
    // A structured GLib message is an array of key and value pairs, and the domain is just one of
    // them. Without such a field it stays null.
    for (gsize i = 0; i < n_fields; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = static_cast<const char*>(fields[i].value);
        }
    }
    // Applies GLib's own filter, so debug and info messages stay hidden unless the environment
    // asks for them. A dropped message counts as handled too.
    if (g_log_writer_default_would_drop(level, domain))
        return G_LOG_WRITER_HANDLED;
    // FALSE leaves out colour codes, which would otherwise end up in the log file as well. The
    // text is newly allocated and belongs to this function.
    gchar* text = g_log_writer_format_fields(level, fields, n_fields, FALSE);
    print_to_err(text);
    print_to_err("\n");
    g_free(text);
    return G_LOG_WRITER_HANDLED;
}

void log_spell_checking() {
    EnchantBroker* broker = enchant_broker_init();
    if (broker == nullptr)
        return;
    // Collects the results outside the callback, which is a plain C function pointer and cannot
    // capture anything. It reaches this object through the data argument.
    struct Found {
        std::vector<std::string> languages;
        std::vector<std::string> dictionaries;
    } found;
    // The callback runs during this call, so passing the address of a local is fine. It copies
    // each string, which lets the broker be freed before the lists are logged. A dictionary for
    // "en_US" from the provider "hunspell" is listed as "en_US (hunspell)".
    enchant_broker_list_dicts(
        broker,
        [](const char* lang, const char* provider, const char*, const char*, void* data) {
            auto* f = static_cast<Found*>(data);
            f->languages.emplace_back(lang);
            f->dictionaries.push_back(std::string(lang) + " (" + provider + ")");
        },
        &found);
    enchant_broker_free(broker);
    log::info("Spell checking languages: [" + unicode::join(found.languages, ", ") + "]");
    log::info("Spell checking dictionaries: [" + unicode::join(found.dictionaries, ", ") + "]");
}

void setup_translations(const std::string& locale_dir) {
    log::info("Locale path: " + locale_dir);
    // On failure the locale stays as it was and the start goes on.
    if (std::setlocale(LC_ALL, "") == nullptr) {
        log::warning("Failed to set user-preferred locale settings: unsupported locale setting");
    }
    bindtextdomain(TEXT_DOMAIN, locale_dir.c_str());
    // GTK expects UTF-8 text, whereas gettext would otherwise convert translations to the locale's
    // own character set.
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    textdomain(TEXT_DOMAIN);
}

int run_main(int argc, char** argv, Config& default_config, Filenames& dirs,
             const CommandLine& args, Journal::WindowFactory make_window) {
    Journal journal(default_config, dirs, args, std::move(make_window));
    // The handler holds a reference to the local journal, so it has to be removed before this
    // function returns.
    setup_signal_handlers([&journal](int number) {
        log::info("Program was abnormally aborted with signal " + std::to_string(number));
        journal.exit();
    });
    int status = journal.run(argc, argv);
    // From here on a signal ends the process the default way.
    remove_signal_handlers();
    if (auto kb = get_peak_memory_in_kb()) {
        log::info("Peak memory: " + std::to_string(*kb) + " KiB");
    }
    return status;
}

}  // namespace

bool setup_logging(const std::string& log_file, std::string* error) {
    // Opened before anything else is changed, so a failure leaves the current logging as it was.
    // O_APPEND puts each write at the file's current end, and O_CLOEXEC keeps the descriptor out
    // of programs started with exec.
    int fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = log_file + ": " + std::strerror(errno);
        return false;
    }
    // Makes a repeated call possible: without it, the buffers saved below would be the previous
    // duplicators instead of the real console buffers.
    reset_logging();
    LoggingState& s = logging_state();
    s.fd = fd;
    s.out = std::make_unique<StreamDuplicator>(std::vector<int>{fd, STDOUT_FILENO});
    s.err = std::make_unique<StreamDuplicator>(std::vector<int>{fd, STDERR_FILENO});
    // rdbuf returns the buffer it replaces, which is kept for reset_logging.
    s.original_cout = std::cout.rdbuf(s.out.get());
    s.original_cerr = std::cerr.rdbuf(s.err.get());
    g_set_print_handler(print_to_out);
    g_set_printerr_handler(print_to_err);
    log::set_sink([](std::string_view record) {
        if (auto& out = logging_state().out)
            out->write(record);
    });
    log::set_timestamps(true);
    log::info("Writing log to file \"" + log_file + "\"");
    return true;
}

// Also works when logging was never set up, since each part is checked first. The streams get
// their old buffers back before the duplicators are destroyed, otherwise std::cout and std::cerr
// would point to freed memory. The descriptor is closed last, because the duplicators write to it.
void reset_logging() {
    LoggingState& s = logging_state();
    if (s.original_cout)
        std::cout.rdbuf(s.original_cout);
    if (s.original_cerr)
        std::cerr.rdbuf(s.original_cerr);
    s.original_cout = s.original_cerr = nullptr;
    g_set_print_handler(nullptr);
    g_set_printerr_handler(nullptr);
    log::reset_sink();
    log::set_timestamps(false);
    s.out.reset();
    s.err.reset();
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
}

int run_program(int argc, char** argv, Journal::WindowFactory make_window) {
    // A terminal that went away must not end the program in the middle of a
    // save; writes to it simply fail.
    signal(SIGPIPE, SIG_IGN);

    // 1. Before the toolkit reads its environment.
    if (auto line = apply_kde_compositing_fix()) {
        std::cout << *line << std::endl;
    }
    // 2. Console logging is the log's starting state.
    // 3. The toolkit libraries are bound when the program is built.
    log::info("Using GtkSourceView 4");
    // 4.
    log::info("Available versions of the WebKit2 namespace: 4.1");
    if (!IS_WIN) {
        apply_nvidia_workaround();
        apply_x11_forwarding_workaround();
    }
    FixedDirs fixed = FixedDirs::detect();
    // 5.
    setup_translations(fixed.locale_dir);
    // 6.
    std::vector<std::string> arguments(argv, argv + argc);
    CommandLineResult parsed = parse_command_line(arguments);
    // A set exit status means the command line alone decides the outcome. The process then ends
    // before the configuration is read or a log file is truncated.
    if (parsed.exit_status) {
        std::cout << parsed.out << std::flush;
        std::cerr << parsed.err << std::flush;
        return *parsed.exit_status;
    }
    // 7.
    Config default_config(path_join(fixed.files_dir, "default.cfg"));
    // Optional so that the table can be built inside the try block and still live until the main
    // loop ends.
    std::optional<Filenames> dirs;
    try {
        dirs.emplace(default_config, fixed);
    } catch (const std::filesystem::filesystem_error& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    // 8. A start while the program runs only hands its command line over
    // and ends. Its records go to a log of their own: truncating the shared
    // one would throw away the running program's log.
    std::string log_file = dirs->log_file();
    // For "/data/dayleaf.log" the second start writes to "/data/dayleaf-second-start.log".
    if (Application::runs_elsewhere())
        log_file = path_join(dirname(log_file), kSecondStartLog);
    std::string error;
    if (!setup_logging(log_file, &error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    // GLib accepts a log writer only once per process, while setup_logging may run several times,
    // so the call stands here.
    g_log_set_writer_func(write_glib_message, nullptr, nullptr);
    // 9.
    log::info("System encoding: " + system_encoding());
    log::info("Language code: " + language_code().value_or("None"));
    // 10.
    log_spell_checking();
    // 11. GLib, GIO, GTK and LibYAML are linked in; the display is opened
    // when the application starts.
    log::info("Using LibYAML");
    // 12.
    return run_main(argc, argv, default_config, *dirs, parsed.args, std::move(make_window));
}

}  // namespace dayleaf
