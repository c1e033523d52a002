// The Citilog page on its own REST and notification connection: the stand-in plays the logged-in server on
// the standard HTTPS port inside a network namespace of the test's own (TLS with a throw-away authority
// trusted through SSL_CERT_FILE), after a real password login against it. Showing connects, subscribes and
// fills the fields; edits are saved field by field; status messages set the Citilog status; hiding closes
// the socket; a dropped socket disables the page until the client's reconnection. Pictures of the page
// connected and disconnected are checked by their pixels (also at QT_SCALE_FACTOR=2, see CMakeLists.txt).
#include "client/setup/analytics/citilog/citilog_service.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/setup_analytics/citilog_site.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_citilog_view.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;

constexpr const char* kCvConfig = vexor::test::kCitilogSiteConfig;
constexpr const char* kCvPassword = vexor::test::kCitilogSitePassword;
// "op:s3cret-Pw" in base64, as Basic authorization carries it.
constexpr const char* kCvBasic = "b3A6czNjcmV0LVB3";

// A notification of the "citilog" topic carrying the server's link state, as the client hands it on.
std::string cvStatusMessage(const nlohmann::json& status)
{
    nlohmann::json message = {
        {"method", "update"}, {"originId", ""}, {"resource", {{"id", "1"}, {"type", "citilog"}, {"href", kCvConfig}}}};
    message["status"] = status;
    return message.dump();
}

void cvApplyStyleSheet()
{
    const QString css = vexor::test::clientStyleSheet();
    if (!css.isEmpty()) {
        qApp->setStyleSheet(css);
    }
}

// The share of the widget's area in the picture whose pixels match.
double cvShare(const QImage& picture, QWidget& page, QWidget* widget, const std::function<bool(QColor)>& match)
{
    const qreal ratio = picture.devicePixelRatio();
    const QRect area(widget->mapTo(&page, QPoint(0, 0)), widget->size());
    const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                       QSize(int(area.width() * ratio), int(area.height() * ratio)));
    int matched = 0;
    int total = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (!picture.valid(x, y)) {
                continue;
            }
            ++total;
            matched += match(picture.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return total == 0 ? 0.0 : double(matched) / total;
}

bool cvDarkRed(QColor c)
{
    return c.red() == 40 && c.green() == 0 && c.blue() == 0;
}

bool cvGreen(QColor c)
{
    return c.green() > 140 && c.red() < 110 && c.blue() < 110;
}

// What the child saw, as "name=value;" items for one comparison in the parent.
class CvReport {
public:
    template <typename T>
    void note(const std::string& name, const T& value)
    {
        text_ << name << "=" << value << ";";
    }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
};

bool cvWait(const std::function<bool()>& condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

std::string cvType(QWidget* widget, const char* property = "type")
{
    return widget->property(property).toString().toStdString();
}

std::string cvRoad()
{
    widgets_test::app();
    cvApplyStyleSheet();
    vexor::test::CitilogSite site;
    if (!site.problem.empty()) {
        return site.problem;
    }
    auto log = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(log);
    CvReport r;
    HttpStandin& standin = *site.standin;
    standin.script(kCvConfig, 200, R"({"citilogHost":"T","citilogPort":5000})");
    {
        CitilogView page;
        Ui_CitilogView& form = page.form();
        page.resize(900, 420);
        page.show();
        r.note("shownLine", form.logEntry->text().toStdString() + "|" + form.connectionStatus->text().toStdString());
        r.note("shown", std::string(page.isEnabled() ? "enabled " : "disabled ") +
                            form.citilogStatus->text().toStdString() + "/" + cvType(form.citilogStatus));
        r.note("filled", cvWait([&] { return page.isEnabled() && form.leHost->text() == "T"; }));
        r.note("connection", form.connectionStatus->text().toStdString() + "/" + cvType(form.connectionStatus));
        r.note("port", form.sbPort->value());
        r.note("subscribe", cvWait([&] {
                   for (const auto& ws : site.requestsOf("WS")) {
                       if (nlohmann::json::parse(ws.body, nullptr, false) ==
                           nlohmann::json::parse(R"({"action":"subscribe","topics":["citilog"]})")) {
                           return true;
                       }
                   }
                   return false;
               }));
        r.note("loadLine", cvWait([&] { return form.logEntry->text() == "The list is up to date."; }));
        r.note("patchesAfterLoad", site.requestsOf("PATCH").size());

        // Edits through the widgets, each saved on its own.
        standin.script(kCvConfig, 200, R"({})");
        QTest::mouseClick(form.leHost, Qt::LeftButton);
        form.leHost->selectAll();
        QTest::keyClicks(form.leHost, "cam.example");
        QTest::keyClick(form.leHost, Qt::Key_Return);
        r.note("hostSaved", cvWait([&] { return cvType(form.hostOkay) == "okay"; }));
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(form.sbPort, Qt::Key_Up);
        }
        r.note("portSaved",
               cvWait([&] { return cvType(form.portOkay) == "okay" && site.requestsOf("PATCH").size() == 4; }));
        std::string bodies;
        for (const auto& patch : site.requestsOf("PATCH")) {
            bodies += nlohmann::json::parse(patch.body, nullptr, false).dump() + " ";
        }
        r.note("patches", bodies);
        r.note("savedLine", form.logEntry->text().toStdString() + "/" + cvType(form.logEntry, "level"));

        // The pictures of a connected page with a confirmed field.
        QCoreApplication::processEvents();
        QImage connected = widgets_test::grabWindowPixels(page);
        widgets_test::saveScreenshot(connected, "citilog_connected", "setup");
        r.note("connectedRed", cvShare(connected, page, form.connectionStatus, cvDarkRed) < 0.01);
        r.note("okayIcon", cvShare(connected, page, form.portOkay, cvGreen) > 0.2);
        r.note("noIconUnconfirmed", cvShare(connected, page, form.hostError, cvGreen) < 0.01);

        // A refused save: the error line, no mark.
        standin.script(kCvConfig, 500, R"({"type":"citilog","status":500,"statusMsg":"Internal","message":"no"})");
        form.leHost->selectAll();
        QTest::keyClicks(form.leHost, "refused");
        QTest::keyClick(form.leHost, Qt::Key_Return);
        r.note("refusedLine", cvWait([&] { return cvType(form.logEntry, "level") == "error"; }));
        r.note("refusedText", form.logEntry->text().toStdString());
        r.note("refusedMark", cvType(form.hostOkay));
        r.note("refusedKept", form.leHost->text().toStdString());

        // The server's link state to Citilog.
        auto statusAfter = [&](const nlohmann::json& status) {
            const std::string text = cvStatusMessage(status);
            // Each push is awaited by its own debug entry (the same text may have come before).
            auto seen = [&] {
                size_t count = 0;
                for (const auto& entry : log->lines()) {
                    count += entry.kind == "debug" && entry.text.find(status.dump()) != std::string::npos ? 1 : 0;
                }
                return count;
            };
            const size_t before = seen();
            standin.push(text);
            cvWait([&] { return seen() > before; });
            QCoreApplication::processEvents();
            return form.citilogStatus->text().toStdString() + "/" + cvType(form.citilogStatus);
        };
        r.note("Connected", statusAfter("Connected"));
        r.note("five", statusAfter(5));
        r.note("connected", statusAfter("connected"));
        r.note("again", statusAfter("Connected"));
        page.onError(2, 2, "[1,2]");
        page.onError(2, 2, "x");
        r.note("bare", form.citilogStatus->text().toStdString());

        // Hiding empties the fields and closes the socket; showing again refills.
        page.hide();
        r.note("hiddenFields", form.leHost->text().toStdString() + "|" + form.sbPort->text().toStdString() + "|");
        r.note("closed", cvWait([&] { return !site.requestsOf("WSCLOSED").empty(); }));
        standin.script(kCvConfig, 200, R"({"citilogHost":"again","citilogPort":6000})");
        page.show();
        r.note("refilled", cvWait([&] { return page.isEnabled() && form.leHost->text() == "again"; }));
        r.note("refilledPort", form.sbPort->value());

        // The server drops the socket: disconnected and disabled until the client is back.
        const size_t upgrades = site.requestsOf("GET").size();
        r.note("dropped", standin.dropSockets());
        r.note("lost", cvWait([&] { return !page.isEnabled(); }));
        r.note("lostText", form.connectionStatus->text().toStdString() + "/" + cvType(form.connectionStatus));
        QCoreApplication::processEvents();
        QImage disconnected = widgets_test::grabWindowPixels(page);
        widgets_test::saveScreenshot(disconnected, "citilog_disconnected", "setup");
        r.note("disconnectedRed", cvShare(disconnected, page, form.connectionStatus, cvDarkRed) > 0.5);
        r.note("back", cvWait([&] { return page.isEnabled() && site.requestsOf("GET").size() > upgrades; }, 60000));
        page.hide();
    }
    vms_common::logger::Logger::instance().removeSink(log);

    // The password goes only in the Authorization header of our requests (and in the login's own body).
    bool authorized = false;
    bool leaked = false;
    for (const auto& request : standin.requests()) {
        const bool login = request.path == "/authentication/v1/basic";
        for (const auto& header : request.headers) {
            if (header.first == "Authorization") {
                authorized = authorized || header.second == std::string("Basic ") + kCvBasic;
                continue;
            }
            leaked = leaked || header.second.find(kCvPassword) != std::string::npos ||
                     header.second.find(kCvBasic) != std::string::npos;
        }
        leaked = leaked || (!login && request.body.find(kCvPassword) != std::string::npos);
    }
    r.note("authorized", authorized);
    r.note("leakedOnWire", leaked);
    r.note("inLog", log->contains(kCvPassword) || log->contains(kCvBasic));
    return r.str();
}

// The client's worker posting loads, results and reports while pages are shown, hidden and destroyed (the
// thread sanitizer's case): every posted result finds a live page or none.
std::string cvShowHideDestroy()
{
    widgets_test::app();
    vexor::test::CitilogSite site;
    if (!site.problem.empty()) {
        return site.problem;
    }
    site.standin->script(kCvConfig, 200, R"({"citilogHost":"T","citilogPort":5000})");
    int filled = 0;
    for (int round = 0; round < 8; ++round) {
        CitilogView page;
        page.show();
        filled += cvWait([&] { return page.isEnabled() && page.form().leHost->text() == "T"; }) ? 1 : 0;
        // A save on its way, the page hidden and shown again, then gone with all of it in flight.
        QTest::keyClick(page.form().sbPort, Qt::Key_Up);
        page.hide();
        page.show();
        page.onError(2, 2, R"({"status":"Connected"})");
        if (round % 2 == 1) {
            cvWait([&] { return page.isEnabled(); });
        }
    }
    {
        CitilogView page;
        page.show();  // destroyed while it connects
    }
    return "filled=" + std::to_string(filled);
}

TEST(CitilogView_peer_netns, PagesShownHiddenAndDestroyedWhileTheClientWorks)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(cvShowHideDestroy, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "filled=8");
}

TEST(CitilogView_peer_netns, ScreenshotsAndTheRoadOverTlsToTheLoginHost)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(cvRoad, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const std::string expected =
        "shownLine=Loading…|Connecting to: 127.0.0.1;shown=disabled Disconnected/error;filled=1;connection=Connected "
        "to: 127.0.0.1/connected;port=5000;"
        "subscribe=1;loadLine=1;patchesAfterLoad=0;hostSaved=1;portSaved=1;"
        R"(patches={"citilogHost":"cam.example"} {"citilogPort":5001} {"citilogPort":5002} {"citilogPort":5003} ;)"
        "savedLine=Successfully saved/info;connectedRed=1;okayIcon=1;noIconUnconfirmed=1;"
        "refusedLine=1;refusedText=Not saved: no;refusedMark=;refusedKept=refused;"
        "Connected=Connected/info;five=Connected/info;connected=Disconnected/error;again=Connected/info;"
        "bare=Connected;hiddenFields=||;closed=1;refilled=1;refilledPort=6000;dropped=1;lost=1;"
        "lostText=Disconnected from: 127.0.0.1/disconnected;disconnectedRed=1;back=1;"
        "authorized=1;leakedOnWire=0;inLog=0;";
    EXPECT_EQ(run.text, expected);
}

}  // namespace
