// The setup mode over the real "Devices" page against the recording-server stand-in with a real session:
// what the server's events bring (a device's pictures, the changed picture numbers, the dewarping snapshot, a
// replaced device record) reaches the camera tab through the setup-mode controller, the analytics editors
// reach their camera through the server list the setup mode hands over, and the viewer of a camera preview
// is the one the live controls steer until the previews stop.
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/setup/devices/devices_page_views.h"
#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/threads/thread_locks.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_devices.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingDevices;
using vexor::test::RecordingServerLink;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

constexpr uint32_t kPictureRequest = 0x400300E6;
constexpr uint32_t kSnapshotRequest = 0x40110159;

RecordingDevices::Device devicesPageDevice(int32_t id, const std::string& name, bool dewarping)
{
    return {id,
            {{"CameraUid", "uid-" + std::to_string(id)},
             {"CameraName", name},
             {"CameraAddress", "10.0.0." + std::to_string(id)},
             {"CameraType", "Axis"},
             {"LocationName", "Hall"},
             {"CameraStream", "1"},
             {"CameraPort", "80"},
             {"DewarpingEnabled", dewarping ? "1" : "0"}}};
}

NvRecordingServer::Options devicesPageServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

std::string devicesPageJpeg(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// The stand-in's answer to a preview picture request: a picture of the asked device, preset and size.
std::vector<uint8_t> devicesPagePicture(const vms_common::network::TNVPacket& request)
{
    int32_t device = 0;
    int32_t preset = 0;
    int32_t width = 0;
    int32_t height = 0;
    request.getValue(0x110003, device);
    request.getValue(0x40010029, preset);
    request.getValue(0x401100F2, width);
    request.getValue(0x401100F3, height);
    const std::string jpeg = devicesPageJpeg(width, height);
    vms_common::network::TNVPacket picture(0x40010028);
    RecordingServerLink::addInt(picture, 0x110003, device);
    RecordingServerLink::addInt(picture, 0x40010029, preset);
    picture.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
    RecordingServerLink::addInt(picture, 0x401100F2, width);
    RecordingServerLink::addInt(picture, 0x401100F3, height);
    return NvRecordingServer::packetBytes(picture);
}

// The server's snapshot reply: the device it is of, then the picture.
std::vector<uint8_t> devicesPageSnapshot(int32_t deviceId)
{
    const std::string jpeg = devicesPageJpeg(640, 480);
    vms_common::network::TNVPacket snapshot(0x400102CC);
    RecordingServerLink::addInt(snapshot, 0x110003, deviceId);
    snapshot.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(snapshot);
}

int32_t devicesPageDeviceOf(const NvRecordingServer::ReceivedPacket& received)
{
    int32_t device = -1;
    received.packet().getValue(0x110003, device);
    return device;
}

class SetupDevicesPage_peer : public ::testing::Test {
protected:
    SetupDevicesPage_peer()
    {
        SetupPageFactories factories = fakes.factories();
        factories.set<ISetupDevicesCtrl>([this](const SetupPageContext& context) {
            std::unique_ptr<ISetupDevicesCtrl> made = makeSetupDevicesPageWithViews(context);
            page = made.get();
            return made;
        });
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        admin->setLiveControls(&live);
        admin->init();
        views = setupDevicesPageViews(page);
        devices = setupDevicesPageCtrl(page);
    }

    void SetUp() override
    {
        ASSERT_NE(views, nullptr);
        ASSERT_NE(devices, nullptr);
        server.respond(kPictureRequest, [](const NvRecordingServer::ReceivedPacket& received) {
            return std::vector<NvRecordingServer::Answer>{
                {NvRecordingServer::Channel::Command, devicesPagePicture(received.packet())}};
        });
        server.respond(kSnapshotRequest, [this](const NvRecordingServer::ReceivedPacket&) {
            return std::vector<NvRecordingServer::Answer>{
                {NvRecordingServer::Channel::Command, devicesPageSnapshot(snapshotOf.load())}};
        });
        link.state.uniqueId = "42";
        link.answerStartupRequests();
        session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 1, 15s));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 15s));
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.get());
        }

        admin->selectServer(session.get());
        // The camera list shows the device objects of the registry, as the setup mode publishes them.
        std::vector<QBaseConfigCtrl::Record> records;
        for (int id = 1; id <= 3; ++id) {
            auto device = std::make_shared<vms_common::config::DeviceConfig>();
            device->uid.value = "uid-" + std::to_string(id);
            device->name.value = "camera " + std::to_string(id);
            device->serverId.value = 42;
            device->deviceId.value = id;
            records.push_back(device);
        }
        ConfigCtrlRegistry::instance().setConfigs(3, records);
        page->showPage(true);
        ASSERT_EQ(devices->cameras().cameras().count(), 3);
    }
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
        admin.reset();
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.clear();
        }
        ConfigCtrlRegistry::instance().clear(3);
    }

    void pick(int id)
    {
        views->cameraList().setCurrentUid("uid-" + std::to_string(id));
        ASSERT_NE(devices->cameras().currentCamera(), nullptr);
        ASSERT_EQ(devices->cameras().currentCamera()->id->getInteger(), id);
    }
    // The requests of that command for that device the stand-in received so far.
    size_t requestsFor(uint32_t command, int32_t deviceId) const
    {
        const std::vector<NvRecordingServer::ReceivedPacket> received = server.received(command);
        return static_cast<size_t>(
            std::count_if(received.begin(), received.end(), [deviceId](const NvRecordingServer::ReceivedPacket& r) {
                return devicesPageDeviceOf(r) == deviceId;
            }));
    }
    bool waitForRequestsFor(uint32_t command, int32_t deviceId, size_t count)
    {
        for (size_t all = 1; server.waitForPacketCount(command, all, 15s); ++all) {
            if (requestsFor(command, deviceId) >= count) {
                return true;
            }
        }
        return false;
    }
    // A post of the session with that code and second value.
    bool waitForPost(int code, uint64_t second)
    {
        for (size_t all = 1; posts.waitFor(code, all, 15s); ++all) {
            for (const vexor::test::PostRecorder::Post& post : posts.posts()) {
                if (post.code == code && post.second == second) {
                    return true;
                }
            }
        }
        return false;
    }
    // Every packet sent before the marker (a snapshot request of a device the server does not have) has
    // reached the stand-in once the marker has.
    void waitForMarker()
    {
        ++markers;
        devices->cameras().requestDewarpSnapshot(9);
        ASSERT_TRUE(waitForRequestsFor(kSnapshotRequest, 9, markers));
    }
    QWidget* form(const char* name) const { return views->cameraDetail().findChild<QWidget*>(QLatin1String(name)); }

    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    vexor::test::TempDir folder;
    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes{journal};
    TCtrlLiveControls live{folder.file("livecontrols.ini")};
    ISetupDevicesCtrl* page = nullptr;
    std::unique_ptr<TCtrlMainAdmin> admin;
    DevicesPageViews* views = nullptr;
    SetupDevicesCtrl* devices = nullptr;

    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::PostRecorder posts;
    NvRecordingServer server{devicesPageServerOptions()};
    RecordingServerLink link{server};
    RecordingDevices cameras{
        server,
        {devicesPageDevice(1, "Yard", false), devicesPageDevice(2, "Gate", true), devicesPageDevice(3, "Door", false)}};
    std::atomic<int32_t> snapshotOf{2};
    size_t markers = 0;
    std::unique_ptr<TKovaServer> session;
    vms_common::kova_core_client::TKovaServerList servers{false};
};

TEST_F(SetupDevicesPage_peer, TheShownCamerasPicturesAndItsChangedNumbersComeThroughTheSetupMode)
{
    pick(1);
    ASSERT_TRUE(waitForRequestsFor(kPictureRequest, 1, 1));
    // Event 31: the picture is in the session's list; the setup mode hands it to the page.
    ASSERT_TRUE(waitForPost(31, 1));
    admin->events().deviceProcessesChanged(1);
    const TDeviceSettings* shown = devices->cameras().currentCamera();
    ASSERT_NE(shown, nullptr);
    {
        kova::TReadLocker reader(*shown->images->lock);
        ASSERT_EQ(shown->images->Count(), 1);
        EXPECT_NE(devices->cameras().pictures().findThumbnail(shown), nullptr)
            << "the picture of the frame's size and preset";
    }
    waitForMarker();
    EXPECT_EQ(requestsFor(kPictureRequest, 1), 1u) << "a stored picture of the key asks nothing";

    // Event 33: the server's picture numbers changed; only the shown camera asks again.
    const size_t before = server.received(kPictureRequest).size();
    admin->events().processSettingsRequested(3);
    waitForMarker();
    EXPECT_EQ(server.received(kPictureRequest).size(), before);
    admin->events().processSettingsRequested(1);
    EXPECT_TRUE(waitForRequestsFor(kPictureRequest, 1, 2));
}

TEST_F(SetupDevicesPage_peer, OnlyTheSnapshotOfTheShownCameraEnablesItsDewarpingSettings)
{
    QWidget* settings = form("frDewarpSettingsContainer");
    ASSERT_NE(settings, nullptr);
    // The dewarping camera asks for its snapshot when it is shown; the server answers with another's.
    snapshotOf = 3;
    pick(2);
    ASSERT_TRUE(waitForRequestsFor(kSnapshotRequest, 2, 1));
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerImage, 1, 15s));
    admin->events().serverDeviceStateChanged();
    EXPECT_FALSE(settings->isEnabled());

    snapshotOf = 2;
    devices->cameras().requestDewarpSnapshot(2);
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerImage, 2, 15s));
    admin->events().serverDeviceStateChanged();
    EXPECT_TRUE(settings->isEnabled()) << "the camera's own snapshot is shown";
}

TEST_F(SetupDevicesPage_peer, AReplacedDeviceRecordOfTheServerReachesTheForm)
{
    pick(2);
    auto* name = qobject_cast<QLineEdit*>(form("edName"));
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->text(), QStringLiteral("Gate"));
    session->Lists().devices->lockShared();
    TDeviceSettings record(*session->Lists().devices->findById(2));
    session->Lists().devices->unlockShared();
    record.CameraName->setText("Gate 2");

    // The session posts a copy of the record (object event 98); one of another server is not this camera.
    TDeviceSettings elsewhere(record);
    elsewhere.serverId = 7;
    admin->events().devicePreviewEvent(&elsewhere, 0, 0);
    EXPECT_EQ(name->text(), QStringLiteral("Gate"));
    admin->events().devicePreviewEvent(&record, 0, 0);
    EXPECT_EQ(name->text(), QStringLiteral("Gate 2"));
    EXPECT_EQ(devices->cameras().currentCamera()->CameraName->getText(), "Gate 2");
}

TEST_F(SetupDevicesPage_peer, TheAnalyticsEditorsReachTheirCameraThroughTheSetupModesServerList)
{
    vexor::test::CameraAnalytics camera(server, 2);
    // The session asks for each listed device's privacy mask itself; on a busy machine its request may still
    // be on its way when the test starts, so only what comes after the marker is the editors'.
    waitForMarker();
    const size_t before = camera.requests().size();
    pick(2);
    // Without the server list the editor has no way to the camera.
    devices->cameras().tabChanged(5);
    admin->serverListChanged(&servers);
    devices->cameras().tabChanged(9);
    devices->cameras().tabChanged(11);
    devices->cameras().tabChanged(5);
    const auto kinds = [&camera, before] {
        std::vector<std::string> seen;
        const std::vector<vexor::test::CameraAnalytics::Request> requests = camera.requests();
        for (size_t i = before; i < requests.size(); ++i) {
            const vexor::test::CameraAnalytics::Request& request = requests[i];
            for (const char* kind : {"/vca/", "/dorsk/", "/privacymask/"}) {
                if (request.path.find(kind) != std::string::npos &&
                    std::find(seen.begin(), seen.end(), kind) == seen.end()) {
                    seen.emplace_back(kind);
                }
            }
        }
        return seen;
    };
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (kinds().size() < 3 && camera.waitForRequests(camera.requests().size() + 1, 15s) &&
           std::chrono::steady_clock::now() < deadline) {}
    EXPECT_EQ(kinds(), (std::vector<std::string>{"/dorsk/", "/privacymask/", "/vca/"}));
}

// A chosen camera goes to all three analytics editors, but only the editor whose tab is current asks the
// camera for its configuration; on any other tab the camera hears of no editor.
TEST_F(SetupDevicesPage_peer, OnlyTheCurrentTabsEditorAsksTheChosenCameraForItsConfiguration)
{
    vexor::test::CameraAnalytics camera(server, 2);
    admin->serverListChanged(&servers);
    QTabWidget* tabs = views->cameraDetail().findChild<QTabWidget*>(QStringLiteral("devicesTabs"));
    ASSERT_NE(tabs, nullptr);
    struct Case {
        const char* tab;
        std::vector<std::string> kinds;
    };
    const std::vector<Case> cases{
        {"tsGeneral", {}},
        {"tsPTZ", {}},
        {"tsVCA", {"vca"}},
        {"tsDorsk", {"dorsk"}},
        {"tsPrivacyMask", {"privacymask"}},
    };
    for (const Case& c : cases) {
        // No camera while the tab changes, so that the tab itself loads nothing.
        views->cameraList().clearCurrentUid();
        devices->cameras().deselectCamera();
        QWidget* page = form(c.tab);
        ASSERT_NE(page, nullptr) << c.tab;
        tabs->setCurrentWidget(page);
        ASSERT_EQ(tabs->currentWidget(), page) << c.tab;
        const size_t before = camera.requests().size();
        pick(2);
        waitForMarker();
        std::vector<std::string> kinds;
        const std::vector<vexor::test::CameraAnalytics::Request> requests = camera.requests();
        for (size_t i = before; i < requests.size(); ++i) {
            for (const char* kind : {"vca", "dorsk", "privacymask"}) {
                if (requests[i].path.find(std::string("/") + kind + "/") != std::string::npos &&
                    std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
                    kinds.emplace_back(kind);
                }
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.tab;
    }
}

TEST_F(SetupDevicesPage_peer, APreviewsViewerIsTheLiveControlsCameraUntilThePreviewsStop)
{
    pick(2);
    TfoViewerPanelLive* panel = views->previews().panel(CameraPreviewPanels::liveTab);
    ASSERT_NE(panel, nullptr);
    auto viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    viewer->setDome(std::make_shared<vms_common::dome::TDomeNetwork>());
    viewer->serverId = 42;
    viewer->settings->id->setInteger(2);
    viewer->settings->MatrixType->setText("Pelco");
    panel->setDevice(viewer);
    EXPECT_EQ(live.dome, viewer->dome()) << "the setup mode's live controls steer the previewed dome";
    EXPECT_EQ(live.deviceId, 2);

    // The setup mode stops the page's previews (its server goes, another page shows the device).
    admin->stopPreviews();
    EXPECT_EQ(panel->viewer(), nullptr);
    EXPECT_EQ(live.dome, nullptr);
    EXPECT_EQ(devices->cameras().currentCamera(), nullptr);
}

}  // namespace
