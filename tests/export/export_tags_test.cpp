// Bookmarks, video tags and the macros' exports of the export controller. The actions travel as the
// client macro action handler sends them: through a real session to the recording-server stand-in, which
// receives them as 0x401100F5 with their XML text. The macros' exports run natively to their end, one
// after the other.
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/export_controller.h"
#include "client/export/pdf/pdf_export.h"
#include "client/export/tags/add_video_tag_dialog.h"
#include "client/export/video/video_export_dialog.h"
#include "common/macros/actions/macro_action.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "common/system/threads/sanitizer_hand_over.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"
#include "ui_add_video_tag_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::TempDir;

// The expected texts further down spell this id as a plain 7, in the stored action's XML and in
// the refused-path lines, so a change here has to be made there too.
constexpr uint64_t kTagServerId = 7;
// One minute in the unit of kova::TDateTime, whose double counts days: 1.0 is a day, 1.0 / 24 an
// hour and 1.0 / 86400 a second.
constexpr double kTagMinute = 1.0 / 1440;

// The servers' export handle: the devices, the recorded range of each device and the server's name.
class TagStorage : public kcc::IStorageExport {
public:
    TagStorage() : devices(true, true) {}
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return true; }
    void removeExportDevices(int32_t) override {}
    // Hands out the member itself, so a test that adds to `devices` or clears it in the middle of
    // a run changes what the controller finds the next time it asks.
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t serverId) override
    {
        return serverId == kTagServerId ? "Recorder North" : "";
    }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    // Compares with a value the test sets, which decides whether a dropped server concerns the
    // current run: with `exportingServer` at 0, a session of id 0 counts as exporting.
    bool isServerExporting(uint64_t serverId) override { return serverId == exportingServer; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    // The ids are ignored: whatever device is asked for, the answer is the one range the test has
    // put into `recorded`.
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return recorded; }

    kcc::TDeviceSettingsList devices;
    kcc::DeviceRecordingInfo recorded;
    // The largest 64-bit value matches none of the server ids used here. Zero would not do as the
    // default, since a session that never connected has exactly that id.
    uint64_t exportingServer = ~0ULL;
};

// The user channel: audit lines and the macros' refusals.
class TagUserLines : public vms_common::logger::ILogSink {
public:
    void debug(const std::string&) override {}
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    void critical(const std::string&) override {}
    // Locked because the logger may be called from the export's worker as well as from the test's
    // thread.
    void user(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    void flush() override {}
    // Despite the name nothing is taken out: the caller gets a copy made under the lock and the
    // lines stay, so a later call returns the earlier lines again.
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    // Searches the copy from taken() and does not lock here itself. The mutex is not recursive, so
    // holding it around the call to taken() would block for good.
    std::vector<std::string> containing(const std::string& part)
    {
        std::vector<std::string> found;
        for (const std::string& line : taken()) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Keeps the open and close notices in the order they come. A dialog that ran once leaves {true,
// false}; a missing close or a second opening shows as a different list.
class TagLayouts : public IExportLayoutCtrl {
public:
    const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const override { return styles; }
    std::string onScreenMessageText(const std::string&) const override { return {}; }
    void setExportDialogOpen(bool open) override { flags.push_back(open); }
    ryx::mvc::Model<OSMModel> styles;
    std::vector<bool> flags;
};

// Sets just the server, the id and the name. The name is what the StartExport audit line lists, as
// in Devices="Gate,Yard".
kc::TDeviceSettings* tagDevice(uint64_t serverId, int32_t id, const std::string& name)
{
    auto* device = new kc::TDeviceSettings();
    device->serverId = serverId;
    device->id->setValue(id);
    device->CameraName->setText(name);
    return device;
}

// Bookmarks and tags of a panel showing device 3 of server 7, sent as the client macro action handler
// sends client macro actions: to the session of the server the action's "serverid" names.
class VideoTagFixture : public ::testing::Test, public export_test::WithApp {
protected:
    VideoTagFixture() : lines(std::make_shared<TagUserLines>()), controller(&storage) {}
    void SetUp() override
    {
        // The logger is one object for the whole process, so the sink added here is removed in
        // TearDown; otherwise it would go on collecting the lines of later tests.
        vms_common::logger::Logger::instance().addSink(lines);
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        NvRecordingServer::Options options;
        options.version = "2.6.0";
        options.serverId = kTagServerId;
        // The name "op" and the id "uid-1" are the same two that the authenticator is given for
        // the connection below, so they have to be changed in both places.
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        server = std::make_unique<NvRecordingServer>(options);
        // The server's settings name its id, which the session then carries.
        link = std::make_unique<vexor::test::RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kTagServerId);
        // Set up before the session connects and asks for the server settings, as the wait for the
        // server id below depends on that answer.
        link->answerStartupRequests();
        session = std::make_unique<kcc::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server->commandPort(), server->streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
        // The id comes with the answer to the settings request, some time after the login.
        // qWaitFor keeps the event loop running meanwhile, and the test stops here if 7 has not
        // arrived within 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return session->ServerId() == kTagServerId; }, 10000));

        controller.setLayoutController(&layouts);
        // "op1" is the operator name that the tests find at the start of the audit lines and in
        // the bookmarks' values. It is not the login name "op" of the session.
        controller.setUserSettings(kcc::OperatorRights("[LiftPrivacyMask]\r\nx=1\r\n", "", 0), "op1");
        // Warnings are collected as text, so a test can compare them and no message box waits for
        // a click.
        controller.showWarningText = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        controller.run().init();
        const auto send = [this](kc::TAction& action) {
            const uint64_t target = action.getServerId();
            if (target == 0 || target == kTagServerId) {
                session->Commands().ExecuteServerAction(action);
            }
        };
        controller.bookmarkCallback = send;
        controller.videoTagCallback = send;

        viewer = std::make_shared<kcc::TDeviceViewer>(2);
        viewer->serverId = kTagServerId;
        viewer->setDeviceId(3);
        viewer->settings->CameraName->setText("Gate 3");
        viewer->settings->CameraType->setText("Axis");
        viewer->settings->LocationName->setText("North gate");
        viewer->engine()->onFrameTime(kova::TDateTime(now - 10 * kTagMinute));
        controller.setSelectedViewer(viewer);
        // The recorded range reaches from 1440 minutes ago to one minute ago. A tag from 30 to 20
        // minutes ago lies inside; one that ends now is a minute too late, and one that starts
        // 2000 minutes ago is too early.
        storage.recorded.first = now - 1.0;
        storage.recorded.last = now - kTagMinute;
    }
    // Runs after a failed ASSERT in SetUp too, so it must not count on a connected session.
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
        vms_common::logger::Logger::instance().removeSink(lines);
    }
    // The actions the stand-in received, once it has `count` of them.
    std::vector<std::string> sentTexts(size_t count)
    {
        // The result of the wait is not looked at. On a timeout the list is simply shorter than
        // `count`, and the size check in the calling test reports it.
        server->waitForPacketCount(kc::kCmdAction, count, 10s);
        std::vector<std::string> texts;
        for (const auto& received : server->received(kc::kCmdAction)) {
            const auto packet = received.packet();
            for (const auto& item : packet.items()) {
                if (item.id == kc::kFieldActionText) {
                    texts.emplace_back(reinterpret_cast<const char*>(item.data));
                }
            }
        }
        return texts;
    }
    // Reads the same packets as sentTexts(), but through TAction::readFrom, so tests can ask for
    // single parameters. Neither method uses the packets up: both go through what has been
    // received since the start of the test, and one can follow the other.
    std::vector<std::shared_ptr<kc::TAction>> sentActions(size_t count)
    {
        server->waitForPacketCount(kc::kCmdAction, count, 10s);
        std::vector<std::shared_ptr<kc::TAction>> actions;
        for (const auto& received : server->received(kc::kCmdAction)) {
            auto action = std::make_shared<kc::TAction>();
            action->readFrom(received.packet());
            actions.push_back(action);
        }
        return actions;
    }
    // Nothing more arrives: a marker command sent after them is the next packet.
    bool nothingMoreSent(size_t sent)
    {
        // Commands of one session arrive in the order they were sent. Once the marker is there, an
        // action sent before it would be there as well, so the count is final and its absence is
        // proven without sitting out a timeout.
        session->Commands().SendCommand(0x400300F5);
        return server->waitForPacket(0x400300F5, 10s).has_value() && server->received(kc::kCmdAction).size() == sent;
    }
    // The tag dialog's run: fills it and ends with the given result.
    void answerTagDialog(int result, const std::string& title, bool bookmarks)
    {
        // Takes the place of the dialog's modal run. The values are captured by copy because the
        // controller keeps the function beyond this call. A result of 1 accepts the dialog and 0
        // cancels it.
        controller.runVideoTagDialog = [this, result, title, bookmarks] {
            Ui_foAddVideotagDlg& ui = *controller.videoTagDialog().form();
            // The labels are read before the form is filled: the controller must have written the
            // camera's and the server's name before it runs the dialog.
            seenCamera = ui.laCameraNameValue->text().toStdString();
            seenServer = ui.laServerNameValue->text().toStdString();
            ui.edTitle->setText(QString::fromStdString(title));
            ui.meComments->setPlainText(QStringLiteral("left open"));
            ui.cxIncludeBookmark->setChecked(bookmarks);
            return result;
        };
    }
    // A request with nothing but its range set, as UTC days; the remaining fields keep their
    // defaults.
    ExportVideoData markers(double start, double end)
    {
        ExportVideoData request;
        request.markerStart = start;
        request.markerEnd = end;
        return request;
    }

    // Taken once per test, so the recorded range and the requested ranges are measured from the
    // same instant, however long the connection in SetUp takes.
    const double now = kova::TDateTime::nowUtc().value();
    std::shared_ptr<TagUserLines> lines;
    TagStorage storage;
    TagLayouts layouts;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<vexor::test::RecordingServerLink> link;
    std::unique_ptr<kcc::TKovaServer> session;
    // Declared after the storage, the layouts and the session, and so destroyed before them: it
    // holds pointers to the first two, and its callbacks use the session.
    CtrlExport controller;
    std::shared_ptr<kcc::TDeviceViewer> viewer;
    std::vector<std::string> warnings;
    std::string seenCamera;
    std::string seenServer;
};

// The limit counts bytes, not characters, and includes the "op1: " in front. Up to 252 bytes the
// value stays as it is; beyond that it is cut to at most 252 and gets "...", which makes 255 the
// longest result.
TEST(VideoTagTexts, BookmarkValueIsCutAtACharacter)
{
    struct ValueCase {
        std::string name;
        std::string comment;
        std::string value;
    };
    const std::string ae = "\xC3\xA4";  // two bytes
    // "op1: " takes 5 bytes, so 247 more fill the 252. With 246 letters the two-byte character
    // would take bytes 252 and 253 and is dropped, giving 251 + 3 = 254 bytes. With 245 letters it
    // ends exactly at byte 252 and stays, giving 255.
    const ValueCase cases[] = {
        {"op1", "gate open", "op1: gate open"},
        {"op1", "", "op1: "},
        // 252 bytes exactly stay whole.
        {"op1", std::string(247, 'c'), "op1: " + std::string(247, 'c')},
        {"op1", std::string(295, 'c'), "op1: " + std::string(247, 'c') + "..."},
        // A two-byte character across byte 252 is left out whole.
        {"op1", std::string(246, 'c') + ae + "tail", "op1: " + std::string(246, 'c') + "..."},
        {"op1", std::string(245, 'c') + ae + "tail", "op1: " + std::string(245, 'c') + ae + "..."},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.comment.size());
        const std::string value = CtrlExport::bookmarkValue(c.name, c.comment);
        EXPECT_EQ(value, c.value);
        EXPECT_LE(value.size(), 255u);
        // Decoding replaces a broken UTF-8 sequence with U+FFFD, so a value cut through a
        // character would not come back from the round trip with the same bytes.
        EXPECT_TRUE(QString::fromUtf8(value.c_str()).toUtf8().toStdString() == value) << "not UTF-8 whole";
    }
}

TEST(VideoTagTexts, DeviceTypeFromTheBrandTable)
{
    // The numbers sit on both sides of each change in the expected types: 49, 50 and 51 around an
    // IO brand, 54, 55 and 56 around the other, 52 and 53, and 81 and 82 where the cameras end.
    // 200 and -1 check that numbers far outside give "None".
    const std::pair<int, std::string> cases[] = {
        {0, "None"},  {1, "Camera"}, {49, "Camera"}, {50, "IO"},     {51, "Camera"}, {52, "Camera"}, {53, "None"},
        {54, "None"}, {55, "IO"},    {56, "Camera"}, {81, "Camera"}, {82, "None"},   {200, "None"},  {-1, "None"},
    };
    for (const auto& [brand, text] : cases) {
        EXPECT_EQ(CtrlExport::deviceTypeText(brand), text) << brand;
    }
}

TEST_F(VideoTagFixture, BookmarkReachesTheServerAsStoreBookmark)
{
    kova::TDateTime moment;
    // A fixed moment, so that the whole XML text can be compared. It comes out with the same clock
    // time, which shows that storeBookmark() does not shift the moment it is given by the time
    // zone.
    moment.encodeDateTime(2024, 5, 1, 10, 20, 30, 0);
    controller.storeBookmark(*viewer, "op1", "gate open", moment);
    const auto texts = sentTexts(1);
    // Stops the test before texts[0] and actions[0] are used if no packet has arrived.
    ASSERT_EQ(texts.size(), 1u);
    const auto actions = sentActions(1);
    const kc::TAction& sent = *actions[0];
    EXPECT_EQ(sent.text, "StoreBookmark");
    EXPECT_EQ(sent.getServerId(), kTagServerId);
    EXPECT_EQ(sent.getDeviceId(), 3);
    EXPECT_EQ(sent.getString("kovadevicetype"), "Camera");
    EXPECT_EQ(sent.getString("devicelocation"), "North gate");
    EXPECT_EQ(sent.getString("value"), "op1: gate open");
    EXPECT_EQ(kova::TDateTime(sent.timestamp).dateTimeString(), "2024-05-01 10:20:30");
    // The text as the server reads it, parameters in name order.
    EXPECT_EQ(texts[0],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><action><name><![CDATA[StoreBookmark]]></name><parameters>"
              "<parameter name=\"deviceid\" type=\"integer\"><![CDATA[3]]></parameter>"
              "<parameter name=\"devicelocation\" type=\"string\"><![CDATA[North gate]]></parameter>"
              "<parameter name=\"endofsequence\" type=\"string\"><![CDATA[false]]></parameter>"
              "<parameter name=\"isServerAction\" type=\"string\"><![CDATA[true]]></parameter>"
              "<parameter name=\"kovadevicetype\" type=\"string\"><![CDATA[Camera]]></parameter>"
              "<parameter name=\"serverid\" type=\"string\"><![CDATA[7]]></parameter>"
              "<parameter name=\"timestamp\" type=\"string\"><![CDATA[2024-05-01 10:20:30.000]]></parameter>"
              "<parameter name=\"value\" type=\"string\"><![CDATA[op1: gate open]]></parameter>"
              "</parameters></action>");
}

TEST_F(VideoTagFixture, DeviceTypeFollowsTheDevicesBrand)
{
    const std::pair<const char*, const char*> cases[] = {
        {"AdamIO", "IO"}, {"Axis", "Camera"}, {"Ostrel Vuvovivi", "Camera"}, {"Unknown", "None"}};
    for (const auto& [brand, type] : cases) {
        viewer->settings->CameraType->setText(brand);
        // Makes sure the setting took the brand name as given; otherwise the bookmark would be
        // checked against a type belonging to some other brand.
        ASSERT_EQ(viewer->settings->CameraType->getText(), brand);
        // The brand is sent as the comment as well, so the received value tells which case an
        // action belongs to.
        controller.storeBookmark(*viewer, "op1", brand, kova::TDateTime::nowUtc());
    }
    const auto actions = sentActions(std::size(cases));
    ASSERT_EQ(actions.size(), std::size(cases));
    // Actions arrive in the order they were sent, so index i is case i. The check of "value"
    // confirms that pairing before the type is compared.
    for (size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->getString("value"), std::string("op1: ") + cases[i].first);
        EXPECT_EQ(actions[i]->getString("kovadevicetype"), cases[i].second) << cases[i].first;
    }
}

// One accepted dialog leads to three actions: a bookmark at the start of the range, a bookmark at
// its end, then the tag itself. The title "T" becomes the comments "start:T" and "end:T", and each
// gets the operator's "op1: " in front like an ordinary bookmark.
TEST_F(VideoTagFixture, TagWithBookmarksSendsBothBookmarksFirst)
{
    answerTagDialog(1, "T", true);
    ExportVideoData request = markers(now - 30 * kTagMinute, now - 20 * kTagMinute);
    controller.createVideoTag(&request);
    // Can be checked right after the call, since createVideoTag() runs the dialog before it
    // returns; the actions themselves have to be waited for.
    EXPECT_EQ(seenCamera, "Gate 3");
    EXPECT_EQ(seenServer, "Recorder North");
    const auto actions = sentActions(3);
    ASSERT_EQ(actions.size(), 3u);
    const std::string start = kova::TDateTime(request.markerStart).dateTimeString();
    const std::string end = kova::TDateTime(request.markerEnd).dateTimeString();
    EXPECT_EQ(actions[0]->text, "StoreBookmark");
    EXPECT_EQ(actions[0]->getString("value"), "op1: start:T");
    EXPECT_EQ(kova::TDateTime(actions[0]->timestamp).dateTimeString(), start);
    EXPECT_EQ(actions[1]->text, "StoreBookmark");
    EXPECT_EQ(actions[1]->getString("value"), "op1: end:T");
    EXPECT_EQ(kova::TDateTime(actions[1]->timestamp).dateTimeString(), end);
    const kc::TAction& tag = *actions[2];
    EXPECT_EQ(tag.text, "TagVideoRange");
    EXPECT_EQ(tag.getServerId(), kTagServerId);
    EXPECT_EQ(tag.getDeviceId(), 3);
    EXPECT_EQ(tag.getString("kovadevicetype"), "Camera");
    EXPECT_EQ(tag.getString("devicelocation"), "North gate");
    // The range the dialog showed in local time, back in UTC once.
    EXPECT_EQ(tag.getString("start"), start);
    EXPECT_EQ(tag.getString("end"), end);
    EXPECT_EQ(tag.getString("title"), "T");
    EXPECT_EQ(tag.getString("comment"), "left open");
    // The tag has no moment of its own. Its times travel in the "start" and "end" parameters,
    // unlike a bookmark, whose time is the action's timestamp.
    EXPECT_EQ(tag.timestamp, 0.0);
    const auto audit = lines->containing(";VideotagExport;");
    ASSERT_EQ(audit.size(), 1u);
    // The audit line gives the range in local time, while the action sent to the server holds the
    // same range in UTC.
    EXPECT_EQ(audit[0], "op1;VideotagExport;Operator;Live;DeviceName=Gate 3;StartDateTime=" +
                            kova::TDateTime(request.markerStart).utcToLocal().dateTimeString() +
                            ";EndDateTime=" + kova::TDateTime(request.markerEnd).utcToLocal().dateTimeString());
    // The layouts hear of the dialog once when it opens and once when it closes.
    EXPECT_EQ(layouts.flags, (std::vector<bool>{true, false}));
}

TEST_F(VideoTagFixture, TagOutsideTheRecordingsOrCancelledSendsNothing)
{
    struct RangeCase {
        const char* what;
        double start;  // minutes from now
        double end;
        int result;
        bool refused;
    };
    // Measured against a recorded range of -1440 to -1 minutes: the first case ends at 0 and the
    // second starts at -2000. One end outside is enough for a refusal, even though the rest of the
    // range has recordings.
    const RangeCase cases[] = {
        {"end after the last recording", -30, 0, 1, true},
        {"start before the first recording", -2000, -20, 1, true},
        {"inside, cancelled", -30, -20, 0, false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        bool ran = false;
        controller.runVideoTagDialog = [&ran, &c] {
            ran = true;
            return c.result;
        };
        ExportVideoData request = markers(now + c.start * kTagMinute, now + c.end * kTagMinute);
        controller.createVideoTag(&request);
        // The range is checked before the dialog is shown, so a refused request never asks the
        // operator for a title.
        EXPECT_EQ(ran, !c.refused);
        // Cancelling is no error: it gives no warning, whereas both refused ranges give the same
        // one.
        EXPECT_EQ(warnings, c.refused ? std::vector<std::string>{"No recordings in requested time range"}
                                      : std::vector<std::string>{});
    }
    // A single check after the loop covers the three cases together, as none of them may have sent
    // an action.
    EXPECT_TRUE(nothingMoreSent(0));
    EXPECT_TRUE(lines->containing("VideotagExport").empty());

    // Without a panel: the warning, no dialog.
    controller.setSelectedViewer(nullptr);
    warnings.clear();
    ExportVideoData request = markers(now - 30 * kTagMinute, now - 20 * kTagMinute);
    controller.createVideoTag(&request);
    EXPECT_EQ(warnings, std::vector<std::string>{"No device or panel selected"});
}

TEST_F(VideoTagFixture, BookmarkDialogSaveStoresTheOperatorsComment)
{
    // Returning true stands for Save. The comment is left empty, which is why the stored value is
    // just "op1: ".
    controller.runBookmarkDialog = [this] {
        TfoBookmarkDlg& dialog = controller.bookmarkDialog();
        dialog.setOperatorName("op1");
        // The dialog holds local time and the stored timestamp is UTC, so the controller has to
        // convert it back. Without that step the result would be off by the zone's whole offset.
        dialog.bookmarkTime = kova::TDateTime(now - 10 * kTagMinute).utcToLocal();
        return true;
    };
    controller.addBookmark();
    const auto actions = sentActions(1);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->text, "StoreBookmark");
    EXPECT_EQ(actions[0]->getString("value"), "op1: ");
    // The tolerance of 1.0 / 86400 is one second, room for a time that loses its fraction on the
    // way through the dialog.
    EXPECT_NEAR(actions[0]->timestamp, now - 10 * kTagMinute, 1.0 / 86400);
    EXPECT_EQ(lines->containing(";AddBookmark;").size(), 1u);
    EXPECT_EQ(layouts.flags, (std::vector<bool>{true, false}));

    // Cancelled: nothing stored, no audit line.
    controller.runBookmarkDialog = [] { return false; };
    controller.addBookmark();
    EXPECT_TRUE(nothingMoreSent(1));
    EXPECT_EQ(lines->containing(";AddBookmark;").size(), 1u);
}

// The program's dispatcher of codes 17 to 22, finishing each run's data step as the synchroniser reports it.
class TagRunReceiver : public QObject {
public:
    // A filter on the application object is shown the events of the other objects too, before they
    // are delivered; hence the check of `watched` in eventFilter().
    TagRunReceiver() { QCoreApplication::instance()->installEventFilter(this); }
    ~TagRunReceiver() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance()) {
            return false;
        }
        // The poster announced the hand-over through Qt's queue: taken before the event is read at all.
        vms_common::threads::handOverAcquired(event);
        const int type = static_cast<int>(event->type());
        // The event type is the base plus the message code. Anything outside codes 17 to 22 goes
        // its normal way. The cast to KovaEvent below relies on this check, as the type number is
        // all that tells such an event from others.
        if (type < kPostedEventTypeBase + 17 || type > kPostedEventTypeBase + 22) {
            return false;
        }
        const auto* posted = static_cast<KovaEvent*>(event);
        const int32_t code = posted->code();
        const auto step = static_cast<int32_t>(posted->value1());
        const auto value = static_cast<int32_t>(posted->value2());
        // Called first, so that a test can act at an exact step of the run, such as dropping a
        // server, before the controller has dealt with that step.
        if (onMessage) {
            onMessage(code, step);
        }
        // The synchroniser is stopped before the controller sees this message, and the message is
        // still passed on, so the run continues from a data step that has already ended.
        if (code == 18 && step == 5 && value == 100 && synchronizer) {
            synchronizer->abortExport("");
        }
        if (controller != nullptr) {
            controller->run().onExportMessage(step, code, value);
        }
        // Consumes the event, so that nothing else handles the same step a second time.
        return true;
    }
    CtrlExport* controller = nullptr;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    // Before each message reaches the controller.
    std::function<void(int32_t code, int32_t step)> onMessage;
};

// Macro exports run to their end over the real synchroniser and store task, with a bundle of its own.
class MacroExportFixture : public ::testing::Test, public export_test::WithApp {
protected:
    MacroExportFixture()
        : synchronizer(std::make_shared<kcc::TExportSynchronizer>()),
          storeTask(std::make_shared<kcc::ExportStoreTask>()), lines(std::make_shared<TagUserLines>()),
          controller(&storage)
    {
        vms_common::logger::Logger::instance().addSink(lines);
        // The poster is registered for the whole process through a plain pointer to a member of
        // this fixture, so the destructor has to take it back before the member goes.
        setMessagePoster(&poster);
        receiver.controller = &controller;
        receiver.synchronizer = synchronizer;
        const std::string root = install.path() + "/";
        const std::string player = root + "vexorplayer/";
        fs::create_directories(player);
        fs::create_directories(root + "platforms");
        vexor::test::writeFile(root + "VexorClient", "#!/bin/sh\n");
        vexor::test::writeFile(player + "VexorPlayerShortcut", "#!/bin/sh\n");
        vexor::test::writeFile(root + "platforms/libqxcb.so", "plugin");
        storage.devices.add(tagDevice(kTagServerId, 3, "Gate"));
        storage.devices.add(tagDevice(kTagServerId, 4, "Yard"));
        controller.setExportSynchronizer(synchronizer);
        controller.setExportStoreTask(storeTask);
        controller.run().bundle().setFolders(root, player);
        controller.setUserSettings(kcc::OperatorRights("", "", 0), "op1");
        // Information, failures and warnings all end up in one list, so an empty `boxes` proves
        // that the run showed no box of these three kinds.
        controller.showInformation = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller.showFailure = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller.showWarningText = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller.infoCallback = [this](const std::string& text) { infos.push_back(text); };
        controller.reportPictureWait = std::chrono::milliseconds(0);
        controller.run().init();
        // Made up front, since foldersIn() would throw for a missing folder and some tests look
        // into a destination whose run never wrote anything.
        for (const char* name : {"a", "b", "c"}) {
            fs::create_directories(destination.path() + "/" + name);
        }
    }
    ~MacroExportFixture() override
    {
        // The order matters: first the worker finishes what it still has to do and may post, then
        // the poster is withdrawn, and last the messages left in the queue are removed so that
        // they do not reach the next test's receiver.
        controller.syncWorker();
        setMessagePoster(nullptr);
        for (int code = 17; code <= 22; ++code) {
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), kPostedEventTypeBase + code);
        }
        vms_common::logger::Logger::instance().removeSink(lines);
    }
    std::string path(const char* name) const { return destination.path() + "/" + name; }
    // Matches whole texts and counts since the start of the test, so the numbers expected grow
    // from run to run.
    size_t count(const std::string& info) const
    {
        return static_cast<size_t>(std::count(infos.begin(), infos.end(), info));
    }
    // `finished` is the total for the test, not the number of new runs. Both conditions are
    // needed: the count alone can be reached while a run is still active, and an idle controller
    // alone does not show that a run succeeded.
    bool idleAfter(size_t finished)
    {
        return QTest::qWaitFor(
            [&] { return count("Info: Export finished succesfully") >= finished && !controller.run().running(); },
            60000);
    }
    // The names of the export folders made below a destination.
    std::vector<std::string> foldersIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempDir install;
    TempDir destination;
    TagStorage storage;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    std::shared_ptr<kcc::ExportStoreTask> storeTask;
    std::shared_ptr<TagUserLines> lines;
    // Declared before the controller, like the storage, the synchroniser and the receiver, so
    // these are still alive while the controller is being destroyed.
    QtMessagePoster poster;
    TagRunReceiver receiver;
    CtrlExport controller;
    std::vector<std::string> boxes;
    std::vector<std::string> infos;
};

TEST_F(MacroExportFixture, RequestsDuringARunWaitAndStartInOrder)
{
    const double now = kova::TDateTime::nowUtc().value();
    // The ranges are 3 to 2, 5 to 4 and 7 to 6 hours ago. They do not overlap, so the start time
    // in an audit line tells which request was run.
    const kova::TDateTime start1(now - 3.0 / 24), start2(now - 5.0 / 24), start3(now - 7.0 / 24);
    const kova::TDateTime end1(now - 2.0 / 24), end2(now - 4.0 / 24), end3(now - 6.0 / 24);
    ASSERT_TRUE(controller.run().exportVideoTag(start1, end1, kTagServerId, 3, path("a"), "first"));
    EXPECT_TRUE(controller.run().running());
    EXPECT_TRUE(controller.run().exportVideoTag(start2, end2, kTagServerId, 3, path("b"), "second"));
    // The same request as the line before: it is accepted with true but does not wait twice, which
    // is why two requests are pending below and not three.
    EXPECT_TRUE(controller.run().exportVideoTag(start2, end2, kTagServerId, 3, path("b"), "second"));
    // With server 0 and device 0 the request covers all devices of the storage; the audit line
    // then names "Gate,Yard".
    EXPECT_TRUE(controller.run().exportVideoTag(start3, end3, 0, 0, path("c"), "third"));
    // The running export is not part of the list, which holds just the requests still to be
    // started.
    ASSERT_EQ(controller.run().pendingExports().size(), 2u);
    EXPECT_EQ(controller.run().pendingExports()[0].title, "second");
    EXPECT_EQ(controller.run().pendingExports()[1].title, "third");

    ASSERT_TRUE(idleAfter(3)) << ::testing::PrintToString(infos);
    EXPECT_TRUE(controller.run().pendingExports().empty());
    EXPECT_EQ(count("Info: Export started"), 3u);
    // Unattended: no box at any end.
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    const auto starts = lines->containing(";StartExport;");
    ASSERT_EQ(starts.size(), 3u);
    const std::vector<std::pair<kova::TDateTime, std::string>> order = {
        {start1, "Devices=\"Gate\""}, {start2, "Devices=\"Gate\""}, {start3, "Devices=\"Gate,Yard\""}};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(starts[i].find("StartDateTime=" + order[i].first.utcToLocal().dateTimeString()), std::string::npos)
            << starts[i];
        EXPECT_NE(starts[i].find(order[i].second), std::string::npos) << starts[i];
    }
    // Each run's folder below its own destination, named with its title.
    for (const auto& [folder, title] :
         {std::pair<const char*, std::string>{"a", "_first"}, {"b", "_second"}, {"c", "_third"}}) {
        const auto names = foldersIn(path(folder));
        ASSERT_EQ(names.size(), 1u) << folder;
        // rfind with position 0 can match nowhere but at the start, so this reads as "begins
        // with".
        EXPECT_EQ(names[0].rfind("VexorExport_", 0), 0u) << names[0];
        EXPECT_NE(names[0].find(title), std::string::npos) << names[0];
    }
}

TEST_F(MacroExportFixture, RefusedPathsAreLoggedAndNeitherQueuedNorStarted)
{
    struct PathCase {
        std::string path;
        uint64_t serverId;
        int32_t deviceId;
        std::string line;
    };
    const std::string one = "ExportVideoTag failed for device: 3 on server: 7, invalid path given.";
    const std::string all = "ExportVideoTag failed for all devices, invalid path given.";
    // The first three rows show how the text is chosen: the device is named only if both ids are
    // set, and a zero in either one gives the line for all devices. The other rows vary the path:
    // a doubled slash, a step up through "..", a relative path and an empty one.
    const PathCase cases[] = {
        {"/nonexistent-mount/x", 7, 3, one},
        {"/nonexistent-mount/x", 0, 3, all},
        {"/nonexistent-mount/x", 7, 0, all},
        {"//nonexistent-mount/x", 7, 3, one},
        {"/tmp/../nonexistent-mount/x", 7, 3, one},
        {"exports/x", 7, 3, one},
        {"", 7, 3, one},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        lines->lines.clear();
        EXPECT_FALSE(controller.run().exportVideoTag(kova::TDateTime::nowUtc().value() - 1.0 / 24,
                                                     kova::TDateTime::nowUtc(), c.serverId, c.deviceId, c.path, "x"));
        // Compares the complete list, so a refusal must write this one line to the user channel
        // and no StartExport line beside it.
        EXPECT_EQ(lines->taken(), std::vector<std::string>{c.line});
        EXPECT_FALSE(controller.run().running());
    }
    // Refused while a run is active: nothing waits.
    ASSERT_TRUE(controller.run().exportVideoTag(kova::TDateTime::nowUtc().value() - 1.0 / 24, kova::TDateTime::nowUtc(),
                                                7, 3, path("a"), "ok"));
    // A valid request would be accepted and wait at this point; the path is checked before that,
    // so this one returns false and leaves the queue empty.
    EXPECT_FALSE(controller.run().exportVideoTag(kova::TDateTime::nowUtc().value() - 1.0 / 24,
                                                 kova::TDateTime::nowUtc(), 7, 3, "/nonexistent-mount/x", "x"));
    EXPECT_TRUE(controller.run().pendingExports().empty());
    // Lets the accepted run finish, which also shows that the refusal did not disturb it.
    ASSERT_TRUE(idleAfter(1)) << ::testing::PrintToString(infos);
}

TEST_F(MacroExportFixture, WithoutDevicesTheRunEndsAndFreesTheQueue)
{
    const double now = kova::TDateTime::nowUtc().value();
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, kTagServerId, 3, path("a"), "first"));
    EXPECT_TRUE(controller.run().exportVideoTag(now - 4.0 / 24, now - 3.0 / 24, kTagServerId, 3, path("b"), "second"));
    EXPECT_TRUE(controller.run().exportVideoTag(now - 6.0 / 24, now - 5.0 / 24, kTagServerId, 3, path("c"), "third"));
    // The servers' devices go while the first run is under way.
    storage.devices.clear();
    // The first run already has its devices and still finishes. It is the only one of the three
    // that can raise this count.
    ASSERT_TRUE(idleAfter(1)) << ::testing::PrintToString(infos);
    // The waiting requests look for their devices when their turn comes and find none. Each one
    // fails, and the failure must start the next; if it did not, the count would stop at 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("Info: Export failed") == 2; }, 30000))
        << ::testing::PrintToString(infos);
    EXPECT_FALSE(controller.run().running());
    EXPECT_TRUE(controller.run().pendingExports().empty());
    EXPECT_TRUE(foldersIn(path("b")).empty());
    EXPECT_TRUE(boxes.empty());

    // The next request starts as from idle.
    storage.devices.add(tagDevice(kTagServerId, 3, "Gate"));
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, kTagServerId, 3, path("c"), "again"));
    EXPECT_TRUE(controller.run().running());
    // 2 is the total: the first run and this one. The two failures in between are not counted as
    // finished.
    ASSERT_TRUE(idleAfter(2)) << ::testing::PrintToString(infos);
}

TEST_F(MacroExportFixture, DroppedServerFailsOnlyTheRunThatExportsIt)
{
    // A session that never connected has server id 0.
    kcc::TKovaServer dropped;
    // The dropped session has id 0 and the storage reports server 5 as exporting, so losing that
    // session must not touch the run.
    storage.exportingServer = 5;
    // Runs inside the event filter while the export is under way, so the connection changes hit an
    // active run and not an idle controller.
    receiver.onMessage = [&](int32_t code, int32_t step) {
        if (code == 17 && step == 5) {
            // Connected again, and a server the run does not use: the run goes on.
            controller.serverConnectionChanged(&dropped, true);
            controller.serverConnectionChanged(&dropped, false);
            controller.serverConnectionChanged(nullptr, false);
        }
    };
    const double now = kova::TDateTime::nowUtc().value();
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, kTagServerId, 3, path("a"), "kept"));
    ASSERT_TRUE(idleAfter(1)) << ::testing::PrintToString(infos);
    EXPECT_EQ(count("Info: Export failed"), 0u);

    // Now the id of the dropped session is the exporting one. The same call that was ignored in
    // the first run has to end this one.
    storage.exportingServer = 0;
    receiver.onMessage = [&](int32_t code, int32_t step) {
        if (code == 17 && step == 5) {
            controller.serverConnectionChanged(&dropped, false);
        }
    };
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, kTagServerId, 3, path("b"), "lost"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return count("Info: Export failed") == 1 && !controller.run().running(); }, 60000))
        << ::testing::PrintToString(infos);
    EXPECT_EQ(controller.run().failureText(), "Server connection lost");
    // Still the run into "a": the lost one reports its failure and no finish.
    EXPECT_EQ(count("Info: Export finished succesfully"), 1u);
    // The failed run's folder goes (on the worker, behind the run's jobs); the finished one's stays.
    controller.syncWorker();
    EXPECT_TRUE(foldersIn(path("b")).empty());
    EXPECT_EQ(foldersIn(path("a")).size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

// A tag title too long for the folder's name, in one- and in two-byte characters: the run ends as any other,
// its folder's name is the title's start cut at a whole character within the file system's 255 bytes (with
// ".zip" after it), and the run's report (its comment lines, shown beside the report's picture) holds the
// whole title.
TEST_F(MacroExportFixture, ALongTitleIsCutInTheFolderNameAndKeptWholeInTheReport)
{
    // 120 characters of two bytes are 240 bytes, as long in bytes as the title of 240 letters T,
    // but with places inside characters where a cut would break them.
    std::string accents;
    for (int i = 0; i < 120; ++i) {
        accents += "\xC3\xA9";
    }
    const std::pair<const char*, std::string> titles[] = {{"a", std::string(240, 'T')}, {"b", accents}};
    const double now = kova::TDateTime::nowUtc().value();
    size_t finished = 0;
    for (const auto& [folder, title] : titles) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(
            controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, kTagServerId, 3, path(folder), title));
        // The reports of earlier runs stay in `infos`, so the second title waits for a total of 2.
        ASSERT_TRUE(idleAfter(++finished)) << ::testing::PrintToString(infos);
        EXPECT_EQ(count("Info: Export failed"), 0u);
        const std::vector<std::string> names = foldersIn(path(folder));
        ASSERT_EQ(names.size(), 1u);
        const std::string& name = names[0];
        // The 4 is the length of ".zip". The prefix and the stamp take 27 bytes and the underscore
        // one more, which leaves at most 251 - 28 = 223 for the title. For the two-byte title that
        // is 111 characters, 222 bytes, as the last odd byte cannot be used.
        EXPECT_LE(name.size() + 4, 255u) << name;
        const size_t stampEnd = std::string("VexorExport_yyyymmdd_hhnnss").size();
        // Requires at least one byte of the title after the underscore. It also keeps the substr
        // below in range, which would throw for a position beyond the end.
        ASSERT_GT(name.size(), stampEnd + 1) << name;
        const std::string start = name.substr(stampEnd + 1);
        // Turned round from the usual search: the title is checked for beginning with what the
        // folder name kept, whatever length that is.
        EXPECT_EQ(title.rfind(start, 0), 0u) << "the name holds the title's start: " << name;
        // A cut inside a character would decode to the replacement character U+FFFD.
        EXPECT_FALSE(QString::fromStdString(start).contains(QChar(0xFFFD))) << "cut at a whole character";
        // The 15 characters are the date, an underscore and the time. The report's file name
        // repeats the same stamp, so folder and PDF can be matched.
        const std::string stamp = name.substr(std::string("VexorExport_").size(), 15);
        EXPECT_TRUE(fs::is_regular_file(path(folder) + "/" + name + "/Export_" + stamp + ".pdf"));
        EXPECT_EQ(controller.reports().reportPdf().comments, std::vector<std::string>{title});
    }
}

}  // namespace
