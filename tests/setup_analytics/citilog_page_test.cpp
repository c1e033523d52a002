// The Citilog page without a server: the form's contract, the report line (texts, icons, translation rule,
// the one restarted timer), the Citilog status read from websocket texts, the endpoints it asks for, and
// its holder (the tab bar's use of it is in tests/app/setup/setup_citilog_tab_test.cpp).
#include "client/setup/analytics/citilog/citilog_ctrl.h"
#include "client/setup/analytics/citilog/citilog_service.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "common/base/strings/state_names.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_citilog_view.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class CitilogPage : public ::testing::Test, public widgets_test::WithApp {
protected:
    CitilogPage() { vms_common::logger::Logger::instance().addSink(log); }
    ~CitilogPage() override { vms_common::logger::Logger::instance().removeSink(log); }

    std::string level() const { return page->form().logEntry->property("level").toString().toStdString(); }
    std::string line() const { return page->form().logEntry->text().toStdString(); }
    std::string status() const
    {
        QLabel* label = page->form().citilogStatus;
        return label->text().toStdString() + "/" + label->property("type").toString().toStdString();
    }

    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
    std::unique_ptr<CitilogView> page = std::make_unique<CitilogView>();
};

// One table for the form: object names, kinds, "field" properties, ranges, texts and style properties.
TEST_F(CitilogPage, TheFormKeepsItsContract)
{
    Ui_CitilogView& form = page->form();
    EXPECT_EQ(page->objectName(), "CitilogView");
    EXPECT_EQ(page->windowTitle(), "Form");
    struct Row {
        QWidget* widget;
        const char* name;
        const char* className;
        const char* text;  // null: not a label
        const char* property;
        const char* value;
    };
    const std::vector<Row> rows = {
        {form.connectionStatusPane, "connectionStatusPane", "QFrame", nullptr, nullptr, nullptr},
        // The form's examples "Hello world" and "Successfully saved" are not shown (below).
        {form.connectionStatus, "connectionStatus", "QLabel", "", "type", "connected"},
        {form.frame_8, "frame_8", "QFrame", nullptr, "type", "masterview"},
        {form.logEntry, "logEntry", "QLabel", "", "level", "info"},
        {form.content, "content", "QFrame", nullptr, nullptr, nullptr},
        {form.laHost, "laHost", "QLabel", "Citilog Host", "type", "field"},
        {form.leHost, "leHost", "QLineEdit", nullptr, "field", "citilogHost"},
        {form.hostOkay, "hostOkay", "QLabel", "", nullptr, nullptr},
        {form.hostError, "hostError", "QLabel", "", nullptr, nullptr},
        {form.laPort, "laPort", "QLabel", "Citilog Port", "type", "field"},
        {form.sbPort, "sbPort", "QSpinBox", nullptr, "field", "citilogPort"},
        {form.portOkay, "portOkay", "QLabel", "", nullptr, nullptr},
        {form.portError, "portError", "QLabel", "", nullptr, nullptr},
        {form.laCitilogStatus, "laCitilogStatus", "QLabel", "Citilog Status", "type", "field"},
        {form.citilogStatus, "citilogStatus", "QLabel", "-", "type", "error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.widget, nullptr);
        EXPECT_EQ(row.widget->objectName(), row.name);
        EXPECT_TRUE(row.widget->inherits(row.className));
        if (row.text != nullptr) {
            EXPECT_EQ(qobject_cast<QLabel*>(row.widget)->text(), row.text);
        }
        if (row.property != nullptr) {
            EXPECT_EQ(row.widget->property(row.property).toString(), row.value);
        }
    }
    EXPECT_EQ(form.sbPort->minimum(), 1);
    EXPECT_EQ(form.sbPort->maximum(), 65535);
    EXPECT_EQ(form.connectionStatus->minimumWidth(), 250);
    EXPECT_EQ(form.connectionStatus->maximumWidth(), 250);
    EXPECT_EQ(form.connectionStatusPane->minimumHeight(), 55);
    EXPECT_EQ(form.hostError->minimumSize(), QSize(400, 28));
    EXPECT_EQ(form.hostError->maximumSize(), QSize(400, 28));
    EXPECT_EQ(form.leHost->minimumSize(), QSize(400, 28));
    EXPECT_EQ(form.laHost->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(form.verticalLayout->spacing(), 12);
    EXPECT_EQ(form.verticalLayout->contentsMargins(), QMargins(11, 48, 11, 11));
    EXPECT_EQ(form.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
}

// Nothing is said before it happened: no success before a save, no connection before one was made. Shown,
// the page says that it connects and that the settings are loading; a connection that goes before they came
// says that they did not load.
TEST_F(CitilogPage, NothingIsSaidBeforeItHappened)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
    EXPECT_EQ(line(), "");
    EXPECT_EQ(page->form().connectionStatus->text().toStdString(), "");
    page->show();
    EXPECT_EQ(line(), "Loading…");
    EXPECT_EQ(level(), "info");
    EXPECT_EQ(page->form().connectionStatus->text().toStdString(), "Connecting to: 127.0.0.1");
    page->onDisconnected(false);
    EXPECT_EQ(line(), "The settings did not load: the server refused it or did not answer");
    EXPECT_EQ(level(), "error");
    page->hide();
    CurrentLogin::instance().reset();
}

// A refusal says the server's own reason: of a save, or of the load; a reply that could not be read says so
// though no report of the client's follows it.
TEST_F(CitilogPage, ARefusalSaysTheServersOwnReason)
{
    vms_common::rest_collection::VexorError error;
    error.type = "citilog";
    error.status = 400;
    error.message = "The Citilog port must be a whole number from 1 to 65535.";
    page->service().onError(1, error, 7);
    page->onError(1, 1, "https://127.0.0.1/vexorcitilog/v1/config");
    EXPECT_EQ(line(), "Not saved: The Citilog port must be a whole number from 1 to 65535.");
    EXPECT_EQ(level(), "error");
    error.message.clear();
    page->service().onError(1, error, 0);
    page->onError(1, 1, "https://127.0.0.1/vexorcitilog/v1/config");
    EXPECT_EQ(line(), "The settings did not load: the server refused it or did not answer");
    page->onError(1, 1, "https://127.0.0.1/vexorcitilog/v1/config");
    EXPECT_EQ(line(), "The server refused a request or did not answer it.") << "a report without a record";
    error.status = 1000;
    error.statusMsg = kova::kJsonParseError;
    page->service().onError(1, error, 3);
    EXPECT_EQ(line(), "Not saved: the server refused it or did not answer");
}

// Reports: the line says what happened in the user's words (the client's own text goes to the log), with its
// level's icon; debug reports and reports the user need not see leave the line alone.
TEST_F(CitilogPage, ReportsShowInTheUsersWordsAndTheirTextGoesToTheLog)
{
    page->onError(0, 1, "Successfully saved");
    EXPECT_EQ(line(), "Successfully saved");
    EXPECT_EQ(level(), "info");
    EXPECT_TRUE(log->contains("info", "Successfully saved"));
    page->onError(1, 2, "handshake refused");
    EXPECT_EQ(line(), "The live updates from the server are interrupted; they come back by themselves.");
    EXPECT_EQ(level(), "error");
    EXPECT_TRUE(log->contains("error", "handshake refused"));
    page->onError(2, 2, "{\"status\":5}");
    EXPECT_EQ(line(), "The live updates from the server are interrupted; they come back by themselves.")
        << "a debug report does not change the line";
    EXPECT_TRUE(log->contains("debug", "{\"status\":5}"));
    EXPECT_TRUE(log->contains("debug", "WebSocket"));
    log->clear();
    page->onError(7, 1, "odd level");
    EXPECT_FALSE(log->contains("odd level"));
    EXPECT_EQ(line(), "The live updates from the server are interrupted; they come back by themselves.");
    page->onError(0, 1, "load model 'citilog'");
    EXPECT_EQ(line(), "The list is up to date.");
    EXPECT_TRUE(log->contains("info", "load model 'citilog'"));
    page->onError(1, 1, "https://127.0.0.1/vexorcitilog/v1/config");
    EXPECT_EQ(line(), "The server refused a request or did not answer it.");
}

// Websocket texts: only an object whose "status" is a text sets the Citilog status, exactly "Connected"
// counting as connected.
TEST_F(CitilogPage, TheCitilogStatusComesOnlyFromATextStatus)
{
    page->onError(2, 2, R"({"status":"Connected"})");
    EXPECT_EQ(status(), "Connected/info");
    for (const char* unchanged : {R"({"status":5})", "[1,2]", "x", R"("Connected")", R"({"state":"Connected"})",
                                  R"({"status":null})", "", "{\"status\":\"Connected\""}) {
        page->onError(2, 2, unchanged);
        EXPECT_EQ(status(), "Connected/info") << unchanged;
    }
    page->onError(0, 1, R"({"status":"connected"})");
    EXPECT_EQ(status(), "Connected/info") << "an HTTP report is not read";
    page->onError(2, 2, R"({"status":"connected"})");
    EXPECT_EQ(status(), "Disconnected/error");
    page->onError(2, 2, R"({"status":"Connected"})");
    page->onError(0, 2, R"({"status":"CONNECTED"})");
    EXPECT_EQ(status(), "Disconnected/error") << "any level of a websocket report is read";
    std::string deep(100000, '[');
    page->onError(2, 2, deep + std::string(100000, ']'));
    page->onError(2, 2, "{\"status\":" + deep);
    EXPECT_EQ(status(), "Disconnected/error");
}

// One timer for the line, restarted by every report: a newer line is never cleared by an older timer.
TEST_F(CitilogPage, ANewerReportIsNotClearedByTheTimerOfAnOlderOne)
{
    QTimer* timer = page->reportTimer();
    EXPECT_EQ(timer->interval(), CitilogView::kReportDisplayMs);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->timerType(), Qt::CoarseTimer);
    timer->setInterval(400);  // the same rule, in a test's time
    page->onError(0, 1, "older");
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer->remainingTime() < 200; }, 5000));
    page->onError(0, 1, "newer");
    QElapsedTimer shown;
    shown.start();
    QSignalSpy cleared(timer, &QTimer::timeout);
    ASSERT_TRUE(cleared.wait(5000));
    EXPECT_GE(shown.elapsed(), 300) << "cleared by the older report's time";
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(line(), "");
    EXPECT_EQ(level(), "info");
}

// The endpoints: the login host only, https and wss on their standard ports, the deciphered password.
TEST_F(CitilogPage, TheEndpointsNameTheLoginHostWithTheStandardPorts)
{
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile(keys);
    const std::string credential = crypto::encrypt("pa55").value_or("");
    ASSERT_FALSE(credential.empty());
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host = "vms.example";
        record.port = 8443;
        record.userName = "op";
        record.credential = credential;
        record.token = "tok";
    });
    const auto info = page->connectionInfo();
    CurrentLogin::instance().reset();
    EXPECT_EQ(info.rest.scheme, "https");
    EXPECT_EQ(info.websocket.scheme, "wss");
    for (const auto* endpoint : {&info.rest, &info.websocket}) {
        EXPECT_EQ(endpoint->host, "vms.example");
        EXPECT_EQ(endpoint->port, 0) << "the scheme's own port, not the login's";
        EXPECT_EQ(endpoint->user, "op");
        EXPECT_EQ(endpoint->password, "pa55");
        EXPECT_EQ(endpoint->token, "tok");
    }
    page->onConnected();
    EXPECT_EQ(page->form().connectionStatus->text(), "Connected to: ");
    EXPECT_TRUE(page->isEnabled());
    page->onDisconnected(true);
    EXPECT_EQ(page->form().connectionStatus->text(), "Disconnected from: ");
    EXPECT_EQ(page->form().connectionStatus->property("type").toString(), "disconnected");
    EXPECT_FALSE(page->isEnabled());
    EXPECT_FALSE(log->contains("pa55"));
}

// A result posted by the client after the page went finds nothing: Qt drops events of a deleted receiver.
TEST_F(CitilogPage, WorkPostedToAGonePageDoesNothing)
{
    bool ran = false;
    std::weak_ptr<vms_common::rest_collection::IModelHandler> service = page->service().weak_from_this();
    page->post([&ran] { ran = true; });
    page->service().post([&ran] { ran = true; });
    page.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(service.expired()) << "the service goes with its page";
}

// The holder: hidden and parentless at first; a parent that took the page may delete it first.
TEST(CitilogCtrl_, BuildsAHiddenPageAndOutlivesAParentThatDeletedIt)
{
    widgets_test::app();
    auto ctrl = std::make_unique<CitilogCtrl>();
    ASSERT_NE(ctrl->view(), nullptr);
    EXPECT_EQ(ctrl->view()->parentWidget(), nullptr);
    EXPECT_TRUE(ctrl->view()->isHidden());
    auto* area = new QWidget;
    ctrl->view()->setParent(area);
    ctrl->setVisible(true);
    ctrl->setEnabled(false);
    EXPECT_FALSE(ctrl->view()->isEnabled());
    delete area;
    EXPECT_EQ(ctrl->view(), nullptr);
    ctrl->setVisible(false);
    ctrl.reset();
}

}  // namespace
