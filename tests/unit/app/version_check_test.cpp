/*
 * Checks how version texts are parsed and compared, then runs the whole version check against a
 * local HTTPS server. The fixture writes a configuration into a scratch home, builds the program
 * around a fake window and directs the checker to that server before start-up. Client and server
 * share one thread and its main loop, so nothing is sent, answered or shown until a test iterates
 * that loop, mostly through wait(). Results are read from the dialogs recorded by the window, the
 * captured log and the server's request count.
 */
#include "app/version_check.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <filesystem>
#include <tuple>

#include "app/info.h"
#include "app/journal.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "unit/app/fake_window.h"
#include "util/config.h"
#include "util/filesystem.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::FakeWindow;
using testing::LogCapture;
using testing::record;
using testing::TempDir;
using testing::write_text;
using Dialogs = std::vector<std::tuple<std::string, std::string, bool>>;

// Ends in a separator because file names are appended to it directly.
const std::string kTls = std::string(DAYLEAF_FIXTURES) + "/tls/";

// ------------------------------------------------------------------ rules

TEST(VersionCheck, VersionTriples) {
    struct Case {
        const char* text;
        std::optional<VersionTriple> triple;
    };
    // Missing numbers count as zero, so "3" gives 3, 0, 0. One bad part rejects the whole text:
    // "3.0-beta" is not read as 3.0.
    const Case cases[] = {
        {"2.42", VersionTriple{2, 42, 0}},
        {"2.42.1", VersionTriple{2, 42, 1}},
        {"3", VersionTriple{3, 0, 0}},
        {" 2.5. ", VersionTriple{2, 5, 0}},  // blanks and dots off both ends
        {".2.5", VersionTriple{2, 5, 0}},
        {"2.5.1.4", std::nullopt},  // more than three numbers
        {"2.x", std::nullopt},
        {"2..5", std::nullopt},
        {"3.0-beta", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_triple(c.text), c.triple) << c.text;
}

TEST(VersionCheck, ComparisonIsByNumberNotByText) {
    struct Case {
        const char* newest;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"2.42", "2.42", false},   {"2.42.1", "2.42", true},  {"3.0", "2.42", true},
        {"2.5", "2.42", false},  // 5 < 42
        {"2.42", "2.42.0", false}, {"2.41.9", "2.42", false}, {"10", "9.99.99", true},
    };
    // Both optionals are dereferenced without a test, so a text added to the table must be one
    // that version_triple() accepts.
    for (const Case& c : cases)
        EXPECT_EQ(*version_triple(c.newest) > *version_triple(c.current), c.newer)
            << c.newest << " against " << c.current;
}

TEST(VersionCheck, OnlyTheExactVersionLineCounts) {
    struct Case {
        const char* body;
        std::optional<std::string> version;
    };
    // The match is strict about blanks, and the first matching line wins: the second body yields
    // 2.43 although a later line says 9.
    const Case cases[] = {
        {"version = \"2.43\"", "2.43"},
        {"# Dayleaf\nname = \"dayleaf\"\nversion = \"2.43\"\nversion = \"9\"\n", "2.43"},
        {"version=\"2.43\"", std::nullopt},
        {"version  = \"2.43\"", std::nullopt},
        {"version =  \"2.43\"", std::nullopt},
        {" version = \"2.43\"", std::nullopt},
        {"version = \"\"", std::nullopt},
        {"version = \"2.43\" # latest", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_version_line(c.body), c.version) << c.body;
}

// ------------------------------------------------------------------ over HTTPS

// An HTTPS server on 127.0.0.1 with a certificate of the test authority (or
// one that nobody trusts), answering the version file's path with a body.
class TestServer {
  public:
    // The name selects a certificate and key pair from the fixtures: "server" is signed by the
    // test authority, "untrusted" is not.
    explicit TestServer(const std::string& name = "server") {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_files(
            (kTls + name + ".pem").c_str(), (kTls + name + ".key").c_str(), &error);
        EXPECT_NE(certificate, nullptr) << (error ? error->message : "");
        server_ = soup_server_new("tls-certificate", certificate, nullptr);
        g_object_unref(certificate);
        // The handler gets this object's address as its data, so the object must stay where it is
        // for as long as the server runs.
        soup_server_add_handler(server_, "/version.txt", &TestServer::handle, this, nullptr);
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        // Port 0 lets the system pick a free port, so that servers do not collide with each other
        // or with other programs. The number chosen is read back from the server's URI below.
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        EXPECT_TRUE(soup_server_listen(server_, address, SOUP_SERVER_LISTEN_HTTPS, &error))
            << (error ? error->message : "");
        g_object_unref(address);
        g_object_unref(loopback);
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~TestServer() {
        for (SoupServerMessage* message : held_)
            soup_server_message_unpause(message);
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }

    std::string url() const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/version.txt";
    }

    // Body, status and silent are read anew for every request, so a test may change them between
    // two checks without restarting the server.
    std::string body = "version = \"2.42\"\n";
    unsigned status = 200;
    // Never answers (a server that hangs).
    bool silent = false;
    // Counted in the handler, which runs after the TLS handshake. A client that rejects the
    // certificate therefore leaves it at 0.
    int requests = 0;

  private:
    static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                       gpointer data) {
        auto* self = static_cast<TestServer*>(data);
        ++self->requests;
        if (self->silent) {
            // Without the pause libsoup would send a response as soon as the handler returns. A
            // paused message keeps the client waiting.
            soup_server_message_pause(message);
            self->held_.push_back(message);
            return;
        }
        soup_server_message_set_status(message, self->status, nullptr);
        // libsoup takes its own copy of the body, so a test can assign a new one while a response
        // is still being sent.
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, self->body.data(),
                                         self->body.size());
    }

    SoupServer* server_ = nullptr;
    unsigned port_ = 0;
    std::vector<SoupServerMessage*> held_;
};

// The program with a fake window; its version check goes to the test server
// and trusts the test authority alone.
class VersionCheckTest : public ::testing::Test {
  protected:
    // Brings the program up with the given extra configuration lines. The far-off backup date
    // gives a negative backup age, which keeps the backup reminder away. The order at the end
    // matters: the source must be set before do_startup(), since a check made at start-up would
    // otherwise go to the default source instead of the test server.
    void start(const std::string& user_config, const VersionSource& source) {
        fs::create_directories(home_.path() + "/.dayleaf");
        write_text(home_.path() + "/.dayleaf/configuration.cfg",
                   "firstStart=0\nlastBackupDate=9999-12-31\n" + user_config);
        dirs_ = std::make_unique<Filenames>(
            default_config_,
            FixedDirs::with(DAYLEAF_SOURCE_DATA_DIR, home_.path() + "/locale", home_.path()));
        journal_ =
            std::make_unique<Journal>(default_config_, *dirs_, CommandLine{}, [this](Journal& j) {
                // Ownership leaves with the return value; window_ merely observes the window and
                // must not be used after journal_ is reset, until start() has set it again.
                auto window = std::make_unique<FakeWindow>(j);
                window_ = window.get();
                return window;
            });
        journal_->version_checker().set_source(source);
        journal_->do_startup();
    }
    VersionSource trusting(const TestServer& server, unsigned timeout = 15) {
        return VersionSource{server.url(), kTls + "ca.pem", timeout};
    }
    // Runs the main loop until the checks are done and their dialogs shown.
    void wait() {
        // The limit of 30 seconds is above the 15 seconds that trusting() sets by default, so an
        // unanswered request reaches its own timeout first. The blocking iterations sleep until
        // something happens; the second loop then handles what is still ready without waiting for
        // more.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (journal_->version_checker().busy() && std::chrono::steady_clock::now() < give_up)
            g_main_context_iteration(nullptr, TRUE);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    LogCapture log_;
    TempDir home_;
    Config default_config_;
    std::unique_ptr<Filenames> dirs_;
    // Declared after the configuration and the directories it is built from, and so destroyed
    // before them.
    std::unique_ptr<Journal> journal_;
    FakeWindow* window_ = nullptr;
};

TEST_F(VersionCheckTest, AtStartUpOnlyANewerVersionIsShown) {
    TestServer server;
    struct Case {
        const char* body;
        bool dialog;
    };
    const Case cases[] = {
        {"version = \"2.42\"\n", false}, {"version = \"2.42.1\"\n", true},
        {"version = \"3.0\"\n", true},   {"version = \"2.5\"\n", false},
        {"no version here\n", false},    {"version = \"3.0-beta\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.body = c.body;
        // The previous program has to end first: start() replaces dirs_ before it replaces
        // journal_, so the old journal would otherwise outlive its directories. The new window
        // also starts with an empty dialog list, which lets the count below be exact for each
        // case.
        journal_.reset();
        start("checkForNewVersion=1", trusting(server));
        wait();
        // With 2.42 running, 2.42.1 is newer because 2, 42, 1 follows 2, 42, 0, while 2.5 is older
        // because 5 is less than 42. A body without a usable version shows nothing at start-up.
        if (c.dialog) {
            ASSERT_EQ(window_->version_dialogs.size(), 1u);
            EXPECT_EQ(std::get<0>(window_->version_dialogs[0]), info::version);
            EXPECT_TRUE(std::get<2>(window_->version_dialogs[0])) << "with \"Do not ask again\"";
        } else {
            EXPECT_TRUE(window_->version_dialogs.empty());
        }
    }
    // One request for each of the six cases, so the cases without a dialog did ask the server.
    EXPECT_EQ(server.requests, 6);
    // The capture spans all rounds of the loop, so records of earlier cases can still be found
    // here.
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Latest version: 3.0")));
    EXPECT_TRUE(log_.contains(
        record(log::kInfo, "Current version: 2.42, latest version: 3.0, newer: True")));
    EXPECT_TRUE(log_.contains(
        record(log::kInfo, "Current version: 2.42, latest version: 2.42, newer: False")));
}

TEST_F(VersionCheckTest, NoCheckAtStartUpUnlessEnabled) {
    TestServer server;
    server.body = "version = \"3.0\"\n";
    start("", trusting(server));
    wait();
    // Tells a check that was not made from one whose result was merely not shown; the server
    // offers 3.0, which would have been shown.
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(window_->version_dialogs.empty());
}

TEST_F(VersionCheckTest, OnRequestTheAnswerIsAlwaysShown) {
    TestServer server;
    start("", trusting(server));
    check_new_version(*journal_, "2.42", false);
    wait();
    EXPECT_EQ(window_->version_dialogs, (Dialogs{{"2.42", "2.42", false}}));

    // The body still holds a valid version line, so it is the status alone that turns the answer
    // into "unknown".
    server.status = 404;
    check_new_version(*journal_, "2.42", false);
    wait();
    // Dialogs pile up in the same window; the last one belongs to the latest check.
    EXPECT_EQ(window_->version_dialogs.back(),
              (std::tuple<std::string, std::string, bool>{"2.42", "unknown", false}));
    EXPECT_TRUE(log_.contains(record(log::kError, "New version info could not be read")));
    EXPECT_TRUE(log_.contains(
        record(log::kInfo, "Current version: 2.42, latest version: unknown, newer: None")));
}

TEST_F(VersionCheckTest, AnUntrustedCertificateGivesNoVersion) {
    TestServer untrusted("untrusted");
    untrusted.body = "version = \"3.0\"\n";
    start("checkForNewVersion=1", trusting(untrusted));
    wait();
    // A failed check is silent at start-up, but the same failure is shown as "unknown" when the
    // user asks, as the next check verifies.
    EXPECT_TRUE(window_->version_dialogs.empty()) << "nothing at start-up";

    check_new_version(*journal_, "2.42", false);
    wait();
    EXPECT_EQ(window_->version_dialogs, (Dialogs{{"2.42", "unknown", false}}));
    EXPECT_EQ(untrusted.requests, 0) << "no request is sent over an unverified connection";

    // The system's authorities do not know the test authority either.
    TestServer server;
    server.body = "version = \"3.0\"\n";
    journal_->version_checker().set_source({server.url(), "", 15});
    check_new_version(*journal_, "2.42", false);
    wait();
    EXPECT_EQ(std::get<1>(window_->version_dialogs.back()), "unknown");
    EXPECT_EQ(server.requests, 0);
}

TEST_F(VersionCheckTest, AnUnreachableOrSilentServerGivesNoVersion) {
    std::string closed_url;
    {
        // Started and destroyed at once to obtain the address of a port on which nobody listens
        // any more.
        TestServer gone;
        closed_url = gone.url();
    }
    start("checkForNewVersion=1", {closed_url, kTls + "ca.pem", 15});
    wait();
    EXPECT_TRUE(window_->version_dialogs.empty());
    check_new_version(*journal_, "2.42", false);
    wait();
    EXPECT_EQ(std::get<1>(window_->version_dialogs.back()), "unknown");

    // A server that accepts and never answers is given up after the timeout.
    TestServer silent;
    silent.silent = true;
    // One second instead of the default 15. The bound of 10 seconds below lies between the two, so
    // it passes only if the timeout given here is the one applied.
    journal_->version_checker().set_source(trusting(silent, 1));
    const auto started = std::chrono::steady_clock::now();
    check_new_version(*journal_, "2.42", false);
    wait();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(std::get<1>(window_->version_dialogs.back()), "unknown");
    EXPECT_TRUE(log_.contains(record(log::kWarning, "The version check timed out")));
}

TEST_F(VersionCheckTest, EndingTheProgramDropsARequestUnderWay) {
    TestServer silent;
    silent.silent = true;
    start("checkForNewVersion=1", trusting(silent));
    // Until the server has the request.
    while (silent.requests == 0)
        g_main_context_iteration(nullptr, TRUE);
    journal_.reset();
    // The cancelled request's completion finds nobody to tell.
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
}

TEST_F(VersionCheckTest, DoNotAskAgainIsStoredAndSaved) {
    TestServer server;
    server.body = "version = \"3.0\"\n";
    start("checkForNewVersion=1", trusting(server));
    // start() creates the window, so the answer cannot be set earlier; it must be in place before
    // wait() lets the reply arrive and the dialog open.
    window_->version_answer = VersionAnswer::kDoNotAskAgain;
    wait();
    ASSERT_EQ(window_->version_dialogs.size(), 1u);
    EXPECT_TRUE(log_.contains(record(log::kInfo, "Checks for new versions disabled")));
    // The file is read only after an explicit save, so this covers both the changed setting and
    // its way to disk.
    journal_->save_to_disk();
    EXPECT_NE(TempDir::read(dirs_->config_file()).find("checkForNewVersion=0"), std::string::npos);
}

}  // namespace
}  // namespace dayleaf
