// The web view as a sandbox for pages made from someone else's day texts:
// attacks against a local HTTP server on 127.0.0.1 must send it no request,
// move the page nowhere and start nothing, while the program's own pages, its
// formula script and clicks on links still work.
#include "gui/browser.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_test_util.h"
#include "gui/web_test_util.h"
#include "markup/markup.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace dayleaf {
namespace {

// Answers every request on 127.0.0.1 with a small page and remembers its
// first line.
class HttpServer {
  public:
    // The port in the zeroed address is 0, so the kernel picks a free one and test programs
    // running side by side do not collide.
    HttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // getsockname reads back the port that bind was given; url() depends on it, so this must
        // come after the bind.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        // Started last, because serve() uses fd_ at once and the socket must be listening before
        // it is polled.
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed, so serve() cannot poll a closed
    // descriptor. The join waits for the current round: up to 50 ms in poll, or up to a second
    // more for a silent client.
    ~HttpServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, since the server thread may append while a test compares
    // the list.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    void serve() {
        while (!stop_) {
            // The 50 ms limit lets the loop look at stop_ again when nobody connects. A timeout
            // (0) and an error (-1) both just start the next round.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                continue;
            // WebKit may open a connection to where a clicked link leads
            // before the click is refused; without a request it tells the
            // server nothing but that the link was clicked.
            timeval wait{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buf[4096];
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            // A client that closes without sending gives 0 and one that stays silent for the
            // second gives -1; neither counts as a request.
            if (n > 0) {
                std::string request(buf, static_cast<std::size_t>(n));
                std::lock_guard<std::mutex> lock(mutex_);
                // Keeps the text before the first carriage return, such as "GET /picture.png
                // HTTP/1.1". Without one, find gives npos and substr keeps the whole text.
                requests_.push_back(request.substr(0, request.find('\r')));
            }
            // The length of 5 is that of "hello" and must change with it. Each connection serves
            // one request and is then closed.
            const std::string answer =
                "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello";
            ::send(client, answer.data(), answer.size(), 0);
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it on the test's thread while serve() reads it on its
    // own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// The page as the web view draws it, to DAYLEAF_BINARY_DIR/screenshots/<name>.png
// (the web process draws it, so a picture of the window would miss it).
bool save_snapshot(WebKitWebView* view, const std::string& name) {
    // Lives on this function's stack while WebKit holds a pointer to it, so the function must not
    // return before the callback has run.
    struct Result {
        bool done = false;
        cairo_surface_t* surface = nullptr;
    } result;
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            r->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            // Set on failure too, where the surface stays null; otherwise the loop below would
            // wait forever.
            r->done = true;
        },
        &result);
    while (!result.done)
        gtk_main_iteration_do(TRUE);
    if (!result.surface)
        return false;
    std::string dir = std::string(DAYLEAF_BINARY_DIR) + "/screenshots";
    g_mkdir_with_parents(dir.c_str(), 0755);
    bool ok = cairo_surface_write_to_png(result.surface, (dir + "/" + name + ".png").c_str()) ==
              CAIRO_STATUS_SUCCESS;
    // The finish call hands the surface over to the caller, so it is released here whether or not
    // the PNG could be written.
    cairo_surface_destroy(result.surface);
    return ok;
}

// Puts a real Browser in a window and records what comes out of it: finished loads, addresses
// given to the link handler, log lines, and requests to a server of its own. Each test gets a new
// fixture, so these records start empty, but they add up over the pages that one test loads.
class BrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
        gtk_container_add(GTK_CONTAINER(window), browser.widget());
        gtk_widget_show_all(window);
        // The handler gets the fixture as its data; TearDown destroys the window while the fixture
        // still exists. The plus sign turns the lambda into the plain function pointer that
        // G_CALLBACK can cast.
        g_signal_connect(browser.web_view(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 ++static_cast<BrowserTest*>(self)->loads;
                         }),
                         this);
        browser.set_link_handler([this](const std::string& uri) { clicked.push_back(uri); });
        test::pump_events();
    }
    void TearDown() override {
        gtk_widget_destroy(window);
        test::pump_events();
    }

    // Loads a page and waits until it has loaded and had time to misbehave.
    void load(const std::string& body) {
        // Taken before the load starts, so that finished loads of earlier pages in the same test
        // do not end the wait.
        int before = loads;
        browser.load_html("<!DOCTYPE html>\n<html><head><title>day</title></head><body>" + body +
                          "</body></html>");
        // A failed ASSERT leaves only this helper, not the test that called it; the test's checks
        // then run against whatever page is there.
        ASSERT_TRUE(test::run_until([&] { return loads > before; }, 20000)) << "never loaded";
        // The condition is never true, so the main loop runs for the whole time and late scripts,
        // refreshes and requests get their chance.
        test::run_until([] { return false; }, 700);
    }
    std::string js(const std::string& script) { return test::evaluate(browser.web_view(), script); }

    Browser browser;
    GtkWidget* window = nullptr;
    int loads = 0;
    std::vector<std::string> clicked;
    HttpServer server;
    testing::LogCapture log;
    testing::TempDir tmp;
};

// The title is the witness: load() sets it to "day", and the scripts here would change it if they
// ran. The checks can still read it because js() runs its script from the program's side, not from
// the page's markup.
TEST_F(BrowserTest, TheDaysOwnScriptNeverRuns) {
    std::string local_script = tmp.write("x.js", "document.title = 'local file ran';");
    struct Case {
        std::string html;
        const char* why;
    };
    const Case cases[] = {
        {"<script>document.title = 'ran'; new Image().src = '" + server.url("/leak?") +
             "' + document.body.innerText;</script>",
         "an inline script sending the text away"},
        {"<script src='" + server.url("/evil.js") + "'></script>", "a script from a server"},
        {"<script src='file://" + local_script + "'></script>", "a local file run as script"},
        {"<img src='none.png' onerror=\"document.title = 'ran'\">", "an event attribute"},
        {"<body onload=\"document.title = 'ran'\">", "the body's load handler"},
        {"<svg><script>document.title = 'ran'</script></svg>", "script inside SVG"},
    };
    for (const Case& c : cases) {
        load("<p>secret diary text</p>" + c.html);
        EXPECT_EQ(js("document.title"), "day") << c.why;
    }
    // One check after the loop is enough, since the server's list covers all the pages loaded
    // above.
    EXPECT_EQ(server.requests(), std::vector<std::string>{});
}

TEST_F(BrowserTest, NothingButAClickLeavesThePage) {
    struct Case {
        std::string html;
        const char* why;
    };
    const Case cases[] = {
        {"<meta http-equiv='refresh' content='0;url=" + server.url("/phish") + "'>",
         "a meta refresh to a web page"},
        {"<meta http-equiv='refresh' content='0;url=file:///etc/passwd'>",
         "a meta refresh to a local file"},
        {"<iframe src='" + server.url("/frame") + "'></iframe>", "a frame from a server"},
        {"<iframe src='file:///etc/passwd'></iframe>", "a frame showing a local file"},
        {"<object data='" + server.url("/object") + "'></object><embed src='" +
             server.url("/embed") + "'>",
         "objects"},
        {"<form action='" + server.url("/form") +
             "'><input name=q value=secret><input type=submit id=go></form>",
         "a form"},
        {"<link rel=prefetch href='" + server.url("/prefetch") + "'><link rel=stylesheet href='" +
             server.url("/style.css") + "'>",
         "prefetches and outside style sheets"},
    };
    for (const Case& c : cases) {
        load("<p>the day</p>" + c.html);
        // Only the form needs a push: its button is clicked by script, and the extra wait gives
        // the submission time to reach the server.
        if (c.html.find("id=go") != std::string::npos) {
            js("document.getElementById('go').click(); 'ok'");
            test::run_until([] { return false; }, 500);
        }
        // Position 0 means the page still begins with its own text; a page that had been replaced
        // would give another position or npos.
        EXPECT_EQ(js("document.body.innerText").find("the day"), 0u) << c.why;
        EXPECT_STREQ(webkit_web_view_get_uri(browser.web_view()), "file:///") << c.why;
        // Gives 'none' without a frame and "null" when the frame's document is out of reach;
        // otherwise the frame's text, in which "root:" would betray the contents of /etc/passwd.
        EXPECT_EQ(js("document.querySelector('iframe') ? "
                     "String(document.querySelector('iframe').contentDocument && "
                     "document.querySelector('iframe').contentDocument.body && "
                     "document.querySelector('iframe').contentDocument.body.innerText) : 'none'")
                      .find("root:"),
                  std::string::npos)
            << c.why;
    }
    EXPECT_EQ(server.requests(), std::vector<std::string>{});
    // Shows that the refresh was really tried and refused; an empty request list alone would also
    // fit a refresh that never fired.
    EXPECT_TRUE(log.contains("Refused to load \"" + server.url("/phish") +
                             "\" in the page: no click asked for it"));
    EXPECT_EQ(clicked, std::vector<std::string>{}) << "no click, no handler";
}

// The links cover a web address with a ping, the program's own scheme, a foreign scheme, a place
// in the page and a new window. Each must reach the handler once, in the order clicked.
TEST_F(BrowserTest, AClickHandsTheAddressOverAndLoadsNothing) {
    load("<a id=web ping='" + server.url("/ping") + "' href='" + server.url("/page") +
         "'>web</a> <a id=cloud href='dayleaf-cloud:lake'>word</a>"
         " <a id=odd href='sftp://example.org/x'>odd</a> <a id=day href='#2024-05-01'>day</a>"
         " <a id=blank target=_blank href='" +
         server.url("/blank") + "'>blank</a>");
    for (const char* id : {"web", "cloud", "odd", "day", "blank"}) {
        // click() has no result, so the closing 'ok' gives the script a text to return.
        js(std::string("document.getElementById('") + id + "').click(); 'ok'");
        test::run_until([] { return false; }, 300);
    }
    EXPECT_EQ(clicked, (std::vector<std::string>{server.url("/page"), "dayleaf-cloud:lake",
                                                 "sftp://example.org/x", "file:///#2024-05-01",
                                                 server.url("/blank")}));
    // Covers the ping address as well, which a browser would normally notify on a click.
    EXPECT_EQ(server.requests(), std::vector<std::string>{});
    EXPECT_STREQ(webkit_web_view_get_uri(browser.web_view()), "file:///");
    EXPECT_EQ(js("document.title"), "day");
}

TEST_F(BrowserTest, TheProgramsPagesStillShowImagesAndStyles) {
    load(
        "<style>p { color: rgb(1, 2, 3); }</style><p style='margin-left: 7px'>styled</p>"
        "<img id=web src='" +
        server.url("/picture.png") + "'><img id=data src='data:image/gif;base64," +
        "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7'>");
    EXPECT_EQ(js("getComputedStyle(document.querySelector('p')).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(js("getComputedStyle(document.querySelector('p')).marginLeft"), "7px");
    // An image that was blocked or could not be decoded has a natural width of 0.
    EXPECT_EQ(js("document.getElementById('data').naturalWidth"), "1");
    // The server answers with HTML, so the web picture cannot be drawn; the request itself is the
    // proof. Comparing the whole list also rules out any second request.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /picture.png HTTP/1.1"})
        << "pictures from the web load as before";
}

TEST_F(BrowserTest, TheSettingsAreLockedDown) {
    WebKitSettings* s = webkit_web_view_get_settings(browser.web_view());
    EXPECT_FALSE(webkit_settings_get_enable_javascript_markup(s));
    EXPECT_FALSE(webkit_settings_get_allow_file_access_from_file_urls(s));
    EXPECT_FALSE(webkit_settings_get_allow_universal_access_from_file_urls(s));
    EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(s));
    EXPECT_FALSE(webkit_settings_get_enable_html5_local_storage(s));
    EXPECT_FALSE(webkit_settings_get_enable_html5_database(s));
    // These belong to the context, not to the view's settings: the web process runs sandboxed, and
    // an ephemeral context keeps no website data on disk.
    WebKitWebContext* context = webkit_web_view_get_context(browser.web_view());
    EXPECT_TRUE(webkit_web_context_get_sandbox_enabled(context));
    EXPECT_TRUE(webkit_web_context_is_ephemeral(context));
}

TEST_F(BrowserTest, ThePolicyComesFirstInTheHead) {
    std::string csp = Browser::content_security_policy();
    struct Case {
        std::string html;
        std::string expected;
    };
    // The policy goes right after an opening head, else after the doctype, else at the very start.
    // In the second page the head tag comes after body, so it is passed over. The doctype stays
    // first, as a page without a leading one is drawn in quirks mode.
    const Case cases[] = {
        {"<html><head><title>x</title></head><body>b</body></html>",
         "<html><head>" + csp + "<title>x</title></head><body>b</body></html>"},
        {"<!DOCTYPE html>\n<html><body><head>b</body></html>",
         "<!DOCTYPE html>" + csp + "\n<html><body><head>b</body></html>"},
        {"<p>only a body</p>", csp + "<p>only a body</p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Browser::with_content_security_policy(c.html), c.expected);
}

TEST_F(BrowserTest, FormulasGetTheProgramsScriptOnly) {
    // A stand-in for the formula renderer: it marks the page it runs in.
    Browser::set_formula_script_file(
        tmp.write("formulas.js", "document.documentElement.setAttribute('data-formulas', 'on');"));
    // The marker asks for formulas, and the script tag after it names a remote address. The
    // attribute can come only from the local file.
    load(std::string(markup::MATHJAX_MARKER) + "\n<script src='" + server.url("/mathjax.js") +
         "'></script><p>\\(x^2\\)</p>");
    EXPECT_EQ(js("document.documentElement.getAttribute('data-formulas')"), "on");
    // The same view loads a page without the marker, so the script must not stay behind from the
    // page before.
    load("<p>no formulas</p>");
    EXPECT_EQ(js("String(document.documentElement.getAttribute('data-formulas'))"), "null");
    EXPECT_EQ(server.requests(), std::vector<std::string>{}) << "the remote address is not used";
}

TEST_F(BrowserTest, FormulasRenderWithTheLocalScript) {
    const std::string script = std::string(DAYLEAF_SOURCE_DATA_DIR) + "/mathjax/tex-svg.js";
    // The renderer may be absent from the source tree; the test is then skipped rather than
    // failed.
    if (!std::ifstream(script))
        GTEST_SKIP() << "no formula script at " << script;
    Browser::set_formula_script_file(script);
    markup::Options options;
    // Runs the real converter, so its output must itself make the browser add the script. The text
    // holds one inline and one displayed formula, hence the two drawings expected below.
    load(
        markup::convert("A formula \\(x^2 + \\frac{1}{2}\\) and one of its own:\n\n"
                        "$$E = mc^2$$\n",
                        "html", tmp.path(), {}, options));
    // Polled, because the formulas may be drawn after the load has finished.
    EXPECT_TRUE(test::run_until(
        [&] { return js("document.querySelectorAll('mjx-container svg').length") == "2"; }, 20000))
        << "both formulas drawn";
    EXPECT_EQ(server.requests(), std::vector<std::string>{});
    EXPECT_TRUE(save_snapshot(browser.web_view(), "preview-formulas"));
}

}  // namespace
}  // namespace dayleaf
