// Event clips of a session against the recording-server stand-in, which answers from its own thread
// while the session's packet thread runs the reply handlers: blocking operations, fire-and-forget
// requests, downloads in whole parts and in chunks, notifications and their return after an operation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/peers/recording_server_clips.h"
#include "tests/server_link/client_test_support.h"

namespace event_clip_client_test {

using namespace vexor::test;
namespace clips = vms_common::kova_core::event_clip;
using vms_common::kova_core_client::EventClipClient;
using vms_common::kova_core_client::TKovaServer;
using Channel = NvRecordingServer::Channel;

// Read in binary, so the bytes come back unchanged. A file that is missing or cannot be opened
// gives an empty text, like an empty file, so a comparison with the expected bytes fails instead
// of throwing.
std::string clipTestFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Takes the whole content whatever the stream's position. The length is passed along, so the text
// needs no terminating zero, and an empty stream's memory is not touched.
std::string clipTestStreamText(TRyxMemoryStream& stream)
{
    return stream.size() == 0 ? std::string() : std::string(stream.memory(), static_cast<size_t>(stream.size()));
}

// Fills all 18 fields that clipTestExpectEqual compares with something other than zero or an empty
// text, so a field lost on the way shows. The server id and the file size of 5,000,000,000 do not
// fit in 32 bits, and the error code is negative, so a narrowed or unsigned read shows as well.
ServerClip clipTestServerClip(uint64_t id)
{
    ServerClip clip;
    clip.clipId = id;
    clip.serverId = 0x1122334455667788ULL;
    clip.deviceId = 12;
    // The fractions .25 and .5 are exact in binary, so the dates can be compared for equality
    // after the round trip.
    clip.startDate = 45000.25;
    clip.endDate = 45000.5;
    clip.description = "Gate at night";
    clip.storageLocation = "/clips/a";
    clip.serverValue1 = 0xDEADBEEF;
    clip.serverValue2 = 3;
    clip.status = 2;
    clip.progress = 100;
    clip.fileSize = 5000000000ULL;
    clip.errorCode = -3;
    clip.uniqueId = "cfg-9";
    clip.liftPrivacyMask = 1;
    clip.serverFlag = 0x7F;
    clip.osmId = "osm-4";
    clip.serverText = "kept as is";
    return clip;
}

// Uses EXPECT throughout, so one run reports all differing fields and not just the first. A field
// added to the clip has to be added here and in clipTestServerClip.
void clipTestExpectEqual(const clips::ClipRequest& got, const ServerClip& want)
{
    EXPECT_EQ(got.clipId, want.clipId);
    EXPECT_EQ(got.serverId, want.serverId);
    EXPECT_EQ(got.deviceId, want.deviceId);
    EXPECT_EQ(got.startDate, want.startDate);
    EXPECT_EQ(got.endDate, want.endDate);
    EXPECT_EQ(got.description, want.description);
    EXPECT_EQ(got.storageLocation, want.storageLocation);
    EXPECT_EQ(got.serverValue1, want.serverValue1);
    EXPECT_EQ(got.serverValue2, want.serverValue2);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.progress, want.progress);
    EXPECT_EQ(got.fileSize, want.fileSize);
    EXPECT_EQ(got.errorCode, want.errorCode);
    EXPECT_EQ(got.uniqueId, want.uniqueId);
    EXPECT_EQ(got.liftPrivacyMask, want.liftPrivacyMask);
    EXPECT_EQ(got.serverFlag, want.serverFlag);
    EXPECT_EQ(got.osmId, want.osmId);
    EXPECT_EQ(got.serverText, want.serverText);
}

// A logged-in session at its own stand-in; with chunked, the stand-in has announced "chunked_clip" and
// the session has taken it in.
class ClipLinkFixture {
public:
    explicit ClipLinkFixture(bool chunked = false) : server(linkServerOptions())
    {
        session = makeLinkSession(server);
        if (!loginLinkSession(*session)) {
            ADD_FAILURE() << "no login at the stand-in";
            return;
        }
        if (chunked) {
            server.push(Channel::Command, RecordingServerClips::chunkedFeature());
            // Whether the session has taken the feature in is read from its set itself: a later reply's
            // arrival did not always mean it (seen on a loaded machine).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Looks every 5 ms and gives up after 30 seconds, so a missing feature fails the test
            // instead of hanging it.
            while (!session->Lists().serverFeatures.contains("chunked_clip") &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The loop ends either way, by arrival or by deadline, so the set is asked once more
            // to tell which it was.
            if (!session->Lists().serverFeatures.contains("chunked_clip")) {
                ADD_FAILURE() << "the feature did not arrive";
            }
        }
    }
    ~ClipLinkFixture() { session->Connection().Stop(); }

    EventClipClient& clips() { return session->EventClips(); }

    NvRecordingServer server;
    std::unique_ptr<TKovaServer> session;
};

TEST(EventClipClient_peer, AddClipSendsTheEighteenItemsAndTakesTheRepliedClip)
{
    ClipLinkFixture link;
    const ServerClip replied = clipTestServerClip(77);
    // The answer has to be registered before the call, because addClip blocks until the reply is
    // there or the timeout has passed.
    link.server.on(clips::kCommandAddClip, {{RecordingServerClips::clipAndResult(0x4004000C, replied, 0)}});

    // The request's values differ from those of the reply, so the comparison after the call can
    // succeed only if the reply has overwritten the caller's clip.
    clips::ClipRequest clip;
    clip.deviceId = 4;
    clip.description = "Door";
    clip.serverValue1 = 99;
    uint64_t clipId = 0;
    const clips::ClipResult result = link.clips().addClip(clip, clipId);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.text, "Ok");
    EXPECT_EQ(clipId, 77u);
    clipTestExpectEqual(clip, replied);

    // No wait is needed: the reply has come, so the request must have arrived before it.
    const auto requests = link.server.received(clips::kCommandAddClip);
    ASSERT_EQ(requests.size(), 1u);
    const vms_common::network::TNVPacket request = requests[0].packet();
    ASSERT_EQ(request.items().size(), 18u);
    std::string description;
    // The returned 5 and 2 equal the places, counted from 0, of description and deviceId in the
    // order in which clipTestServerClip sets its fields. The checks therefore cover the position
    // of the items as well as their values.
    EXPECT_EQ(request.getString(0x4011000F, description), 5);
    EXPECT_EQ(description, "Door");
    uint32_t deviceId = 0;
    EXPECT_EQ(request.getValue(0x40110011, deviceId), 2);
    EXPECT_EQ(deviceId, 4u);
}

// The count is what the reply claims, clipsSent what really follows it. The number expected is the
// smaller of the two: a claim of 4,000,000,000 with one clip gives one, and a claim of 1 with two
// clips gives one.
struct ClipListCase {
    const char* name;
    uint64_t count;
    int32_t result;
    size_t clipsSent;
    size_t clipsExpected;
    const char* text;
};

class EventClipListTest_peer : public ::testing::TestWithParam<ClipListCase> {};

TEST_P(EventClipListTest_peer, ListReplyAppendsTheClipsAndGivesTheResultText)
{
    const ClipListCase& c = GetParam();
    ClipLinkFixture link;
    std::vector<ServerClip> sent;
    for (size_t i = 0; i < c.clipsSent; ++i) {
        sent.push_back(clipTestServerClip(100 + i));
    }
    // The result goes into the reply beside the clips and does not decide whether they are read:
    // the case with -14 still expects one clip in the list.
    link.server.on(clips::kCommandListClips, {{RecordingServerClips::listReply(c.count, c.result, sent)}});

    std::vector<clips::ClipRequest> list(1);  // the caller's earlier entry stays in front
    const clips::ClipResult result = link.clips().getClips(list);
    EXPECT_EQ(result.code, c.result);
    EXPECT_EQ(result.text, c.text);
    // An ASSERT, because the loop below indexes the list and must not run on a shorter one.
    ASSERT_EQ(list.size(), 1 + c.clipsExpected);
    for (size_t i = 0; i < c.clipsExpected; ++i) {
        clipTestExpectEqual(list[1 + i], sent[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventClipListTest_peer,
                         ::testing::Values(ClipListCase{"two", 2, 0, 2, 2, "Ok"},
                                           ClipListCase{"none", 0, -11, 0, 0, "Database offline"},
                                           // A count beyond what follows reads what is there.
                                           ClipListCase{"countTooLarge", 4000000000ULL, 0, 1, 1, "Ok"},
                                           ClipListCase{"countTooSmall", 1, -14, 2, 1, "Not enough storage space"}),
                         [](const ::testing::TestParamInfo<ClipListCase>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the cases and made of letters and digits only.
                             return std::string(info.param.name);
                         });

TEST(EventClipClient_peer, DeleteReplyForAnotherClipIsNotTakenForTheAnswer)
{
    ClipLinkFixture link;
    // The first call has to run into the timeout, so it is shortened to keep the test quick.
    link.clips().setReplyTimeout(std::chrono::milliseconds(300));
    link.server.on(clips::kCommandDeleteClip, {{RecordingServerClips::deleteReply(6, 0)}});
    const clips::ClipResult other = link.clips().deleteClip(5);
    EXPECT_EQ(other.code, -4);
    EXPECT_EQ(other.text, "No response from server");

    // Now both replies come for one request. Taking the first by mistake would give code 0, while
    // the reply for clip 5 gives -1, so the code shows which of them was used.
    link.server.on(clips::kCommandDeleteClip,
                   {{RecordingServerClips::deleteReply(6, 0), RecordingServerClips::deleteReply(5, -1)}});
    const clips::ClipResult own = link.clips().deleteClip(5);
    EXPECT_EQ(own.code, -1);
    EXPECT_EQ(own.text, "Clip not found");
}

TEST(EventClipClient_peer, WithoutReplyTheArgumentsStayAsTheyWere)
{
    ClipLinkFixture link;
    link.clips().setReplyTimeout(std::chrono::milliseconds(200));
    // Set only after the fixture has logged in, since the login itself needs answers.
    link.server.setSilent(true);

    clips::ClipRequest clip;
    clip.clipId = 31;
    clip.description = "keep me";
    uint64_t clipId = 5;
    // Each of the five blocking calls in this test runs into the timeout, so together they take
    // about a second. On -4 a call must leave the caller's variables alone: clipId stays 5, not 0.
    EXPECT_EQ(link.clips().addClip(clip, clipId).code, -4);
    EXPECT_EQ(clipId, 5u);
    EXPECT_EQ(clip.description, "keep me");
    EXPECT_EQ(link.clips().updateClip(clip).code, -4);
    EXPECT_EQ(clip.clipId, 31u);
    EXPECT_EQ(clip.description, "keep me");
    EXPECT_EQ(link.clips().getClip(31, clip).code, -4);
    EXPECT_EQ(clip.description, "keep me");
    // Two entries go in and two must remain, so a call without reply neither clears the caller's
    // list nor adds to it.
    std::vector<clips::ClipRequest> list(2);
    EXPECT_EQ(link.clips().getClips(list).code, -4);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(link.clips().cancelClipBuilding(31).text, "No response from server");
}

TEST(EventClipClient_peer, GetClipAndSegmentReadResultThenClip)
{
    ClipLinkFixture link;
    const ServerClip replied = clipTestServerClip(8);
    // These replies carry the result before the clip, the other way round from the reply to
    // addClip. Both results are negative and the clip is still expected to be filled in, so an
    // error code must not stop the reading.
    link.server.on(clips::kCommandGetClip, {{RecordingServerClips::resultAndClip(0x40040013, -5, replied)}});
    link.server.on(clips::kCommandGetClipSegment, {{RecordingServerClips::resultAndClip(0x40040014, -13, replied)}});
    clips::ClipRequest clip;
    const clips::ClipResult got = link.clips().getClip(8, clip);
    EXPECT_EQ(got.text, "Clip is pending or busy");
    clipTestExpectEqual(clip, replied);
    clips::ClipRequest segment;
    EXPECT_EQ(link.clips().getClipSegment(8, segment, 3).text, "Clip Segment Not Found");
    EXPECT_EQ(segment.description, replied.description);

    const auto requests = link.server.received(clips::kCommandGetClipSegment);
    ASSERT_EQ(requests.size(), 1u);
    const vms_common::network::TNVPacket request = requests[0].packet();
    ASSERT_EQ(request.items().size(), 2u);
    uint64_t values[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Copied with memcpy, because the item's bytes need not be aligned for a 64-bit read. The
        // clip id comes first and the segment second, both eight bytes wide.
        std::memcpy(&values[i], request.items()[static_cast<size_t>(i)].data, 8);
    }
    EXPECT_EQ(values[0], 8u);
    EXPECT_EQ(values[1], 3u);
}

TEST(EventClipClient_peer, FireAndForgetRequestsGiveZeroAndNoText)
{
    ClipLinkFixture link;
    clips::ClipRequest clip;
    clip.description = "later";
    const clips::ClipResult added = link.clips().requestAddClip(clip);
    EXPECT_EQ(added.code, 0);
    EXPECT_EQ(added.text, "");
    EXPECT_EQ(link.clips().requestDeleteClip(9).text, "");
    EXPECT_EQ(link.clips().requestClipDownload(9).code, 0);
    EXPECT_EQ(receivedAfterWait(link.server, clips::kCommandAddClip).size(), 1u);
    EXPECT_EQ(receivedAfterWait(link.server, clips::kCommandDeleteClip).size(), 1u);
    // No "chunked_clip" announced: the whole-part request.
    EXPECT_EQ(receivedAfterWait(link.server, clips::kCommandDownloadClip).size(), 1u);
}

TEST(EventClipClient_peer, WholePartDownloadHandsOutPartZerosPath)
{
    ClipLinkFixture link;
    // The part comes in two pieces, which must end up joined in one file: "abcd" and "efg" give
    // "abcdefg".
    link.server.on(clips::kCommandDownloadClip, {{RecordingServerClips::downloadStatus(42, 0, 1, 0),
                                                  RecordingServerClips::wholePart(42, 0, {"abcd", "efg"})}});
    // Receives the path of the part file as text, not the clip's bytes. Its position must be back
    // at 0, so that a caller can read the path without seeking.
    TRyxMemoryStream path;
    const clips::ClipResult result = link.clips().downloadClip(42, path);
    EXPECT_EQ(result.code, 0);
    const std::string file = clipTestStreamText(path);
    EXPECT_EQ(file, clips::clipPartFileName(link.session->ServerId(), 42, 0));
    EXPECT_EQ(path.position(), 0u);
    EXPECT_EQ(clipTestFile(file), "abcdefg");
}

TEST(EventClipClient_peer, WholePartWithoutStatusStillNamesItsFile)
{
    ClipLinkFixture link;
    // Nothing has told the session how many parts there are; a single whole part must then
    // complete the download by itself.
    link.server.on(clips::kCommandDownloadClip, {{RecordingServerClips::wholePart(43, 0, {"xyz"})}});
    TRyxMemoryStream path;
    EXPECT_EQ(link.clips().downloadClip(43, path).code, 0);
    EXPECT_EQ(clipTestFile(clipTestStreamText(path)), "xyz");
}

TEST(EventClipClient_peer, ChunkedDownloadOverTwoPartsAsksForTheNextPart)
{
    ClipLinkFixture link(true);
    // Part 0 of two arrives in chunks 0 and 1, the second marked as the last, and "p0a" and "p0b"
    // join to "p0ap0b". The end of the part, not of the clip, is what makes the session ask for
    // the next one.
    link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::downloadStatus(50, 0, 2, 0),
                                                         RecordingServerClips::chunk(50, 0, "p0a", false),
                                                         RecordingServerClips::chunk(50, 1, "p0b", true)}});
    // Chunk numbers start again at 0 in the new part. Part 1 is the last of two, so no further
    // request may follow, and the count below must be exactly one.
    link.server.on(clips::kCommandNextPartChunked, {{RecordingServerClips::downloadStatus(50, 0, 2, 1),
                                                     RecordingServerClips::chunk(50, 0, "p1", true)}});
    TRyxMemoryStream path;
    const clips::ClipResult result = link.clips().downloadClip(50, path);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.text, "Ok");
    const uint64_t server = link.session->ServerId();
    // The caller is given the path of part 0 only; the path of part 1 is worked out from the
    // server, clip and part numbers.
    EXPECT_EQ(clipTestStreamText(path), clips::clipPartFileName(server, 50, 0));
    EXPECT_EQ(clipTestFile(clips::clipPartFileName(server, 50, 0)), "p0ap0b");
    EXPECT_EQ(clipTestFile(clips::clipPartFileName(server, 50, 1)), "p1");
    EXPECT_EQ(link.server.received(clips::kCommandNextPartChunked).size(), 1u);
    // With the feature announced, the whole-part request must not be sent as well.
    EXPECT_TRUE(link.server.received(clips::kCommandDownloadClip).empty());
}

TEST(EventClipClient_peer, ChunksEachWithinTheTimeoutCompleteALongerDownload)
{
    ClipLinkFixture link(true);
    // Gaps of 400 ms against a timeout of 1 s: a loaded machine may add 600 ms to a gap before it tells.
    const auto timeout = std::chrono::milliseconds(1000);
    link.clips().setReplyTimeout(timeout);
    // downloadClip blocks the test's thread, so the chunks have to be pushed from another. A
    // failed ASSERT in here ends only this thread's function; the download would then run into its
    // own timeout.
    std::thread server([&] {
        ASSERT_TRUE(link.server.waitForPacket(clips::kCommandDownloadClipChunked, 5s));
        link.server.push(Channel::Command, RecordingServerClips::downloadStatus(60, 0, 1, 0));
        const char* pieces[] = {"one", "two", "three"};
        for (uint32_t i = 0; i < 3; ++i) {
            // The gap the test is about: each under the timeout, all three together over it.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Only the third chunk is marked as last, so the download cannot end before all three
            // pauses, 1200 ms in all, have passed.
            link.server.push(Channel::Command, RecordingServerClips::chunk(60, i, pieces[i], i == 2));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    TRyxMemoryStream path;
    const clips::ClipResult result = link.clips().downloadClip(60, path);
    const auto took = std::chrono::steady_clock::now() - start;
    server.join();
    EXPECT_EQ(result.code, 0);
    // Having taken longer than the timeout and still succeeded, the call must have started its
    // wait anew with the chunks that came in.
    EXPECT_GT(took, timeout);
    EXPECT_EQ(clipTestFile(clipTestStreamText(path)), "onetwothree");
}

TEST(EventClipClient_peer, ChunksThatStopEndTheDownloadWithNoResponse)
{
    ClipLinkFixture link(true);
    link.clips().setReplyTimeout(std::chrono::milliseconds(300));
    // The chunk is not marked as the last and nothing follows it. Data has arrived, but the result
    // is still -4 and the caller gets no path to the unfinished file.
    link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::chunk(61, 0, "only", false)}});
    TRyxMemoryStream path;
    EXPECT_EQ(link.clips().downloadClip(61, path).code, -4);
    EXPECT_EQ(path.size(), 0u);
}

// The descriptors of this process open on files of the clip-part folder, read from /proc/self/fd.
int clipTestOpenParts()
{
    // The slash at the end matters: it leaves out the descriptor of the folder itself and folders
    // whose names merely begin the same way.
    const std::string folder = clips::clipPartFolder() + "/";
    int open = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed by another thread between the listing and this read. With the
        // error code such an entry is skipped, where the other form of the call would throw.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        // rfind with position 0 tests only the beginning of the text, so this asks whether the
        // target starts with the folder.
        if (!error && target.string().rfind(folder, 0) == 0) {
            ++open;
        }
    }
    return open;
}

// A download whose chunks stop ends with "no response"; the part written so far must not stay open until
// the session goes (one descriptor per abandoned download).
TEST(EventClipClient_peer, AbandonedChunkedDownloadsCloseTheirPartFiles)
{
    ClipLinkFixture link(true);
    link.clips().setReplyTimeout(std::chrono::milliseconds(300));
    // The folder is made (and held by a descriptor of its own) at its first use.
    ASSERT_FALSE(clips::clipPartFolder().empty());
    constexpr uint64_t firstClip = 1100;
    for (uint64_t clip = firstClip; clip < firstClip + 10; ++clip) {
        // Registered anew in each round, because the reply must carry the id that is being asked
        // for. The chunk is not the last, so each download opens its part and then waits out the
        // 300 ms; the ten rounds take about three seconds.
        link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::chunk(clip, 0, "begun", false)}});
        TRyxMemoryStream path;
        EXPECT_EQ(link.clips().downloadClip(clip, path).code, -4) << clip;
    }
    // Only the part files count: the session's own descriptors (connections, timers) come and go with the
    // link under load.
    EXPECT_EQ(clipTestOpenParts(), 0);
    // The downloads did get as far as their first chunk: its bytes are in the part file.
    EXPECT_EQ(clipTestFile(clips::clipPartFileName(link.session->ServerId(), firstClip + 9, 0)), "begun");
}

// Two recording servers number their clips apart, so both may have a clip 42: each download keeps its own
// part file, whole parts and chunks alike.
TEST(EventClipClient_peer, ClipsOfOneIdFromTwoServersKeepTheirOwnParts)
{
    // Both ways of downloading write under names made from server, clip and part, so both are
    // tried with the same clip id.
    for (const bool chunked : {false, true}) {
        ClipLinkFixture first(chunked);
        ClipLinkFixture second(chunked);
        // Set by hand after the login, so the two sessions are sure to have different ids,
        // whatever the login gave them. The id goes into the part's file name and, in decimal,
        // into the bytes: 0x1001 is 4097 and 0x2002 is 8194.
        first.session->serverId = 0x1001;
        second.session->serverId = 0x2002;
        std::vector<std::string> paths;
        for (ClipLinkFixture* link : {&first, &second}) {
            const std::string bytes = "of server " + std::to_string(link->session->ServerId());
            if (chunked) {
                link->server.on(clips::kCommandDownloadClipChunked,
                                {{RecordingServerClips::downloadStatus(42, 0, 1, 0),
                                  RecordingServerClips::chunk(42, 0, bytes, true)}});
            } else {
                link->server.on(clips::kCommandDownloadClip, {{RecordingServerClips::downloadStatus(42, 0, 1, 0),
                                                               RecordingServerClips::wholePart(42, 0, {bytes})}});
            }
            TRyxMemoryStream path;
            ASSERT_EQ(link->clips().downloadClip(42, path).code, 0) << chunked;
            paths.push_back(clipTestStreamText(path));
        }
        // Both files are read only after both downloads have finished. Had the second written over
        // the first, the contents would show it even if the paths looked right.
        ASSERT_NE(paths[0], paths[1]) << chunked;
        EXPECT_EQ(clipTestFile(paths[0]), "of server 4097") << chunked;
        EXPECT_EQ(clipTestFile(paths[1]), "of server 8194") << chunked;
    }
}

TEST(EventClipClient_peer, StatusWithAnErrorEndsTheDownloadAtOnce)
{
    ClipLinkFixture link(true);
    // The status carries result -1 and no parts, so there is nothing left to wait for.
    link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::downloadStatus(62, -1, 0, 0)}});
    const auto start = std::chrono::steady_clock::now();
    TRyxMemoryStream path;
    const clips::ClipResult result = link.clips().downloadClip(62, path);
    // The timeout is left at its default of six seconds, so three seconds tell an answer taken at
    // once from a wait that ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.text, "Clip not found");
    EXPECT_EQ(path.size(), 0u);
}

TEST(EventClipClient_peer, ChunkOutOfOrderEndsTheDownloadWithParseError)
{
    ClipLinkFixture link(true);
    // Chunk 2 follows chunk 0 while 1 is due. Although it is marked as the last, the download must
    // end with -12 and no path, not with a file that lacks its middle.
    link.server.on(clips::kCommandDownloadClipChunked,
                   {{RecordingServerClips::chunk(63, 0, "a", false), RecordingServerClips::chunk(63, 2, "c", true)}});
    TRyxMemoryStream path;
    const clips::ClipResult result = link.clips().downloadClip(63, path);
    EXPECT_EQ(result.code, -12);
    EXPECT_EQ(result.text, "Parse error");
    EXPECT_EQ(path.size(), 0u);
}

TEST(EventClipClient_peer, NotificationFunctionsAreBackAfterBlockingOperations)
{
    ClipLinkFixture link;
    // The notification functions run on the session's packet thread while the test's thread reads
    // the lists, so both sides take this mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint64_t> parts;
    std::vector<uint64_t> added;
    link.clips().setClipDataHandler([&](std::unique_ptr<clips::ClipData> data) {
        std::lock_guard<std::mutex> lock(mutex);
        parts.push_back(data->clipId);
        changed.notify_all();
    });
    link.clips().setClipAddedHandler([&](clips::ClipRequest& clip) {
        std::lock_guard<std::mutex> lock(mutex);
        added.push_back(clip.clipId);
        changed.notify_all();
    });

    // A whole part and an added clip are the very packets the two functions listen for. While a
    // blocking operation waits for such a reply, it must go to the operation and not to the
    // function.
    link.server.on(clips::kCommandDownloadClip, {{RecordingServerClips::wholePart(70, 0, {"a"})}});
    TRyxMemoryStream path;
    ASSERT_EQ(link.clips().downloadClip(70, path).code, 0);
    link.server.on(clips::kCommandAddClip,
                   {{RecordingServerClips::clipAndResult(0x4004000C, clipTestServerClip(71), 0)}});
    clips::ClipRequest clip;
    uint64_t clipId = 0;
    ASSERT_EQ(link.clips().addClip(clip, clipId).code, 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(parts.empty());  // the operations' own replies are theirs
        EXPECT_TRUE(added.empty());
    }

    // Nobody has asked for these two, so they must reach the functions again. That shows the
    // operations put the functions back when they ended.
    link.server.push(Channel::Command, RecordingServerClips::wholePart(72, 0, {"b"}));
    link.server.push(Channel::Command, RecordingServerClips::clipAndResult(0x4004000C, clipTestServerClip(73), 0));
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked under the lock before any waiting, so notifications that arrived
    // earlier are not missed. Both lists must be filled, as the two pushes come one after the
    // other.
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !parts.empty() && !added.empty(); }));
    // Compared as whole lists: 72 and 73 alone, without the 70 and 71 that belonged to the
    // blocking operations.
    EXPECT_EQ(parts, std::vector<uint64_t>{72});
    EXPECT_EQ(added, std::vector<uint64_t>{73});
}

TEST(EventClipClient_peer, ClipDataFunctionGetsChunkedClipsAfterAllParts)
{
    ClipLinkFixture link(true);
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<clips::ClipData> delivered;
    link.clips().setClipDataHandler([&](std::unique_ptr<clips::ClipData> data) {
        std::lock_guard<std::mutex> lock(mutex);
        // The function owns the data it is given; moving it out keeps it for the checks after the
        // function has returned.
        delivered = std::move(data);
        changed.notify_all();
    });
    // The first part is complete with its single chunk, but the status announces two. Calling the
    // function now would give it one file only, so the session has to fetch part 1 first, without
    // a blocked caller to drive it.
    link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::downloadStatus(80, 0, 2, 0),
                                                         RecordingServerClips::chunk(80, 0, "x", true)}});
    link.server.on(clips::kCommandNextPartChunked, {{RecordingServerClips::downloadStatus(80, 0, 2, 1),
                                                     RecordingServerClips::chunk(80, 0, "y", true)}});
    EXPECT_EQ(link.clips().requestClipDownload(80).code, 0);
    std::unique_lock<std::mutex> lock(mutex);
    // The mutex stays locked from here to the end of the test, so the delivered data cannot be
    // replaced while it is checked.
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return delivered != nullptr; }));
    EXPECT_EQ(delivered->clipId, 80u);
    EXPECT_EQ(delivered->serverId, link.session->ServerId());
    // The files are in the order of the parts, so index 1 holds the "y" of the second.
    ASSERT_EQ(delivered->partFiles.size(), 2u);
    EXPECT_EQ(clipTestFile(delivered->partFiles[1]), "y");
}

TEST(EventClipClient_peer, StatusNotificationReachesTheStatusFunction)
{
    ClipLinkFixture link;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<clips::ClipRequest> seen;
    link.clips().setClipStatusHandler([&](clips::ClipRequest& clip) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(clip);
        changed.notify_all();
    });
    const ServerClip clip = clipTestServerClip(90);
    link.server.push(Channel::Command, RecordingServerClips::statusNotification(clip));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !seen.empty(); }));
        clipTestExpectEqual(seen.front(), clip);
        // The text turns values of clipTestServerClip into words: status 2 becomes "finished" and
        // error -3 "novideodata". The server id 0x1122334455667788 is written in decimal.
        EXPECT_EQ(clips::statusText(seen.front()),
                  "Clip: 90, serverid: 1234605616436508552, device 12, status: finished, progress: 100, size: "
                  "5000000000, error: novideodata");
    }
    // An empty function stops the notification; a later one starts it again.
    link.clips().setClipStatusHandler(nullptr);
    link.server.push(Channel::Command, RecordingServerClips::statusNotification(clipTestServerClip(91)));
    // The cancel serves only as a marker. Its reply is sent after the notification for clip 91 on
    // the same channel, so no pause is needed before checking that clip 91 was not recorded.
    link.server.on(clips::kCommandCancelClip, {{RecordingServerClips::cancelReply(0)}});
    link.clips().cancelClipBuilding(1);  // the notification before it has been handled by now
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(EventClipClient_peer_slow, NoReplyTakesTheFullSixSeconds)
{
    ClipLinkFixture link;
    link.server.setSilent(true);
    std::vector<clips::ClipRequest> list;
    // No setReplyTimeout here: the test measures the default. It must not end before 6000 ms, and
    // the upper limit leaves three seconds for a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    const clips::ClipResult result = link.clips().getClips(list);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.code, -4);
    EXPECT_EQ(result.text, "No response from server");
    EXPECT_TRUE(list.empty());
    EXPECT_GE(took, std::chrono::milliseconds(6000));
    EXPECT_LT(took, std::chrono::milliseconds(9000));
}

// Two callers run blocking operations on one session while the stand-in answers and pushes status
// notifications; run under the thread sanitizer. Each reply handler writes into its caller's stack, so a
// handler that ran after its operation returned would show up there.
TEST(EventClipClientThreads_peer, TwoCallersWithNotificationsArriving)
{
    ClipLinkFixture link(true);
    // The three answers stay the same for all rounds and fit what the threads ask for: two clips
    // in the list, clip 5 deleted, clip 6 in a single chunk.
    link.server.on(clips::kCommandListClips,
                   {{RecordingServerClips::listReply(2, 0, {clipTestServerClip(1), clipTestServerClip(2)})}});
    link.server.on(clips::kCommandDeleteClip, {{RecordingServerClips::deleteReply(5, 0)}});
    link.server.on(clips::kCommandDownloadClipChunked, {{RecordingServerClips::downloadStatus(6, 0, 1, 0),
                                                         RecordingServerClips::chunk(6, 0, "abc", true)}});
    std::atomic<int> statusSeen{0};
    // Counted with an atomic, since the function runs on the session's packet thread while the
    // test's thread reads the number at the end.
    link.clips().setClipStatusHandler([&](clips::ClipRequest&) { ++statusSeen; });
    link.server.pushEvery(Channel::Command, RecordingServerClips::statusNotification(clipTestServerClip(3)),
                          std::chrono::milliseconds(2), 200);

    constexpr int kRounds = 40;
    // The callers only count what went wrong; the expectation is made once, after both have been
    // joined.
    std::atomic<int> failures{0};
    std::thread first([&] {
        for (int i = 0; i < kRounds; ++i) {
            // A fresh list in each round, because getClips appends: a list kept from round to
            // round would hold four clips after the second and fail the size check.
            std::vector<clips::ClipRequest> list;
            if (link.clips().getClips(list).code != 0 || list.size() != 2) {
                ++failures;
            }
        }
    });
    // Runs 80 operations, a delete and a download in each of its 40 rounds, against the 40 lists
    // of the other thread, so different kinds of operation meet on the one session.
    std::thread second([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (link.clips().deleteClip(5).code != 0) {
                ++failures;
            }
            TRyxMemoryStream path;
            if (link.clips().downloadClip(6, path).code != 0 || path.size() == 0) {
                ++failures;
            }
        }
    });
    first.join();
    second.join();
    link.server.stopPushing();
    EXPECT_EQ(failures.load(), 0);
    // Without at least one notification handled, the run would not have shown operations and
    // notifications working side by side.
    EXPECT_GT(statusSeen.load(), 0);
}

}  // namespace event_clip_client_test
