// The main controller's object events: status values into the status lists, the latency signals as the
// recording-server stand-in receives them (0x4011006F, in order, "value" the decimal client id), the
// notifications of listed servers only, the device status body, posted functions, the relogin box and the
// hand-over of the other objects.
#include "client/app/ctrl_main_object_events.h"

#include "client/app/main_event_dispatcher.h"
#include "common/link_records/status/status_list.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/app/dispatch_fakes.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/common/recording_log_sink.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dispatch_test::DispatchRecordingLive;
using dispatch_test::DispatchRecordingSetup;
using live_test::CallLog;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kEventsClientId = 281483566841860ULL;  // 0x0001000200030004

std::shared_ptr<status::Status> eventsLatency(const std::string& uid, const char* state)
{
    return std::make_shared<status::Status>(uid, state, status::kLatencyStatusType);
}

vms_common::kova_core::TDeviceSettings* eventsDevice(int id, const std::string& uid, const std::string& location)
{
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->serverId = 11;
    device->id->setInteger(id);
    device->CameraUid->setText(uid);
    device->CameraName->setText("Camera " + std::to_string(id));
    device->LocationName->setText(location);
    return device;
}

class ObjectEvents : public ::testing::Test {
protected:
    ObjectEvents() : app_(argc_, argv_), serverList_(false), servers_(log_), setup_(log_), live_(log_)
    {
        session_.serverId = 11;
        serverList_.AddServer(&session_);
        servers_.list = &serverList_;
        servers_.servers = {&session_};
        setup_.nameOf = [this](const TKovaServer* s) -> std::string { return s == &session_ ? "A" : "?"; };
        events_.servers = &servers_;
        events_.adminCtrl = &setup_;
        events_.viewerCtrl = &live_;
        events_.clientId = kEventsClientId;
        events_.nowUtc = [] { return kova::TDateTime(46000.5); };
        log_.clear();
    }
    ~ObjectEvents() override { serverList_.Clear(); }

    std::vector<std::string> calls() const
    {
        std::vector<std::string> found;
        for (const std::string& call : log_.calls) {
            if (call[0] != '+' && call[0] != '~') {
                found.push_back(call);
            }
        }
        return found;
    }

    // Runs the event loop until the status documents posted so far are read and stored (at most 20 s).
    bool statusesStored()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (events_.statusesWaiting() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return !events_.statusesWaiting();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    CallLog log_;
    TKovaServer session_;
    TKovaServer gone_;
    TKovaServerList serverList_;
    live_test::LiveFakeServers servers_;
    DispatchRecordingSetup setup_;
    DispatchRecordingLive live_;
    MainObjectEvents events_;
};

TEST_F(ObjectEvents, StatusValuesGoToTheListOfTheirKind)
{
    const struct {
        int code;
        int32_t type;
        const char* uid;
        const char* value;
    } cases[] = {
        {97, status::kServerConnectionStatusType, "events-11", "ServerConnectionLost"},
        {99, status::kServerConnectionStatusType, "events-11", "ServerOk"},
        {105, status::kDeviceStatusType, "events-cam", "Recording"},
        {126, status::kStreamStatusType, "events-cam", "Streaming"},
        {104, status::kLatencyStatusType, "events-late", "SomethingElse"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(events_.handle(c.code, std::make_shared<status::Status>(c.uid, c.value, c.type))) << c.code;
        EXPECT_EQ(status::StatusList::get(c.type).value(c.uid), c.value) << c.code;
    }
    // Another latency state changes no late-device list.
    EXPECT_TRUE(events_.lateDevices().empty());
}

TEST_F(ObjectEvents, EveryCodeIsConsumedAlsoWithoutAnObject)
{
    // The box of 115 is modal; here it only records.
    events_.warningBox = [this](const QString& title, const QString& text) {
        log_.add("box " + title.toStdString() + " / " + text.toStdString());
    };
    events_.relogin = [this] { log_.add("relogin"); };
    for (int code = 97; code <= 126; ++code) {
        EXPECT_TRUE(events_.handle(code, nullptr)) << code;
    }
    // 115 needs no object: the box and the relogin, in that order; nothing else acts without one.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "box Re-login required / The server is joined a cluster, this requires a relogin", "relogin"}));
}

TEST_F(ObjectEvents, NotificationsOfListedServersOnly)
{
    auto server = std::make_shared<vms_common::kova_core_client::RestPacketObject>();
    server->server = &session_;
    server->payload = std::make_shared<vms_common::network::HttpRequestPayload>(1, "server");
    server->payload->setPathSegments("server", "devices");
    EXPECT_TRUE(events_.handle(100, server));
    EXPECT_EQ(calls(), (std::vector<std::string>{"Setup.serverNotification A", "Live.searchDevicesReply"}));

    // A session that left the list since it posted is not followed.
    log_.clear();
    server->server = &gone_;
    EXPECT_TRUE(events_.handle(100, server));
    auto settings = std::make_shared<vms_common::kova_core_client::ProcessSettingsDisplayObject>();
    settings->server = &gone_;
    EXPECT_TRUE(events_.handle(101, settings));
    EXPECT_TRUE(calls().empty());

    settings->server = &session_;
    EXPECT_TRUE(events_.handle(101, settings));
    EXPECT_EQ(calls(), std::vector<std::string>{"Setup.profileProcessSettingsReceived A"});
}

TEST_F(ObjectEvents, DeviceStatusNotificationsFillTheDeviceList)
{
    const auto post = [this](const std::string& second, const std::string& body) {
        auto object = std::make_shared<vms_common::kova_core_client::RestPacketObject>();
        object->server = &session_;
        object->payload = std::make_shared<vms_common::network::HttpRequestPayload>();
        object->payload->setPathSegments("status", second);
        object->payload->setBody(body, "text/xml");
        return events_.handle(100, object);
    };
    status::StatusList& devices = status::StatusList::get(status::kDeviceStatusType);
    EXPECT_TRUE(post("devices", "<status><device><uniqueid>events-dev-1</uniqueid><status><name>Recording</name>"
                                "</status></device></status>"));
    ASSERT_TRUE(statusesStored());
    EXPECT_EQ(devices.value("events-dev-1"), "Recording");
    // Another segment after "status" changes nothing.
    EXPECT_TRUE(post("other", "<status><device><uniqueid>events-dev-1</uniqueid><status><name>Lost</name>"
                              "</status></device></status>"));
    ASSERT_TRUE(statusesStored());
    EXPECT_EQ(devices.value("events-dev-1"), "Recording");
    // A body that is not XML changes nothing either.
    EXPECT_TRUE(post("devices", "<status><device><uniqueid>events-dev-1"));
    ASSERT_TRUE(statusesStored());
    EXPECT_EQ(devices.value("events-dev-1"), "Recording");
    // A value posted while a document is read is stored after it, so the document does not overwrite it.
    EXPECT_TRUE(post("devices", "<status><device><uniqueid>events-dev-3</uniqueid><status><name>Recording</name>"
                                "</status></device></status>"));
    EXPECT_TRUE(events_.handle(
        105, std::make_shared<status::Status>("events-dev-3", "CameraNormal", status::kDeviceStatusType)));
    ASSERT_TRUE(statusesStored());
    EXPECT_EQ(devices.value("events-dev-3"), "CameraNormal");
    EXPECT_TRUE(calls().empty());

    // The main controller's own entry point reads the same body.
    vms_common::network::HttpRequestPayload direct;
    direct.setPath("devices");
    direct.setBody("<status><device><uniqueid>events-dev-2</uniqueid><status><name>Ok</name></status></device>"
                   "</status>",
                   "text/xml");
    EXPECT_TRUE(applyDeviceStatusNotification(direct));
    EXPECT_EQ(devices.value("events-dev-2"), "Ok");
}

TEST_F(ObjectEvents, PostedFunctionsRunAndTheirFailuresStayInside)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    int runs = 0;
    EXPECT_TRUE(events_.handle(112, std::make_shared<std::function<void()>>([&runs] { ++runs; })));
    EXPECT_TRUE(events_.handle(112, std::make_shared<std::function<void()>>([] { throw std::runtime_error("boom"); })));
    EXPECT_TRUE(events_.handle(112, std::make_shared<std::function<void()>>()));
    EXPECT_EQ(runs, 1);
    bool logged = false;
    for (const auto& line : sink->lines()) {
        logged = logged || line.text.find("failed with exception: boom") != std::string::npos;
    }
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_TRUE(logged);
}

TEST_F(ObjectEvents, TheOtherObjectsReachTheirControllers)
{
    std::vector<std::string> hooks;
    events_.serverInformation = [&](const std::shared_ptr<vms_common::kova_core::ServerResponse>&) {
        hooks.push_back("serverInformation");
    };
    events_.clipConfigResult = [&](int code, const std::shared_ptr<void>&) {
        hooks.push_back("clip " + std::to_string(code));
    };
    events_.previewImage = [&](uint64_t serverId, const vms_common::kova_core::TDatabaseImage&) {
        hooks.push_back("preview " + std::to_string(serverId));
    };
    events_.userServerRecord = [&](const std::shared_ptr<void>&) { hooks.push_back("userServerRecord"); };
    events_.barText = [&](bool active, const std::string& text) {
        hooks.push_back(std::string("bar ") + (active ? "on " : "off ") + text);
    };

    auto image = std::make_shared<PostedServerImage>();
    image->serverId = 11;
    image->image = std::make_shared<vms_common::kova_core::TDatabaseImage>();
    auto text = std::make_shared<vms_common::kova_core_client::ServerTextObject>();
    text->text = "<map/>";
    // What the microphone page posts.
    auto bar = std::make_shared<std::pair<bool, std::string>>(true, "Hall speaker : 10.0.0.7");
    EXPECT_TRUE(events_.handle(102, std::make_shared<vms_common::kova_core::TimelineData>()));
    EXPECT_TRUE(events_.handle(103, std::make_shared<vms_common::kova_core::TDatabaseImage>()));
    EXPECT_TRUE(events_.handle(107, std::make_shared<int>(1)));
    EXPECT_TRUE(events_.handle(109, std::make_shared<int>(1)));
    EXPECT_TRUE(events_.handle(113, std::make_shared<int>(1)));
    EXPECT_TRUE(events_.handle(116, std::make_shared<int>(1)));
    EXPECT_TRUE(events_.handle(117, std::make_shared<QString>("Panel 3")));
    EXPECT_TRUE(events_.handle(119, image));
    EXPECT_TRUE(events_.handle(120, std::make_shared<int>(1)));
    EXPECT_TRUE(events_.handle(122, bar));
    EXPECT_TRUE(events_.handle(124, text));
    for (int nothing : {106, 110, 111, 114, 121, 123, 125}) {
        EXPECT_TRUE(events_.handle(nothing, std::make_shared<int>(1)));
    }
    EXPECT_EQ(calls(), (std::vector<std::string>{"Live.timelineDataReceived", "Live.personResultReceived",
                                                 "Live.targetActionReceived", "Live.refreshPanelByName Panel 3",
                                                 "Live.mapConfigReceived <map/>"}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"clip 107", "clip 109", "serverInformation", "preview 11",
                                               "userServerRecord", "bar on Hall speaker : 10.0.0.7"}));
}

TEST_F(ObjectEvents, AnImageOfAServerThatLeftTheListIsDropped)
{
    std::vector<uint64_t> previews;
    events_.previewImage = [&previews](uint64_t serverId, const vms_common::kova_core::TDatabaseImage&) {
        previews.push_back(serverId);
    };
    for (uint64_t serverId : {11ULL, 99ULL}) {
        auto image = std::make_shared<PostedServerImage>();
        image->serverId = serverId;
        image->image = std::make_shared<vms_common::kova_core::TDatabaseImage>();
        EXPECT_TRUE(events_.handle(119, image));
    }
    EXPECT_EQ(previews, std::vector<uint64_t>{11});
}

// ---- Latency, against the recording-server stand-in

NvRecordingServer::Options eventsServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

class ObjectEventsLatency_peer : public ObjectEvents {
protected:
    void SetUp() override
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        linked_ = std::make_unique<TKovaServer>();
        linked_->SetHost("127.0.0.1");
        linked_->SetPorts(server_.commandPort(), server_.streamPort());
        linked_->SetClientIdentity(kEventsClientId, "Test desk");
        linked_->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            linked_->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        // Two known devices; "late-3" is known to no server.
        linked_->Lists().devices->add(eventsDevice(1, "late-1", "Hall"));
        linked_->Lists().devices->add(eventsDevice(2, "late-2", "Gate"));
        linked_->Lists().devices->get(1)->CameraType->setText("Kova");
        serverList_.Clear();
        serverList_.AddServer(linked_.get());
        serverList_.MergeDeviceList(linked_.get());
        servers_.servers = {linked_.get()};
    }
    void TearDown() override
    {
        serverList_.Clear();
        linked_->Connection().Stop();
    }

    struct Sent {
        std::string name;
        std::string value;
        std::string deviceUid;
        std::string location;
        int deviceId = 0;
        uint64_t serverId = 0;
        double time = 0;
    };
    std::vector<Sent> sent(size_t count)
    {
        EXPECT_TRUE(server_.waitForPacketCount(MainObjectEvents::kLatencySignalCommand, count, 20s));
        std::vector<Sent> found;
        for (const NvRecordingServer::ReceivedPacket& received :
             server_.received(MainObjectEvents::kLatencySignalCommand)) {
            vms_common::kova_core::TSignal signal;
            signal.readFrom(received.packet());
            Sent one;
            one.name = signal.text;
            one.value = signal.getValue();
            one.deviceUid = signal.getString("deviceuid");
            one.location = signal.getDeviceLocation();
            signal.getInteger("deviceid", one.deviceId);
            one.serverId = signal.getServerId();
            one.time = signal.timestamp;
            found.push_back(one);
        }
        return found;
    }

    NvRecordingServer server_{eventsServerOptions()};
    std::unique_ptr<TKovaServer> linked_;
};

TEST_F(ObjectEventsLatency_peer, TwoLateDevicesAndTheirReturn)
{
    const std::string clientId = std::to_string(kEventsClientId);
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyDelayed)));
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-2", MainObjectEvents::kLatencyDelayed)));
    // Already late: nothing more.
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyDelayed)));
    EXPECT_EQ(events_.lateDevices(), (std::vector<std::string>{"late-1", "late-2"}));
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyOk)));
    // Not late: nothing.
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyOk)));
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-2", MainObjectEvents::kLatencyOk)));
    EXPECT_TRUE(events_.lateDevices().empty());

    const std::vector<Sent> latency = sent(6);
    ASSERT_EQ(latency.size(), 6u);
    const std::vector<std::string> names = {"LatencyStart",      "DeviceLatencyStart", "DeviceLatencyStart",
                                            "DeviceLatencyStop", "LatencyStop",        "DeviceLatencyStop"};
    for (size_t i = 0; i < latency.size(); ++i) {
        EXPECT_EQ(latency[i].name, names[i]) << i;
        EXPECT_DOUBLE_EQ(latency[i].time, 46000.5) << i;
    }
    EXPECT_EQ(latency[0].value, clientId);
    EXPECT_EQ(latency[4].value, clientId);
    EXPECT_EQ(latency[1].deviceUid, "late-1");
    EXPECT_EQ(latency[1].location, "Hall");
    EXPECT_EQ(latency[1].deviceId, 1);
    EXPECT_EQ(latency[1].serverId, 11u);
    EXPECT_EQ(latency[2].deviceUid, "late-2");
    EXPECT_EQ(latency[3].deviceUid, "late-1");
    EXPECT_EQ(latency[5].deviceUid, "late-2");
}

TEST_F(ObjectEventsLatency_peer, AnUnknownDeviceCountsForTheClientSignalsOnly)
{
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-3", MainObjectEvents::kLatencyDelayed)));
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-3", MainObjectEvents::kLatencyOk)));
    const std::vector<Sent> latency = sent(2);
    ASSERT_EQ(latency.size(), 2u);
    EXPECT_EQ(latency[0].name, "LatencyStart");
    EXPECT_EQ(latency[1].name, "LatencyStop");
}

TEST_F(ObjectEvents, WithoutAServerLatencySignalsAreBuiltButNotSent)
{
    servers_.servers.clear();
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyDelayed)));
    EXPECT_EQ(events_.lateDevices(), std::vector<std::string>{"late-1"});
    // The list is kept: the device's return still closes it.
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyOk)));
    EXPECT_TRUE(events_.lateDevices().empty());
    // Without a servers controller as well.
    events_.servers = nullptr;
    EXPECT_TRUE(events_.handle(104, eventsLatency("late-1", MainObjectEvents::kLatencyDelayed)));
    EXPECT_EQ(events_.lateDevices(), std::vector<std::string>{"late-1"});
}

}  // namespace
