// The camera tab's road against the recording-server stand-in: a real session logged in, the server's
// device list copied, a camera applied, added by copying and deleted; the stand-in applies each command
// to its own records and pushes its list again, which the page takes as the server's word.
#include "client/setup/camera/device_stream_detail_view.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/peers/recording_devices.h"
#include "tests/setup/camera_golden_form.h"
#include "tests/setup/camera_setup_fakes.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <atomic>
#include <thread>

namespace {

using namespace camera_setup_test;
using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingDevices;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

RecordingDevices::Device roadDevice(int32_t id, const std::string& name, const std::string& address)
{
    return {id,
            {{"CameraUid", "uid-" + std::to_string(id)},
             {"CameraName", name},
             {"CameraAddress", address},
             {"CameraType", "Axis"},
             {"LocationName", "Hall"},
             {"StoreMaxDiskUse", "720"},
             {"CameraStream", "1"},
             {"CameraPort", "80"}}};
}

// One account, whose name and uid are the ones the fixture's authenticator presents. Changing them
// here alone would make the login fail.
NvRecordingServer::Options roadServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

class CameraRoad_peer : public CameraCtrlFixture {
protected:
    void SetUp() override
    {
        // This id comes back as the session's ServerId and appears in the user log lines and reply
        // entries that the tests compare.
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
        ASSERT_EQ(session->ServerId(), 42u);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 15s));

        ctrl->commands().sendPacket = [this](vms_common::network::TNVPacket* packet) {
            session->Connection().SendPacket(packet);
        };
        ctrl->init();
        ctrl->setServer(session.get());
        // The fake list's rows are set by hand and must name the uids that roadDevice gives to
        // devices 1 to 3.
        list.rows = {"uid-1", "uid-2", "uid-3"};
        ctrl->setDeviceList(session->Lists().devices.get());
        ASSERT_EQ(ctrl->cameras().count(), 3);
    }
    // GoogleTest also calls this when SetUp stopped at a failed assertion, possibly before the
    // session was made, hence the check. The connection stops before the members it reports to are
    // destroyed.
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
    }

    // The stand-in's next list has reached the session: the page takes it, as the setup root does.
    void takeNextList()
    {
        // The recorder counts posts from the beginning, so the number to wait for grows with every
        // list taken. A test that skips a pushed list would have the next call return on the old
        // post.
        ++lists;
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, lists, 15s));
        ctrl->setDeviceList(session->Lists().devices.get());
    }

    // Deciphers a settings text with a Python script instead of the program's own code, so an
    // error shared by both directions of that code would still show. Text and result pass through
    // files in the key folder. If the script fails, the marker returned matches no expected
    // settings and the comparison fails visibly.
    std::string decipherWithScript(const std::string& text)
    {
        const std::string python = vexor::test::findProgram("/usr/bin/python3");
        vexor::test::writeFile(keyFolder.file("road.bin"), text);
        if (kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py", "decrypt",
                                                 keys->path(), "site", keyFolder.file("road.bin"),
                                                 keyFolder.file("road.txt")}) != 0) {
            return "<not deciphered>";
        }
        return vexor::test::readFile(keyFolder.file("road.txt"));
    }

    // Declared first so that the variable is set before the server and the session are built, and
    // is restored only after both are gone, as members are destroyed in reverse order.
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::PostRecorder posts;
    NvRecordingServer server{roadServerOptions()};
    vexor::test::RecordingServerLink link{server};
    RecordingDevices devices{
        server,
        {roadDevice(1, "Yard", "10.0.0.1"), roadDevice(2, "Gate", "10.0.0.2"), roadDevice(3, "Door", "10.0.0.3")}};
    // Comes after server and posts, so the session is destroyed before either of them.
    std::unique_ptr<TKovaServer> session;
    // Device lists waited for so far. It starts at one for the list that SetUp takes.
    size_t lists = 1;
};

TEST_F(CameraRoad_peer, ApplyingCameraTwoStoresItAndItStaysSelectedWithTheNewValue)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    list.pick("uid-2");
    ASSERT_EQ(detail.shownId(), 2);
    detail.streamRows = settingsGoldenStreams(3);
    detail.edit(*ctrl, [](CameraDetailValues& v) {
        v = settingsGoldenForm();
        v.presetNames = {"Door", "Yard"};
    });
    geo.value = CameraGeoLocation{true, 52.5, 13.25, 90, "1"};
    ASSERT_TRUE(ctrl->isModified());
    ASSERT_TRUE(ctrl->save());

    ASSERT_TRUE(devices.waitForCommands(1, 15s));
    const auto received = server.received(0x401100CA);
    ASSERT_EQ(received.size(), 1u);
    const vms_common::network::TNVPacket packet = received[0].packet();
    std::vector<uint32_t> ids;
    for (const vms_common::network::NVItem& item : packet.items()) {
        ids.push_back(item.id);
    }
    // The order of the fields is checked as well as their presence: camera, settings text, kind.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x110003, 0x40110014, 0x40110005}));
    const vms_common::network::NVItem* deviceId = packet.findItem(0x110003);
    ASSERT_NE(deviceId, nullptr);
    ASSERT_EQ(deviceId->size, 4);
    // The id travels as four bytes with the lowest first, so camera 2 is 2, 0, 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(deviceId->data, deviceId->data + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    const vms_common::network::NVItem* kind = packet.findItem(0x40110005);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(kind->data, kind->data + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(decipherWithScript(vms_common::network::nvItemText(*packet.findItem(0x40110014))),
              vexor::test::readFile(vexor::test::dataDir() + "/setup/camera_settings_3_streams.golden"));
    EXPECT_EQ(devices.setting(2, "CameraName"), std::optional<std::string>("Gate 2"));

    // The new list replaces the page's records. The selection has to be found again by uid, and
    // the form must then equal the stored record, or the page would count as modified.
    takeNextList();
    ASSERT_NE(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(ctrl->currentCamera()->CameraUid->getText(), "uid-2");
    EXPECT_EQ(ctrl->currentCamera()->CameraName->getText(), "Gate 2");
    // The value holds a semicolon and an equals sign, characters that could be taken for
    // separators in a settings text, and must come back whole.
    EXPECT_EQ(ctrl->currentCamera()->CameraAdminPassword->getText(), "pa;ss=word");
    EXPECT_EQ(detail.form.name, "Gate 2");
    EXPECT_FALSE(ctrl->isModified());
}

TEST_F(CameraRoad_peer, StreamsEditedInTheStreamSettingsViewAreWhatTheServerStores)
{
    list.pick("uid-2");
    DeviceStreamDetailView streams;
    streams.setMultiStreamingSupported(true);
    streams.setMulticastSupported(true);
    streams.setPathShown(true);
    streams.setMulticastTypes(true, true, true);
    streams.setDualStreaming(true);
    streams.setStreams(settingsGoldenStreams(3), true, true);
    // Rows count from 0 and the stored names from 1, so the edits to row 1 end up in the Stream2
    // settings.
    streams.findChild<QListWidget*>("lvDeviceStreams")->setCurrentRow(1);
    streams.findChild<QLineEdit*>("edPath")->setText("/edited");
    streams.findChild<QCheckBox*>("cxMulticastEnabled")->click();
    streams.findChild<QRadioButton*>("rbPassive")->click();
    auto* record = streams.findChild<QComboBox*>("cbCurrentStream");
    record->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit record->activated(1);

    detail.streamRows = streams.streams();
    detail.edit(*ctrl, [](CameraDetailValues& v) { v = settingsGoldenForm(); });
    ASSERT_TRUE(ctrl->save());
    ASSERT_TRUE(devices.waitForCommands(1, 15s));
    EXPECT_EQ(devices.setting(2, "Stream2Path"), std::optional<std::string>("/edited"));
    EXPECT_EQ(devices.setting(2, "Stream2MulticastEnabled"), std::optional<std::string>("true"));
    EXPECT_EQ(devices.setting(2, "Stream2MulticastType"), std::optional<std::string>("MulticastTypePassive"));
    EXPECT_EQ(devices.setting(2, "Stream2Record"), std::optional<std::string>("true"));
    // Choosing stream 2 for recording must also clear the mark of stream 1, not just add a second
    // one.
    EXPECT_EQ(devices.setting(2, "Stream1Record"), std::optional<std::string>("false"));
}

TEST_F(CameraRoad_peer, ACopyIsAddedWithItsSourceAndADeletionShrinksTheList)
{
    list.pick("uid-1");
    ctrl->copyCamera();
    // Named as its source until renamed: refused.
    ASSERT_FALSE(ctrl->isModified());
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Camera 1 copy"; });
    ASSERT_TRUE(ctrl->isModified());
    ASSERT_TRUE(ctrl->save());
    ASSERT_TRUE(devices.waitForCommands(1, 15s));
    const RecordingDevices::Command add = devices.commands()[0];
    EXPECT_EQ(add.command, 0x401100C9u);
    EXPECT_EQ(add.kind, 1);
    EXPECT_EQ(add.copySource, std::optional<int32_t>(1));
    EXPECT_TRUE(add.applied);
    EXPECT_EQ(devices.devices().size(), 4u);
    takeNextList();
    EXPECT_EQ(ctrl->cameras().count(), 4);

    list.rows = {"uid-1", "uid-2", "uid-3"};
    list.pick("uid-3");
    // The answer is queued before the deletion, because the question opens later, while the wait
    // below runs the event loop. A wait that only blocked this thread would never let the question
    // appear.
    boxes.answerNext(QMessageBox::Yes);
    ctrl->deleteCamera();
    // The question comes through the event loop after the group answer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return devices.commands().size() >= 2; }, 15000));
    const RecordingDevices::Command removal = devices.commands()[1];
    EXPECT_EQ(removal.command, 0x401100CFu);
    EXPECT_EQ(removal.deviceId, 3);
    EXPECT_EQ(removal.kind, 1);
    EXPECT_TRUE(removal.applied);
    EXPECT_EQ(devices.devices().size(), 3u);
    takeNextList();
    EXPECT_EQ(ctrl->cameras().count(), 3);
    // The count alone could also fall by losing another camera, so the deleted id is looked up
    // too.
    EXPECT_EQ(ctrl->cameras().findById(3), nullptr);
    // One line for the added camera and one for the deleted, in that order. The refused, unrenamed
    // copy leaves none.
    const std::vector<std::string> lines = userLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(";AddCameraDevice;"), std::string::npos);
    EXPECT_NE(lines[1].find(";DeleteCameraDevice;Operator;Setup:deviceId=3&serverId=42"), std::string::npos);
}

// The path contains both vca and privacymask, so matching on the second word alone would send the
// reply to the wrong editor.
TEST_F(CameraRoad_peer, APushedReplyNamingVcaAndPrivacyMaskReachesOnlyTheVcaEditor)
{
    list.pick("uid-2");
    // Selecting the camera may already have logged calls; the counts below are to cover the pushed
    // reply alone.
    log.calls.clear();
    server.push(NvRecordingServer::Channel::Command,
                vexor::test::CameraAnalytics::answer("GET", "server/devices/2/vca/privacymask/settings", "{}"));
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, 1, 15s));
    const auto reply = posts.lastObject<vms_common::kova_core_client::RestPacketObject>(
        vms_common::kova_core_client::kObjectHttpReply);
    ASSERT_TRUE(reply && reply->payload);
    // The test passes the reply on by hand, since the recorder only keeps what the session posts.
    ctrl->analytics().restMessageReceived(*reply->payload);
    EXPECT_EQ(log.count("vca.reply server/devices/2/vca/privacymask/settings 42"), 1u);
    EXPECT_EQ(log.count("privacy.reply"), 0u);
    EXPECT_EQ(log.count("dorsk.reply"), 0u);
}

// The page copies the session's list on the UI thread while the session applies the pushed lists on its
// own: under the thread sanitizer this shows that the copy holds the list's shared lock.
TEST_F(CameraRoad_peer, CopiesTheListWhileTheServerPushesTwoHundred)
{
    list.pick("uid-2");
    // The pushes start once the page copies, so that copies and pushes overlap however fast either is.
    std::atomic<size_t> copies{0};
    std::thread pusher([this, &copies] {
        // Yields until the first copy is done, so the pushes cannot all be over before the page
        // starts.
        while (copies.load() == 0) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 200; ++i) {
            link.push(RecordingDevices::listReply(
                {roadDevice(1, "Yard", "10.0.0.1"), roadDevice(2, "Gate " + std::to_string(i), "10.0.0.2")}));
        }
    });
    // Ends the loop should the lists never all arrive; the assertion after the join then reports
    // it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The body runs before the first check, so copies always rises and the pusher is released. The
    // short wait in the condition doubles as the pause between two copies.
    do {
        ctrl->setDeviceList(session->Lists().devices.get());
        ++copies;
    } while (!posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1 + 200, 5ms) &&
             std::chrono::steady_clock::now() < deadline);
    // Joined before the next assertion: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    pusher.join();
    // The startup list plus the 200 pushed ones.
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1 + 200, 30s));
    ctrl->setDeviceList(session->Lists().devices.get());
    // The pushed lists leave out camera 3, so two cameras remain. The name from the last push, i =
    // 199, shows that the final copy is not an older list.
    EXPECT_EQ(ctrl->cameras().count(), 2);
    ASSERT_NE(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(ctrl->currentCamera()->CameraName->getText(), "Gate 199");
}

// The stand-in's answer to a preview picture request: a picture of the asked device, preset and size.
std::vector<uint8_t> roadPictureAnswer(const vms_common::network::TNVPacket& request, const std::string& jpeg)
{
    int32_t device = 0;
    int32_t preset = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Device, preset and size are read from the request and repeated in the answer, so that the
    // picture can be matched to what was asked for.
    request.getValue(0x110003, device);
    request.getValue(0x40010029, preset);
    request.getValue(0x401100F2, width);
    request.getValue(0x401100F3, height);
    vms_common::network::TNVPacket picture(0x40010028);
    vexor::test::RecordingServerLink::addInt(picture, 0x110003, device);
    vexor::test::RecordingServerLink::addInt(picture, 0x40010029, preset);
    picture.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
    vexor::test::RecordingServerLink::addInt(picture, 0x401100F2, width);
    vexor::test::RecordingServerLink::addInt(picture, 0x401100F3, height);
    return NvRecordingServer::packetBytes(picture);
}

// The session's pictures of a device handed to the page as the setup root does: under the list's read lock.
void roadHandPictures(SetupDevicesCamerasCtrl& ctrl, TKovaServer& session, int deviceId)
{
    // The list's lock is taken first and the device's image lock inside it, and they are released
    // in reverse. The found device belongs to the list and may be used only while the list is
    // locked. An id no longer in the list hands nothing on.
    session.Lists().devices->lockShared();
    if (const TDeviceSettings* device = session.Lists().devices->findById(deviceId)) {
        kova::TReadLocker reader(*device->images->lock);
        ctrl.pictures().imagesReceived(deviceId, device->images.get());
    }
    session.Lists().devices->unlockShared();
}

TEST_F(CameraRoad_peer, ThePresetPictureOfTheFrameSizeShowsWithoutASecondRequest)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string path = keyFolder.file("preset.jpg");
    ASSERT_EQ(kova::executeProcessAndWait(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=s=352x198:d=1", "-frames:v", "1", path}),
              0);
    const std::string jpeg = vexor::test::readFile(path);
    ASSERT_FALSE(jpeg.empty());
    // Installed before the camera is picked, because the pick itself sends the request. The lambda
    // keeps its own copy of the picture.
    server.respond(0x400300E6, [jpeg](const NvRecordingServer::ReceivedPacket& received) {
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, roadPictureAnswer(received.packet(), jpeg)}};
    });
    // Tab, preset row and frame size are set before the pick, since the request is built from them
    // at that moment. Row 2 asks for preset 3.
    detail.tab = 3;
    detail.presetRow = 2;
    detail.frameSize = {352, 198};
    list.pick("uid-2");
    ASSERT_TRUE(server.waitForPacketCount(0x400300E6, 1, 15s));
    const vms_common::network::TNVPacket request = server.received(0x400300E6)[0].packet();
    int32_t preset = 0;
    request.getValue(0x40010029, preset);
    EXPECT_EQ(preset, 3);
    ASSERT_TRUE(posts.waitFor(31, 1, 15s));
    roadHandPictures(*ctrl, *session, 2);
    // The fake packs the shown size into one number: 352 * 10000 + 198 = 3520198.
    EXPECT_EQ(detail.thumbnail, 352 * 10000 + 198);
    EXPECT_EQ(log.count("detail.thumbnail 3"), 1u);
    // Still one request after the picture was handed over: a held picture of the right preset and
    // size must be shown, not fetched again.
    EXPECT_EQ(server.received(0x400300E6).size(), 1u);

    // A resized frame misses and asks again, at its new size.
    detail.frameSize = {400, 225};
    ctrl->pictures().showThumbnail(ctrl->currentCamera());
    ASSERT_TRUE(server.waitForPacketCount(0x400300E6, 2, 15s));
    int32_t width = 0;
    // Index 1 is the second request. It must carry the new width of 400, not the 352 of the
    // picture already held.
    server.received(0x400300E6)[1].packet().getValue(0x401100F2, width);
    EXPECT_EQ(width, 400);
}

// The page copies a device's pictures while the session fills that device's list on its own thread:
// under the thread sanitizer this shows the record-then-list lock order on both sides.
TEST_F(CameraRoad_peer, CopiesPicturesWhileTheSessionFillsThem)
{
    // Filler bytes, not a real JPEG. The test looks only at the size, which comes from the
    // packet's own fields, so nothing has to be decoded.
    const std::string jpeg(2048, '\x5A');
    list.pick("uid-2");
    // This request is never sent. It only gives roadPictureAnswer the device, preset and size to
    // repeat.
    vms_common::network::TNVPacket request(0x400300E6);
    vexor::test::RecordingServerLink::addInt(request, 0x110003, 2);
    vexor::test::RecordingServerLink::addInt(request, 0x40010029, 0);
    vexor::test::RecordingServerLink::addInt(request, 0x401100F2, 320);
    vexor::test::RecordingServerLink::addInt(request, 0x401100F3, 180);
    request.finish();
    const std::vector<uint8_t> picture = roadPictureAnswer(vms_common::network::TNVPacket(request), jpeg);
    // The thread reads picture by reference, which holds because it is joined before the vector
    // goes out of scope.
    std::thread pusher([this, &picture] {
        for (int i = 0; i < 100; ++i) {
            link.push(picture);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Hands pictures to the page again and again while more arrive, until 100 posts are counted or
    // the deadline passes.
    while (!posts.waitFor(31, 100, 2ms) && std::chrono::steady_clock::now() < deadline) {
        roadHandPictures(*ctrl, *session, 2);
    }
    pusher.join();
    ASSERT_TRUE(posts.waitFor(31, 100, 30s));
    // One more hand-over after the last post, so the result does not depend on where the loop
    // stopped. The size 320 x 180 reads as 3200180.
    roadHandPictures(*ctrl, *session, 2);
    EXPECT_EQ(detail.thumbnail, 320 * 10000 + 180);
}

}  // namespace
