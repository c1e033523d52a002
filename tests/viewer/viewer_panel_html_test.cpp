// The HTML panel against a real web server (python3 -m http.server on 127.0.0.1): addresses with and without
// a scheme, folder pages, the reload timer and edit mode.
#include "client/viewer/panels/viewer_panel_html.h"

#include "ui_viewer_panel_html.h"

#include "client/widgets/controls/custom_timer.h"
#include "common/base/ini/ini_file.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layouts_test_support.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace layouts_test;

namespace {

constexpr const char* kPatternPage =
    "<html><head><title>pattern</title></head><body style=\"margin:0;background:#12ab34\"></body></html>";

// python3 -m http.server serving a folder of the test's own on 127.0.0.1, on a port the system picks.
class LocalWebServer {
public:
    explicit LocalWebServer(const std::string& folder)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                        QString::fromStdString(folder)});
        const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
        QString output;
        while (port_ == 0 && process_.waitForReadyRead(20000)) {
            output += QString::fromUtf8(process_.readAll());
            const QRegularExpressionMatch match = portPattern.match(output);
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
            }
        }
    }
    ~LocalWebServer()
    {
        process_.kill();
        process_.waitForFinished(20000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

class HtmlPanelTest : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        panel.resize(400, 300);
        panel.show();
    }
    QString requested() const { return panel.webView()->page()->mainFrame()->requestedUrl().toString(); }

    ScratchFolder folder;
    TfoViewerPanelHTML panel;
};

TEST_F(HtmlPanelTest, AnAddressWithoutSchemeIsLoadedOverHttp)
{
    folder.write("pattern.html", kPatternPage);
    LocalWebServer server(folder.path());
    ASSERT_GT(server.port(), 0) << "python3 -m http.server did not start";
    EXPECT_FALSE(panel.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    QSignalSpy loaded(panel.webView(), &QWebView::loadFinished);
    panel.setUrl("127.0.0.1:" + std::to_string(server.port()) + "/pattern.html");
    EXPECT_EQ(requested(), QStringLiteral("http://127.0.0.1:%1/pattern.html").arg(server.port()));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));
    EXPECT_TRUE(panel.webView()->isVisible());
    EXPECT_FALSE(panel.form()->noWebPage->isVisible());
    const QImage picture = panel.grab().toImage();
    saveScreenshot(picture, "html_panel_pattern");
    EXPECT_EQ(pixelAt(picture, 200, 150), QColor(0x12, 0xab, 0x34));
}

struct AddressCase {
    const char* address;
    const char* loaded;  // "" when refused
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << "\"" << c.address << "\"";
}

class HtmlPanelAddressTest : public HtmlPanelTest, public ::testing::WithParamInterface<AddressCase> {};

// Only http and https by the address's own scheme: "http://" somewhere else in the text counts for nothing.
TEST_P(HtmlPanelAddressTest, OnlyHttpAndHttpsAddressesAreLoaded)
{
    const AddressCase& c = GetParam();
    vexor::test::ScopedLogCapture log;
    panel.setUrl(c.address);
    const std::string expected = c.loaded;
    if (expected.empty()) {
        EXPECT_TRUE(htmlPanelWebAddress(c.address).isEmpty());
        EXPECT_TRUE(requested().isEmpty() || requested() == QLatin1String("about:blank")) << "nothing is loaded";
        EXPECT_FALSE(panel.webView()->isVisible());
        EXPECT_TRUE(panel.form()->noWebPage->isVisible());
        EXPECT_TRUE(log->contains("warning", "is not an http or https address; not loaded"));
    } else {
        EXPECT_EQ(requested(), QUrl(QString::fromStdString(expected)).toString());
        EXPECT_TRUE(panel.webView()->isVisible());
        EXPECT_FALSE(log->contains("not an http or https address"));
    }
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
    folder.write("secret.html", "<html><head><title>secret</title></head><body></body></html>");
    const std::string address = "file://" + folder.path() + "secret.html?x=http://";
    vexor::test::ScopedLogCapture log;
    panel.setUrl(address);
    EXPECT_TRUE(requested().isEmpty() || requested() == QLatin1String("about:blank")) << "nothing starts loading";
    EXPECT_NE(panel.webView()->title(), QStringLiteral("secret"));
    EXPECT_TRUE(panel.form()->noWebPage->isVisible());
    EXPECT_TRUE(log->contains("warning", "secret.html?x=http://' is not an http or https address; not loaded"));
}

TEST_F(HtmlPanelTest, TheFirstHtmlFileOfTheFolderIsShown)
{
    QDir(QString::fromStdString(folder.path())).mkpath(QStringLiteral("sub dir"));
    folder.write("sub dir/first page.html", kPatternPage);
    folder.write("upper.HTML", "<html></html>");
    folder.write("short.htm", "<html></html>");
    folder.write("notes.txt", "x");
    panel.setFolder(folder.path());
    ASSERT_EQ(panel.pages().size(), 1u);
    EXPECT_EQ(panel.pages()[0], folder.path() + "sub dir/first page.html");
    QSignalSpy loaded(panel.webView(), &QWebView::loadFinished);
    panel.refresh();
    EXPECT_EQ(requested(), QUrl::fromLocalFile(QString::fromStdString(panel.pages()[0])).toString());
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));

    // A folder with no page keeps the page shown before; the placeholder text counts as no folder.
    ScratchFolder empty;
    empty.write("only.HTML", "<html></html>");
    panel.setFolder(empty.path());
    EXPECT_TRUE(panel.pages().empty());
    panel.refresh();
    EXPECT_TRUE(panel.webView()->isVisible());
    EXPECT_EQ(panel.webView()->title(), QStringLiteral("pattern"));
    panel.setFolder("HTML Folder");
    EXPECT_EQ(panel.folder(), "");
    panel.refresh();
    EXPECT_FALSE(panel.webView()->isVisible());
    EXPECT_TRUE(panel.form()->noWebPage->isVisible());
    EXPECT_EQ(panel.form()->noWebPage->text(), QStringLiteral("No Webpage available"));
}

TEST_F(HtmlPanelTest, ReloadRunsOutsideEditModeOnly)
{
    panel.reloadActive = true;
    panel.setReloadInterval(5);
    panel.setEditMode(false);
    EXPECT_TRUE(panel.reloadTimer()->isActive());
    EXPECT_EQ(panel.reloadTimer()->interval(), 5000);
    EXPECT_TRUE(
        panel.form()->paBorderPanel->styleSheet().startsWith(QStringLiteral("#paBorderPanel{ background: #333333;")));
    panel.setUrl("127.0.0.1:1/x");
    panel.setEditMode(true);
    EXPECT_FALSE(panel.reloadTimer()->isActive());
    EXPECT_FALSE(panel.webView()->isVisible());
    EXPECT_FALSE(panel.form()->noWebPage->isVisible());
    EXPECT_EQ(panel.form()->paBorderPanel->styleSheet(), QStringLiteral("#paBorderPanel{ }"));
    // Showing in edit mode loads nothing.
    panel.hide();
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
    EXPECT_EQ(ini.readString("L", "Panel.3.ReloadTimeout", ""), "12");
    fresh.loadFromIni(ini, "L", 3);
    EXPECT_EQ(fresh.url(), "intranet.example/Straße");
    EXPECT_EQ(fresh.folder(), folder.path());
    EXPECT_TRUE(fresh.reloadActive);
    EXPECT_EQ(fresh.reloadTimer()->interval(), 12000);
    EXPECT_EQ(fresh.getPanelType(), 10);
}

}  // namespace
