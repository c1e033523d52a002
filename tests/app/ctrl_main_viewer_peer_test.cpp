// The live mode against two recording-server stand-ins on loopback: the layout status reports (pacing,
// forced reports, a server that is down), the PTZ settings stored with a device, and the person, match and
// search requests, each checked as the stand-in received it.
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_server_requests.h"

#include "client/app/app_events.h"
#include "client/app/kova_event_filter.h"
#include "client/app/person_list_holder.h"
#include "client/app/qt_message_poster.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/dome_tours.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/network_client_thread.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/common/event_wait.h"
#include "tests/common/post_recorder.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using live_test::LiveTestMonitor;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kLiveClientId = 0x0102030405060708ULL;
// A day count of the report clock and half a second, a tenth of a second as days.
constexpr double kLiveDay = 45000.0;
constexpr double kLiveSecond = 1.0 / 86400.0;

NvRecordingServer::Options liveServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

std::unique_ptr<TKovaServer> liveSession(NvRecordingServer& server)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    auto session = std::make_unique<TKovaServer>();
    session->SetHost("127.0.0.1");
    session->SetPorts(server.commandPort(), server.streamPort());
    session->SetClientIdentity(77, "Test desk");
    session->Connection().Client().setReconnectPause(50);
    session->Connection().Client().setConnectTimeoutMs(15000);
    return session;
}

bool liveLogin(TKovaServer& session)
{
    return session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                        vms_common::network::NVMessageClient::LoggedIn);
}

// The text of a received packet's field 0x4011000F without its zero.
std::string liveStatusText(const NvRecordingServer::ReceivedPacket& received)
{
    const TNVPacket packet = received.packet();
    const vms_common::network::NVItem* item = packet.findItem(0x4011000F);
    if (item == nullptr) {
        return {};
    }
    const char* data = reinterpret_cast<const char*>(item->data);
    return std::string(data, strnlen(data, static_cast<size_t>(item->size)));
}

std::vector<std::string> liveStatusTexts(const NvRecordingServer& server)
{
    std::vector<std::string> texts;
    for (const NvRecordingServer::ReceivedPacket& received : server.received(LiveLayoutReport::kLayoutStatusCommand)) {
        texts.push_back(liveStatusText(received));
    }
    return texts;
}

// Runs its function when it goes, however the test leaves its scope.
struct LiveOnExit {
    std::function<void()> run;
    ~LiveOnExit() { run(); }
};

class LiveModeOnServers_peer : public live_test::LiveModeFixture {
protected:
    void SetUp() override
    {
        linkA.state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", false}};
        // The servers tell their ids with their settings.
        linkA.state.uniqueId = "11";
        linkB.state.uniqueId = "12";
        linkA.answerStartupRequests();
        linkB.answerStartupRequests();
        sessionA = liveSession(serverA);
        sessionB = liveSession(serverB);
        ASSERT_TRUE(liveLogin(*sessionA));
        ASSERT_TRUE(liveLogin(*sessionB));
        sessionA->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        sessionB->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 2, 15s));
        ASSERT_EQ(sessionA->ServerId(), 11u);
        ASSERT_EQ(sessionB->ServerId(), 12u);
        serverList.AddServer(sessionA.get());
        serverList.AddServer(sessionB.get());
        servers.servers = {sessionA.get(), sessionB.get()};
        makeAndInit();
        viewer->clientId = kLiveClientId;
        viewer->nowUtc = [this] { return kova::TDateTime(clock); };
        viewer->ctrlLayout->hooks().layoutStatusText =
            [this](const std::string&, const std::string&, const std::string&,
                   const std::vector<ILayoutMonitorView*>&) { return statusText; };
    }
    void TearDown() override
    {
        viewer.reset();
        sessionA->Connection().Stop();
        sessionB->Connection().Stop();
    }

    // The report clock moved on to that many seconds after the start.
    void at(double seconds) { clock = kLiveDay + seconds * kLiveSecond; }
    void report(const std::string& text, bool force)
    {
        statusText = text;
        viewer->layoutReport().reportCurrentLayout(force);
    }
    // Waits until the server has received that many reports.
    // The UI thread goes on meanwhile: what sends a report may wait on it.
    static bool reports(const NvRecordingServer& server, size_t count)
    {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!server.waitForPacketCount(LiveLayoutReport::kLayoutStatusCommand, count, 50ms)) {
            if (std::chrono::steady_clock::now() >= until) {
                return false;
            }
            vexor::test::handleEventsOrSleep(20);
        }
        return true;
    }

    // Registered before the sessions' threads start: what they post to the UI thread is kept here.
    vexor::test::PostRecorder posts;
    NvRecordingServer serverA{liveServerOptions()};
    NvRecordingServer serverB{liveServerOptions()};
    RecordingServerLink linkA{serverA};
    RecordingServerLink linkB{serverB};
    std::unique_ptr<TKovaServer> sessionA;
    std::unique_ptr<TKovaServer> sessionB;
    double clock = kLiveDay;
    std::string statusText;
};

// ---- Layout status reports

// 0x4003010A for client id 0x0102030405060708 and the text "L1": the id as eight bytes, the text with its zero.
const Bytes kLiveStatusL1 = {
    0x34, 0x00, 0x00, 0x00,  // length word 52
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x20,  // command item: 8 words
    0x0A, 0x01, 0x03, 0x40,  // 0x4003010A
    0x03, 0x00, 0x00, 0x20,  // field: 3 words
    0x12, 0x00, 0x11, 0x40,  // 0x40110012, unsigned 64-bit
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // the client id, low byte first
    0x02, 0x00, 0x00, 0x20,  // field: 2 words
    0x0F, 0x00, 0x11, 0x40,  // 0x4011000F, text
    0x4C, 0x31, 0x00, 0x00,  // L 1, zero, fill
};

TEST_F(LiveModeOnServers_peer, ChangesWithinHalfASecondGiveOneReportPerServer)
{
    at(0.0);
    report("L0", false);
    at(0.1);
    report("L1", false);
    at(0.2);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 1));
    ASSERT_TRUE(reports(serverB, 1));
    EXPECT_EQ(serverA.received(LiveLayoutReport::kLayoutStatusCommand).front().bytes, kLiveStatusL1);
    EXPECT_EQ(serverB.received(LiveLayoutReport::kLayoutStatusCommand).front().bytes, kLiveStatusL1);
    EXPECT_EQ(viewer->layoutReport().layoutChangedAt.value(), 0.0) << "every server took it";

    // A change 0.2 s later waits for the half second since the last report ...
    at(0.3);
    report("L2", false);
    at(0.4);
    viewer->layoutReport().sendLayoutReport();
    at(0.65);
    viewer->layoutReport().sendLayoutReport();
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0);
    // ... and goes with the next tick after it.
    at(0.75);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 2));
    ASSERT_TRUE(reports(serverB, 2));
    // A last report, queued behind anything sent before it, shows that nothing else went.
    at(2.0);
    report("L9", false);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 3));
    ASSERT_TRUE(reports(serverB, 3));
    EXPECT_EQ(liveStatusTexts(serverA), (std::vector<std::string>{"L1", "L2", "L9"}));
    EXPECT_EQ(liveStatusTexts(serverB), (std::vector<std::string>{"L1", "L2", "L9"}));
}

TEST_F(LiveModeOnServers_peer, AForcedReportGoesAtOnce)
{
    at(0.0);
    report("L1", false);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 1));
    ASSERT_TRUE(reports(serverB, 1));
    at(0.1);
    report("Forced", true);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 2));
    ASSERT_TRUE(reports(serverB, 2));
    EXPECT_EQ(liveStatusTexts(serverA), (std::vector<std::string>{"L1", "Forced"}));
    EXPECT_EQ(liveStatusTexts(serverB), (std::vector<std::string>{"L1", "Forced"}));
    EXPECT_EQ(viewer->layoutReport().layoutChangedAt.value(), 0.0);
    EXPECT_FALSE(viewer->layoutReport().layoutReportForced);
}

TEST_F(LiveModeOnServers_peer, ALastServerThatIsDownIsRetriedAloneUntilItTakesTheReport)
{
    sessionB->Connection().Disconnect(1);
    at(0.0);
    report("L1", false);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 1));
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0) << "the last server did not take it";
    // Retries every half second go only to the server that is down.
    at(0.6);
    viewer->layoutReport().sendLayoutReport();
    at(1.2);
    viewer->layoutReport().sendLayoutReport();
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0);
    ASSERT_TRUE(liveLogin(*sessionB));
    at(1.8);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverB, 1));
    EXPECT_EQ(viewer->layoutReport().layoutChangedAt.value(), 0.0);
    // The next report, queued behind anything sent before, shows the first server took the text once.
    at(3.0);
    report("L2", false);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 2));
    ASSERT_TRUE(reports(serverB, 2));
    EXPECT_EQ(liveStatusTexts(serverA), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(liveStatusTexts(serverB), (std::vector<std::string>{"L1", "L2"}));
}

TEST_F(LiveModeOnServers_peer, AServerMadeAgainAfterARemovalTakesThePendingReport)
{
    sessionB->Connection().Disconnect(1);
    at(0.0);
    report("L1", false);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 1));
    // The first server is removed; a server made afterwards may lie where it lay (here: the same object).
    servers.servers = {sessionB.get()};
    viewer->serverRemoved(11);
    servers.servers = {sessionA.get(), sessionB.get()};
    ASSERT_TRUE(liveLogin(*sessionB));
    at(0.6);
    viewer->layoutReport().sendLayoutReport();
    ASSERT_TRUE(reports(serverA, 2)) << "the new server has not taken the text";
    ASSERT_TRUE(reports(serverB, 1));
    EXPECT_EQ(liveStatusTexts(serverA), (std::vector<std::string>{"L1", "L1"}));
    EXPECT_EQ(viewer->layoutReport().layoutChangedAt.value(), 0.0);
}

TEST_F(LiveModeOnServers_peer, LogoutSendsAForcedReport)
{
    statusText = "Bye";
    viewer->logout();
    ASSERT_TRUE(reports(serverA, 1));
    ASSERT_TRUE(reports(serverB, 1));
    EXPECT_EQ(liveStatusTexts(serverA), std::vector<std::string>{"Bye"});
}

// ---- PTZ settings stored with the device

class LivePtzSettings_peer : public LiveModeOnServers_peer {
protected:
    void SetUp() override
    {
        LiveModeOnServers_peer::SetUp();
        sessionA->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 15s));
        TCtrlLiveControls& live = *viewer->ctrlLiveControls;
        domeToursFromText(live.tours, "1:3.10.5,4.20.8-2:");
        live.presetNames->lines = {"Door", "Gate"};
        live.homePreset = 4;
    }
    // A command the stand-in answers nothing to, sent after what a test checks: once it arrived, everything
    // sent before it has too.
    void marker(TKovaServer& session, NvRecordingServer& server)
    {
        session.Commands().SendCommand(0x400300F5);
        ASSERT_TRUE(server.waitForPacket(0x400300F5, 10s));
    }
};

TEST_F(LivePtzSettings_peer, TheDevicesSettingsGoEncryptedThenTheSaveNotice)
{
    vexor::test::ScopedTestKeyFile keys(root_);
    viewer->serverRequests().storePtzSettings(11, 5);
    ASSERT_TRUE(serverA.waitForPacket(LiveServerRequests::kSettingsSavedCommand, 10s));
    const std::vector<NvRecordingServer::ReceivedPacket> all = serverA.received();
    int settingsAt = -1;
    int savedAt = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].command == LiveServerRequests::kDeviceSettingsCommand) {
            settingsAt = static_cast<int>(i);
        }
        if (all[i].command == LiveServerRequests::kSettingsSavedCommand) {
            savedAt = static_cast<int>(i);
        }
    }
    ASSERT_GE(settingsAt, 0);
    EXPECT_GT(savedAt, settingsAt);
    EXPECT_EQ(all[static_cast<size_t>(savedAt)].packet().items().size(), 0u) << "the notice has no fields";

    const TNVPacket packet = all[static_cast<size_t>(settingsAt)].packet();
    ASSERT_EQ(packet.items().size(), 2u);
    EXPECT_EQ(packet.items()[0].id, LiveServerRequests::kDeviceIdField);
    ASSERT_EQ(packet.items()[0].size, 4);
    int32_t deviceId = 0;
    std::memcpy(&deviceId, packet.items()[0].data, 4);
    EXPECT_EQ(deviceId, 5);
    EXPECT_EQ(packet.items()[1].id, 0x40110014u);
    uint32_t length = 0;
    std::memcpy(&length, packet.items()[1].data, 4);
    ASSERT_LE(length + 4, static_cast<uint32_t>(packet.items()[1].size));
    const std::string sealed(reinterpret_cast<const char*>(packet.items()[1].data) + 4, length);
    EXPECT_TRUE(crypto::hasEncryptedPrefix(sealed));
    const std::optional<std::string> text = crypto::tryDecrypt(sealed, crypto::KeySet::site);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("name=DomeTours;"), std::string::npos) << *text;
    EXPECT_NE(text->find("value=1:3.10.5,4.20.8-2:"), std::string::npos) << *text;
    EXPECT_NE(text->find("value=Door,Gate"), std::string::npos) << *text;
    EXPECT_NE(text->find("name=HomePreset;"), std::string::npos) << *text;
}

TEST_F(LivePtzSettings_peer, AnUnknownServerOrDeviceOrNoSiteKeySendsNothing)
{
    viewer->serverRequests().storePtzSettings(11, 5);  // no key file: no site key
    EXPECT_TRUE(sink_->contains("no site key"));
    {
        vexor::test::ScopedTestKeyFile keys(root_);
        viewer->serverRequests().storePtzSettings(11, 99);
        viewer->serverRequests().storePtzSettings(99, 5);
        viewer->serverRequests().storePtzSettings(0, 5);
    }
    marker(*sessionA, serverA);
    EXPECT_TRUE(serverA.received(LiveServerRequests::kDeviceSettingsCommand).empty());
    EXPECT_TRUE(serverA.received(LiveServerRequests::kSettingsSavedCommand).empty());
    EXPECT_TRUE(serverB.received(LiveServerRequests::kDeviceSettingsCommand).empty());
}

TEST_F(LivePtzSettings_peer, TheLiveControlsChangeReachesTheServer)
{
    vexor::test::ScopedTestKeyFile keys(root_);
    viewer->ctrlLiveControls->onDevicePtzSettingsChanged(11, 6);
    ASSERT_TRUE(serverA.waitForPacket(LiveServerRequests::kSettingsSavedCommand, 10s));
    const std::vector<NvRecordingServer::ReceivedPacket> settings =
        serverA.received(LiveServerRequests::kDeviceSettingsCommand);
    ASSERT_EQ(settings.size(), 1u);
    int32_t deviceId = 0;
    std::memcpy(&deviceId, settings[0].packet().items()[0].data, 4);
    EXPECT_EQ(deviceId, 6);
}

// ---- Person, match and search requests

class LiveMatch : public vms_common::kova_core::TKovaMatch {
public:
    void toPacket(TNVPacket&) override {}
};

int32_t liveIntField(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    int32_t value = -1;
    if (item != nullptr && item->size >= 4) {
        std::memcpy(&value, item->data, 4);
    }
    return value;
}

QByteArray liveJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

TEST_F(LiveModeOnServers_peer, TheChosenServerGetsThePersonRequests)
{
    viewer->personServer().selectServerByIndex(5);
    EXPECT_EQ(viewer->personServer().currentServer, nullptr) << "an index outside the servers chooses none";
    viewer->personServer().selectServerByIndex(0);
    ASSERT_EQ(viewer->personServer().currentServer, sessionA.get());
    ASSERT_TRUE(serverA.waitForPacket(0x400300E1, 10s)) << "the person list";
    ASSERT_TRUE(serverA.waitForPacket(0x400300E4, 10s)) << "the match list";

    TNVPacket done(0x400300F5);
    const vms_common::kova_core::TPerson ann = [] {
        vms_common::kova_core::TPerson person;
        person.setId(5);
        person.setField(vms_common::kova_core::TPerson::FieldFirstName, "Ann");
        return person;
    }();
    viewer->personList->addPerson(&ann);
    viewer->personServer().requestReferenceImage(5);
    viewer->personServer().sendPersonCommand(5);
    ASSERT_TRUE(serverA.waitForPacket(0x401100EB, 10s));
    std::string text;
    ASSERT_TRUE(serverA.received(0x401100E6).front().packet().hasString(vms_common::network::kNVTextFieldId, text));
    EXPECT_EQ(text, ann.toText());
    EXPECT_EQ(liveIntField(serverA.received(0x400300E3).front().packet(), 0x40010258), 5);
    EXPECT_EQ(liveIntField(serverA.received(0x401100EB).front().packet(), 0x40010258), 5);
    EXPECT_TRUE(serverB.received(0x401100E6).empty());
}

TEST_F(LiveModeOnServers_peer, APersonImageGoesAsStoredUnlessItIsToBeTurnedOrDeinterlaced)
{
    viewer->personServer().selectServer(sessionA.get());
    const QByteArray jpeg = liveJpeg(64, 48);
    vms_common::kova_core::TDatabaseImage image;
    image.setJpegData(jpeg.constData(), jpeg.size());
    image.secondNumber = 12;
    image.rotation = 90;
    viewer->personServer().sendPersonImage(&image);
    ASSERT_TRUE(serverA.waitForPacket(0x401100EA, 10s));
    {
        const TNVPacket packet = serverA.received(0x401100EA).front().packet();
        ASSERT_EQ(packet.items().size(), 4u);
        EXPECT_EQ(packet.items()[0].id, 0x40010258u);
        EXPECT_EQ(liveIntField(packet, 0x40010258), 12);
        EXPECT_EQ(packet.items()[1].id, 0x00090001u);
        EXPECT_EQ(0, std::memcmp(packet.items()[1].data, jpeg.constData(), static_cast<size_t>(jpeg.size())))
            << "the stored bytes unchanged";
        EXPECT_EQ(packet.items()[2].id, 0x40010038u);
        EXPECT_EQ(liveIntField(packet, 0x40010038), 0);
        EXPECT_EQ(packet.items()[3].id, 0x40010037u);
        EXPECT_EQ(liveIntField(packet, 0x40010037), 90);
    }

    // A field of an interlaced frame goes doubled in height (and turned), encoded again.
    image.rotation = 0;
    image.halfHeight = true;
    viewer->personServer().sendPersonImage(&image);
    ASSERT_TRUE(serverA.waitForPacketCount(0x401100EA, 2, 10s));
    {
        const TNVPacket packet = serverA.received(0x401100EA)[1].packet();
        const vms_common::network::NVItem& bytes = packet.items()[1];
        const QImage sent = QImage::fromData(bytes.data, bytes.size, "JPG");
        ASSERT_FALSE(sent.isNull());
        EXPECT_EQ(sent.width(), 64);
        EXPECT_EQ(sent.height(), 96);
    }
    // Bytes that do not decode go as an empty picture.
    vms_common::kova_core::TDatabaseImage broken;
    broken.setJpegData("not a jpeg", 10);
    broken.interlaced = true;
    viewer->personServer().sendPersonImage(&broken);
    ASSERT_TRUE(serverA.waitForPacketCount(0x401100EA, 3, 10s));
    EXPECT_EQ(serverA.received(0x401100EA)[2].packet().items()[1].size, 0);
}

TEST_F(LiveModeOnServers_peer, MatchesGoToTheirServerAndSearchesWhereTheyBelong)
{
    LiveMatch match;
    match.setServerId(12);
    match.setId(33);
    viewer->personServer().sendMatchCommand(&match);
    ASSERT_TRUE(serverB.waitForPacket(0x401100ED, 10s));
    EXPECT_EQ(liveIntField(serverB.received(0x401100ED).front().packet(), 0x4001028F), 33);
    match.setServerId(99);
    viewer->personServer().sendMatchCommand(&match);

    TNVPacket own(0x400300E5);
    own.finish();
    EXPECT_TRUE(viewer->serverRequests().sendSearchRequest(0, &own)) << "server 0: every server";
    EXPECT_TRUE(viewer->serverRequests().sendSearchRequest(11, &own));
    TNVPacket resolved(0x400300F6);
    resolved.finish();
    EXPECT_FALSE(viewer->serverRequests().sendSearchRequest(11, &resolved)) << "no server answers its searches";
    servers.resolved[sessionA.get()] = sessionB.get();
    EXPECT_TRUE(viewer->serverRequests().sendSearchRequest(11, &resolved));
    TNVPacket other(0x40030124);
    other.finish();
    EXPECT_FALSE(viewer->serverRequests().sendSearchRequest(11, &other));
    EXPECT_FALSE(viewer->serverRequests().sendSearchRequest(99, &own));

    ASSERT_TRUE(serverB.waitForPacket(0x400300F6, 10s));
    for (auto* pair : {&serverA, &serverB}) {
        (pair == &serverA ? sessionA : sessionB)->Commands().SendCommand(0x400300F5);
        ASSERT_TRUE(pair->waitForPacket(0x400300F5, 10s));
    }
    EXPECT_EQ(serverA.received(0x400300E5).size(), 2u);
    EXPECT_EQ(serverB.received(0x400300E5).size(), 1u);
    EXPECT_TRUE(serverA.received(0x400300F6).empty());
    EXPECT_EQ(serverB.received(0x400300F6).size(), 1u);
    EXPECT_TRUE(serverA.received(0x40030124).empty());
    EXPECT_EQ(serverB.received(0x401100ED).size(), 1u) << "an unknown server gets no match command";
}

TEST_F(LiveModeOnServers_peer, TheViewerMacrosTabLoadsTheChosenServersMacros)
{
    // Before a server is chosen there is nothing to load.
    viewer->refreshOwnedSetupTab();
    viewer->personServer().selectServer(sessionA.get());
    viewer->refreshOwnedSetupTab();
    EXPECT_TRUE(log.has("Macros.setServer 11"));
    // Start-up requests 0 and 3, the macro data, then start-up request 6.
    ASSERT_TRUE(serverA.waitForPacket(0x400300DA, 10s));
    std::vector<uint32_t> order;
    for (const NvRecordingServer::ReceivedPacket& received : serverA.received()) {
        if (received.command == 0x400300C9 || received.command == 0x400300D8 || received.command == 0x400300F3 ||
            received.command == 0x400300DA) {
            order.push_back(received.command);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0x400300C9, 0x400300D8, 0x400300F3, 0x400300DA}));
}

// Servers deliver other clients' statuses on their own threads while the UI thread applies what was posted
// and sends its own reports: the program's poster and event filter carry every status across.
TEST_F(LiveModeOnServers_peer, StatusesPostedFromServerThreadsWhileTheUiAppliesAndReports)
{
    LiveTestMonitor wall{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.1"};
    monitors.list.push_back(&wall);
    const LiveOnExit dropWall{[this] { monitors.list.pop_back(); }};
    constexpr int kThreads = 4;
    constexpr int kPostsEach = 150;
    for (int i = 0; i < kThreads; ++i) {
        auto* layout = new TLayout;
        layout->id = "L-" + std::to_string(i);
        layout->sectionName = "Layout " + layout->id;
        viewer->ctrlLayout->hooks().layouts.Add(layout);
    }
    QtMessagePoster poster;
    KovaEventFilter filter;
    int applied = 0;
    filter.onObjectEvent = [&](ObjectPostEvent& event) {
        if (event.code() == LiveLayoutReport::kPostFunction) {
            (*static_cast<const std::function<void()>*>(event.object().get()))();
            ++applied;
        }
        return true;
    };
    qApp->installEventFilter(&filter);
    setMessagePoster(&poster);
    const LiveOnExit restore{[&] {
        setMessagePoster(&posts);
        qApp->removeEventFilter(&filter);
    }};

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            const std::string text = "<layoutstatus><kovas><kova><addresses>10.0.0.7,10.0.0.1</addresses><kovaid>" +
                                     std::to_string(t + 1) + "</kovaid><monitors><monitor><name>Wall</name><layout>" +
                                     "<layoutid>L-" + std::to_string(t) +
                                     "</layoutid></layout></monitor></monitors></kova></kovas></layoutstatus>";
            for (int i = 0; i < kPostsEach; ++i) {
                viewer->layoutReport().layoutStatusReceived(text);
            }
        });
    }
    // A report a turn of the loop, at most this many: the program sends one a pacing interval, and a session
    // keeps at most 1,024 packets queued, dropping the oldest beyond; this loop turns as fast as the posts
    // come in, and on a loaded machine its reports outran the session's thread past that queue.
    constexpr int kMaxRounds = 400;
    static_assert(kMaxRounds + 8 < vms_common::network::TNetworkClientThread::kMaxQueuedPackets);
    go = true;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int round = 0;
    while (applied < kThreads * kPostsEach && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (round < kMaxRounds) {
            at(0.6 * ++round);
            report("R" + std::to_string(round), round % 7 == 0);
            viewer->layoutReport().sendLayoutReport();
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The last posts may still wait in the queue once the senders are done.
    while (applied < kThreads * kPostsEach && std::chrono::steady_clock::now() < deadline) {
        vexor::test::handleEventsOrSleep(20);
    }
    EXPECT_EQ(applied, kThreads * kPostsEach);
    ASSERT_NE(wall.layout(), nullptr);
    EXPECT_EQ(wall.layout()->id.rfind("L-", 0), 0u);
    EXPECT_GE(log.count("Monitors.notifyModel 3"), 1u);

    // The reports went on meanwhile, one a round to each server. A last paced one goes behind the paced ones
    // before it; forced ones go at once, ahead of them.
    at(0.6 * ++round);
    report("Last", false);
    viewer->layoutReport().sendLayoutReport();
    // The program's timer calls the sending again, every other tick: a send that did not go (a session not up
    // at that moment) is tried again at the pace, and once every server has taken the text nothing more goes.
    const auto tookLast = [](const NvRecordingServer& server) {
        const std::vector<std::string> texts = liveStatusTexts(server);
        return !texts.empty() && texts.back() == "Last";
    };
    const auto retriesUntil = std::chrono::steady_clock::now() + 30s;
    for (int tick = 1; !(tookLast(serverA) && tookLast(serverB)) && std::chrono::steady_clock::now() < retriesUntil;
         ++tick) {
        vexor::test::handleEventsOrSleep(50);
        at(0.6 * round + 0.6 * tick);
        viewer->layoutReport().sendLayoutReport();
    }
    for (const NvRecordingServer* server : {&serverA, &serverB}) {
        size_t count = 0;
        while (liveStatusTexts(*server).empty() || liveStatusTexts(*server).back() != "Last") {
            count = std::max(count, liveStatusTexts(*server).size()) + 1;
            ASSERT_TRUE(reports(*server, count)) << "the last report did not arrive";
        }
        const std::vector<std::string> texts = liveStatusTexts(*server);
        EXPECT_EQ(texts.size(), static_cast<size_t>(round));
        EXPECT_NE(std::find(texts.begin(), texts.end(), "R1"), texts.end());
    }
}

}  // namespace
