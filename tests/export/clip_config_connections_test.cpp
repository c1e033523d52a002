// The event clips' backend against recording-server stand-ins through real sessions and their event-clip
// clients: add requests answered, unanswered (the injected answer time) and answered late, status
// notifications and downloaded clips reaching the clip controller's records on the UI thread, the list of
// several servers, and the object's end while time-outs wait.
#include "client/config/clip_records.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/event_clip_config_ctrl.h"
#include "client/export/clips/clip_config_connections.h"
#include "client/export/clips/clip_export_run.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_dialog.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_clips.h"
#include "tests/peers/recording_server_link.h"
#include "tests/widgets/widgets_test_support.h"
#include "ui_video_export_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace clips = vms_common::kova_core::event_clip;
namespace kcc = vms_common::kova_core_client;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerClips;
using vexor::test::ServerClip;
using vms_common::config::EventClipConfig;
using namespace std::chrono_literals;
using ClipChannel = NvRecordingServer::Channel;

// The program's routing of posted objects and messages: each one queued, in order, and handed to its
// handler on the UI thread. The hand-over goes through a queue under a std::mutex and a queued call that
// captures nothing, so the thread sanitizer sees every write of the posting thread before the UI thread's
// read (Qt's own posted-event lock is invisible to it).
class ClipObjectRouter : public MessagePoster {
public:
    // Registers itself for the static deliverNext, whose queued calls carry no pointer. One router
    // at a time is assumed; a second one would replace the first.
    ClipObjectRouter() { current() = this; }
    // Clearing the pointer turns queued calls that outlive the router into no-ops.
    ~ClipObjectRouter() override { current() = nullptr; }
    ClipObjectRouter(const ClipObjectRouter&) = delete;
    ClipObjectRouter& operator=(const ClipObjectRouter&) = delete;

    // May be called from any thread. Counts the code at the moment of posting, so count() tells
    // what was posted even if it is never delivered. The result is true without regard to
    // delivery.
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++posted[code];
            queue.push_back({code, object, 0, 0});
        }
        // Runs after the lock's block has closed. There is one queued call per item, and the
        // application object as context makes it run on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { deliverNext(); }, Qt::QueuedConnection);
        return true;
    }
    // The progress channel (17 to 22), to the export controller when one is set, in order.
    bool postMessage(int code, uint64_t first, uint64_t second, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The null object is what tells a message from a posted object at delivery. Messages
            // share the queue with objects, so their order among each other is kept, but they are
            // not counted.
            queue.push_back({code, nullptr, first, second});
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { deliverNext(); }, Qt::QueuedConnection);
        return true;
    }
    int count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return posted[code];
    }
    // A progress message as the tests compare it: the code, then the step and value narrowed to
    // signed 32 bits.
    struct Message {
        int code;
        int32_t step;
        int32_t value;
        bool operator==(const Message& other) const
        {
            return code == other.code && step == other.step && value == other.value;
        }
    };
    // The UI thread's.
    CtrlExport* exports = nullptr;
    std::vector<Message> messages;
    std::function<void(int code, int32_t step, int32_t value)> onMessage;
    // The object that gets the posted clips. Tests set it to null before that object is destroyed
    // or replaced; items delivered meanwhile are dropped.
    ClipConfigServerConnections* target = nullptr;
    std::mutex mutex;
    std::map<int, int> posted;  // Guarded by mutex.

private:
    struct Posted {
        int code;
        std::shared_ptr<void> object;  // null for a message
        uint64_t first;
        uint64_t second;
    };
    // The router of the running test; set and read on the UI thread only.
    static ClipObjectRouter*& current()
    {
        static ClipObjectRouter* router = nullptr;
        return router;
    }
    // UI thread: the oldest queued item.
    static void deliverNext()
    {
        ClipObjectRouter* self = current();
        // The router has ended while calls were still waiting in the event loop.
        if (self == nullptr) {
            return;
        }
        Posted item;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            // Can happen when a call queued for an earlier router runs after a new one has
            // registered itself.
            if (self->queue.empty()) {
                return;
            }
            // Taken out under the lock but delivered after it is released. A handler may post
            // again from inside its call, and locking this mutex twice on one thread would
            // deadlock.
            item = std::move(self->queue.front());
            self->queue.pop_front();
        }
        self->deliver(item);
    }
    void deliver(const Posted& item)
    {
        if (item.object) {
            // The connections are being replaced or have ended; the object is let go with the
            // item.
            if (target == nullptr) {
                return;
            }
            if (item.code == ClipConfigServerConnections::kPostClipStatus) {
                target->handleClipStatus(item.object);
            } else if (item.code == ClipConfigServerConnections::kPostClipData) {
                target->handleClipData(item.object);
            } else if (item.code == ClipConfigServerConnections::kPostClipUpdate) {
                target->handleClipConfigUpdate(item.object);
            }
            return;
        }
        // Step and value are signed numbers carried in unsigned 64-bit arguments; the narrowing
        // restores a negative one.
        const auto step = static_cast<int32_t>(item.first);
        const auto value = static_cast<int32_t>(item.second);
        messages.push_back({item.code, step, value});
        // Called before the export controller sees the message, so a test can look at the state as
        // it is before the controller reacts.
        if (onMessage) {
            onMessage(item.code, step, value);
        }
        if (exports != nullptr) {
            // The controller takes the step first and the code second, the other way round from
            // this queue.
            exports->run().onExportMessage(step, item.code, value);
        }
    }

    std::deque<Posted> queue;  // Guarded by mutex.
};

// One logged-in session at its own stand-in.
struct ClipStandIn {
    // Members are built in declaration order: the server from its options, then the link on that
    // server. The session comes last, once the answers it will ask for are in place.
    explicit ClipStandIn(uint64_t id) : serverId(id), server(options(id)), link(server)
    {
        // The server's settings name its id, which the session gives its downloaded clips.
        link.state.uniqueId = std::to_string(id);
        // Set up before the login, because the startup requests below need an answer waiting for
        // them.
        link.answerStartupRequests();
        // The environment belongs to the whole process, so this stays set for later tests too.
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        session = std::make_unique<kcc::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        // The outcome is kept in a flag because a constructor cannot use gtest's ASSERT macros;
        // the fixtures check it in SetUp.
        loggedIn =
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn);
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
        // The server's id arrives with its settings, some time after the login. A failed login
        // skips the wait of up to 10 seconds through the short circuit.
        loggedIn = loggedIn && QTest::qWaitFor([this] { return session->ServerId() == serverId; }, 10000);
    }
    // Stops the connection while the server and the link still exist; the members are destroyed
    // after this body.
    ~ClipStandIn() { session->Connection().Stop(); }
    static NvRecordingServer::Options options(uint64_t id)
    {
        NvRecordingServer::Options options;
        options.version = "2.6.0";
        options.serverId = id;
        // The uid in this account is the one the authenticator in the constructor logs in with;
        // the two must stay the same.
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return options;
    }
    // Every packet pushed before has been read once this blocking request has its reply.
    void sync()
    {
        // Used as a fence: packets on the command channel are read in order, so the reply to this
        // request comes after what was pushed earlier. What those packets posted to the UI thread
        // still needs processEvents.
        server.on(clips::kCommandCancelClip, {{RecordingServerClips::cancelReply(0)}});
        session->EventClips().cancelClipBuilding(1);
    }
    uint64_t serverId;
    NvRecordingServer server;
    vexor::test::RecordingServerLink link;
    std::unique_ptr<kcc::TKovaServer> session;
    bool loggedIn = false;
};

// A clip as the server would send it. Server 7 and device 3 match the records that the fixture's
// clip() makes, and the times span 0.1 day, or 2 h 24 min. In the tests status 0 is pending, 1 in
// work, 2 built and 4 failed.
ServerClip clipAnswer(const std::string& uid, uint64_t clipId, uint32_t status, uint32_t progress)
{
    ServerClip clip;
    clip.clipId = clipId;
    clip.serverId = 7;
    clip.deviceId = 3;
    clip.startDate = 45413.4;
    clip.endDate = 45413.5;
    clip.description = "Gate";
    clip.status = status;
    clip.progress = progress;
    // The link from an add's answer back to its record: until that answer the record has no clip
    // id to be found by.
    clip.uniqueId = uid;
    return clip;
}

class ClipConnectionsFixture : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.loggedIn);
        // In place before the connections exist, since these post through it as soon as an answer
        // or a time-out comes.
        setMessagePoster(&router);
        makeConnections(300ms);
    }
    void TearDown() override
    {
        // The connections go first, so nothing can post any more. Then the poster is taken away
        // and the leftover queued calls run while the router is still alive and has no target.
        connections.reset();
        router.target = nullptr;
        setMessagePoster(nullptr);
        QCoreApplication::processEvents();
    }
    void makeConnections(std::chrono::milliseconds answerTime)
    {
        // Cleared before the old object is destroyed, so no delivery can reach it while the new
        // one is being set up.
        router.target = nullptr;
        connections.reset();
        connections = std::make_unique<ClipConfigServerConnections>(
            [this](uint64_t id) -> clips::IEventClips* {
                // Reads second at the time of the call, so a server that a test adds later is
                // found without new connections. An unknown id gives null, which the connections
                // treat as a server that is not connected.
                for (ClipStandIn* standIn : {&first, second.get()}) {
                    if (standIn != nullptr && standIn->serverId == id) {
                        return &standIn->session->EventClips();
                    }
                }
                return nullptr;
            },
            answerTime);
        // The two are tied both ways: the controller sends its requests through the connections,
        // and these bring answers back to the controller's records.
        connections->setController(&controller);
        controller.setClient(connections.get());
        router.target = connections.get();
        connections->startConnection(7);
    }
    // A record as it is before its add: no clip id, status still at its default. The server id
    // decides which session it is sent through.
    std::shared_ptr<EventClipConfig> clip(const std::string& uid, uint64_t serverId = 7)
    {
        auto record = std::make_shared<EventClipConfig>();
        record->uid.value = uid;
        record->serverId.value = serverId;
        record->deviceId.value = 3;
        record->description.value = "Gate";
        return record;
    }
    // Gives null when no record has this uid or when it is of another type; most callers use the
    // result at once, so the record must have been added before.
    std::shared_ptr<EventClipConfig> held(const std::string& uid)
    {
        return std::dynamic_pointer_cast<EventClipConfig>(controller.find(QString::fromStdString(uid), false));
    }
    // The 20 seconds are an upper limit, as the wait ends once the condition holds. It runs the
    // event loop meanwhile, and without that the router would deliver nothing.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    ClipStandIn first{7};
    std::unique_ptr<ClipStandIn> second;
    ClipObjectRouter router;
    QEventClipConfigCtrl controller;
    // Declared last and so destroyed first, ahead of the controller, router and sessions it points
    // to.
    std::unique_ptr<ClipConfigServerConnections> connections;
};

TEST(ClipRecords, RequestAndRecordCorrespondFieldByField)
{
    EventClipConfig config;
    config.uid.value = "cfg-1";
    config.clipId.value = 41;
    config.serverId.value = 7;
    config.deviceId.value = 3;
    config.startDate.value = 45413.25;
    config.endDate.value = 45413.5;
    config.status.value = 2;
    config.progress.value = 80;
    config.description.value = "Gate";
    config.vca.value = "<vca/>";
    // Above 2^32 = 4294967296 on purpose: cut to 32 bits it would come back as 705032704.
    config.fileSize.value = 5000000000ULL;
    config.errorCode.value = -3;
    config.liftPrivacyMask.value = true;
    config.osmId.value = "s1";
    config.storageLocation.value = "/media/stick";
    config.tempFilePaths.value = "/tmp/a";
    const clips::ClipRequest request = clipRequestFromConfig(config);
    EXPECT_EQ(request.uniqueId, "cfg-1");
    EXPECT_EQ(request.clipId, 41u);
    EXPECT_EQ(request.fileSize, 5000000000ULL);
    EXPECT_EQ(request.liftPrivacyMask, 1);
    // The record's export folder is the client's own.
    EXPECT_NE(request.storageLocation, "/media/stick");

    EventClipConfig back;
    // Marked values in the members that must not be overwritten, so that a copy in the wrong
    // direction shows.
    back.uid.value = "other";
    back.storageLocation.value = "/kept";
    back.tempFilePaths.value = "/kept/a";
    applyClipRequest(request, back);
    // The uid goes one way only; the client's two members stay.
    EXPECT_EQ(back.uid.value, "other");
    EXPECT_EQ(back.storageLocation.value, "/kept");
    EXPECT_EQ(back.tempFilePaths.value, "/kept/a");
    // Compares through the members' names and texts, which covers differing types in one loop. The
    // uid and the client's two paths are left out because they are checked above.
    for (const char* member : {"clipid", "serverid", "deviceid", "startdate", "enddate", "status", "progress",
                               "description", "vca", "fileSize", "errorcode", "liftprivacymask", "osmId"}) {
        EXPECT_EQ(back.member(member)->toString(), config.member(member)->toString()) << member;
    }
}

// An event-clip client whose server answers an add before the request call has returned.
class InstantClips : public clips::IEventClips {
public:
    clips::ClipResult getClips(std::vector<clips::ClipRequest>&) override { return {}; }
    clips::ClipResult addClip(clips::ClipRequest&, uint64_t&) override { return {}; }
    clips::ClipResult updateClip(clips::ClipRequest&) override { return {}; }
    clips::ClipResult deleteClip(uint64_t) override { return {}; }
    clips::ClipResult downloadClip(uint64_t, TRyxMemoryStream&) override { return {}; }
    clips::ClipResult requestClipDownload(uint64_t) override { return {}; }
    clips::ClipResult requestAddClip(const clips::ClipRequest& clip) override
    {
        // Answers on the caller's own stack: the handler has run with clip id 99 before this call
        // returns, which is the earliest an answer can ever come.
        clips::ClipRequest answer = clip;
        answer.clipId = 99;
        if (added) {
            added(answer);
        }
        return {};
    }
    clips::ClipResult requestDeleteClip(uint64_t) override { return {}; }
    clips::ClipResult getClip(uint64_t, clips::ClipRequest&) override { return {}; }
    clips::ClipResult getClipSegment(uint64_t, clips::ClipRequest&, uint64_t) override { return {}; }
    clips::ClipResult cancelClipBuilding(uint64_t) override { return {}; }
    void setClipDataHandler(ClipDataFunction) override {}
    void setClipStatusHandler(ClipFunction) override {}
    // Keeps the handler that the connections register, for requestAddClip to call.
    void setClipAddedHandler(ClipFunction function) override { added = std::move(function); }
    ClipFunction added;
};

TEST_F(ClipConnectionsFixture, AnswerBeforeTheRequestCallReturnedCounts)
{
    InstantClips instant;
    router.target = nullptr;
    // With 60 seconds to answer, a time-out cannot end the pending entry within this test. An
    // answer that was overlooked therefore stays visible as a count of 1.
    connections = std::make_unique<ClipConfigServerConnections>(
        [&instant](uint64_t id) -> clips::IEventClips* { return id == 5 ? &instant : nullptr; }, 60s);
    connections->setController(&controller);
    controller.setClient(connections.get());
    router.target = connections.get();
    connections->startConnection(5);
    controller.addConfigs({clip("cfg-9", 5)});
    // Checked without running the event loop. The entry has to exist before the request is sent;
    // if it were added after the call returned, the answer would have found nothing to complete.
    EXPECT_EQ(connections->pendingCount(), 0u);
    // The clip id reaches the record through a posted update, so the event loop has to run before
    // it can be seen.
    EXPECT_TRUE(waitFor([&] { return held("cfg-9")->clipId.value == 99; }));
    // The instant client is a local of this test, so the connections that point to it must end
    // before the body does; TearDown would be too late.
    router.target = nullptr;
    connections.reset();
}

TEST_F(ClipConnectionsFixture, AnsweredAddTakesTheServersClipIdOnce)
{
    // The prepared answer names cfg-1, so it cannot complete the later add of cfg-2.
    first.server.on(clips::kCommandAddClip,
                    {{RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-1", 41, 0, 0), 0)}});
    controller.addConfigs({clip("cfg-1")});
    ASSERT_TRUE(waitFor([&] { return held("cfg-1") && held("cfg-1")->clipId.value == 41; }));
    EXPECT_EQ(connections->pendingCount(), 0u);
    EXPECT_EQ(held("cfg-1")->status.value, 0);
    // A later add that times out: by then the first one's time-out has passed too, and posted nothing.
    controller.addConfigs({clip("cfg-2")});
    ASSERT_TRUE(waitFor([&] { return held("cfg-2")->status.value == 4; }));
    // One update for the answer to cfg-1 and one for the time-out of cfg-2. A third would mean
    // that the time-out of cfg-1 had also posted, although its answer had come.
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 2);
    EXPECT_EQ(held("cfg-1")->status.value, 0);
}

TEST_F(ClipConnectionsFixture, SilentServerFailsTheClipAndALateAnswerIsDropped)
{
    // No answer is prepared for the add command, so the injected 300 ms run out.
    controller.addConfigs({clip("cfg-3")});
    EXPECT_EQ(connections->pendingCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return held("cfg-3")->status.value == 4; }));
    EXPECT_EQ(held("cfg-3")->errorCode.value, -4);
    // A failed clip counts as finished: the progress goes to 100 although nothing was built.
    EXPECT_EQ(held("cfg-3")->progress.value, 100);
    EXPECT_STREQ(clips::resultText(held("cfg-3")->errorCode.value), "No response from server");

    // A successful answer with clip id 43 for the same uid, sent after the time-out has already
    // settled the clip.
    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-3", 43, 1, 0), 0));
    // The sync makes sure that the late answer has been read, and the event loop then delivers
    // whatever it may have posted. Without both steps the checks below would pass too early.
    first.sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(held("cfg-3")->clipId.value, 0u);
    EXPECT_EQ(held("cfg-3")->status.value, 4);
    // The single update is the time-out's; the late answer was dropped before posting.
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 1);
}

TEST_F(ClipConnectionsFixture, WithoutTheServerNothingIsSentOrPending)
{
    // The lookup knows servers 7 and 8 at most, so it gives null for 9 and the add fails at once,
    // without waiting for the answer time.
    controller.addConfigs({clip("cfg-4", 9)});
    EXPECT_EQ(connections->pendingCount(), 0u);
    const ConfigResult removed = connections->removeConfig(clip("cfg-4", 9));
    EXPECT_EQ(removed.code, -4);
    // The code alone tells the reason here; the text stays empty.
    EXPECT_EQ(removed.message, "");
    EXPECT_EQ(connections->downloadConfig(clip("cfg-4", 9)).code, -4);
    // The controller marks the unsent clip failed on its own.
    EXPECT_EQ(held("cfg-4")->status.value, 4);
    // Any add sent by mistake would have gone out ahead of this request, so once the reply is here
    // the empty list is conclusive.
    first.sync();
    EXPECT_TRUE(first.server.received(clips::kCommandAddClip).empty());
}

TEST_F(ClipConnectionsFixture, StatusAndDownloadedClipUpdateTheRecordOfThatClip)
{
    auto record = clip("cfg-5");
    record->clipId.value = 45;
    // Puts a record in place that already has its clip id, as if the add had been answered
    // earlier; the test needs no add of its own.
    controller.setConfigs({record});
    // The notification carries an empty uid, so the record has to be found by its clip id, 45.
    first.server.push(ClipChannel::Command, RecordingServerClips::statusNotification(clipAnswer("", 45, 1, 50)));
    ASSERT_TRUE(waitFor([&] { return held("cfg-5")->progress.value == 50; }));
    EXPECT_EQ(held("cfg-5")->status.value, 1);

    // The download goes to the record's server; its part file comes back as the record's temporary file.
    first.server.on(clips::kCommandDownloadClip, {{RecordingServerClips::wholePart(45, 0, {"mp4 bytes"})}});
    // Zero means that the request went out, not that the file is there; the data comes later as a
    // posted object.
    EXPECT_EQ(connections->downloadConfig(held("cfg-5")).code, 0);
    ASSERT_TRUE(waitFor([&] { return !held("cfg-5")->tempFilePaths.value.empty(); }));
    // A clip of one part gives a single path, and a comma would split it wherever the list is
    // read.
    EXPECT_EQ(held("cfg-5")->tempFilePaths.value.find(','), std::string::npos);

    // Two files are joined by one comma; none give an empty text; another clip id changes nothing.
    const std::pair<std::vector<std::string>, std::string> cases[] = {{{"/tmp/p0", "/tmp/p1"}, "/tmp/p0,/tmp/p1"},
                                                                      {{}, ""}};
    for (const auto& [files, joined] : cases) {
        auto data = std::make_shared<clips::ClipData>();
        data->clipId = 45;
        data->serverId = 7;
        data->partFiles = files;
        connections->handleClipData(data);
        EXPECT_EQ(held("cfg-5")->tempFilePaths.value, joined);
    }
    // The right server with the wrong clip id: 46 instead of 45.
    auto stranger = std::make_shared<clips::ClipData>();
    stranger->clipId = 46;
    stranger->serverId = 7;
    stranger->partFiles = {"/tmp/x"};
    connections->handleClipData(stranger);
    // A null object is accepted too. The text was already empty after the last case, so a change
    // by either call would show.
    connections->handleClipData(std::shared_ptr<clips::ClipData>());
    EXPECT_EQ(held("cfg-5")->tempFilePaths.value, "");
}

TEST_F(ClipConnectionsFixture, ListOfEveryServerSkipsOneThatFails)
{
    // The connections read this member when they look a server up, so it has to be logged in
    // before the connection is started.
    second = std::make_unique<ClipStandIn>(8);
    ASSERT_TRUE(second->loggedIn);
    connections->startConnection(8);
    first.server.on(clips::kCommandListClips,
                    {{RecordingServerClips::listReply(2, 0, {clipAnswer("a", 1, 2, 100), clipAnswer("b", 2, 1, 10)})}});
    second->server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(1, 0, {clipAnswer("c", 3, 0, 0)})}});
    std::vector<IConfigClient::Record> records;
    connections->queryConfigs(records);
    // Two clips from server 7 and one from server 8.
    ASSERT_EQ(records.size(), 3u);
    std::vector<uint64_t> ids;
    for (const auto& record : records) {
        ids.push_back(std::dynamic_pointer_cast<EventClipConfig>(record)->clipId.value);
    }
    // The servers' lists follow one another, 7 before 8, with each list in its server's own order.
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));
    // Two clips must not share one record object, or the later would overwrite the earlier.
    EXPECT_NE(records[0].get(), records[1].get());

    // A server whose list fails adds nothing; the others still do.
    second->server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(0, -11, {})}});
    first.server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(1, 0, {clipAnswer("a", 1, 2, 100)})}});
    // Emptied first, so that the count below comes from the second query alone.
    records.clear();
    connections->queryConfigs(records);
    EXPECT_EQ(records.size(), 1u);
    connections->removeConnection(8);
}

TEST_F(ClipConnectionsFixture, DroppedConnectionStillHearsItsPendingAnswer)
{
    // A long answer time, so that the clip can be settled by the server's answer alone and not by
    // a time-out.
    makeConnections(60s);
    controller.addConfigs({clip("cfg-6")});
    // Takes the server out of use for new requests while the add of cfg-6 is still waiting; that
    // entry and its handler have to survive.
    connections->removeConnection(7);
    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-6", 47, 0, 0), 0));
    ASSERT_TRUE(waitFor([&] { return held("cfg-6")->clipId.value == 47; }));
    EXPECT_EQ(connections->pendingCount(), 0u);
    // No longer asked.
    EXPECT_EQ(connections->removeConfig(held("cfg-6")).code, -4);
}

TEST_F(ClipConnectionsFixture, EndsAtOnceWhileTimeOutsWait)
{
    makeConnections(60s);
    controller.addConfigs({clip("cfg-7"), clip("cfg-8")});
    // Each add waits on its own, so the object ends with two time-outs outstanding.
    EXPECT_EQ(connections->pendingCount(), 2u);
    const auto before = std::chrono::steady_clock::now();
    // The end must wake the waiting time-outs instead of sitting out their 60 seconds.
    connections.reset();
    router.target = nullptr;
    // Half of the answer time: far above what a slow machine needs, yet impossible to meet if the
    // destructor waited for a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    // An answer after the end reaches nothing.
    first.server.push(ClipChannel::Command,
                      RecordingServerClips::clipAndResult(0x4004000C, clipAnswer("cfg-7", 48, 0, 0), 0));
    first.sync();
    // The router counts at posting, so this needs no event loop; the sync has made sure that the
    // answer was read.
    EXPECT_EQ(router.count(ClipConfigServerConnections::kPostClipUpdate), 0);
}

// The servers' export handle as the clip export's dialog needs it: the devices it offers.
class ClipExportStorage : public kcc::IStorageExport {
public:
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return true; }
    void removeExportDevices(int32_t) override {}
    // May be null until the fixture has set the list.
    kcc::TDeviceSettingsList* getDeviceList() override { return list; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    bool isServerExporting(uint64_t) override { return false; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }
    kcc::TDeviceSettingsList* list = nullptr;  // Not owned.
};

// A clip export of three devices against the stand-in: each add answered with its clip id, statuses up to
// built, chunked downloads of one, three and one parts, the files moved into the run's clip folder.
class ClipExportFixture : public ::testing::Test, public export_test::WithApp {
protected:
    // The zone comes first, so that the local times in the file names are fixed. The list pointer
    // is set in the body because the devices are declared after the storage.
    ClipExportFixture() : zone("Europe/Berlin"), exports(&storage), devices(true, true) { storage.list = &devices; }
    void SetUp() override
    {
        ASSERT_TRUE(standIn.loggedIn);
        // The stand-in announces chunked clips; once the cancel's reply is read, so is the feature.
        standIn.server.push(ClipChannel::Command, RecordingServerClips::chunkedFeature());
        // The prepared answers below cover the chunked download commands, so the session must know
        // of this feature before the first clip is fetched.
        standIn.sync();
        ASSERT_TRUE(standIn.session->Lists().serverFeatures.contains("chunked_clip"));
        setMessagePoster(&router);
        // The registry is one object for the whole process and number 12 is its slot for event
        // clips, so TearDown has to empty that slot for the next test.
        registry = ConfigCtrlRegistry::instance().controller(12);
        ASSERT_NE(registry, nullptr);
        connections = std::make_unique<ClipConfigServerConnections>(
            [this](uint64_t id) -> clips::IEventClips* { return id == 7 ? &standIn.session->EventClips() : nullptr; },
            answerTime);
        router.target = connections.get();
        ConfigCtrlRegistry::instance().setClient(connections.get(), 12);
        connections->startConnection(7);
        // Warnings and questions are collected instead of shown; a modal box would hold up the
        // test with nobody to close it.
        exports.showWarningText = [this](const QString& text) { reports.push_back(text.toStdString()); };
        exports.askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            // Declines whatever is asked. The tests with room on the disk expect that no question
            // comes at all.
            return false;
        };
        exports.run().init();
        run = std::make_unique<ClipExportRun>(exports, registry);
        // The second name contains path separators: it must not lead a file out of the clip
        // folder, and it shows what becomes of such characters in file names and reports.
        const char* names[] = {"Cam 1", "../../x", "Yard"};
        for (int i = 0; i < 3; ++i) {
            auto* device = new vms_common::kova_core::TDeviceSettings();
            device->serverId = 7;
            device->id->setValue(i + 1);
            device->CameraName->setText(names[i]);
            devices.add(device);
        }
        answerAdds();
    }
    void TearDown() override
    {
        // The router is cut off from the controller and the test's callback first, because both
        // would otherwise be reached by messages while the run is being taken down.
        router.exports = nullptr;
        router.onMessage = nullptr;
        run.reset();
        // The registry outlives this fixture, so it must let go of the connections before they are
        // destroyed and keep no records for the next test.
        ConfigCtrlRegistry::instance().setClient(nullptr, 12);
        ConfigCtrlRegistry::instance().clear(12);
        connections.reset();
        router.target = nullptr;
        setMessagePoster(nullptr);
        QCoreApplication::processEvents();
    }
    // Each add is answered with clip id 100 + device id and the request's own uid.
    void answerAdds()
    {
        standIn.server.respond(clips::kCommandAddClip, [this](const NvRecordingServer::ReceivedPacket& received) {
            const auto packet = received.packet();
            const auto& items = packet.items();
            ServerClip clip;
            clip.serverId = 7;
            uint32_t device = 0;
            // Copied bytewise because packet data need not be aligned for the type.
            std::memcpy(&device, items[2].data, 4);
            clip.deviceId = device;
            clip.clipId = 100 + device;
            clip.uniqueId = reinterpret_cast<const char*>(items[13].data);
            clip.description = reinterpret_cast<const char*>(items[5].data);
            std::memcpy(&clip.startDate, items[3].data, 8);
            if (silent.load()) {
                // An empty list sends nothing, which leaves the add to run into its time-out. The
                // flag is atomic because the test sets it from another thread.
                return std::vector<NvRecordingServer::Answer>{};
            }
            {
                std::lock_guard<std::mutex> lock(answeredMutex);
                // Kept for status(), which sends the whole clip again; the map is shared with the
                // test's thread.
                answered[clip.clipId] = clip;
            }
            return std::vector<NvRecordingServer::Answer>{
                {ClipChannel::Command, RecordingServerClips::clipAndResult(0x4004000C, clip, 0)}};
        });
        // Device 2's clip comes in three parts, the others in one.
        const auto parts = [](uint64_t clipId) { return clipId == 102 ? 3u : 1u; };
        // Answers a download with the number of parts and the content of part 0, for example
        // "clip102p0".
        standIn.server.respond(
            clips::kCommandDownloadClipChunked, [this, parts](const NvRecordingServer::ReceivedPacket& r) {
                uint64_t clipId = 0;
                std::memcpy(&clipId, r.packet().items()[0].data, 8);
                ++downloads;
                // Part 0 goes out with this very answer, so the next one to ask for is 1. Setting
                // it here also starts over when a clip is fetched again in a later run.
                sentParts[clipId] = 1;
                return std::vector<NvRecordingServer::Answer>{
                    {ClipChannel::Command, RecordingServerClips::downloadStatus(clipId, 0, parts(clipId), 0)},
                    {ClipChannel::Command,
                     RecordingServerClips::chunk(clipId, 0, "clip" + std::to_string(clipId) + "p0", true)}};
            });
        standIn.server.respond(
            clips::kCommandNextPartChunked, [this, parts](const NvRecordingServer::ReceivedPacket& r) {
                uint64_t clipId = 0;
                std::memcpy(&clipId, r.packet().items()[0].data, 8);
                // Takes the part's number and moves on: for clip 102 the two follow-up requests
                // give p1 and then p2.
                const uint32_t part = sentParts[clipId]++;
                return std::vector<NvRecordingServer::Answer>{
                    {ClipChannel::Command, RecordingServerClips::downloadStatus(clipId, 0, parts(clipId), part)},
                    {ClipChannel::Command,
                     RecordingServerClips::chunk(clipId, 0,
                                                 "clip" + std::to_string(clipId) + "p" + std::to_string(part), true)}};
            });
    }
    // To be called after the add has been answered; for an unknown id the map would make an empty
    // clip and the notification would fit no record.
    void status(uint64_t clipId, uint32_t value, uint64_t size = 0)
    {
        // The server's notification carries the whole clip as it was added.
        ServerClip clip;
        {
            // Held for the copy alone; the clip is changed and sent after the lock is released.
            std::lock_guard<std::mutex> lock(answeredMutex);
            clip = answered[clipId];
        }
        clip.status = value;
        clip.progress = value == 2 ? 100 : 50;
        clip.fileSize = size;
        standIn.server.push(ClipChannel::Command, RecordingServerClips::statusNotification(clip));
    }
    // The records in the controller's order, which for an unchanged run is the order of the
    // devices.
    std::vector<std::shared_ptr<EventClipConfig>> held() const
    {
        std::vector<std::shared_ptr<EventClipConfig>> found;
        for (const auto& item : registry->items(false)) {
            found.push_back(std::dynamic_pointer_cast<EventClipConfig>(item));
        }
        return found;
    }
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }
    ClipExportRun::Request request()
    {
        ClipExportRun::Request r;
        kova::TDateTime start;
        start.encodeDateTime(2024, 5, 1, 8, 20, 30, 0);
        r.startUtc = start.value();
        // One hour after the start, since 1.0 / 24 is an hour in days. The start of 08:20:30 UTC
        // appears as 102030 in the file names through the Berlin summer time.
        r.endUtc = start.value() + 1.0 / 24;
        r.destination = destination.path();
        r.nameSuffix = "case7";
        return r;
    }
    std::vector<std::string> filesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order. The sort is by bytes, so capitals come
        // before small letters: Yard stands before x.
        std::sort(names.begin(), names.end());
        return names;
    }

    widgets_test::ScopedTimeZone zone;
    // Longer than an answered add needs. One test replaces it by 300 ms when it builds connections
    // of its own.
    std::chrono::milliseconds answerTime{20000};
    vexor::test::TempDir destination;
    ClipStandIn standIn{7};
    ClipObjectRouter router;
    QBaseConfigCtrl* registry = nullptr;
    std::unique_ptr<ClipConfigServerConnections> connections;
    ClipExportStorage storage;
    CtrlExport exports;
    std::unique_ptr<ClipExportRun> run;
    vms_common::kova_core_client::TDeviceSettingsList devices;
    std::vector<std::string> reports;
    std::vector<std::string> questions;
    std::atomic<bool> silent{false};
    // Counts the first request for each download; requests for further parts are not included.
    std::atomic<int> downloads{0};
    std::map<uint64_t, uint32_t> sentParts;  // the stand-in's thread only
    std::mutex answeredMutex;
    std::map<uint64_t, ServerClip> answered;  // Guarded by answeredMutex.
};

TEST_F(ClipExportFixture, ClipsAreCutDownloadedAndNamedInTheClipFolder)
{
    run->start(devices, request());
    // The clip ids must be known before any status is pushed, since a notification finds its
    // record by that id.
    ASSERT_TRUE(waitFor([&] {
        const auto clips = held();
        return clips.size() == 3 && clips[0]->clipId.value == 101 && clips[1]->clipId.value == 102 &&
               clips[2]->clipId.value == 103;
    }));
    EXPECT_TRUE(run->running());
    // Meanwhile the export controller refuses other exports.
    EXPECT_TRUE(exports.run().running());
    EXPECT_TRUE(exports.run().isExportRunning());
    // Being refused tells the operator so, once. The list is then emptied, so that the later check
    // sees just what the end of the run reports.
    EXPECT_EQ(reports, std::vector<std::string>{"Export Clips in progress"});
    reports.clear();
    status(101, 1);
    // The clips finish out of order: 102 is built while 101 is still in work and 103 has not
    // begun.
    status(102, 2, 3000);
    status(103, 0);
    status(101, 2, 1000);
    standIn.sync();
    // Not yet: clip 103 is pending.
    QCoreApplication::processEvents();
    // The clip folder does not exist before the last clip has been built, so a run whose clips all
    // fail leaves none behind.
    EXPECT_TRUE(run->clipFolder().empty());
    status(103, 2, 500);
    ASSERT_TRUE(waitFor([&] { return !run->running(); })) << ::testing::PrintToString(reports);
    EXPECT_FALSE(exports.run().running());
    // The records are taken out of the controller once their files are in place.
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
    // One free-space check (room enough: no question), one download per clip.
    EXPECT_TRUE(questions.empty());
    // Clip 102 counts once although it has three parts.
    EXPECT_EQ(downloads.load(), 3);
    const std::string folder = run->clipFolder();
    ASSERT_FALSE(folder.empty());
    // The folder's text ends with a separator: the first parent_path strips that, the second gives
    // the destination.
    EXPECT_EQ(std::filesystem::path(folder).parent_path().parent_path().string(), destination.path());
    // Camera name, local start and suffix. The space in Cam 1 becomes an underscore, ../../x is
    // reduced to x, and a part number appears just for the clip with several parts.
    EXPECT_EQ(filesIn(folder),
              (std::vector<std::string>{"Cam_1_20240501_102030_case7.mp4", "Yard_20240501_102030_case7.mp4",
                                        "x_20240501_102030_case7_part00.mp4", "x_20240501_102030_case7_part01.mp4",
                                        "x_20240501_102030_case7_part02.mp4"}));
    std::ifstream part(folder + "x_20240501_102030_case7_part01.mp4");
    std::stringstream bytes;
    bytes << part.rdbuf();
    // The second part holds its own bytes, so parts are neither joined nor swapped.
    EXPECT_EQ(bytes.str(), "clip102p1");
    // Nothing was written beside the clip folder.
    EXPECT_EQ(filesIn(destination.path()).size(), 1u);
}

// The destination the dialog offers need not exist yet (a fresh account's Documents): the run makes it with
// the clip folder, and the clips land there; a file where a folder of the path should be fails the clips with
// what the operator is told.
TEST_F(ClipExportFixture, AMissingDestinationIsMadeAndAFileInTheWayFailsTheClips)
{
    for (const bool fileInTheWay : {false, true}) {
        SCOPED_TRACE(fileInTheWay ? "a file in the way" : "missing folders");
        ClipExportRun::Request missing = request();
        missing.destination = destination.path() + (fileInTheWay ? "/taken" : "/Documents/Exports");
        if (fileInTheWay) {
            // The temporary stream closes at the end of this statement, so the file is on the disk
            // before the run starts.
            std::ofstream(destination.path() + "/taken") << "not a folder";
        }
        run->start(devices, missing);
        ASSERT_TRUE(waitFor([&] {
            const auto clips = held();
            // The adds are sent in the order of the devices, so once the last clip has its id the
            // earlier ones have been answered too.
            return clips.size() == 3 && clips[2]->clipId.value == 103;
        }));
        status(101, 2, 1000);
        status(102, 2, 3000);
        status(103, 2, 500);
        ASSERT_TRUE(waitFor([&] { return !run->running(); })) << ::testing::PrintToString(reports);
        if (fileInTheWay) {
            EXPECT_TRUE(run->clipFolder().empty());
            // The failures are gathered into one report, however many clips they concern.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("Clip export from device: Yard failed: File not found"), std::string::npos)
                << reports[0];
        } else {
            EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
            const std::string folder = run->clipFolder();
            EXPECT_EQ(std::filesystem::path(folder).parent_path().parent_path().string(), missing.destination);
            // One part, three parts and one part: five files.
            EXPECT_EQ(filesIn(folder).size(), 5u);
        }
        // The fixture stays the same for the second round, so its check must not count the first
        // round's reports.
        reports.clear();
    }
}

// The archive's one file, as 7zz extracts it.
std::string clipArchiveContent(const std::string& archive)
{
    QProcess unpack;
    // The switch -so writes the extracted content to standard output, so nothing has to be
    // unpacked onto the disk.
    unpack.start(QStringLiteral("7zz"), {QStringLiteral("e"), QStringLiteral("-so"), QString::fromStdString(archive)});
    // Also false when the program could not be started. The empty text returned then fails the
    // caller's comparison.
    if (!unpack.waitForFinished(60000) || unpack.exitCode() != 0) {
        return std::string();
    }
    return unpack.readAllStandardOutput().toStdString();
}

TEST_F(ClipExportFixture, ReportsAndArchivesComeBeforeTheResultAndTheRemoval)
{
    if (vexor::test::findProgram("7zz").empty()) {
        if (vexor::test::runningInCi()) {
            // In CI an absent tool is a failure, so that the test cannot be skipped there
            // unnoticed; elsewhere it is skipped.
            FAIL() << "7zz is needed";
        }
        GTEST_SKIP() << "7zz is not installed";
    }
    // No picture comes from the stand-in's export viewers: each report waits this long, then is written
    // without one.
    exports.reportPictureWait = 50ms;
    exports.run().setArchiverPath(vexor::test::findProgram("7zz"));
    // Connects the progress channel: the packing tells its end by messages, and the controller has
    // to get them for the run to go on.
    router.exports = &exports;
    std::vector<size_t> clipsWhenPacked;
    router.onMessage = [&](int code, int32_t step, int32_t) {
        if (step == CtrlExport::compressStep && code == TfoExportStatus::StepFinished) {
            // Runs before the controller handles the same message, so it counts the clips held at
            // the moment the packing ends and not after the removal.
            clipsWhenPacked.push_back(held().size());
        }
    };
    ClipExportRun::Request asked = request();
    asked.addComments = true;
    asked.comments = "Gate open\nsecond line";
    asked.compress = true;
    run->start(devices, asked);
    ASSERT_TRUE(waitFor([&] {
        const auto clips = held();
        return clips.size() == 3 && clips[2]->clipId.value == 103;
    }));
    status(101, 2, 1000);
    status(102, 2, 3000);
    status(103, 2, 500);
    // The run ends after reports and packing, not already with the last moved file.
    ASSERT_TRUE(waitFor([&] { return !run->running(); })) << ::testing::PrintToString(reports);
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
    EXPECT_FALSE(exports.run().clipExportFinishing());
    // The folder was packed while every clip was still held; only then were they reported and removed.
    EXPECT_EQ(clipsWhenPacked, std::vector<size_t>{3});
    // Step 10's progress per report: n * (100 / 3).
    std::vector<ClipObjectRouter::Message> progress;
    for (const auto& message : router.messages) {
        if (message.step == CtrlExport::reportStep) {
            progress.push_back(message);
        }
    }
    // The share per report is a whole number, 100 / 3 = 33, so the third report stands at 99 and
    // not at 100.
    EXPECT_EQ(progress, (std::vector<ClipObjectRouter::Message>{{TfoExportStatus::StepProgress, 10, 33},
                                                                {TfoExportStatus::StepProgress, 10, 66},
                                                                {TfoExportStatus::StepProgress, 10, 99}}));
    // Every clip and every report is in an archive of its own; the reports have the clips' names without
    // the suffix.
    const std::string folder = run->clipFolder();
    // Three reports and five clip files make eight archives, and no unpacked file is left beside
    // them.
    EXPECT_EQ(
        filesIn(folder),
        (std::vector<std::string>{"Cam_1_20240501_102030.pdf.zip", "Cam_1_20240501_102030_case7.mp4.zip",
                                  "Yard_20240501_102030.pdf.zip", "Yard_20240501_102030_case7.mp4.zip",
                                  "x_20240501_102030.pdf.zip", "x_20240501_102030_case7_part00.mp4.zip",
                                  "x_20240501_102030_case7_part01.mp4.zip", "x_20240501_102030_case7_part02.mp4.zip"}));
    // The last part's content comes back unchanged through the archive.
    EXPECT_EQ(clipArchiveContent(folder + "x_20240501_102030_case7_part02.mp4.zip"), "clip102p2");
    const std::string pdf = clipArchiveContent(folder + "Yard_20240501_102030.pdf.zip");
    // Searching backwards from position 0 can match at the very start alone, where a PDF has its
    // signature.
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << pdf.substr(0, 16);
}

TEST_F(ClipExportFixture, AFailedPackingIsToldAndTheClipsStay)
{
    std::vector<std::string> boxes;
    // Both kinds of box go into one list, so the size check below covers an extra box of either
    // kind.
    exports.showInformation = [&](const QString& text) { boxes.push_back(text.toStdString()); };
    exports.showFailure = [&](const QString& text) { boxes.push_back(text.toStdString()); };
    // A path inside the test's own empty folder, so the program is certain not to be there.
    exports.run().setArchiverPath(destination.path() + "/no-archiver/7zz");
    router.exports = &exports;
    ClipExportRun::Request asked = request();
    asked.compress = true;
    run->start(devices, asked);
    ASSERT_TRUE(waitFor([&] {
        const auto clips = held();
        return clips.size() == 3 && clips[2]->clipId.value == 103;
    }));
    status(101, 2, 1000);
    status(102, 2, 3000);
    status(103, 2, 500);
    ASSERT_TRUE(waitFor([&] { return !run->running(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Export failed:\n\nError Code: Compress program does not exist at: " + destination.path() +
                            "/no-archiver/7zz");
    // The five clips stay as unpacked files: a failed packing costs the operator no video.
    EXPECT_EQ(filesIn(run->clipFolder()).size(), 5u);
    // The run still ends in the normal way and removes its records, though the packing failed.
    EXPECT_TRUE(held().empty());
}

TEST_F(ClipExportFixture, SilentAndDroppedServersFailOnlyTheirClips)
{
    // Set before the run starts, so that no add is answered.
    silent = true;
    answerTime = std::chrono::milliseconds(300);
    // Takes the place of the connections from SetUp to bring in the short answer time. No events
    // are handled until the router and the registry point to the new object.
    connections = std::make_unique<ClipConfigServerConnections>(
        [this](uint64_t id) -> clips::IEventClips* { return id == 7 ? &standIn.session->EventClips() : nullptr; },
        answerTime);
    router.target = connections.get();
    ConfigCtrlRegistry::instance().setClient(connections.get(), 12);
    connections->startConnection(7);
    auto* other = new vms_common::kova_core::TDeviceSettings();
    // The lookup gives null for 9, so this device stands for a server without a connection.
    other->serverId = 9;
    other->id->setValue(4);
    other->CameraName->setText("Remote");
    devices.add(other);
    run->start(devices, request());
    // A macro's export meanwhile waits for the clips.
    const double now = kova::TDateTime::nowUtc().value();
    // True although nothing starts yet: the export of that past hour is accepted and put in line
    // behind the clips.
    ASSERT_TRUE(exports.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, destination.path(), "macro"));
    EXPECT_EQ(exports.run().pendingExports().size(), 1u);
    // Server 9 is not connected: its clip fails at once; server 7's three after the answer time.
    ASSERT_TRUE(waitFor([&] { return !run->running(); })) << ::testing::PrintToString(reports);
    // The clips' end started it: a native run now.
    EXPECT_TRUE(exports.run().pendingExports().empty());
    EXPECT_TRUE(exports.run().running());
    EXPECT_EQ(exports.run().format(), ExportFormat::Native);
    ASSERT_EQ(reports.size(), 1u);
    // In the report ../../x loses its slashes and keeps its dots, unlike in a file name. Both ways
    // of failing, no connection and no answer, give the same text.
    for (const char* name : {"Cam 1", "....x", "Yard", "Remote"}) {
        EXPECT_NE(reports[0].find(std::string("Clip export from device: ") + name + " failed: No response from server"),
                  std::string::npos)
            << reports[0];
    }
    // The clips whose server stopped answering are removed here only.
    standIn.sync();
    EXPECT_TRUE(standIn.server.received(clips::kCommandDeleteClip).empty());
    // No clip was built, so no folder was made for them.
    EXPECT_TRUE(run->clipFolder().empty());
}

TEST_F(ClipExportFixture, DroppedServerFailsItsClipsAndNotOthers)
{
    auto* other = new vms_common::kova_core::TDeviceSettings();
    other->serverId = 9;
    other->id->setValue(4);
    other->CameraName->setText("Remote");
    devices.add(other);
    // The operator accepts the video export dialog with the clip format and every device.
    exports.startClipExport = [this] { run->startFromDialog(); };
    // The way a lost connection reaches the run: the controller is told of the session and passes
    // on the server's id.
    exports.clipServerDropped = [this](uint64_t id) { run->serverDropped(id); };
    exports.runVideoExportDialog = [this] {
        // Index 1 is the clip format, as the check after the export call confirms.
        exports.videoExportDialog().form()->cbFormat->setCurrentIndex(1);
        exports.videoExportDialog().destination().setExportPath(destination.path());
        // True stands for the operator accepting the dialog.
        return true;
    };
    ExportVideoData data;
    const double now = kova::TDateTime::nowUtc().value();
    // From a day ago to an hour ago, with the position two hours ago, so the whole range is past
    // and the position lies inside it.
    data.rangeStart = now - 1.0;
    data.rangeEnd = now - 1.0 / 24;
    data.position = now - 2.0 / 24;
    exports.exportVideo(&data, 0, 0, true, "");
    ASSERT_EQ(exports.run().format(), ExportFormat::Clip);
    ASSERT_TRUE(waitFor([&] {
        size_t answered = 0;
        for (const auto& clip : held()) {
            // Counts the clips with a server's id. The fourth record, of the unconnected server 9,
            // is held as well but never gets one.
            answered += clip->clipId.value != 0 ? 1 : 0;
        }
        return held().size() == 4 && answered == 3;
    })) << held().size();
    // The folder chosen in the dialog is carried in each clip's record.
    EXPECT_EQ(held()[0]->storageLocation.value, destination.path());
    status(101, 1);
    standIn.sync();
    // Looks the clip up anew each time and gives null when there is none, so it also works before
    // and after the records change.
    const auto clipOf = [this](uint64_t clipId) {
        for (const auto& clip : held()) {
            if (clip->clipId.value == clipId) {
                return clip;
            }
        }
        return std::shared_ptr<EventClipConfig>();
    };
    // Puts 101 into work while 102 and 103 are pending, so the drop below meets clips in both
    // states.
    ASSERT_TRUE(waitFor([&] { return clipOf(101) && clipOf(101)->status.value == 1; }));
    // Through the export controller, as the connection status handler reaches it.
    exports.serverConnectionChanged(standIn.session.get(), true);
    // A report that the server is connected leaves its clips as they are.
    EXPECT_EQ(clipOf(101)->status.value, 1);
    // Takes effect within the call: no events are handled before the checks, so the failed records
    // are still held when they are read.
    exports.serverConnectionChanged(standIn.session.get(), false);
    for (uint64_t clipId : {101, 102, 103}) {
        // Fatal on purpose, since the next lines use the pointer.
        ASSERT_TRUE(clipOf(clipId)) << clipId;
        EXPECT_EQ(clipOf(clipId)->status.value, 4) << clipId;
        EXPECT_EQ(clipOf(clipId)->errorCode.value, -4) << clipId;
    }
    // Server 9's clip had failed already (not connected); nothing waits any more: the run ends.
    ASSERT_TRUE(waitFor([&] { return !run->running(); }));
    // The drop and the earlier failure of server 9 end in one common report.
    ASSERT_EQ(reports.size(), 1u);
}

}  // namespace
