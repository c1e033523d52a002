// The failover page itself: its connection values, its form after the page's own steps, and (in a network
// namespace, on the failover server's fixed ports 30000 and 30001 over TLS) what it subscribes as it is
// shown and its tab changes, and how it shows a dropped connection.
#include "client/admin/failover/failover_logger_service.h"
#include "client/admin/failover/failover_options_service.h"
#include "client/admin/failover/monitored_server_service.h"
#include "client/admin/failover/setup_failover_view.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/failover/failover_test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/netns_runner.h"

#include "ui_setup_failover_view.h"

#include <QCheckBox>
#include <QListView>
#include <QSpinBox>
#include <QTabWidget>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fotest {
namespace {

using namespace std::chrono_literals;

struct FoSwitchCase {
    const char* value;  // null: unset
    bool on;
};

TEST(SetupFailoverView, ConnectionValuesFollowTheTwoSwitchesAndTheLogin)
{
    adminTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "fo.example";
        record.userName = "op";
        record.credential = crypto::encrypt("S3cret!").value_or("");
        record.token.clear();
    });
    SetupFailoverView page;
    const FoSwitchCase cases[] = {{nullptr, false}, {"", false}, {"TRUE", false}, {"true", true}};
    for (const auto& tls : cases) {
        for (const auto& bypass : cases) {
            SCOPED_TRACE(std::string(tls.value ? tls.value : "unset") + "/" + (bypass.value ? bypass.value : "unset"));
            vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", tls.value);
            vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", bypass.value);
            const auto info = page.connectionInfo();
            EXPECT_EQ(info.rest.scheme, tls.on ? "http" : "https");
            EXPECT_EQ(info.websocket.scheme, tls.on ? "ws" : "wss");
            EXPECT_EQ(info.rest.port, bypass.on ? 30000 : 443);
            EXPECT_EQ(info.websocket.port, bypass.on ? 30001 : 443);
            for (const auto* endpoint : {&info.rest, &info.websocket}) {
                EXPECT_EQ(endpoint->host, "fo.example");
                EXPECT_EQ(endpoint->user, "op");
                EXPECT_EQ(endpoint->password, "S3cret!");
                EXPECT_EQ(endpoint->token, "");
            }
        }
    }
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.token = "t0ken"; });
    EXPECT_EQ(page.connectionInfo().rest.token, "t0ken");
    EXPECT_EQ(page.connectionInfo().websocket.token, "t0ken");
    CurrentLogin::instance().reset();
}

// What the form holds after the page's own steps, and again after the language changes.
struct FoFormCase {
    const char* object;
    const char* property;
    const char* value;
};

TEST(SetupFailoverView, FormAfterThePageStepsAndAfterRetranslation)
{
    adminTestApp();
    SetupFailoverView page;
    Ui_SetupFailoverView& ui = *page.form();
    const FoFormCase cases[] = {
        {"serverHost", "field", "host"},
        {"serverPort", "type", "hidden"},
        {"serverDatabaseConfig", "field", "databaseConnection"},
        {"databaseConfig", "field", "databaseConnection"},
        {"backupTime", "field", "dailyBackupTime"},
        {"backupTime", "displayFormat", "HH:mm"},
        {"serverSearch", "type", "search"},
        {"serverSearch", "placeholderText", "Search"},
        {"clientSearch", "placeholderText", "Search"},
        {"serverAdd", "type", "add"},
        {"serverRemove", "type", "remove"},
        {"servers", "type", "masterview"},
        {"detailborder", "type", "masterview"},
        {"serverHostOk", "type", ""},
        {"connectionStatus", "type", "connected"},
        {"logEntry", "level", "info"},
        {"clientTestLoginCommand", "text", "Test Login Command"},
        {"laServerHost", "text", "Host"},
        {"Connected_3", "text", "Keepalive (sec)"},
        {"clear", "text", "Clear"},
    };
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        for (const auto& c : cases) {
            QObject* object = page.findChild<QObject*>(QString::fromLatin1(c.object));
            ASSERT_NE(object, nullptr) << c.object;
            EXPECT_EQ(object->property(c.property).toString().toStdString(), c.value) << c.object << "." << c.property;
        }
        EXPECT_FALSE(ui.serverClusterNameOk->property("type").isValid());
        EXPECT_EQ(ui.serverHost->property("zadozaruv").toBool(), true);
        EXPECT_EQ(ui.connectionStatus->property("zadozaruv").toBool(), false);
        ASSERT_EQ(ui.failoverTabs->count(), 5);
        const char* titles[] = {"Servers", "Clients", "Settings", "Timeouts", "Status"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ui.failoverTabs->tabText(i).toStdString(), titles[i]);
        }
        EXPECT_EQ(ui.failoverTabs->tabToolTip(2), "Failover settings");
    };
    check("after construction");
    EXPECT_EQ(ui.failoverTabs->currentIndex(), 0);
    EXPECT_TRUE(ui.frame_42->isHidden());
    EXPECT_TRUE(ui.frame_43->isHidden());
    EXPECT_TRUE(ui.tabWidget->isHidden());
    // The timeouts take the record's ranges; the Settings ports start at 51410 and cannot go below 1.
    EXPECT_EQ(ui.connected->minimum(), 5);
    EXPECT_EQ(ui.keepalive->maximum(), 300);
    EXPECT_EQ(ui.clientCommPort->value(), 51410);
    EXPECT_EQ(ui.clientCommPort->minimum(), 1);
    EXPECT_EQ(ui.clientPort->value(), 51413);
    EXPECT_EQ(ui.serverPort->value(), 0);
    page.form()->retranslateUi(&page);
    check("after retranslateUi");
    // Enabling the page enables the fields, never the port boxes.
    page.setEnabled(true);
    for (QSpinBox* port : {ui.serverPort, ui.clientPort, ui.clientCommPort, ui.serverCommPort, ui.federationPort}) {
        EXPECT_FALSE(port->isEnabled()) << port->objectName().toStdString();
    }
}

// The subscription messages the stand-in received, as a set of the topics subscribed at the end.
std::set<std::string> foSubscribed(vexor::test::HttpStandin& standin)
{
    std::set<std::string> topics;
    for (const auto& message : standin.requests()) {
        if (message.method != "WS") {
            continue;
        }
        const nlohmann::json command = nlohmann::json::parse(message.body, nullptr, false);
        if (!command.is_object() || !command.contains("topics")) {
            continue;
        }
        for (const auto& topic : command["topics"]) {
            if (command["action"] == "subscribe") {
                topics.insert(topic.get<std::string>());
            } else {
                topics.erase(topic.get<std::string>());
            }
        }
    }
    return topics;
}

std::string foJoin(const std::set<std::string>& topics)
{
    std::string text;
    for (const auto& topic : topics) {
        text += (text.empty() ? "" : ",") + topic;
    }
    return text;
}

TEST(SetupFailoverView_peer_netns, ShownSubscribesTheStatusAndTheTabAndADroppedSocketDisablesThePage)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const auto run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            FoNamespaceSite site;
            if (!site.failure().empty()) {
                return site.failure();
            }
            vexor::test::HttpStandin& standin = *site.standin;
            nlohmann::json seed;
            seed["collections"][kServers] = {{"type", "monitoredserver"}, {"items", {foServer("1", "127.0.0.1", 1)}}};
            seed["collections"][kOptions] = {{"type", "options"},
                                             {"items", {{{"id", "o1"}, {"storePath", "D:/store"}}}}};
            standin.seed(seed.dump());
            std::ostringstream report;
            {
                auto page = std::make_shared<SetupFailoverView>();
                page->hide();
                Ui_SetupFailoverView& ui = *page->form();
                ui.failoverTabs->setCurrentIndex(2);
                page->show();
                const bool connected =
                    QTest::qWaitFor([&] { return ui.connectionStatus->text() == "Connected to: 127.0.0.1"; }, 30000);
                report << "connected:" << connected << " enabled:" << page->isEnabled()
                       << " type:" << ui.connectionStatus->property("type").toString().toStdString() << ";";
                const bool filled = QTest::qWaitFor([&] { return ui.storePath->text() == "D:/store"; }, 30000);
                report << "settings:" << foJoin(foSubscribed(standin)) << " store:" << filled << ";";
                ui.failoverTabs->setCurrentIndex(4);
                const bool moved = QTest::qWaitFor([&] { return foSubscribed(standin).count("logger") == 1; }, 30000);
                report << "moved:" << moved << " status:" << foJoin(foSubscribed(standin))
                       << " log rows:" << ui.logger->model()->rowCount() << ";";
                standin.dropSockets();
                const bool dropped = QTest::qWaitFor(
                    [&] { return ui.connectionStatus->text() == "Disconnected from: 127.0.0.1"; }, 30000);
                const auto droppedAt = std::chrono::steady_clock::now();
                report << "dropped:" << dropped << " enabled:" << page->isEnabled()
                       << " type:" << ui.connectionStatus->property("type").toString().toStdString() << ";";
                const bool again =
                    QTest::qWaitFor([&] { return ui.connectionStatus->text() == "Connected to: 127.0.0.1"; }, 30000);
                const auto seconds =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - droppedAt)
                        .count() /
                    1000.0;
                report << "again:" << again << " within6s:" << (seconds < 6.0) << " enabled:" << page->isEnabled()
                       << ";";
                page->hide();
            }
            return report.str();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "connected:1 enabled:1 type:connected;"
                        "settings:options,state store:1;"
                        "moved:1 status:logger,state log rows:0;"
                        "dropped:1 enabled:0 type:disconnected;"
                        "again:1 within6s:1 enabled:1;");
}

TEST(SetupFailoverView, MessagesShowForTenSecondsAndANewerOneIsNotClearedByAnOlderTimer)
{
    adminTestApp();
    SetupFailoverView page;
    Ui_SetupFailoverView& ui = *page.form();
    page.onError(0, 1, "Successfully saved");
    EXPECT_EQ(ui.logEntry->text(), "Successfully saved");
    EXPECT_EQ(ui.logEntry->property("level").toString(), "info");
    EXPECT_EQ(page.messageTimer().interval(), 10000);
    EXPECT_TRUE(page.messageTimer().isActive());
    page.onError(1, 3, "https://127.0.0.1:30000/failover/v1/options/o1");
    EXPECT_EQ(ui.logEntry->text(), "The server refused a request or did not answer it.")
        << "the request's address goes to the log only";
    EXPECT_EQ(ui.logEntry->property("level").toString(), "error");
    page.onError(1, 2, "call open first");
    EXPECT_EQ(ui.logEntry->text(), "The live updates from the server are interrupted; they come back by themselves.");
    // Debug and unknown severities leave the line, yet restart its timer.
    page.onError(2, 2, "{}");
    page.onError(5, 0, "x");
    EXPECT_EQ(ui.logEntry->text(), "The live updates from the server are interrupted; they come back by themselves.");
    // One timer: its expiry clears the line, whatever was shown before.
    ASSERT_TRUE(QMetaObject::invokeMethod(&page.messageTimer(), "timeout"));
    EXPECT_EQ(ui.logEntry->text(), "");
    EXPECT_EQ(ui.logEntry->property("level").toString(), "info");
}

}  // namespace
}  // namespace fotest

namespace fotest {
namespace {

// The page goes while a request is in flight and the server keeps pushing log lines and notifications:
// nothing may reach the page's fields or services once they are gone (run under the address and thread
// sanitizers by the developer).
TEST(SetupFailoverView_peer_netns, DestroyedMidRequestWhileTheServerPushes)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const auto run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            FoNamespaceSite site;
            if (!site.failure().empty()) {
                return site.failure();
            }
            vexor::test::HttpStandin& standin = *site.standin;
            nlohmann::json seed;
            seed["collections"][kServers] = {{"type", "monitoredserver"},
                                             {"items", {foServer("1", "127.0.0.1", 1), foServer("2", "localhost", 1)}}};
            standin.seed(seed.dump());
            // The takeover's answer comes late, so that the page goes while it is awaited.
            standin.script("/failover/v1/takeover", 200, R"({"ok":true})", R"({"Content-Type":"application/json"})",
                           1500);
            std::atomic<bool> pushing{true};
            std::atomic<int> pushed{0};
            std::thread pusher;
            std::string report;
            {
                auto page = std::make_shared<SetupFailoverView>();
                Ui_SetupFailoverView& ui = *page->form();
                page->show();
                if (!QTest::qWaitFor([&] { return page->monitoredServers().model().rowCount() == 2; }, 30000)) {
                    return "servers not loaded";
                }
                pusher = std::thread([&] {
                    int round = 0;
                    while (pushing) {
                        const std::string line = "2024-03-05 10:00:00." + std::to_string(100 + round % 900) + " - line";
                        standin.push(nlohmann::json{{"logger", line}}.dump());
                        int status = 0;
                        std::string reply;
                        standin.otherClient("PATCH", "/failover/v1/monitoredservers/2",
                                            nlohmann::json{{"username", "u" + std::to_string(round)}}.dump(), status,
                                            reply);
                        ++round;
                        ++pushed;
                    }
                });
                ui.takeover->click();
                ui.failoverTabs->setCurrentIndex(4);
                if (!QTest::qWaitFor([&] { return pushed > 20 && ui.logger->model()->rowCount() > 0; }, 30000)) {
                    report = "no lines shown";
                }
                page.reset();
            }
            // Events the client posted on the way are dropped with the page; the loop runs on unharmed.
            QCoreApplication::processEvents();
            pushing = false;
            pusher.join();
            return report.empty() ? "ok" : report;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok");
}

}  // namespace
}  // namespace fotest
