// The video export dialog follows the user schemes over its own REST client: showing it opens one
// websocket to "/usermanagement/v1/notifications" of the user server the current login names and loads the
// scheme collection, hiding it closes that websocket; the load reaches the dialog as "load model" on the UI
// thread, where the scheme's export folder becomes the destination ("%userprofile%/" the home folder).
//
// The user server is played by the HTTP and websocket stand-ins on the ports the connection settings give
// for plain connections without the proxy (10000 and 10001), so each test runs itself again in a network
// namespace of its own. The scheme service is a small recording one over the dialog's client: the real
// service belongs to the user-management screens.
#include "client/export/video/export_user_scheme.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"

#include "client/views/rest/rest_user_scheme_interface.h"

#include "ui_video_export_dialog.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/scoped_env.h"
#include "tests/export/export_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"

namespace {

using namespace std::chrono_literals;
namespace rest = vms_common::rest_collection;

constexpr const char* kRestSchemesPath = "/usermanagement/v1/userschemes";
constexpr const char* kRestNotificationPath = "/usermanagement/v1/notifications";

const std::vector<std::string>& restSchemeFields()
{
    static const std::vector<std::string> fields = {"id", "type", "href", "name", "exportpath"};
    return fields;
}

// Two schemes; "night" exports below the user's home folder.
std::string restSchemesBody(const std::string& nightFolder)
{
    nlohmann::json items = nlohmann::json::array();
    for (const std::string id : {"day", "night"}) {
        nlohmann::json item = nlohmann::json::object();
        item["id"] = id;
        item["type"] = "userscheme";
        item["href"] = std::string(kRestSchemesPath) + "/" + id;
        item["name"] = id;
        item["exportpath"] = id == "night" ? nightFolder : "/srv/day/";
        items.push_back(item);
    }
    const nlohmann::json body = {{"href", kRestSchemesPath}, {"count", items.size()}, {"items", items}};
    return body.dump();
}

// Registers the schemes collection with the dialog's REST client while the dialog subscribes it, keeps what
// the loads brought and records the calls and the threads the loads were applied on.
class RestRecordingSchemes : public IUserSchemeService,
                             public rest::IModelHandler,
                             public std::enable_shared_from_this<RestRecordingSchemes> {
public:
    RestRecordingSchemes(rest::Client& client, QObject* receiver) : client_(client), receiver_(receiver) {}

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
    int getUserSchemeIndex(const std::string& id) const override
    {
        const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.at(0) == id; });
        return static_cast<int>(found - rows_.begin());
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    std::vector<std::string> columnNames() const override { return restSchemeFields(); }
    QVariant displayData(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= static_cast<int>(restSchemeFields().size())) {
            return QVariant();
        }
        return QString::fromStdString(rows_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
    }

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
            for (const std::string& field : restSchemeFields()) {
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
    std::string path() const override { return kRestSchemesPath; }

    std::vector<std::string> calls;
    int loads = 0;
    int loadsOffUiThread = 0;
    int errors = 0;

private:
    rest::Client& client_;
    QObject* receiver_;
    std::vector<std::vector<std::string>> rows_;
};

class VideoExportRest_peer_netns : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        if (!export_test::insideTestNamespace()) {
            return;  // the test body runs the test again inside a namespace
        }
        plain = std::make_unique<vexor::test::ScopedEnv>("VEXOR_DISABLE_TLS", "true");
        direct = std::make_unique<vexor::test::ScopedEnv>("VEXOR_BYPASS_HTTP_PROXY", "true");
        const rest::ConnectionInfo info = currentConnectionSettings();
        ASSERT_EQ(info.rest.scheme, "http");
        ASSERT_EQ(info.websocket.scheme, "ws");
        vexor::test::HttpStandin::Options restOptions;
        restOptions.port = info.rest.port;
        server = std::make_unique<vexor::test::HttpStandin>(restOptions);
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(server->script(kRestSchemesPath, 200, restSchemesBody("%userprofile%/Exports/")));
        vexor::test::WsStandin::Options wsOptions;
        wsOptions.port = info.websocket.port;
        notifications = std::make_unique<vexor::test::WsStandin>(wsOptions);
        ASSERT_TRUE(notifications->ok());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "operator";
            record.token = "export-test-token";
        });
    }
    void TearDown() override { CurrentLogin::instance().reset(); }

    // Showing opens one websocket on the notification path, which subscribes the schemes.
    void expectOneWebsocketOpens(size_t opened)
    {
        const std::string upgrade = notifications->waitFor("REQUEST ", 20s);
        ASSERT_FALSE(upgrade.empty()) << "no websocket opened";
        const nlohmann::json head = nlohmann::json::parse(upgrade, nullptr, false);
        ASSERT_TRUE(head.is_object()) << upgrade;
        EXPECT_EQ(head.value("path", std::string()), kRestNotificationPath);
        const std::string subscription = notifications->waitFor("TEXT ", 20s);
        EXPECT_NE(subscription.find(R"({"action":"subscribe","topics":["userscheme"]})"), std::string::npos)
            << subscription;
        EXPECT_EQ(notifications->linesSeen("REQUEST ").size(), opened);
    }
    // Hiding closes it normally, and no other was opened meanwhile.
    void expectTheWebsocketCloses(size_t opened)
    {
        EXPECT_EQ(notifications->waitFor("CLOSED ", 20s), "1000");
        EXPECT_EQ(notifications->linesSeen("REQUEST ").size(), opened);
        EXPECT_EQ(notifications->linesSeen("CLOSED ").size(), opened);
    }
    size_t schemeLoadsAsked()
    {
        const auto requests = server->requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "GET" && request.path == kRestSchemesPath;
        }));
    }

    std::unique_ptr<vexor::test::ScopedEnv> plain;
    std::unique_ptr<vexor::test::ScopedEnv> direct;
    std::unique_ptr<vexor::test::HttpStandin> server;
    std::unique_ptr<vexor::test::WsStandin> notifications;
};

TEST_F(VideoExportRest_peer_netns, ShownDialogFollowsTheSchemeAndTheHomeFolderReplacesTheProfileWord)
{
    VEXOR_EXPORT_RUN_INSIDE_NAMESPACE();
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    auto dialog = std::make_unique<TfoVideoExportDlg>();
    dialog->init();
    int pathsOffUiThread = 0;
    std::vector<std::string> paths;
    dialog->callbacks.onExportPathChanged = [&](const std::string& path) {
        paths.push_back(path);
        pathsOffUiThread += QThread::currentThread() == QCoreApplication::instance()->thread() ? 0 : 1;
    };
    auto schemes = std::make_shared<RestRecordingSchemes>(dialog->userScheme().client(), dialog.get());
    dialog->setUserSchemeService(schemes);
    dialog->callbacks.userSchemeId = "night";
    // An export the dialog validates again and again while the client's threads load and report.
    vms_common::kova_core_client::TDeviceSettingsList offered(true, false);
    auto device = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    device->serverId = 7;
    device->id->setValue(1);
    device->CameraName->setText("Gate");
    offered.add(device.release());
    dialog->devices().setDisplayDevices(&offered);
    dialog->devices().preselectDevices(7, 1, false);
    const double now = kova::TDateTime::nowUtc().value();
    dialog->range().setStartTime(kova::TDateTime(now - 2.0 / 24.0));
    dialog->range().setEndTime(kova::TDateTime(now - 1.0 / 24.0));
    dialog->destination().setFreeSpace(10ull << 30);
    dialog->destination().setDataSize(1ull << 30);
    dialog->form()->edComments->setPlainText("note");

    dialog->show();
    expectOneWebsocketOpens(1);
    const std::string expected = std::string(home) + "/Exports/";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog->validate();
            return dialog->destination().exportPath() == expected;
        },
        20000))
        << dialog->destination().exportPath();
    EXPECT_EQ(dialog->destination().baseExportPath(), expected);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), expected);
    EXPECT_TRUE(dialog->form()->btOk->isEnabled());
    dialog->hide();
    expectTheWebsocketCloses(1);

    // The scheme changed on the server: shown again, the dialog loads it anew.
    ASSERT_TRUE(server->script(kRestSchemesPath, 200, restSchemesBody("/srv/night/")));
    dialog->show();
    expectOneWebsocketOpens(2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog->validate();
            return dialog->destination().exportPath() == "/srv/night/";
        },
        20000))
        << dialog->destination().exportPath();
    dialog->hide();
    expectTheWebsocketCloses(2);

    EXPECT_EQ(schemes->calls, (std::vector<std::string>{"subscribe", "unsubscribe", "subscribe", "unsubscribe"}));
    EXPECT_GE(schemes->loads, 2);
    EXPECT_EQ(schemes->loadsOffUiThread, 0);
    EXPECT_EQ(pathsOffUiThread, 0);
    EXPECT_EQ(schemes->errors, 0);
    EXPECT_GE(schemeLoadsAsked(), 2u);
    for (const auto& request : server->requests()) {
        EXPECT_EQ(request.header("authorization"), "Bearer export-test-token") << request.path;
    }
    schemes.reset();
    dialog.reset();
}

}  // namespace
