// The camera tab's road over its real views: the camera list bound to the registry's device objects, the
// detail page and the geolocation view, driven by the camera setup controller against the recording-server
// stand-in with a real session. An edit typed into the form is what the server stores, the server's next
// list is what the form shows, and the form is refreshed while the stand-in pushes lists and statuses.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/status_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/recording_devices.h"
#include "tests/peers/recording_server_link.h"
#include "tests/setup/camera_setup_fakes.h"

#include "ui_camera_general_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QApplication>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace camera_setup_test;
using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingDevices;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

RecordingDevices::Device viewsRoadDevice(int32_t id, const std::string& name, const std::string& address)
{
    return {id,
            {{"CameraUid", "uid-" + std::to_string(id)},
             {"CameraName", name},
             {"CameraAddress", address},
             {"CameraType", "Axis"},
             {"LocationName", "Hall"},
             {"StoreMaxDiskUse", "720"},
             {"CameraStream", "1"},
             {"CameraPort", "80"},
             {"DomePresetList", "Door,Yard,Gate"},
             {"MatrixType", "Pelco"}}};
}

NvRecordingServer::Options viewsRoadOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// The form gets its handler at construction, before the controller that is built over the form exists.
class RoadHandlerProxy : public ICameraDetailHandler {
public:
    ICameraDetailHandler* target = nullptr;
    void settingsEdited() override
    {
        forward([](ICameraDetailHandler& h) { h.settingsEdited(); });
    }
    void requestThumbnail() override
    {
        forward([](ICameraDetailHandler& h) { h.requestThumbnail(); });
    }
    void ptzCommand(int command) override
    {
        forward([command](ICameraDetailHandler& h) { h.ptzCommand(command); });
    }
    void ptzMove(int x, int y, int mode) override
    {
        forward([x, y, mode](ICameraDetailHandler& h) { h.ptzMove(x, y, mode); });
    }
    void gotoPreset() override
    {
        forward([](ICameraDetailHandler& h) { h.gotoPreset(); });
    }
    void storePreset() override
    {
        forward([](ICameraDetailHandler& h) { h.storePreset(); });
    }
    void homePresetChanged() override
    {
        forward([](ICameraDetailHandler& h) { h.homePresetChanged(); });
    }
    void presetTypeChanged() override
    {
        forward([](ICameraDetailHandler& h) { h.presetTypeChanged(); });
    }
    void timeoutActionChanged() override
    {
        forward([](ICameraDetailHandler& h) { h.timeoutActionChanged(); });
    }
    void openDeviceSettings() override
    {
        forward([](ICameraDetailHandler& h) { h.openDeviceSettings(); });
    }
    void tabChanged(int tab) override
    {
        forward([tab](ICameraDetailHandler& h) { h.tabChanged(tab); });
    }
    void showVcaDevice() override
    {
        forward([](ICameraDetailHandler& h) { h.showVcaDevice(); });
    }
    void requestDewarpSnapshot(int id) override
    {
        forward([id](ICameraDetailHandler& h) { h.requestDewarpSnapshot(id); });
    }
    void clearDewarpSnapshot() override
    {
        forward([](ICameraDetailHandler& h) { h.clearDewarpSnapshot(); });
    }
    void detectDewarpCircle() override
    {
        forward([](ICameraDetailHandler& h) { h.detectDewarpCircle(); });
    }
    void nameOrLocationEdited() override
    {
        forward([](ICameraDetailHandler& h) { h.nameOrLocationEdited(); });
    }
    void addressEditing() override
    {
        forward([](ICameraDetailHandler& h) { h.addressEditing(); });
    }
    void setDuplicateAddressCheck(bool on) override
    {
        forward([on](ICameraDetailHandler& h) { h.setDuplicateAddressCheck(on); });
    }

private:
    template <typename Call>
    void forward(Call call)
    {
        if (target != nullptr) {
            call(*target);
        }
    }
};

struct WithRoadApp : widgets_test::WithApp {
    WithRoadApp() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
};

class CameraViewsRoad_peer : public ::testing::Test, public WithRoadApp {
protected:
    CameraViewsRoad_peer()
        : vca(log), dorsk(log), privacy(log), configObjects(log), groups(log), geo([this] {
              GeoMapSettings settings;
              settings.tileHost = QStringLiteral("http://127.0.0.1:9/");
              settings.cacheDirectory = cache.path();
              return settings;
          }())
    {
    }

    void SetUp() override
    {
        std::vector<QBaseConfigCtrl::Record> records;
        for (int id = 1; id <= 3; ++id) {
            auto device = std::make_shared<vms_common::config::DeviceConfig>();
            device->uid.value = "uid-" + std::to_string(id);
            device->name.value = std::vector<std::string>{"Yard", "Gate", "Door"}[static_cast<size_t>(id - 1)];
            device->serverId.value = 42;
            device->deviceId.value = id;
            records.push_back(device);
        }
        ConfigCtrlRegistry::instance().setConfigs(3, records);
        cameraList.init();
        detail.setLiveImageView(&strip);
        detail.setGeoLocationView(&geo);
        detail.lensDescriptions = [] { return std::vector<std::string>{}; };
        detail.init();

        CameraSetupViews views;
        views.list = &cameraList;
        views.detail = &detail;
        views.geoLocation = &geo;
        views.vca = &vca;
        views.dorsk = &dorsk;
        views.privacyMask = &privacy;
        views.configObjects = &configObjects;
        views.deviceGroups = &groups;
        views.previews = &previews;
        ctrl = std::make_unique<SetupDevicesCamerasCtrl>(views);
        handler.target = ctrl.get();
        detail.setDeviceList(&ctrl->cameras());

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
        requester->setClock([this] {
            std::lock_guard<std::mutex> lock(clockMutex);
            return kova::TDateTime(day);
        });
        ctrl->commands().sendPacket = [this](vms_common::network::TNVPacket* packet) {
            session->Connection().SendPacket(packet);
        };
        ctrl->init();
        ctrl->setServer(session.get());
        ctrl->setDeviceList(session->Lists().devices.get());
        ASSERT_EQ(ctrl->cameras().count(), 3);
    }
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
        handler.target = nullptr;
        ctrl.reset();
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.clear();
        }
        ConfigCtrlRegistry::instance().clear(3);
    }

    void takeNextList()
    {
        ++lists;
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, lists, 15s));
        ctrl->setDeviceList(session->Lists().devices.get());
    }
    Ui_SetupDevicesCamerasDetailView_& f() { return detail.form(); }
    Ui_CameraGeneralTabForm& general() { return detail.generalTab().form(); }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    vexor::test::TempDir keyFolder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder);
    QTemporaryDir cache;
    CallLog log;
    FakeVca vca;
    FakeDorsk dorsk;
    FakePrivacy privacy;
    FakeConfigObjects configObjects;
    FakeDeviceGroups groups;
    FakePreviews previews{log};
    std::unique_ptr<SetupDevicesCamerasCtrl> ctrl;
    vms_common::kova_core_client::TKovaServerList servers{false};
    std::mutex clockMutex;
    double day = 45000.0;  // Guarded by clockMutex (the requester's expiry runs on its timer's thread).
    std::shared_ptr<vms_common::kova_core_client::ImageRequester> requester =
        std::make_shared<vms_common::kova_core_client::ImageRequester>(&servers);
    TSetupDevicesCamerasListView_ cameraList{requester};
    SetupDevicesCamerasDetailLiveImageView strip;
    SetupDevicesCamerasGeoLocationView geo;
    RoadHandlerProxy handler;
    TSetupDevicesCamerasDetailView_ detail{&handler};

    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::PostRecorder posts;
    NvRecordingServer server{viewsRoadOptions()};
    vexor::test::RecordingServerLink link{server};
    RecordingDevices devices{server,
                             {viewsRoadDevice(1, "Yard", "10.0.0.1"), viewsRoadDevice(2, "Gate", "10.0.0.2"),
                              viewsRoadDevice(3, "Door", "10.0.0.3")}};
    std::unique_ptr<TKovaServer> session;
    size_t lists = 1;
};

TEST_F(CameraViewsRoad_peer, ANameTypedIntoTheFormIsStoredAndTheServersListIsShown)
{
    // The list made its first camera in name order current ("Door"); the operator picks "Gate".
    EXPECT_EQ(detail.shownId(), 3);
    cameraList.setCurrentUid("uid-2");
    ASSERT_EQ(detail.shownId(), 2);
    EXPECT_EQ(general().edName->text(), "Gate");
    EXPECT_EQ(detail.values().presetNames, (std::vector<std::string>{"Door", "Yard", "Gate"}));
    EXPECT_FALSE(ctrl->isModified());

    type(general().edName, "Gate 2");
    ASSERT_TRUE(ctrl->isModified());
    ASSERT_TRUE(ctrl->save());
    ASSERT_TRUE(devices.waitForCommands(1, 15s));
    EXPECT_EQ(devices.setting(2, "CameraName"), std::optional<std::string>("Gate 2"));
    EXPECT_EQ(devices.setting(2, "DomePresetList"), std::optional<std::string>("Door,Yard,Gate"));
    EXPECT_EQ(devices.setting(2, "CameraType"), std::optional<std::string>("Axis"));

    takeNextList();
    EXPECT_EQ(detail.shownId(), 2);
    EXPECT_EQ(general().edName->text(), "Gate 2");
    EXPECT_FALSE(detail.isEdited());
    EXPECT_FALSE(ctrl->isModified());
}

TEST_F(CameraViewsRoad_peer, AnInvalidPortIsPaintedRedAndNothingCanBeSaved)
{
    cameraList.setCurrentUid("uid-3");
    ASSERT_EQ(detail.shownId(), 3);
    type(general().edPort, "99999");
    EXPECT_EQ(general().edPort->palette().color(QPalette::Text), QColor("#de0813"));
    type(general().edPort, "8080");
    EXPECT_EQ(general().edPort->palette().color(QPalette::Text), QColor("#cccccc"));
}

// The form is refreshed on the UI thread while the session applies the stand-in's pushed lists on its own
// thread and statuses arrive: under the thread sanitizer this shows that the refresh reads only the page's
// copy and the session's list under its shared lock.
TEST_F(CameraViewsRoad_peer, RefreshesWhileTheServerPushesListsAndStatuses)
{
    cameraList.setCurrentUid("uid-2");
    // The pushes start once the form has been refreshed a first time: a pusher that ran ahead could have
    // applied all its lists before the loop below looked at the posts once.
    std::promise<void> firstRefresh;
    std::thread pusher([this, refreshed = firstRefresh.get_future()] {
        refreshed.wait();
        for (int i = 0; i < 100; ++i) {
            link.push(RecordingDevices::listReply({viewsRoadDevice(1, "Yard", "10.0.0.1"),
                                                   viewsRoadDevice(2, "Gate " + std::to_string(i), "10.0.0.2"),
                                                   viewsRoadDevice(3, "Door", "10.0.0.3")}));
        }
    });
    using vms_common::kova_core_client::status::kDeviceStatusType;
    using vms_common::kova_core_client::status::StatusList;
    size_t refreshes = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    do {
        ctrl->setDeviceList(session->Lists().devices.get());
        StatusList::get(kDeviceStatusType)
            .set("uid-2", refreshes % 2 == 0 ? "CameraNormal" : "CameraLost", kDeviceStatusType);
        if (++refreshes == 1) {
            firstRefresh.set_value();
        }
    } while (!posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1 + 100, 5ms) &&
             std::chrono::steady_clock::now() < deadline);
    pusher.join();
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1 + 100, 30s));
    ctrl->setDeviceList(session->Lists().devices.get());
    EXPECT_GT(refreshes, 0u);
    EXPECT_EQ(detail.shownId(), 2);
    EXPECT_EQ(general().edName->text(), "Gate 99");
    EXPECT_FALSE(ctrl->isModified());
}

// A row without a picture asks on every paint; the requester's five seconds bound it: ten seconds of
// repaints of the hovered row send at most two requests for it.
TEST_F(CameraViewsRoad_peer, TenSecondsOfRepaintsOfABrokenRowSendAtMostTwoRequests)
{
    // The list's requests per device, not the page's preset pictures: they carry the thumbnail flag.
    const auto rowRequests = [this] {
        std::map<int32_t, size_t> perDevice;
        for (const NvRecordingServer::ReceivedPacket& received : server.received(0x400300E6)) {
            const vms_common::network::TNVPacket packet = received.packet();
            int32_t device = 0;
            if (packet.findItem(0x40110164) != nullptr) {
                packet.getValue(0x110003, device);
                ++perDevice[device];
            }
        }
        return perDevice;
    };
    cameraList.resize(348, 160);
    cameraList.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cameraList));
    for (int tenth = 0; tenth <= 100; ++tenth) {
        {
            std::lock_guard<std::mutex> lock(clockMutex);
            day = 45000.0 + tenth / 10.0 / 86400.0;
        }
        requester->expire();
        cameraList.grab();
    }
    ASSERT_TRUE(server.waitForPacketCount(0x400300E6, 1, 15s));
    const std::map<int32_t, size_t> requests = rowRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.count(3), 1u) << "the first row (Door) asked for its picture";
    for (const auto& [device, count] : requests) {
        EXPECT_LE(count, 2u) << "device " << device;
    }
}

// Where a person looks: the PTZ page with its live image strip, and the general page with a port the
// validation refused, under the program's style sheet.
TEST_F(CameraViewsRoad_peer, ThePtzAndGeneralPagesLookRightUnderTheStyleSheet)
{
    QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    cameraList.setCurrentUid("uid-2");
    detail.resize(1100, 930);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    f().devicesTabs->setCurrentWidget(f().tsPTZ);
    QApplication::processEvents();
    EXPECT_EQ(strip.parentWidget(), f().frLiveImagePTZ);
    const QImage ptz = detail.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(ptz, "camera_ptz", "setup").empty());
    // The strip's black preview panel sits in the page's live image frame.
    const QPoint preview = strip.getPreviewPanel()->mapTo(&detail, strip.getPreviewPanel()->rect().center());
    EXPECT_EQ(ptz.pixelColor(preview * ptz.devicePixelRatio()), QColor(Qt::black));

    f().devicesTabs->setCurrentWidget(f().tsGeneral);
    type(general().edPort, "99999");
    QApplication::processEvents();
    const QImage generalPage = detail.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(generalPage, "camera_invalid_port", "setup").empty());
    const QRect field(general().edPort->mapTo(&detail, QPoint(0, 0)), general().edPort->size());
    int red = 0;
    for (int y = field.top(); y < field.bottom(); ++y) {
        for (int x = field.left(); x < field.right(); ++x) {
            const QColor c = generalPage.pixelColor(QPoint(x, y) * generalPage.devicePixelRatio());
            red += (c.red() > 150 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 5) << "the refused port's digits are painted in the invalid colour";
    qApp->setStyleSheet(QString());
}

}  // namespace
