// The timeline and event list panels follow the user schemes over their own REST client: showing a panel
// opens one websocket to "/usermanagement/v1/notifications" of the user server that the current login names,
// hiding it closes that websocket, and every load of the schemes collection reaches the panel as
// "load model" on the UI thread, where its colours change.
//
// The user server is played by the HTTP and websocket stand-ins on the ports the connection settings give
// for plain connections without the proxy (10000 and 10001), so each test runs itself again in a network
// namespace of its own. The scheme service is a small recording one over the panel's client: the real
// service belongs to the user-management screens.
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/views/rest/rest_user_scheme_interface.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/macros/signals/signal_viewer.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"
#include "tests/viewer/viewer_namespace_run.h"
#include "tests/widgets/widgets_test_support.h"

namespace panel_user_schemes_test {

using namespace std::chrono_literals;
using vms_common::kova_core_client::SignalViewer;
namespace rest = vms_common::rest_collection;

constexpr const char* kSchemesPath = "/usermanagement/v1/userschemes";
constexpr const char* kNotificationPath = "/usermanagement/v1/notifications";

// The fields of a scheme record: id, type, href, name, the 26 category colours, the export folder.
const std::vector<std::string>& schemeFields()
{
    static const std::vector<std::string> fields = {"id",
                                                    "type",
                                                    "href",
                                                    "name",
                                                    "connection",
                                                    "motion",
                                                    "alarm",
                                                    "quirogeneral",
                                                    "pavro",
                                                    "sarnel",
                                                    "facefound",
                                                    "facematch",
                                                    "plaviklicenseplatefound",
                                                    "plavikmatch",
                                                    "licenseplatenotread",
                                                    "licenseplatenotfound",
                                                    "aid",
                                                    "pos",
                                                    "system",
                                                    "plugins",
                                                    "bookmarks",
                                                    "temperature",
                                                    "preset",
                                                    "dorsk",
                                                    "edge",
                                                    "storage",
                                                    "videotag",
                                                    "database",
                                                    "citilog",
                                                    "licenseplatespeed",
                                                    "exportpath"};
    return fields;
}

// Two schemes, "day" in the default grey and "night" with its own alarm and motion colours.
std::string schemesBody(const std::string& nightAlarm, const std::string& nightMotion)
{
    nlohmann::json items = nlohmann::json::array();
    for (const std::string id : {"day", "night"}) {
        nlohmann::json item = nlohmann::json::object();
        for (const std::string& field : schemeFields()) {
            item[field] = "#BBBBBB";
        }
        item["id"] = id;
        item["type"] = "userscheme";
        item["href"] = std::string(kSchemesPath) + "/" + id;
        item["name"] = id;
        item["exportpath"] = "%userprofile%/Documents/";
        if (id == "night") {
            item["alarm"] = nightAlarm;
            item["motion"] = nightMotion;
        }
        items.push_back(item);
    }
    const nlohmann::json body = {{"href", kSchemesPath}, {"count", items.size()}, {"items", items}};
    return body.dump();
}

// Registers the schemes collection with the panel's REST client while the panel subscribes it, holds what
// the loads brought and records the calls and the thread each load ran on.
class RecordingSchemes : public IUserSchemeService,
                         public rest::IModelHandler,
                         public std::enable_shared_from_this<RecordingSchemes> {
public:
    RecordingSchemes(rest::Client& client, QObject* receiver) : client_(client), receiver_(receiver) {}

    // IUserSchemeService
    void subscribe() override
    {
        calls.push_back("subscribe");
        client_.subscribe(shared_from_this());
    }
    void unsubscribe() override
    {
        calls.push_back("unsubscribe");
        client_.unsubscribe(shared_from_this());
    }
    // The panels look their scheme up when a load was reported to them: the thread it happens on is noted.
    int getUserSchemeIndex(const std::string& id) const override
    {
        ++lookups;
        lookupsOffUiThread += QThread::currentThread() == QCoreApplication::instance()->thread() ? 0 : 1;
        const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.at(0) == id; });
        return static_cast<int>(found - rows_.begin());
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    std::vector<std::string> columnNames() const override { return schemeFields(); }
    QVariant displayData(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= static_cast<int>(schemeFields().size())) {
            return QVariant();
        }
        return QString::fromStdString(rows_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
    }

    // IModelHandler
    void onLoad(const nlohmann::json& reply) override
    {
        ++loads;
        loadsOffUiThread += QThread::currentThread() == QCoreApplication::instance()->thread() ? 0 : 1;
        rows_.clear();
        if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) {
            return;
        }
        for (const nlohmann::json& item : reply["items"]) {
            std::vector<std::string> row;
            for (const std::string& field : schemeFields()) {
                const auto value = item.find(field);
                row.push_back(value != item.end() && value->is_string() ? value->get<std::string>() : std::string());
            }
            rows_.push_back(std::move(row));
        }
    }
    void onCreated(const nlohmann::json&, bool) override {}
    void onUpdated(const nlohmann::json&, bool) override {}
    void onRemoved(const rest::VexorResource&) override {}
    void clear() override { rows_.clear(); }
    void post(std::function<void()> function) override { postFunction(receiver_, std::move(function)); }
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const rest::VexorError&, uint64_t) override { ++errors; }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "userscheme"; }
    std::string path() const override { return kSchemesPath; }

    std::vector<std::string> calls;
    mutable int lookups = 0;
    mutable int lookupsOffUiThread = 0;
    int loads = 0;
    int loadsOffUiThread = 0;
    int errors = 0;

private:
    rest::Client& client_;
    QObject* receiver_;
    std::vector<std::vector<std::string>> rows_;
};

std::string alarmColour(const TfoViewerPanelTimeline& panel)
{
    for (const auto& [kind, colour] : panel.eventColourScheme().eventColours()) {
        if (kind == "alarm") {
            return colour;
        }
    }
    return "no alarm kind";
}

class PanelUserSchemes_peer_netns : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        if (!viewer_test::insideTestNamespace()) {
            return;  // the test body runs the test again inside a namespace
        }
        plain = std::make_unique<vexor::test::ScopedEnv>("VEXOR_DISABLE_TLS", "true");
        direct = std::make_unique<vexor::test::ScopedEnv>("VEXOR_BYPASS_HTTP_PROXY", "true");
        // The ports the panels will connect to.
        const rest::ConnectionInfo info = currentConnectionSettings();
        ASSERT_EQ(info.rest.scheme, "http");
        ASSERT_EQ(info.websocket.scheme, "ws");
        vexor::test::HttpStandin::Options restOptions;
        restOptions.port = info.rest.port;
        server = std::make_unique<vexor::test::HttpStandin>(restOptions);
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(server->script(kSchemesPath, 200, schemesBody("#112233", "#00ff80")));
        vexor::test::WsStandin::Options wsOptions;
        wsOptions.port = info.websocket.port;
        notifications = std::make_unique<vexor::test::WsStandin>(wsOptions);
        ASSERT_TRUE(notifications->ok());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "operator";
            record.token = "scheme-test-token";
        });
    }
    void TearDown() override { CurrentLogin::instance().reset(); }

    // The schemes collection asked for so far.
    size_t schemeLoadsAsked()
    {
        const auto requests = server->requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "GET" && request.path == kSchemesPath;
        }));
    }

    // Shows the panel: one websocket opens on the notification path and subscribes the schemes.
    void expectOneWebsocketOpens(size_t opened)
    {
        const std::string upgrade = notifications->waitFor("REQUEST ", 20s);
        ASSERT_FALSE(upgrade.empty()) << "no websocket opened";
        const nlohmann::json head = nlohmann::json::parse(upgrade, nullptr, false);
        ASSERT_TRUE(head.is_object()) << upgrade;
        EXPECT_EQ(head.value("path", std::string()), kNotificationPath);
        const std::string subscription = notifications->waitFor("TEXT ", 20s);
        EXPECT_NE(subscription.find(R"({"action":"subscribe","topics":["userscheme"]})"), std::string::npos)
            << subscription;
        EXPECT_EQ(notifications->linesSeen("REQUEST ").size(), opened);
    }
    // Hides the panel: its websocket closes normally, and no other was opened meanwhile.
    void expectTheWebsocketCloses(size_t opened)
    {
        EXPECT_EQ(notifications->waitFor("CLOSED ", 20s), "1000");
        EXPECT_EQ(notifications->linesSeen("REQUEST ").size(), opened);
        EXPECT_EQ(notifications->linesSeen("CLOSED ").size(), opened);
    }

    std::unique_ptr<vexor::test::ScopedEnv> plain;
    std::unique_ptr<vexor::test::ScopedEnv> direct;
    std::unique_ptr<vexor::test::HttpStandin> server;
    std::unique_ptr<vexor::test::WsStandin> notifications;
};

TEST_F(PanelUserSchemes_peer_netns, TimelineShowsWithOneWebsocketAndTakesReloadedSchemeColours)
{
    VEXOR_RUN_INSIDE_NAMESPACE();
    // The panel itself, not a subclass: its REST client's worker calls it until the client goes with the panel.
    // It makes its service over its own client with the maker the program installs.
    std::shared_ptr<RecordingSchemes> schemes;
    setUserSchemeServiceMaker([&schemes](rest::Client& client, QObject* receiver) {
        schemes = std::make_shared<RecordingSchemes>(client, receiver);
        return schemes;
    });
    auto panel = std::make_unique<TfoViewerPanelTimeline>();
    setUserSchemeServiceMaker(nullptr);
    ASSERT_NE(schemes, nullptr);
    panel->eventColourScheme().userSchemeId = "night";
    ASSERT_EQ(alarmColour(*panel), "#FFFFFF") << "the default before any load";

    panel->show();
    expectOneWebsocketOpens(1);
    // The colours change only where the panel hears "load model": there it looks the scheme up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarmColour(*panel) == "#112233"; }, 20000)) << "no load reported";
    EXPECT_GE(schemes->lookups, 1);
    panel->hide();
    expectTheWebsocketCloses(1);

    // The scheme changed on the server: the panel shown again loads it anew.
    ASSERT_TRUE(server->script(kSchemesPath, 200, schemesBody("#445566", "#00ff80")));
    panel->show();
    expectOneWebsocketOpens(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarmColour(*panel) == "#445566"; }, 20000)) << "no reload reported";
    panel->hide();
    expectTheWebsocketCloses(2);

    EXPECT_EQ(schemes->lookupsOffUiThread, 0);
    EXPECT_EQ(schemes->loadsOffUiThread, 0);
    EXPECT_GE(schemes->loads, 2);
    EXPECT_EQ(schemes->errors, 0);
    EXPECT_GE(schemeLoadsAsked(), 2u);
    EXPECT_EQ(schemes->calls, (std::vector<std::string>{"subscribe", "unsubscribe", "subscribe", "unsubscribe"}));
    // Every request went to the user server with the login's token.
    for (const auto& request : server->requests()) {
        EXPECT_EQ(request.header("authorization"), "Bearer scheme-test-token") << request.path;
    }
    schemes.reset();
    panel.reset();
}

TEST_F(PanelUserSchemes_peer_netns, EventListShowsWithOneWebsocketAndColoursByTheReloadedScheme)
{
    VEXOR_RUN_INSIDE_NAMESPACE();
    auto panel = std::make_unique<TfoViewerPanelEventList>();
    auto schemes = std::make_shared<RecordingSchemes>(panel->restClient(), panel.get());
    panel->setUserSchemeService(schemes);
    panel->userSchemeId = "night";
    int reloads = 0;
    int reloadsOffUiThread = 0;
    panel->onReload = [&] {
        ++reloads;
        reloadsOffUiThread += QThread::currentThread() == QCoreApplication::instance()->thread() ? 0 : 1;
    };
    const SignalViewer motion("Motion");
    ASSERT_EQ(panel->eventColor(motion), TfoViewerPanelEventList::kDefaultEventColour) << "nothing loaded yet";

    panel->show();
    expectOneWebsocketOpens(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads > 0; }, 20000)) << "no load reported";
    EXPECT_EQ(panel->eventColor(motion), QColor(0x00, 0xff, 0x80));
    panel->hide();
    expectTheWebsocketCloses(1);

    ASSERT_TRUE(server->script(kSchemesPath, 200, schemesBody("#112233", "#8000ff")));
    const int reloadsBefore = reloads;
    panel->show();
    expectOneWebsocketOpens(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads > reloadsBefore; }, 20000));
    EXPECT_EQ(panel->eventColor(motion), QColor(0x80, 0x00, 0xff));
    panel->hide();
    expectTheWebsocketCloses(2);

    EXPECT_EQ(reloadsOffUiThread, 0);
    EXPECT_EQ(schemes->loadsOffUiThread, 0);
    EXPECT_EQ(schemes->calls, (std::vector<std::string>{"subscribe", "unsubscribe", "subscribe", "unsubscribe"}));
    schemes.reset();
    panel.reset();
}

}  // namespace panel_user_schemes_test
