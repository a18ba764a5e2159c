/*
 * Downloads a text file with libsoup, looks for its version line and compares that version with
 * the running one. check_new_version allocates a Request, which the asynchronous callback takes
 * over and passes to finish. That method either ends the check or queues a Dialog, which an idle
 * callback shows through the journal's window. The checker keeps pointers to pending requests and
 * dialogs in two sets, so its destructor can detach the former and delete the latter. The
 * callbacks run on the main loop, and the sets have no lock.
 */
#include "app/version_check.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <charconv>

#include "app/info.h"
#include "app/journal.h"
#include "util/addresses.h"
#include "util/config.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"
#include "util/urls.h"

namespace dayleaf {

std::optional<VersionTriple> version_triple(std::string_view version) {
    const std::string stripped = unicode::strip_chars(version, U" .");
    const std::vector<std::string> parts = unicode::split(stripped, ".");
    if (parts.size() > 3)
        return std::nullopt;
    VersionTriple triple{0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        // from_chars does not accept a plus sign, so one is removed by hand: "+3" reads as 3.
        if (!part.empty() && part.front() == '+')
            part.remove_prefix(1);
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), triple[i]);
        // The end must be the part's end, or "42b" would pass as 42. A number too large for long
        // sets the error and is refused as well.
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
    }
    return triple;
}

std::optional<std::string> find_version_line(std::string_view text) {
    constexpr std::string_view kStart = "version = \"";
    for (const std::string& line : unicode::splitlines(text)) {
        // The prefix has 11 characters, so a line needs at least 13: prefix, one character,
        // closing quote. Without the length check, the bare prefix would match with its own quote
        // as the closing one, and the length below would wrap around. For `version = "2.42"`, 16
        // characters long, substr takes 16 - 11 - 1 = 4 characters from position 11.
        if (line.size() > kStart.size() + 1 && line.starts_with(kStart) && line.ends_with('"'))
            return line.substr(kStart.size(), line.size() - kStart.size() - 1);
    }
    return std::nullopt;
}

VersionSource VersionSource::project() {
    return VersionSource{VERSION_URL, "", 15};
}

// Everything one check needs until its answer arrives. The owner becomes null when the checker is
// destroyed first. The destructor removes a timer that is still armed, because its callback would
// otherwise use the freed request.
struct VersionChecker::Request {
    VersionChecker* owner;
    std::string current;
    bool startup;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    guint timeout = 0;

    ~Request() {
        if (timeout != 0)
            g_source_remove(timeout);
        if (message != nullptr)
            g_object_unref(message);
        if (session != nullptr)
            g_object_unref(session);
        if (cancellable != nullptr)
            g_object_unref(cancellable);
    }
};

// The data of a dialog waiting for its idle callback. It has its own copies of the versions
// because the Request is gone by then.
struct VersionChecker::Dialog {
    VersionChecker* owner;
    std::string current;
    std::string newest;
    bool startup;
    guint idle = 0;
};

VersionChecker::VersionChecker(Journal& journal, VersionSource source)
    : journal_(journal), source_(std::move(source)) {}

VersionChecker::~VersionChecker() {
    // A request's completion still comes through the main loop after a
    // cancel; it finds no owner and only cleans up.
    for (Request* request : requests_) {
        // The request is not deleted here, since the pending operation still holds its address.
        // Its completion callback frees it.
        request->owner = nullptr;
        g_cancellable_cancel(request->cancellable);
    }
    for (Dialog* dialog : dialogs_) {
        // Unlike a request, a waiting dialog has nothing left to complete, so it can be deleted
        // once its idle source is removed.
        g_source_remove(dialog->idle);
        delete dialog;
    }
}

// Until the send call this function owns the request and deletes it on each early return. Those
// returns still go through finish, so a check the user asked for is answered even when nothing
// could be sent.
void VersionChecker::check_new_version(const std::string& current, bool startup) {
    auto* request = new Request{this, current, startup};
    request->session = soup_session_new();
    if (!source_.ca_file.empty()) {
        GError* error = nullptr;
        GTlsDatabase* database = g_tls_file_database_new(source_.ca_file.c_str(), &error);
        if (database == nullptr) {
            log::error(std::string("Trusted certificates could not be read: ") + error->message);
            g_error_free(error);
            finish(*request, std::nullopt);
            delete request;
            return;
        }
        soup_session_set_tls_database(request->session, database);
        // The session keeps its own reference to the database.
        g_object_unref(database);
    }
    request->message = soup_message_new("GET", source_.url.c_str());
    if (request->message == nullptr) {
        log::error("Invalid address of the version file: " + source_.url);
        finish(*request, std::nullopt);
        delete request;
        return;
    }
    request->cancellable = g_cancellable_new();
    // One limit for the whole exchange (name lookup, connection, answer), so
    // that a silent server cannot keep a check open for long.
    request->timeout = g_timeout_add_seconds(
        source_.timeout_seconds,
        [](gpointer data) -> gboolean {
            auto* r = static_cast<Request*>(data);
            // Returning G_SOURCE_REMOVE ends this source, so the id is cleared first, or ~Request
            // would try to remove it again. The cancel then leads to the completion callback,
            // which frees the request.
            r->timeout = 0;
            log::warning("The version check timed out");
            g_cancellable_cancel(r->cancellable);
            return G_SOURCE_REMOVE;
        },
        request);
    requests_.insert(request);
    soup_session_send_and_read_async(
        request->session, request->message, G_PRIORITY_DEFAULT, request->cancellable,
        [](GObject* session, GAsyncResult* result, gpointer data) {
            // Takes ownership, so the request is freed on both ways out, along with its timer.
            std::unique_ptr<Request> r(static_cast<Request*>(data));
            GError* error = nullptr;
            GBytes* bytes =
                soup_session_send_and_read_finish(SOUP_SESSION(session), result, &error);
            std::optional<std::string> newest;
            if (bytes == nullptr) {
                log::warning(std::string("The version file could not be fetched: ") +
                             error->message);
                // An error page such as a 404 also arrives as bytes without a GError, so the
                // status is checked before the content is searched.
                g_error_free(error);
            } else if (guint status = soup_message_get_status(r->message);
                       !SOUP_STATUS_IS_SUCCESSFUL(status)) {
                log::warning("The version file could not be fetched: HTTP status " +
                             std::to_string(status));
            } else {
                gsize size = 0;
                const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                newest = find_version_line(unicode::make_valid(std::string_view(data, size)));
                if (newest)
                    log::info("Latest version: " + *newest);
            }
            if (bytes != nullptr)
                g_bytes_unref(bytes);
            if (r->owner == nullptr)
                return;
            // Leaves the set before finish may add a dialog. Both happen in one callback, so
            // busy() stays true from one main loop turn to the next when a dialog follows.
            r->owner->requests_.erase(r.get());
            r->owner->finish(*r, std::move(newest));
        },
        request);
}

void VersionChecker::finish(Request& request, std::optional<std::string> newest) {
    // Stays empty when no version could be fetched, which is neither newer nor older.
    std::optional<bool> newer;
    if (newest) {
        std::optional<VersionTriple> latest = version_triple(*newest);
        std::optional<VersionTriple> running = version_triple(request.current);
        // A version that does not parse ends the check with a log record and no dialog, at
        // start-up or not.
        if (!latest || !running) {
            log::error("Invalid version number: " + (latest ? request.current : *newest));
            return;
        }
        // Arrays compare number by number from the left, so 2.42 is newer than 2.9.5 because 42 is
        // greater than 9. Comparing the texts would say the opposite.
        newer = *latest > *running;
    } else {
        log::error("New version info could not be read");
        newest = _("unknown");
    }
    log::info("Current version: " + request.current + ", latest version: " + *newest +
              ", newer: " + (newer ? (*newer ? "True" : "False") : "None"));
    // At start-up only a newer version is worth a dialog. An equal, older or unknown one ends
    // here.
    if (!newer.value_or(false) && request.startup)
        return;
    auto* dialog = new Dialog{this, request.current, *newest, request.startup};
    dialogs_.insert(dialog);
    dialog->idle = g_idle_add(
        [](gpointer data) -> gboolean {
            std::unique_ptr<Dialog> d(static_cast<Dialog*>(data));
            // Out of the set before the question is asked: from here the unique_ptr alone owns the
            // dialog, and the destructor must neither delete it nor remove its source.
            d->owner->dialogs_.erase(d.get());
            d->owner->show_dialog(*d);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

void VersionChecker::show_dialog(const Dialog& dialog) {
    JournalWindow* window = journal_.frame();
    // The window may be missing by the time the idle callback runs. The result is then dropped.
    if (window == nullptr)
        return;
    switch (window->ask_new_version(dialog.current, dialog.newest, dialog.startup)) {
        case VersionAnswer::kVisit:
            open_url(DOWNLOADS_URL);
            break;
        case VersionAnswer::kDoNotAskAgain:
            log::info("Checks for new versions disabled");
            journal_.config().set("checkForNewVersion", 0);
            break;
        case VersionAnswer::kDismiss:
            break;
    }
}

void check_new_version(Journal& journal, const std::string& current, bool startup) {
    journal.version_checker().check_new_version(current, startup);
}

}  // namespace dayleaf
