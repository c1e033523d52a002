// The media service's viewer registry and stream-request passes against a recording request service and an
// engine that builds no chains: sharing viewers by key, one set of lists per marked server at the end of a
// pass, the guards, the kind table, routing, audio switching, PTZ positions and the log texts by level.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/devices/dome/dome_network.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/stream_request_pass.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media_engine/picture_message_support.h"
#include "tests/media_service/media_service_fakes.h"

namespace {

using vexor::test::FakeEngine;
using vexor::test::PostRecorder;
using vexor::test::RecordingLogSink;
using vexor::test::RecordingRequestService;
using vexor::test::TestBitmapOutput;
using vexor::test::TestStatusOutput;
using vms_common::kova_core::StreamRequest;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::IMediaService;
using vms_common::kova_core_client::PtzPosition;
using vms_common::kova_core_client::StreamEntry;
using vms_common::kova_core_client::StreamRequestServerMap;
using vms_common::kova_core_client::TDeviceViewer;

// The request carries an output only when a window number is given. With window 0 the width and
// height arguments are ignored and the request keeps its own defaults, which is why the failure
// texts further down show width 0 and height 0 although 640 and 360 are the defaults here.
StreamRequest mediaRequest(uint64_t serverId, int32_t deviceId, int32_t displayType, int32_t group = 0, int window = 0,
                           int32_t width = 640, int32_t height = 360)
{
    StreamRequest request;
    request.serverId = serverId;
    request.deviceId = deviceId;
    request.displayType = displayType;
    request.id = group;
    if (window != 0) {
        request.bitmapOutput = std::make_unique<TestBitmapOutput>(window);
        request.width = width;
        request.height = height;
    }
    return request;
}

// The request service knows three devices before a test body runs: 3 and 4 on server 5, and 3 on
// server 6. Any other pair is unknown to it until a test adds it, so a start for one is refused.
class MediaServiceTest : public ::testing::Test {
protected:
    MediaServiceTest()
    {
        requests.addDevice(5, 3, "uid-5-3");
        requests.addDevice(5, 4, "uid-5-4");
        requests.addDevice(6, 3, "uid-6-3");
    }

    // The request is local and dies on return, so an output the service did not take over dies
    // with it. The returned pointer is the caller's hold on the viewer: a test that discards it
    // lets the viewer go again unless something else holds it.
    std::shared_ptr<TDeviceViewer> start(uint64_t serverId, int32_t deviceId, int32_t displayType, int32_t group = 0,
                                         int window = 0, int32_t width = 640, int32_t height = 360)
    {
        StreamRequest request = mediaRequest(serverId, deviceId, displayType, group, window, width, height);
        return service.start(request);
    }

    RecordingRequestService requests;
    FakeEngine engine;
    // Declared after the request service and the engine because it is built on references to both:
    // members are destroyed in reverse order, so the service goes first while both still exist.
    // The 0 selects the mode that sends whole lists; the immediate-mode test passes 1 instead.
    ClientMediaService service{engine, 0, requests};
};

// Server, device and display type are the same in the three starts, so the group is what tells the
// viewers apart. The windows differ each time and play no part in the key.
TEST_F(MediaServiceTest, OneKeyTwiceSharesTheViewerWithTwoContextsAndAnotherGroupMakesASecond)
{
    std::shared_ptr<TDeviceViewer> first = start(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> second = start(5, 3, 1, 0, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->displayContexts().Count(), 2);
    // The second start added a display context to the existing viewer and did not ask the engine
    // to build again.
    EXPECT_EQ(engine.built.size(), 1U);

    std::shared_ptr<TDeviceViewer> otherGroup = start(5, 3, 1, 7, 3);
    ASSERT_TRUE(otherGroup);
    EXPECT_NE(otherGroup, first);
    EXPECT_EQ(otherGroup->playbackGroup(), 7);
    EXPECT_EQ(service.viewers().size(), 2U);
}

// A viewer names its server as the server describes itself (what the panels' status text shows); a viewer
// that outlives the service names none.
TEST_F(MediaServiceTest, AViewerNamesItsServerByTheServersDescriptionWhileTheServiceLives)
{
    requests.descriptions[5] = "Gate recorder";
    std::shared_ptr<TDeviceViewer> viewer;
    {
        // The engine is declared before the service that refers to it, so it is destroyed after
        // it. Both are gone at the end of the block while the viewer, declared outside, lives on.
        FakeEngine ownEngine;
        ClientMediaService own{ownEngine, 0, requests};
        StreamRequest request = mediaRequest(5, 3, 1, 0, 1);
        viewer = own.start(request);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->serverName(), "Gate recorder");
        // Changing the description after the viewer exists shows that the name is looked up at the
        // time of the call and not stored when the viewer starts.
        requests.descriptions[5] = "Gate recorder (north)";
        EXPECT_EQ(viewer->serverName(), "Gate recorder (north)");
    }
    EXPECT_EQ(viewer->serverName(), "");
}

// A viewer's new output asks its server for the stream lists again while the service lives; once the
// service has gone (a panel that still holds the viewer at the program's end), it reaches nothing. The
// service lies in storage of the test's own, overwritten once it is destroyed, so that a call into it
// fails at once rather than reading what it left behind.
TEST_F(MediaServiceTest, AViewerOutlivingTheServiceNoLongerReachesIt)
{
    // Declared first, so it is destroyed last: at the end of the test the viewer goes after the
    // storage and the engine, with no service left to take it down.
    std::shared_ptr<TDeviceViewer> viewer;
    FakeEngine ownEngine;
    // An array of bytes has no alignment of its own to speak of, so it is given that of the
    // service, which placement new below requires.
    alignas(ClientMediaService) std::array<unsigned char, sizeof(ClientMediaService)> storage{};
    auto* own = new (storage.data()) ClientMediaService{ownEngine, 0, requests};
    StreamRequest request = mediaRequest(5, 3, 1, 0, 1);
    viewer = own->start(request);
    ASSERT_TRUE(viewer);
    // Drops the lists sent by the start itself, so that what follows is the work of the new output
    // alone.
    requests.clear();
    viewer->addOutput(std::make_unique<TestBitmapOutput>(2), 320, 180);
    EXPECT_EQ(requests.sequence(), "live:5 playback:5 processData:5");
    requests.clear();
    // The object sits in the test's array and not on the heap, so its destructor is called
    // directly; delete would try to free storage that was never allocated. The bytes may be
    // overwritten only after this.
    own->~ClientMediaService();
    storage.fill(0xA5);

    viewer->addOutput(std::make_unique<TestBitmapOutput>(3), 320, 180);
    EXPECT_EQ(requests.sequence(), "");
    // The output is still added without a service: one context from the start and two from
    // addOutput make 3.
    EXPECT_EQ(viewer->displayContexts().Count(), 3);
}

// With no pass open, the start opens one of its own and ends it before returning, so the lists are
// already recorded when the helper comes back.
TEST_F(MediaServiceTest, EachStartOutsideAPassSendsTheWholeListsOfItsServer)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1, 640, 360);
    EXPECT_EQ(requests.sequence(), "live:5 playback:5 processData:5");
    const std::vector<StreamEntry> live = requests.calls("live", 5).at(0).entries;
    ASSERT_EQ(live.size(), 1U);
    EXPECT_EQ(live[0].deviceId, 3);
    EXPECT_EQ(live[0].sizes, (std::vector<std::pair<int32_t, int32_t>>{{640, 360}}));
    // This call carries the set of device ids that have viewers on the server, without sizes or
    // stream entries.
    EXPECT_EQ(requests.calls("processData", 5).at(0).deviceIds, std::set<int32_t>{3});
}

// Letting go of the viewers inside the update does not destroy them, because the update holds what
// was there when it began. The starts that follow have the same keys and find them again, so
// decoding need not restart.
TEST_F(MediaServiceTest, ALayoutSwitchUnderOneSourceUpdateKeepsViewersAndSendsOneSetOfListsPerServer)
{
    std::shared_ptr<TDeviceViewer> a = start(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> b = start(6, 3, 1, 0, 2);
    const TDeviceViewer* aBefore = a.get();
    requests.clear();
    {
        // Lives to the end of the block. Its destruction ends the pass, and that is when the lists
        // go out; until then the starts only mark their servers.
        auto update = service.sourceUpdate();
        a.reset();
        b.reset();
        a = start(5, 3, 1, 0, 1);
        b = start(6, 3, 1, 0, 2);
        std::shared_ptr<TDeviceViewer> c = start(5, 4, 1, 0, 3);
        EXPECT_TRUE(requests.calls().empty()) << requests.sequence();
        c.reset();
    }
    EXPECT_EQ(a.get(), aBefore);
    // The dropped camera 4 is already out of server 5's list: both live lists are the ones the servers
    // already have, so neither goes again.
    EXPECT_EQ(requests.calls("live", 5).size(), 0U) << requests.sequence();
    EXPECT_EQ(requests.calls("live", 6).size(), 0U) << requests.sequence();
    // Server 5 was marked by the starts for cameras 3 and 4 and still gets a single playback list.
    // Unlike the live list, an unchanged playback list is sent again.
    EXPECT_EQ(requests.calls("playback", 5).size(), 1U);
    EXPECT_EQ(requests.calls("playback", 6).size(), 1U);
}

// A switch to a layout of other cameras lets go of the old viewers its update holds before the new panels
// are made, so they stop decoding then; the viewers of the devices kept are found again, a viewer still
// held elsewhere lives on, and the lists still go once per server at the update's end.
TEST_F(MediaServiceTest, KeepingTheHeldViewersOfSomeDevicesLetsTheOthersGoAtOnce)
{
    // Two of the three viewers are of camera 4: the live one is to go, and the playback one in
    // group 1 is to survive because the test keeps its own reference.
    std::shared_ptr<TDeviceViewer> kept = start(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> dropped = start(5, 4, 1, 0, 2);
    std::shared_ptr<TDeviceViewer> heldElsewhere = start(5, 4, 2, 1, 3, 320, 180);
    ASSERT_TRUE(kept && dropped && heldElsewhere);
    const TDeviceViewer* keptBefore = kept.get();
    // A weak reference observes when the viewer is destroyed without keeping it alive itself.
    const std::weak_ptr<TDeviceViewer> droppedWeak = dropped;
    requests.clear();
    {
        auto update = service.sourceUpdate();
        kept.reset();
        dropped.reset();
        EXPECT_FALSE(droppedWeak.expired()) << "the update holds the old viewers";
        // The set names devices to keep, so the update drops its hold on both viewers of camera 4.
        // That destroys the live one, whose last reference this was, and leaves the playback one
        // to its other owner. Two viewers remain registered.
        service.keepHeldViewersOf({3});
        EXPECT_TRUE(droppedWeak.expired());
        EXPECT_EQ(service.viewers().size(), 2U);
        EXPECT_TRUE(requests.calls().empty()) << requests.sequence();
        kept = start(5, 3, 1, 0, 1);
        EXPECT_EQ(kept.get(), keptBefore);
    }
    // The live list changed from cameras 3 and 4 to camera 3 alone, so it goes again, and once.
    // The playback list still names camera 4 because of the viewer held elsewhere.
    EXPECT_EQ(requests.calls("live", 5).size(), 1U);
    ASSERT_EQ(requests.calls("live", 5).at(0).entries.size(), 1U);
    EXPECT_EQ(requests.calls("live", 5).at(0).entries[0].deviceId, 3);
    ASSERT_EQ(requests.calls("playback", 5).at(0).entries.size(), 1U);
    EXPECT_EQ(requests.calls("playback", 5).at(0).entries[0].deviceId, 4);
    // Outside an update there is nothing held to let go.
    requests.clear();
    service.keepHeldViewersOf({});
    EXPECT_TRUE(requests.calls().empty()) << requests.sequence();
    EXPECT_EQ(service.viewers().size(), 2U);
}

// The server has to be told when nothing is wanted any more, or it would go on with the streams of
// the last list. The live list changes from camera 3 to empty and is therefore not held back as
// unchanged.
TEST_F(MediaServiceTest, ReleasingTheLastViewerSendsEmptyListsAndNoConfirmation)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    requests.clear();
    viewer.reset();
    EXPECT_EQ(requests.sequence(), "live:5 playback:5 processData:5");
    EXPECT_TRUE(requests.calls("live", 5).at(0).entries.empty());
    EXPECT_TRUE(requests.calls("playback", 5).at(0).entries.empty());
    EXPECT_TRUE(service.viewers().empty());
}

// A confirmation follows the three lists when the server has a playback viewer, as it does here;
// passes with live viewers alone end after processData.
TEST_F(MediaServiceTest, APlaybackViewerGoesIntoThePlaybackListAndIsConfirmedLast)
{
    auto update = service.sourceUpdate();
    std::shared_ptr<TDeviceViewer> live = start(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> recorded = start(5, 4, 2, 1, 2, 320, 180);
    // Display type 40 belongs in neither stream list: the live list keeps one entry and the
    // playback list one, although three viewers exist.
    std::shared_ptr<TDeviceViewer> other = start(5, 3, 40, 0, 3);
    // The viewers must outlive the update here. Were they released first, the pass would end with
    // empty lists.
    update.reset();
    EXPECT_EQ(requests.sequence(), "live:5 playback:5 processData:5 confirm:5");
    ASSERT_EQ(requests.calls("playback", 5).at(0).entries.size(), 1U);
    EXPECT_EQ(requests.calls("playback", 5).at(0).entries[0].deviceId, 4);
    EXPECT_EQ(requests.calls("live", 5).at(0).entries.size(), 1U);
    EXPECT_EQ(requests.calls("processData", 5).at(0).deviceIds, (std::set<int32_t>{3, 4}));
}

// Three separate refusals: device 0, an unknown device on a known server, and a known device
// number on an unknown server. A refused start returns null, and as no call is recorded it does
// not mark the server either.
TEST_F(MediaServiceTest, StartRefusesDeviceZeroAndUnknownDevicesAndCreatesNothing)
{
    EXPECT_FALSE(start(5, 0, 1, 0, 1));
    EXPECT_FALSE(start(5, 99, 1, 0, 1));
    EXPECT_FALSE(start(77, 3, 1, 0, 1));
    EXPECT_TRUE(engine.built.empty());
    EXPECT_TRUE(requests.calls().empty());
}

TEST_F(MediaServiceTest, AnOutputWithoutASizeStaysWithTheRequestAndDiesWithIt)
{
    // The flag is shared with the output, which sets it when destroyed. It can be read after the
    // output has gone.
    auto destroyed = std::make_shared<bool>(false);
    std::shared_ptr<TDeviceViewer> viewer;
    {
        StreamRequest request = mediaRequest(5, 3, 1);
        request.bitmapOutput = std::make_unique<TestBitmapOutput>(1, destroyed);
        request.width = 640;
        // One zero dimension is enough: the width of 640 does not make the output usable.
        request.height = 0;
        viewer = service.start(request);
        // The start has returned and the output still lives, so the request owns it as before. It
        // dies at the end of the block, while the viewer was created all the same and has no
        // display context.
        EXPECT_FALSE(*destroyed);
    }
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(*destroyed);
    EXPECT_EQ(viewer->displayContexts().Count(), 0);
}

// The request has no bitmap output and no size was set on it, yet the status output is taken over:
// the size rule applies to pictures, not to status texts. The pointer left in the request is empty
// afterwards.
TEST_F(MediaServiceTest, TheStatusOutputMovesIntoTheViewer)
{
    auto texts = std::make_shared<std::vector<std::string>>();
    StreamRequest request = mediaRequest(5, 3, 1);
    request.statusOutput = std::make_unique<TestStatusOutput>(1, texts);
    std::shared_ptr<TDeviceViewer> viewer = service.start(request);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(request.statusOutput);
    EXPECT_EQ(viewer->statusOutputCount(), 1U);
}

// With mode 1 the stream is started with its viewer and stopped with it, and no list is sent at
// either point. This second service shares the fixture's recorder, where the fixture's own service
// has done nothing.
TEST_F(MediaServiceTest, ImmediateModeStartsAndStopsEachStreamAndSendsNoLists)
{
    ClientMediaService immediate(engine, 1, requests);
    StreamRequest request = mediaRequest(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> viewer = immediate.start(request);
    viewer.reset();
    EXPECT_EQ(requests.sequence(), "start:5 stop:5");
}

TEST_F(MediaServiceTest, ALastReferenceDroppedOffTheUiThreadIsTakenDownOnTheUiThread)
{
    // Catches what is posted to the UI thread so that the test can run it at a moment of its
    // choosing.
    PostRecorder posts;
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    requests.clear();
    // The pointer is moved into the thread's function, so the reset there drops the last
    // reference. The function has to be mutable, as a captured value is otherwise const and could
    // not be reset.
    std::thread worker([moved = std::move(viewer)]() mutable { moved.reset(); });
    // Joining first makes the checks below exact: whatever the worker was going to do has been
    // done.
    worker.join();
    // Nothing happened on the worker: the viewer is still registered until the UI thread runs the post.
    EXPECT_TRUE(requests.calls().empty());
    ASSERT_EQ(posts.count(112), 1U);
    // The post carries a shared function object. Calling it on the test's thread plays the part of
    // the UI thread's message loop and performs the take-down.
    auto function = std::static_pointer_cast<std::function<void()>>(posts.posts(112).at(0).object);
    (*function)();
    EXPECT_EQ(requests.sequence(), "live:5 playback:5 processData:5");
    EXPECT_TRUE(service.viewers().empty());
}

TEST_F(MediaServiceTest, SettingsForADeviceWithoutViewersMarkNothing)
{
    vms_common::kova_core::TDeviceSettings settings;
    // Camera 3 is known to the request service but has no viewer yet, so there is nothing to
    // update and no reason to mark its server.
    service.processDeviceSettings(5, 3, &settings);
    EXPECT_TRUE(requests.calls().empty());

    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    requests.clear();
    settings.id->setValue(3);
    settings.CameraName->setText("Gate");
    service.processDeviceSettings(5, 3, &settings);
    // The server is marked; its live list is the one it already has.
    EXPECT_EQ(requests.sequence(), "playback:5 processData:5");
    EXPECT_EQ(viewer->settings->CameraName->getText(), "Gate");
}

// Server 9 has no devices or viewers at all. It still gets its lists, empty, so that its streams
// agree with the client's from the moment it is ready.
TEST_F(MediaServiceTest, AServerReadyReportSendsItsListsAtOnce)
{
    service.processServerReady(9);
    EXPECT_EQ(requests.sequence(), "live:9 playback:9 processData:9");
    EXPECT_TRUE(requests.calls("processData", 9).at(0).deviceIds.empty());
}

// A live list goes to a server once while it stays connected: passes that end in separate turns (a
// layout's panels sized one by one, device settings, first outputs) ask for the same streams only once.
// Another list, the server's ready report, a change of its connection, or a list sent while the server
// was away goes again.
TEST_F(MediaServiceTest, AnUnchangedLiveListGoesToAConnectedServerOnce)
{
    struct Case {
        const char* name;
        // What happens between the passes; a viewer it returns is held until the case ends.
        std::function<std::shared_ptr<TDeviceViewer>()> between;
        // Live lists expected from the step between and the pass after it, taken together.
        size_t liveSent;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [] { return std::shared_ptr<TDeviceViewer>(); }, 0},
        {"another camera", [this] { return start(5, 4, 1, 0, 2); }, 1},
        {"the server is ready",
         [this] {
             service.processServerReady(5);
             return std::shared_ptr<TDeviceViewer>();
         },
         1},
        {"the server went and came back",
         [this] {
             service.processServerConnectionChange(5, false);
             service.processServerConnectionChange(5, true);
             return std::shared_ptr<TDeviceViewer>();
         },
         1},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // The case before left server 5 with an empty list, so this start changes the list and a
        // live request is due, whatever the order of the cases.
        std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
        ASSERT_EQ(requests.calls("live", 5).size(), 1U) << requests.sequence();
        // Another pass with the same list sends no live request.
        service.streamRequestGuard()->addServer(5);
        // The guard in the statement above was a temporary: the pass opened, marked server 5 and
        // ended within that one statement.
        EXPECT_EQ(requests.calls("live", 5).size(), 1U) << requests.sequence();
        // One pass came from the start and one from the guard. The live list is held back on its
        // own; the rest of the pass goes out.
        EXPECT_EQ(requests.calls("processData", 5).size(), 2U) << "the pass itself still ran";
        requests.clear();
        // A ready report sends at once, a new camera as its viewer starts; the pass after them has nothing
        // new.
        std::shared_ptr<TDeviceViewer> other = one.between();
        service.streamRequestGuard()->addServer(5);
        EXPECT_EQ(requests.calls("live", 5).size(), one.liveSent) << requests.sequence();
        other.reset();
        viewer.reset();
        // Sends the now empty lists whatever was sent before, which puts the server's known list
        // back to empty for the next case. The clear then removes the calls this made.
        service.processServerReady(5);
        requests.clear();
    }
}

// A list counts as delivered only if the server was there when it was sent. The start and the
// first pass both send to the absent server, making 2; the first pass after its return sends the
// third, and the last pass has nothing new.
TEST_F(MediaServiceTest, ALiveListSentWhileTheServerWasAwayGoesAgain)
{
    requests.absentServers.insert(5);
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    service.streamRequestGuard()->addServer(5);
    EXPECT_EQ(requests.calls("live", 5).size(), 2U) << "the server was not there to take it";
    requests.absentServers.clear();
    service.streamRequestGuard()->addServer(5);
    service.streamRequestGuard()->addServer(5);
    EXPECT_EQ(requests.calls("live", 5).size(), 3U) << requests.sequence();
}

TEST_F(MediaServiceTest, EnableAudioSwitchesAllOffAndOnlyGroupZeroOn)
{
    std::shared_ptr<TDeviceViewer> groupZero = start(5, 3, 2, 0, 1);
    std::shared_ptr<TDeviceViewer> groupOne = start(5, 3, 2, 1, 2);
    // Switched on beforehand so that the call below has something to switch off: enabling audio
    // for the camera silences its group 1 viewer even though group 0 is the one that gets the
    // sound.
    groupOne->setAudioEnabled(true);
    service.enableAudio(5, 3, 2, true);
    EXPECT_TRUE(groupZero->audioEnabled());
    EXPECT_FALSE(groupOne->audioEnabled());
    service.enableAudio(5, 3, 2, false);
    EXPECT_FALSE(groupZero->audioEnabled());
}

TEST_F(MediaServiceTest, DateTimeRangeIsTheUnionOverServersWithPlaybackViewers)
{
    EXPECT_FALSE(service.getDateTimeRange());
    std::shared_ptr<TDeviceViewer> a = start(5, 3, 2, 0, 1);
    std::shared_ptr<TDeviceViewer> b = start(6, 3, 2, 0, 2);
    // Playback viewers alone do not make a range; none of their servers has reported one yet, so
    // the result is still empty.
    EXPECT_FALSE(service.getDateTimeRange());
    requests.ranges[5] = std::make_pair(kova::TDateTime(100.0), kova::TDateTime(200.0));
    // Much wider than the other two on purpose: if server 7 counted, the result would be 1 to 900
    // and not 100 to 250.
    requests.ranges[6] = std::make_pair(kova::TDateTime(150.0), kova::TDateTime(250.0));
    // A live viewer's server does not count.
    requests.ranges[7] = std::make_pair(kova::TDateTime(1.0), kova::TDateTime(900.0));
    requests.addDevice(7, 3);
    std::shared_ptr<TDeviceViewer> live = start(7, 3, 1, 0, 3);
    auto range = service.getDateTimeRange();
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->first.value(), 100.0);
    EXPECT_DOUBLE_EQ(range->second.value(), 250.0);
}

TEST_F(MediaServiceTest, PtzPositionsAreKeptPerDeviceAndTheDomeSendsThroughTheServer)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    // The position object exists from the start of the viewer, before any position has arrived.
    ASSERT_NE(viewer->ptzPosition(), nullptr);
    service.processPtz(5, 3, PtzPosition{1.5F, -2.0F, 3.0F});
    EXPECT_FLOAT_EQ(viewer->ptzPosition()->load().pan, 1.5F);
    EXPECT_FLOAT_EQ(viewer->ptzPosition()->load().tilt, -2.0F);
    EXPECT_FLOAT_EQ(viewer->ptzPosition()->load().zoom, 3.0F);
    // The same object and not an equal copy, so a later processPtz reaches everyone who holds the
    // pointer.
    EXPECT_EQ(service.ptzPosition(5, 3), viewer->ptzPosition());
    // The viewer's pictures carry it (a live dewarped view takes its angles from it), and the factory knows
    // its viewer by number.
    EXPECT_EQ(viewer->engine()->processFactory().ptzPosition(), viewer->ptzPosition());
    EXPECT_EQ(viewer->engine()->processFactory().viewerNumber(), viewer->viewerNumber());
    std::shared_ptr<vms_common::kova_core_client::ViewerItem> item = viewer->engine()->createItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->resource->ptzPosition(), viewer->ptzPosition());
    item.reset();

    // The dome's records go to the viewer's server for its device, from address 1.
    ASSERT_TRUE(viewer->dome());
    viewer->dome()->move(-64, 0, vms_common::dome::TZoom::ZoomStop);
    auto ptz = requests.calls("ptz", 5);
    ASSERT_EQ(ptz.size(), 1U);
    EXPECT_EQ(ptz[0].deviceId, 3);
    EXPECT_EQ(ptz[0].bytes,
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Recorded views have no dome.
    EXPECT_FALSE(start(5, 3, 2, 0, 2)->dome());
}

TEST_F(MediaServiceTest, DecoderNamesOutsideFfmpegsListFallBackToSoftware)
{
    service.setVideoDecoder("no-such-decoder");
    // An empty name means software decoding. An unknown name and the name "software" both end up
    // there.
    EXPECT_EQ(service.videoDecoder(), "");
    service.setVideoDecoder("software");
    EXPECT_EQ(service.videoDecoder(), "");
    // Type 2 does not count as forcing a client, while type 1 does, and a viewer started
    // afterwards carries it.
    service.setForcedRtspClientType(2);
    EXPECT_FALSE(service.rtspClientForced());
    service.setForcedRtspClientType(1);
    EXPECT_TRUE(service.rtspClientForced());
    EXPECT_EQ(start(5, 3, 1, 0, 1)->forcedRtspClientType(), 1);
    service.addDecoderFlags(1);
    service.addDecoderFlags(4);
    // Flags add up over calls: 1 and then 4 give 5, where replacing would give 4.
    EXPECT_EQ(service.decoderFlags(), 5);
}

TEST_F(MediaServiceTest, LiveActiveReachesEveryViewerAndTheStreamEntries)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    requests.clear();
    service.setLiveActive(false);
    // Switching live off sends no live list by itself, so the ready report is used to get one:
    // exactly one is recorded after both calls.
    service.processServerReady(5);
    ASSERT_EQ(requests.calls("live", 5).size(), 1U);
    // The camera stays in the list as an entry but asks for no sizes.
    EXPECT_TRUE(requests.calls("live", 5).at(0).entries.at(0).sizes.empty());
    // The contexts are guarded by their own lock, which must be held while one of them is read.
    kova::TReadLocker reader(*viewer->displayContexts().lock);
    EXPECT_EQ(viewer->displayContexts().at(0)->streamIndex, -1);
}

// A viewer's own multicast reception: counts its starts.
class MediaTestReception : public vms_common::kova_core_client::IMulticastGetThread {
public:
    bool isSameSettings(const vms_common::kova_core_client::MulticastReceiverSettings&) const override { return true; }
    void setItemFactory(ItemFactory) override {}
    void setStateCallback(StateCallback) override {}
    void start() override { ++starts; }
    void stop() override {}
    int starts = 0;
};

// Every device set up here describes a multicast stream, and viewers receive it through the test's
// reception, so no socket is opened.
class MediaServiceMulticastTest : public MediaServiceTest {
protected:
    MediaServiceMulticastTest()
    {
        requests.deviceSetup = [](vms_common::kova_core::TDeviceSettings& settings) {
            settings.Stream1MulticastEnabled->setValue(true);
            settings.Stream1MulticastAddress->setText("239.1.2.3");
            settings.Stream1MulticastPort->setValue(5000);
            settings.Stream1MulticastType->setText("MulticastTypeRTSPManual");
        };
        TDeviceViewer::setMulticastReceptionMaker(
            [](TDeviceViewer&, const vms_common::kova_core_client::MulticastReceiverSettings&) {
                return std::make_unique<MediaTestReception>();
            });
    }
    // The maker is static and shared by all viewers in the process, so it is cleared here;
    // otherwise tests that run later would get the test's reception too.
    ~MediaServiceMulticastTest() override { TDeviceViewer::setMulticastReceptionMaker(nullptr); }
};

TEST_F(MediaServiceMulticastTest, AMulticastCameraIsReceivedByTheViewerAndLeftOutOfTheLiveList)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    EXPECT_TRUE(viewer->multicastActive());
    // The list is still sent, but empty: the viewer takes the stream from the network itself, and
    // asking the server as well would fetch it twice.
    EXPECT_TRUE(requests.calls("live", 5).at(0).entries.empty());
}

TEST_F(MediaServiceMulticastTest, NeverForAServerOnThisHostNorInSetupMode)
{
    // The same multicast settings apply, but for a server on this host the viewer does not use
    // them and the camera goes into the live list.
    requests.serversOnThisHost.insert(5);
    std::shared_ptr<TDeviceViewer> local = start(5, 3, 1, 0, 1);
    EXPECT_FALSE(local->multicastActive());
    EXPECT_EQ(requests.calls("live", 5).back().entries.size(), 1U);

    service.setMulticastAllowed(false);
    std::shared_ptr<TDeviceViewer> setup = start(6, 3, 1, 0, 2);
    EXPECT_FALSE(setup->multicastActive());
    EXPECT_EQ(requests.calls("live", 6).back().entries.size(), 1U);

    service.setMulticastAllowed(true);
    // The existing viewer changes over without being started again: after the permission and the
    // ready report it receives multicast, and the camera leaves the live list it was in before.
    service.processServerReady(6);
    EXPECT_TRUE(setup->multicastActive());
    EXPECT_TRUE(requests.calls("live", 6).back().entries.empty());
}

struct MediaKindCase {
    int32_t kind;
    int32_t displayType;
};

class MediaServiceKindTable : public ::testing::TestWithParam<MediaKindCase> {};

TEST_P(MediaServiceKindTable, RecordedKindGivesDisplayType)
{
    EXPECT_EQ(vms_common::kova_core_client::recordedPictureDisplayType(GetParam().kind), GetParam().displayType);
}

// Kinds 2, 3, 4, 6 and 8 have display types of their own. The others tried here, including the
// out-of-range values -1 and 9, fall back to 2, the plain playback type.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaServiceKindTable,
                         ::testing::Values(MediaKindCase{0, 2}, MediaKindCase{1, 2}, MediaKindCase{2, 12},
                                           MediaKindCase{3, 13}, MediaKindCase{4, 14}, MediaKindCase{5, 2},
                                           MediaKindCase{6, 17}, MediaKindCase{7, 2}, MediaKindCase{8, 32},
                                           MediaKindCase{9, 2}, MediaKindCase{-1, 2}));

TEST(MediaServiceSmoothing, ItemLimitHoldsTheBufferedFramesPlus64)
{
    using vms_common::kova_core_client::smoothingItemLimit;
    // A picture lasts 1000 / 25 = 40 ms, so 300 ms hold 7.5 pictures, truncated to 7, and 7 + 64 =
    // 71.
    EXPECT_EQ(smoothingItemLimit(300, 25.0F), 71);
    EXPECT_EQ(smoothingItemLimit(0, 25.0F), 64);
    // 3000 ms at 30 pictures a second are 90, and 90 + 64 = 154.
    EXPECT_EQ(smoothingItemLimit(3000, 30.0F), 154);
    // 300 / (1000 / 7.5) = 2.25, truncated.
    EXPECT_EQ(smoothingItemLimit(300, 7.5F), 66);
    // The rate comes with the picture: a rate or buffer time that is not a positive number buffers
    // nothing, and no rate converts out of range or lowers the limit below 64.
    struct Case {
        int32_t bufferTimeMs;
        float frameRate;
        int32_t limit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The large results share one cap. The largest float below 2^31 is 2147483520, and adding 64
    // gives 2147483584, which still fits in 32 signed bits. At 1e-30 a picture lasts so long that
    // none fits into 300 ms, which leaves 64.
    for (const Case& c : {Case{300, nan, 64}, Case{300, -25.0F, 64}, Case{-300, 25.0F, 64}, Case{300, -infinity, 64},
                          Case{300, infinity, 2147483584}, Case{300, 1e30F, 2147483584},
                          Case{2147483647, 1000.0F, 2147483584}, Case{300, 1e-30F, 64}}) {
        EXPECT_EQ(smoothingItemLimit(c.bufferTimeMs, c.frameRate), c.limit)
            << c.bufferTimeMs << " ms at " << c.frameRate << " frames per second";
    }
}

class MediaServiceLog : public MediaServiceTest {
protected:
    MediaServiceLog() { vms_common::logger::Logger::instance().addSink(sink); }
    // The logger is a single object for the whole process and would keep feeding this sink in
    // later tests. The sink is removed before the base fixture destroys the service, so texts from
    // that are not recorded.
    ~MediaServiceLog() override { vms_common::logger::Logger::instance().removeSink(sink); }
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
};

// The sink keeps everything it has seen, so the absence of a text has to be checked before the
// level is raised; afterwards the same search would find it.
TEST_F(MediaServiceLog, InfoTextsAppearFromLevelTwo)
{
    service.setLogLevel(1);
    std::shared_ptr<TDeviceViewer> quiet = start(5, 4, 1, 0, 1);
    EXPECT_FALSE(sink->contains("MediaService: creating device"));
    EXPECT_FALSE(sink->contains("MediaService: starting update"));

    service.setLogLevel(2);
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 2);
    // The internal id is the viewer's number, given out at run time, so the expected text is put
    // together from the viewer itself.
    const std::string expected =
        "MediaService: creating device serverId: 5, device: 3, internalid: " + std::to_string(viewer->viewerNumber()) +
        ", displaytype 1";
    EXPECT_TRUE(sink->contains("debug", expected));
    EXPECT_TRUE(sink->contains("debug", "MediaService: start StreamRequest{serverid: 5  deviceId: 3, clientId: 0"));
    EXPECT_TRUE(sink->contains("debug", "MediaService: starting update"));
    EXPECT_TRUE(sink->contains("debug", "MediaService: ending update"));
    EXPECT_TRUE(sink->contains("debug", "MediaService: doing stream requests"));
    // The result is discarded, which drops this reference at once. The viewer survives because the
    // variable above still holds it, so the deletion text is due only at the reset below.
    start(5, 3, 1, 0, 3);
    EXPECT_TRUE(sink->contains("debug", "MediaService: reusing device instance StreamRequest{serverid: 5"));
    viewer.reset();
    EXPECT_TRUE(sink->contains("debug", "MediaService: deleting device serverId: 5, id: 3, displaytype 1"));
}

// Each level is tried with the same refused start: silent at 0, logged at 1. The starts pass no
// window, so the text shows the request's default sizes.
TEST_F(MediaServiceLog, FailureTextsAppearFromLevelOne)
{
    service.setLogLevel(0);
    start(5, 0, 1);
    EXPECT_FALSE(sink->contains("invalid deviceid"));
    service.setLogLevel(1);
    start(5, 0, 1);
    start(5, 99, 1);
    EXPECT_TRUE(sink->contains("debug", "MediaService: start StreamRequest{serverid: 5  deviceId: 0, clientId: 0, "
                                        "width: 0, height: 0, transcoding: 0, bandwidth: 0, fitToPanel: 0, "
                                        "quality: -1, stream: -1}, invalid deviceid"));
    EXPECT_TRUE(sink->contains("debug", "deviceId: 99, clientId: 0, width: 0, height: 0, transcoding: 0, "
                                        "bandwidth: 0, fitToPanel: 0, quality: -1, stream: -1}, device not found"));
    service.setVideoDecoder("no-such-decoder");
    EXPECT_TRUE(sink->contains("debug", "MediaService: video decoder no-such-decoder not supported"));
    // At level 1 the unknown name is reported but the fallback to software is not; that text needs
    // level 2, as the last lines show.
    EXPECT_FALSE(sink->contains("MediaService: video decoder set to software"));
    service.setLogLevel(2);
    service.setVideoDecoder("");
    EXPECT_TRUE(sink->contains("debug", "MediaService: video decoder set to software"));
}

TEST_F(MediaServiceLog, PicturesForNoViewerAreDroppedWithALevelOneText)
{
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    service.setLogLevel(1);
    using namespace vexor::test::pictures;
    // The message names camera 3, which has a viewer, but also viewer number 99, which nobody has.
    // The number decides, so the picture is not given to the camera's viewer instead.
    const vms_common::network::TNVPacket received =
        parsedMessage({int32Field(0x110003, 3), int32Field(0x40110163, 99)});
    service.processImage(5, received, 1);
    EXPECT_TRUE(sink->contains("debug", "MediaService: requesting engine item for unknown device"));
    EXPECT_FALSE(service.engineItem(5, 3, 99, 0, 1));
}

class MediaServiceRouting : public MediaServiceTest {
protected:
    MediaServiceRouting()
    {
        // Runs when the engine builds a viewer and gives it a single capturing task that knows the
        // viewer's number. Viewers started in these tests thus record which of them received a
        // picture.
        engine.chain = [this](TDeviceViewer& viewer) {
            viewer.engine()->setTasks({std::make_shared<vexor::test::CaptureTask>(viewer.viewerNumber(), log)});
        };
    }
    std::vector<vexor::test::CaptureTask::Seen> seen() const
    {
        // The captures may be written from another thread, so the list is copied under the log's
        // mutex and the tests examine the copy.
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->seen;
    }
    // Shared with the capturing tasks, so it stays valid for them although this member is
    // destroyed before the base fixture's service and engine.
    std::shared_ptr<vexor::test::CaptureTask::Log> log = std::make_shared<vexor::test::CaptureTask::Log>();
};

TEST_F(MediaServiceRouting, AViewerNumberAloneChoosesTheViewer)
{
    using namespace vexor::test::pictures;
    std::shared_ptr<TDeviceViewer> first = start(5, 3, 1, 0, 1);
    std::shared_ptr<TDeviceViewer> second = start(5, 3, 1, 4, 2);
    // The message names no group, and the viewer meant is in group 4. Had the group and display
    // type been used, the picture would have gone to the first viewer, in group 0.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), int32Field(0x40110163, second->viewerNumber())}),
                         1);
    ASSERT_EQ(seen().size(), 1U);
    EXPECT_EQ(seen()[0].viewerNumber, second->viewerNumber());
    // An unknown number is dropped even though the device has viewers.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), int32Field(0x40110163, 999)}), 1);
    EXPECT_EQ(seen().size(), 1U);
    // Without a number, group 0 and the display type choose; another server has no viewer.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3)}), 1);
    service.processImage(6, parsedMessage({int32Field(0x110003, 3)}), 1);
    ASSERT_EQ(seen().size(), 2U);
    EXPECT_EQ(seen()[1].viewerNumber, first->viewerNumber());
    // A group names the viewer of that group.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), int32Field(0x4011016A, 4)}), 1);
    ASSERT_EQ(seen().size(), 3U);
    EXPECT_EQ(seen()[2].viewerNumber, second->viewerNumber());
}

TEST_F(MediaServiceRouting, RecordedKindsChooseTheViewerOfTheirDisplayType)
{
    using namespace vexor::test::pictures;
    std::shared_ptr<TDeviceViewer> playback = start(5, 3, 2, 0, 1);
    std::shared_ptr<TDeviceViewer> edge = start(5, 3, 32, 0, 2);
    // The caller passes display type 2 both times. Kind 8 maps to 32 and leads to the edge viewer;
    // kind 7 maps to 2 and leads to the playback viewer.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), int32Field(0x40030003, 8)}, 0x40010137), 2);
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), int32Field(0x40030003, 7)}, 0x40010137), 2);
    const auto all = seen();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0].viewerNumber, edge->viewerNumber());
    EXPECT_EQ(all[0].displayType, 32U);
    EXPECT_EQ(all[1].viewerNumber, playback->viewerNumber());
    EXPECT_EQ(all[1].displayType, 2U);
    EXPECT_EQ(all[1].deviceId, 3);
}

// A whole encoded frame: its 12-byte header (type, flags, time) and a few payload bytes.
vexor::test::pictures::WireField mediaWholeFrame(uint16_t frameType)
{
    std::string bytes = vexor::test::pictures::valueBytes(frameType);
    // The type is written out so that the value takes two bytes. With 2 for the frame type and 8
    // for the time the header is 12 bytes; a plain 0 is an int and would make it longer.
    bytes += vexor::test::pictures::valueBytes(uint16_t{0});
    bytes += vexor::test::pictures::valueBytes(45000.5);
    bytes += "data";
    return {0x40010046, bytes};
}

TEST_F(MediaServiceRouting, RecordedNonJpegFramesAreKeptWhenTheStrandIsFullLiveOnesNever)
{
    using namespace vexor::test::pictures;
    std::shared_ptr<TDeviceViewer> playback = start(5, 3, 2, 0, 1);
    std::shared_ptr<TDeviceViewer> live = start(5, 3, 1, 0, 2);
    // Recorded, frame type 5: kept. The next one is recorded with type 0 and may be dropped, and
    // the live ones may be dropped even with type 5.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), mediaWholeFrame(5)}, 0x40010137), 2);
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), mediaWholeFrame(0)}, 0x40010137), 2);
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), mediaWholeFrame(5)}), 1);
    // Repeats the live picture at the most talkative log level used here, to show that logging
    // does not change how it is routed or marked.
    service.setLogLevel(3);
    service.processImage(5, parsedMessage({int32Field(0x110003, 3), mediaWholeFrame(5)}), 1);
    const auto all = seen();
    ASSERT_EQ(all.size(), 4U);
    EXPECT_EQ(all[0].keepWhenFull, 1);
    EXPECT_EQ(all[1].keepWhenFull, 0);
    EXPECT_EQ(all[2].keepWhenFull, 0);
    EXPECT_EQ(all[3].keepWhenFull, 0);
    EXPECT_EQ(all[3].viewerNumber, live->viewerNumber());
}

TEST_F(MediaServiceRouting, AReleasedViewerNoLongerReceivesPictures)
{
    using namespace vexor::test::pictures;
    std::shared_ptr<TDeviceViewer> viewer = start(5, 3, 1, 0, 1);
    viewer.reset();
    // The device is still known to the request service; what is missing is a registered viewer,
    // and the picture is dropped without reaching the old chain.
    service.processImage(5, parsedMessage({int32Field(0x110003, 3)}), 1);
    EXPECT_TRUE(seen().empty());
    EXPECT_FALSE(service.engineItem(5, 3, 0, 0, 1));
}

TEST_F(MediaServiceLog, PtzTextsAreVerbose)
{
    service.setLogLevel(2);
    // No viewer exists for the device in this test, so the text at level 3 does not depend on one.
    service.processPtz(5, 3, PtzPosition{1.0F, 2.0F, 3.0F});
    EXPECT_FALSE(sink->contains("processing ptz"));
    service.setLogLevel(3);
    service.processPtz(5, 3, PtzPosition{1.0F, 2.0F, 3.0F});
    EXPECT_TRUE(sink->contains(
        "debug", "MediaService: processing ptz serverId: 5, device 3, pan: 1.000000, tilt: 2.000000, zoom: 3.000000"));
}

// An implementation that keeps every default: the guards still work and collect nothing.
class MediaDefaultsService : public IMediaService {
public:
    // These overrides are the least a service has to supply to be created. Everything the tests
    // below call beyond them comes from the interface's own defaults.
    std::shared_ptr<TDeviceViewer> start(StreamRequest&) override { return {}; }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
};

// Counts the starts and ends of passes and keeps the last map it was given.
class MediaCountingService : public MediaDefaultsService {
public:
    void beginUpdate() override { ++begins; }
    void endUpdate(StreamRequestServerMap& servers) override
    {
        ++ends;
        // Copied because the map belongs to the pass that is ending; the test reads it after that
        // pass has gone.
        lastServers = servers;
    }
    int begins = 0;
    int ends = 0;
    StreamRequestServerMap lastServers;
};

TEST(MediaServiceGuards, DefaultsAreTheDocumentedOnes)
{
    MediaDefaultsService service;
    EXPECT_TRUE(service.loginFlag());
    EXPECT_FALSE(service.liftPrivacyMask());
    EXPECT_TRUE(service.viewers().empty());
    EXPECT_FALSE(service.engineItem(1, 1, 1, 0, 1));
    EXPECT_FALSE(service.playbackSynchronizer(0));
    // The update holds what viewers() returns when it begins, which is empty by default, and its
    // pass has no marked servers.
    auto update = service.sourceUpdate();
    EXPECT_TRUE(update->heldViewers().empty());
    EXPECT_TRUE(update->pass()->servers().empty());
}

// While one guard lives, asking for another returns a reference to the same pass. Begin is called
// for the first and end when the last reference goes, so nested callers need not know of each
// other.
TEST(MediaServiceGuards, NestedGuardsAreOnePassThatEndsWithTheOuterReference)
{
    MediaCountingService service;
    auto outer = service.sourceUpdate();
    auto inner = service.sourceUpdate();
    EXPECT_EQ(outer, inner);
    auto pass = service.streamRequestGuard();
    EXPECT_EQ(pass, outer->pass());
    // Marking returns the server's set of device ids, so a device can be added in the same
    // statement. The set arrives in endUpdate under key 5.
    pass->addServer(5).insert(3);
    pass.reset();
    inner.reset();
    EXPECT_EQ(service.begins, 1);
    // Two of the three references are gone and the pass is still open, because the outer update
    // holds it.
    EXPECT_EQ(service.ends, 0);
    outer.reset();
    EXPECT_EQ(service.ends, 1);
    ASSERT_EQ(service.lastServers.count(5), 1U);
    EXPECT_EQ(service.lastServers.at(5), std::set<int32_t>{3});

    // A new pass after the end starts again.
    service.streamRequestGuard().reset();
    EXPECT_EQ(service.begins, 2);
    EXPECT_EQ(service.ends, 2);
    // The second pass marked no server and ends with an empty map: nothing is carried over from
    // the first.
    EXPECT_TRUE(service.lastServers.empty());
}

}  // namespace
