// The profiles controller holding the real "Profiles" page against the recording-server stand-in over a
// real session: the server's profile list shown by the page, a camera's settings asked for (0x400300D6, sent
// by the test as the setup root does) and the server's answer loaded into the tabs, and the operator's slider
// click, record-mode button and colour choice each sent with the save as 0x401100D4; the settings text the
// stand-in deciphered holds the new values.
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/widgets/controls/custom_slider.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/recording_profiles.h"
#include "tests/peers/recording_server_link.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingProfiles;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

NvRecordingServer::Options profilesPageRoadOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// The value of a setting's line ("name=<name>;...;value=<value>") in a settings text.
std::optional<std::string> profilesPageTextValue(const std::string& text, const std::string& name)
{
    // The closing semicolon keeps a longer name from matching: a search for "StorageMotion" does
    // not stop at a line whose name merely begins with it.
    const std::string head = "name=" + name + ";";
    size_t at = text.find(head);
    // A first hit in the middle of a line is not the setting. Any line that does start with the
    // head then lies further on and has a line break before it, so the second search includes that
    // break and steps over it. The npos check matters because npos + 1 would wrap to 0 and pass
    // for a hit at the start.
    if (at != 0 && at != std::string::npos && text[at - 1] != '\n') {
        at = text.find("\n" + head);
        at = at == std::string::npos ? at : at + 1;
    }
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The last line may have no line break after it; the line then runs to the end of the text.
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The last ";value=" in the line counts, and 7 is its length:
    // "name=OsdBarOpacity;...;value=75" gives "75". A line without a value gives an empty string,
    // which callers can tell from nullopt for a setting that is absent.
    const size_t value = line.rfind(";value=");
    return value == std::string::npos ? std::string() : line.substr(value + 7);
}

// Keeps a copy of each device's settings the session receives (on the session's thread) for the test.
class ProfilesPageSettingsCatcher final : public vms_common::kova_core_client::IKovaServerPtrMessageHandler {
public:
    // Held jointly by the fixture and the catcher. The catcher is handed over to the session, so
    // the test keeps this part to read from, and neither side depends on which of them is
    // destroyed first.
    struct Shared {
        std::mutex mutex;
        std::condition_variable arrived;
        std::shared_ptr<vms_common::kova_core::TProcessSettings> settings;  // Guarded by mutex.
        int arrivals = 0;  // Guarded by mutex.
    };
    explicit ProfilesPageSettingsCatcher(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void handleProcessSettings(TKovaServer*, int, vms_common::kova_core::TProcessSettings* settings) override
    {
        // The settings belong to the caller, so the test gets its own copy. It is filled before
        // the lock is taken, which keeps a waiting test thread blocked only for the swap of the
        // pointer. The process id is set explicitly because the test checks it.
        auto copy = std::make_shared<vms_common::kova_core::TProcessSettings>();
        copy->assign(*settings);
        copy->setProcessId(settings->processId());
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        // A new object replaces the old one instead of being written over it, so settings the test
        // has already taken out do not change under it when the next ones arrive.
        shared_->settings = std::move(copy);
        ++shared_->arrivals;
        shared_->arrived.notify_all();
    }
    void handleImage(TKovaServer*, const vms_common::network::TNVPacket&, int) override {}
    void handlePtzPosition(TKovaServer*, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(TKovaServer*, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleServerConnectionReady(TKovaServer*) override {}
    void handleServerConnectionChange(TKovaServer*, bool) override {}
    void handleVideoTag(TKovaServer*, vms_common::kova_storage::VideoTag&, int) override {}
    void handleVideoTagProgress(TKovaServer*, int) override {}
    void handleVideoTagReleased(TKovaServer*, uint64_t) override {}

private:
    std::shared_ptr<Shared> shared_;
};

class ProfilesPageRoad_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // The same number as the serverId given to the device in the first test.
        link.state.uniqueId = "42";
        // Arranged before the session connects, so that the startup requests sent below find an
        // answer waiting.
        link.answerStartupRequests();
        // The order gives the rows of the page's list: "Day", with id 5, is row 1, which both
        // tests choose.
        standin = std::make_unique<RecordingProfiles>(
            recorder, std::vector<RecordingProfiles::Profile>{{1, "Default Profile", true}, {5, "Day", false}});
        session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(recorder.commandPort(), recorder.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        // Added before the connection is made, so that no settings can arrive without the catcher
        // seeing them.
        session->AddMessageHandler(std::make_unique<ProfilesPageSettingsCatcher>(caught));
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        // Each startup request is followed by a wait for its post. The profile list in particular
        // must have arrived before it is handed to the controller further down.
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 1, 15s));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostProfileList, 1, 15s));

        auto owned = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
        // The plain pointer is taken before ownership moves to the controller; it is valid only as
        // long as the controller lives.
        page = owned.get();
        ctrl = std::make_unique<SetupProfilesAdminCtrl>(std::weak_ptr<vms_common::kova_core_client::IMediaService>(),
                                                        std::move(owned));
        // Both callbacks are in place before init and before any list is set, so a packet or a
        // selection raised during those calls is not lost.
        ctrl->sendPacket = [this](vms_common::network::TNVPacket* packet) { session->Connection().SendPacket(packet); };
        // The setup root's part: the settings of the device in the profile asked for.
        ctrl->selectionChanged = [this](int profileId, int deviceId) {
            // Counted so that a test can check how many requests one choice by the operator
            // causes.
            ++selections;
            vms_common::network::TNVPacket request(0x400300D6);
            // addField takes an address and a size, so the ids are put into variables of exactly
            // the four bytes it is told to read.
            const int32_t profile = profileId;
            const int32_t device = deviceId;
            request.addField(0x40010009, &profile, 4, vms_common::network::NVKind::Field);
            request.addField(0x110003, &device, 4, vms_common::network::NVKind::Field);
            session->Connection().SendPacket(&request);
        };
        ctrl->init();
        ctrl->setServer(session.get());
        ctrl->setProfileList(session->Lists().profiles);
        page->resize(1680, 826);
        ctrl->setShown(true);
        ctrl->setActive(true);
    }
    void TearDown() override
    {
        ctrl.reset();
        if (session) {
            session->Connection().Stop();
        }
    }

    // Waits for the server's commands one by one until the stored settings of profile 5, device 3 pass.
    bool waitForStored(const std::function<bool(const std::string&)>& holds)
    {
        // The count is read before the stored text is checked. A command that lands between the
        // check and the wait already makes the total count + 1, so the wait returns at once and
        // the text is checked again. Commands other than the save only cause one more check. The
        // 15 seconds apply to each command, not to the whole wait.
        for (size_t count = standin->commands().size();; ++count) {
            const std::optional<std::string> stored = standin->settings(5, 3);
            if (stored && holds(*stored)) {
                return true;
            }
            if (!standin->waitForCommands(count + 1, 15s)) {
                return false;
            }
        }
    }

    Ui_foProfilesAdmin& f() { return page->form(); }

    std::shared_ptr<vms_common::kova_core::TProcessSettings> waitForSettings()
    {
        std::unique_lock<std::mutex> lock(caught->mutex);
        // Returns at once if settings are already there, and does not wait for newer ones. After
        // 15 seconds without any the result is null, which the caller has to check.
        caught->arrived.wait_for(lock, 15s, [this] { return caught->settings != nullptr; });
        return caught->settings;
    }

    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::PostRecorder posts;
    NvRecordingServer recorder{profilesPageRoadOptions()};
    vexor::test::RecordingServerLink link{recorder};
    std::unique_ptr<RecordingProfiles> standin;
    std::unique_ptr<TKovaServer> session;
    // Owned by the controller.
    ProfilesAdminPage* page = nullptr;
    std::unique_ptr<SetupProfilesAdminCtrl> ctrl;
    std::shared_ptr<ProfilesPageSettingsCatcher::Shared> caught =
        std::make_shared<ProfilesPageSettingsCatcher::Shared>();
    int selections = 0;
};

TEST_F(ProfilesPageRoad_peer, TheOperatorsChangesOnTheRealPageReachTheServerOnSave)
{
    ASSERT_EQ(f().lwProfiles->count(), 2);
    EXPECT_EQ(f().lwProfiles->item(1)->text(), "Day");

    vms_common::kova_core_client::TDeviceSettingsList devices(true, true);
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->id->setInteger(3);
    device->CameraUid->setText("uid-3");
    device->CameraName->setText("Camera 3");
    device->CameraType->setText("Axis");
    device->serverId = 42;
    devices.add(device);
    // What the server holds for the camera in "Day": storage on motion with 60 s before each event.
    {
        vms_common::kova_core::TProcessSettings held;
        held.setProcessId(3);
        held.findByName("MotionActive")->setBool(true);
        held.findByName("StorageContinuous")->setBool(false);
        held.findByName("StorageMotion")->setBool(true);
        held.findByName("StoragePreEvent")->setText("60");
        // Stored before the profile is chosen, since that choice sends the request this text
        // answers.
        standin->setSettings(5, 3, held.toText(std::string(), false));
    }
    ctrl->setDeviceList(&devices);
    ctrl->selectDeviceById(3);
    // Setting the list and choosing the device may already have raised selections; from here only
    // the change of row counts, and it must ask exactly once.
    selections = 0;
    f().lwProfiles->setCurrentRow(1);
    ASSERT_EQ(ctrl->selectedProfile(), 5);
    EXPECT_EQ(selections, 1);
    // The server's answer, taken as the setup root does.
    const std::shared_ptr<vms_common::kova_core::TProcessSettings> settings = waitForSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->processId(), 3u);
    // The catcher only keeps the settings; nothing reaches the page until the test passes them on
    // here, on the UI thread.
    ctrl->setDeviceSettings(settings);
    EXPECT_TRUE(f().tabGeneral->isEnabled());
    EXPECT_TRUE(f().rbStorageMotion->isChecked());
    EXPECT_EQ(f().laStoragePreEventValue->text(), "60 Sec.");

    // A click on the opacity slider three quarters along.
    QCustomSlider* opacity = f().hsOSDBarOpacity;
    ASSERT_TRUE(opacity->isVisible());
    // The tolerance of 2 allows for the slider's pixel geometry. The value really reached is kept
    // in clicked, and the server's text is compared with that exactly.
    QTest::mouseClick(opacity, Qt::LeftButton, Qt::NoModifier, QPoint(opacity->width() * 3 / 4, opacity->height() / 2));
    const int clicked = opacity->value();
    EXPECT_NEAR(clicked, 75, 2);
    EXPECT_TRUE(ctrl->isModified());
    ctrl->commitPendingEdits();
    ASSERT_TRUE(waitForStored([clicked](const std::string& text) {
        return profilesPageTextValue(text, "OsdBarOpacity") == std::to_string(clicked);
    })) << standin->settings(5, 3).value_or("<none>");

    // Continuous recording chosen on the Storage tab.
    f().tabWidget->setCurrentWidget(f().tabStorage);
    // The tab has to be the current one first, as a button on a hidden page cannot be clicked by
    // an operator.
    ASSERT_TRUE(f().rbStorageContinuous->isVisible());
    QTest::mouseClick(f().rbStorageContinuous, Qt::LeftButton, Qt::NoModifier,
                      f().rbStorageContinuous->rect().center());
    ctrl->commitPendingEdits();
    ASSERT_TRUE(waitForStored([](const std::string& text) {
        // Booleans stand in the text as -1 for true and 0 for false. Motion storage was on in the
        // settings loaded, so choosing continuous must also switch it off.
        return profilesPageTextValue(text, "StorageContinuous") == "-1" &&
               profilesPageTextValue(text, "StorageMotion") == "0";
    })) << standin->settings(5, 3).value_or("<none>");

    // Pure blue picked in the colour dialog: the server keeps blue in the high byte.
    f().tabWidget->setCurrentWidget(f().tabGeneral);
    // The click below opens a modal dialog and does not return until it closes. The timer is
    // therefore set beforehand and fires inside the dialog's own event loop, where it picks the
    // colour and accepts.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        }
    });
    QTest::mouseClick(f().pblaOSDTextColor, Qt::LeftButton);
    // Red is in the low byte: QColor(0, 0, 255) becomes 255 * 65536 = 0xFF0000, which the settings
    // text holds as the decimal 16711680.
    EXPECT_EQ(ctrl->settingsModel().osdTextColor, 0xFF0000u);
    ctrl->commitPendingEdits();
    ASSERT_TRUE(waitForStored([](const std::string& text) {
        return profilesPageTextValue(text, "OsdTextColor") == std::to_string(0xFF0000);
    })) << standin->settings(5, 3).value_or("<none>");
    // Read again after the third save: saving the colour must leave the two earlier changes
    // standing.
    const std::string stored = standin->settings(5, 3).value_or("");
    EXPECT_EQ(profilesPageTextValue(stored, "OsdBarOpacity"), std::to_string(clicked)) << stored;
    EXPECT_EQ(profilesPageTextValue(stored, "StorageContinuous"), "-1") << stored;
}

// The session takes the server's settings and device lists on its own threads while the page is refreshed
// from them on the UI thread (run under the thread sanitizer as well): the last settings pushed are shown.
TEST_F(ProfilesPageRoad_peer, ThePageRefreshesWhileTheServerPushesSettingsAndDeviceLists)
{
    const std::vector<vexor::test::RecordingServerLink::Camera> cameras = {{3, "Camera 3", "10.0.0.3", false, ""},
                                                                           {4, "Camera 4", "10.0.0.4", false, ""}};
    recorder.push(NvRecordingServer::Channel::Command, vexor::test::RecordingServerLink::deviceListReply(cameras));
    // The list was pushed without a request; the post tells that the session has taken it, so
    // camera 3 can be chosen.
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 15s));
    ctrl->setDeviceList(session->Lists().devices.get());
    ctrl->selectDeviceById(3);
    f().lwProfiles->setCurrentRow(1);
    ASSERT_EQ(ctrl->selectedProfile(), 5);

    constexpr int kRounds = 40;
    for (int round = 1; round <= kRounds; ++round) {
        vms_common::kova_core::TProcessSettings pushed;
        pushed.setProcessId(3);
        // Each round carries its own number as the opacity, so the value shown at the end tells
        // which settings were loaded last: 40 for the final round.
        pushed.findByName("OsdBarOpacity")->setText(std::to_string(round));
        recorder.push(NvRecordingServer::Channel::Command,
                      RecordingProfiles::settingsReply(5, 3, pushed.toText(std::string(), false)));
        // A device list follows each settings packet, so the session replaces both kinds of data
        // while the page is reading them.
        recorder.push(NvRecordingServer::Channel::Command, vexor::test::RecordingServerLink::deviceListReply(cameras));
    }
    // Refresh from whatever has arrived until the last settings have come.
    int refreshes = 0;
    for (;;) {
        std::shared_ptr<vms_common::kova_core::TProcessSettings> latest;
        bool last = false;
        {
            std::unique_lock<std::mutex> lock(caught->mutex);
            // No condition is given on purpose: a notification, a spurious wake and the timeout
            // all lead to the same look at the current state. A notification missed during a
            // refresh costs at most 50 ms.
            caught->arrived.wait_for(lock, 50ms);
            latest = caught->settings;
            // Read under the same lock as the settings, so the count and the object belong to the
            // same moment.
            last = caught->arrivals >= kRounds;
        }
        // Done after the lock is released, so the session's thread can deliver more while the page
        // refreshes. The shared pointer keeps the settings alive even if newer ones replace them
        // meanwhile.
        ctrl->setDeviceList(session->Lists().devices.get());
        if (latest) {
            ctrl->setDeviceSettings(latest);
            ++refreshes;
        }
        QCoreApplication::processEvents();
        // Left only after the refresh, so that the settings taken together with the final count
        // have been loaded into the page.
        if (last) {
            break;
        }
        ASSERT_LT(refreshes, 100000);
    }
    ctrl->setDeviceList(session->Lists().devices.get());
    // Setting the device list over and over must not lose the chosen camera.
    EXPECT_EQ(ctrl->selectedDeviceId(), 3);
    EXPECT_EQ(f().laOSDBarOpacityValue->text(), QString::number(kRounds) + " %");
    EXPECT_EQ(ctrl->settingsModel().osdBarOpacity, kRounds);
    EXPECT_GE(refreshes, 1);
}

}  // namespace
