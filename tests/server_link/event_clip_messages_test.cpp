/*
 * Checks the clip messages from both ends. A test fills a TNVPacket with the writers under test or
 * with raw items, calls finish, constructs a second packet from it and hands that one to a reader.
 * The sample clip and its comparison are shared, so a round trip and a list are judged by the same
 * eighteen fields. The last test needs no packet and looks at the texts made from status and error
 * codes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/clips/event_clip_messages.h"

namespace event_clip_messages_test {

namespace clips = vms_common::kova_core::event_clip;
using vms_common::network::TNVPacket;

// The numbers differ from one another when id is 42, so two swapped items show up. Several need
// their full type: deviceId is above the signed 32-bit range, fileSize above 32 bits, serverId
// uses the top bit, and errorCode is negative. The dates end in .25 and .5, which a double holds
// exactly.
clips::ClipRequest clipTestSample(uint64_t id)
{
    clips::ClipRequest clip;
    clip.clipId = id;
    clip.serverId = 0xFFFFFFFFFFFFFFF0ull;
    clip.deviceId = 4000000000u;
    clip.startDate = 45000.25;
    clip.endDate = 45000.5;
    clip.description = "Gate, east side";
    clip.storageLocation = "D:\\clips";
    clip.serverValue1 = 11;
    clip.serverValue2 = 22;
    clip.status = 2;
    clip.progress = 100;
    clip.fileSize = 5000000000ull;
    clip.errorCode = -7;
    clip.uniqueId = "{cfg-1}";
    clip.liftPrivacyMask = 1;
    clip.serverFlag = 0xAB;
    clip.osmId = "osm";
    clip.serverText = "server's own";
    return clip;
}

// Uses EXPECT rather than ASSERT, so one run reports all differing fields. A field added to
// ClipRequest goes unchecked until it is added both here and to clipTestSample.
void clipTestExpectEqual(const clips::ClipRequest& a, const clips::ClipRequest& b)
{
    EXPECT_EQ(a.clipId, b.clipId);
    EXPECT_EQ(a.serverId, b.serverId);
    EXPECT_EQ(a.deviceId, b.deviceId);
    EXPECT_EQ(a.startDate, b.startDate);
    EXPECT_EQ(a.endDate, b.endDate);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.storageLocation, b.storageLocation);
    EXPECT_EQ(a.serverValue1, b.serverValue1);
    EXPECT_EQ(a.serverValue2, b.serverValue2);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.fileSize, b.fileSize);
    EXPECT_EQ(a.errorCode, b.errorCode);
    EXPECT_EQ(a.uniqueId, b.uniqueId);
    EXPECT_EQ(a.liftPrivacyMask, b.liftPrivacyMask);
    EXPECT_EQ(a.serverFlag, b.serverFlag);
    EXPECT_EQ(a.osmId, b.osmId);
    EXPECT_EQ(a.serverText, b.serverText);
}

// The length 8 must match the uint64_t parameter, because the item's bytes are taken from the
// address of count.
void clipTestAddCount(TNVPacket& packet, uint64_t count)
{
    packet.addField(0x40110011, &count, 8, vms_common::network::Field);
}

// This item is separate from the clip's own errorCode, which writeClip sends as part of the clip;
// the readers must not mix up the two.
void clipTestAddResult(TNVPacket& packet, int32_t result)
{
    packet.addField(0x40110005, &result, 4, vms_common::network::Field);
}

TEST(EventClipMessages_parser, ClipRoundTripKeepsAllEighteenItems)
{
    const clips::ClipRequest sent = clipTestSample(42);
    TNVPacket request(clips::kCommandAddClip);
    clips::writeClip(request, sent);
    request.finish();
    const TNVPacket received(request);
    ASSERT_EQ(received.items().size(), 18u);
    clips::ClipRequest read;
    // The reader returns 17 for 18 items, which is the position of the last one counted from 0.
    EXPECT_EQ(clips::readClip(received, read), 17);
    clipTestExpectEqual(read, sent);
}

TEST(EventClipMessages_parser, ListReplies)
{
    // clipsRead is the smaller of count and clipsSent: a count of 4000000000 with 2 clips gives 2,
    // and a count of 1 with 3 clips gives 1. The count is therefore a limit, not a promise.
    struct Case {
        const char* name;
        uint64_t count;
        int clipsSent;
        size_t clipsRead;
    };
    const Case cases[] = {
        {"two", 2, 2, 2},
        {"none", 0, 0, 0},
        {"count above the clips sent", 4000000000ull, 2, 2},
        {"count below the clips sent", 1, 3, 1},
    };
    for (const Case& c : cases) {
        TNVPacket reply(clips::kReplyClipList);
        clipTestAddCount(reply, c.count);
        // The result lies between the count and the clips, and must be returned even when no clip
        // follows. The sample's own -7 would appear instead if the wrong item were read.
        clipTestAddResult(reply, -11);
        for (int i = 0; i < c.clipsSent; ++i) {
            clips::writeClip(reply, clipTestSample(100 + i));
        }
        reply.finish();
        const TNVPacket received(reply);
        std::vector<clips::ClipRequest> list;
        EXPECT_EQ(clips::readClipList(received, list), -11) << c.name;
        ASSERT_EQ(list.size(), c.clipsRead) << c.name;
        for (size_t i = 0; i < list.size(); ++i) {
            // The ids run 100, 101 and so on, so this also proves that the clips keep their order.
            clipTestExpectEqual(list[i], clipTestSample(100 + i));
        }
    }

    TNVPacket empty(clips::kReplyClipList);
    // A result of -3 is in the packet, yet 0 is expected, since reading ends at the missing count.
    clipTestAddResult(empty, -3);
    empty.finish();
    std::vector<clips::ClipRequest> list;
    EXPECT_EQ(clips::readClipList(TNVPacket(empty), list), 0) << "no count item: nothing read";
    EXPECT_TRUE(list.empty());
}

TEST(EventClipMessages_parser, ListOfClipsWithMissingItemsEnds)
{
    // Clips of only an id each: every other item is looked for from the start again, yet the reader
    // must still move on and stop.
    TNVPacket reply(clips::kReplyClipList);
    // The count claims a million clips against three ids, so the count alone cannot be what ends
    // the loop.
    clipTestAddCount(reply, 1000000);
    for (uint64_t id = 1; id <= 3; ++id) {
        reply.addField(0x40110012, &id, 8, vms_common::network::Field);
    }
    reply.finish();
    std::vector<clips::ClipRequest> list;
    clips::readClipList(TNVPacket(reply), list);
    // Just an upper bound is required: how many of the incomplete clips are kept is left open, and
    // so is the returned result.
    EXPECT_LE(list.size(), 3u);
}

TEST(EventClipMessages_parser, ResultBeforeOrAfterTheClip)
{
    TNVPacket clipThenResult(clips::kReplyAddClip);
    clips::writeClip(clipThenResult, clipTestSample(7));
    clipTestAddResult(clipThenResult, -5);
    clipThenResult.finish();
    clips::ClipRequest clip;
    EXPECT_EQ(clips::readClipAndResult(TNVPacket(clipThenResult), clip), -5) << "not the clip's own error item (-7)";
    EXPECT_EQ(clip.clipId, 7u);

    // The same two parts in the opposite order need the other reader; here the whole clip is
    // compared, to show that the leading result item did not shift its fields.
    TNVPacket resultThenClip(clips::kReplyGetClip);
    clipTestAddResult(resultThenClip, -1);
    clips::writeClip(resultThenClip, clipTestSample(8));
    resultThenClip.finish();
    clips::ClipRequest other;
    EXPECT_EQ(clips::readResultAndClip(TNVPacket(resultThenClip), other), -1);
    clipTestExpectEqual(other, clipTestSample(8));

    TNVPacket deleteReply(clips::kReplyDeleteClip);
    uint64_t id = 5;
    deleteReply.addField(0x40110012, &id, 8, vms_common::network::Field);
    clipTestAddResult(deleteReply, -4);
    deleteReply.finish();
    uint64_t readId = 0;
    EXPECT_EQ(clips::readDeleteReply(TNVPacket(deleteReply), readId), -4);
    EXPECT_EQ(readId, 5u);

    // A cancel reply without any item reads as 0.
    TNVPacket cancelReply(clips::kReplyCancelClip);
    cancelReply.finish();
    EXPECT_EQ(clips::readCancelReply(TNVPacket(cancelReply)), 0);
}

TEST(EventClipMessages, RequestsCarryTheClipId)
{
    // The packet starts with command 0, so the command id checked below must have been set by
    // writeSegmentRequest.
    TNVPacket request(0);
    clips::writeSegmentRequest(request, 42, 3);
    request.finish();
    const TNVPacket received(request);
    EXPECT_EQ(received.commandId(), clips::kCommandGetClipSegment);
    ASSERT_EQ(received.items().size(), 2u);
    uint64_t id = 0;
    // readDeleteReply serves here as a plain reader of the clip id. The request has no result
    // item, so the result reads as 0.
    EXPECT_EQ(clips::readDeleteReply(received, id), 0);
    EXPECT_EQ(id, 42u);
}

TEST(EventClipMessages, NamesAndTexts)
{
    clips::ClipRequest clip = clipTestSample(42);
    // The sample's serverId is 2^64 - 16 and must print as 18446744073709551600; a signed
    // conversion would print -16.
    clip.deviceId = 3;
    EXPECT_EQ(clips::statusText(clip),
              "Clip: 42, serverid: 18446744073709551600, device 3, status: finished, progress: "
              "100, size: 5000000000, error: nostoragelocation");
    // Codes without a name leave an empty text after their label, and the rest of the line keeps
    // its form.
    clip.status = 7;
    clip.errorCode = -20;
    EXPECT_EQ(clips::statusText(clip), "Clip: 42, serverid: 18446744073709551600, device 3, status: , progress: 100, "
                                       "size: 5000000000, error: ");
    EXPECT_STREQ(clips::statusName(5), "aborted");
    EXPECT_STREQ(clips::resultText(-4), "No response from server");
    // The same code can lack a text and still have a keyword: -15 gives an empty resultText but a
    // filled errorKeyword.
    EXPECT_STREQ(clips::resultText(-15), "");
    EXPECT_STREQ(clips::errorKeyword(-15), "clipisnotbuildingorpending");
    EXPECT_STREQ(clips::resultText(1), "");
}

}  // namespace event_clip_messages_test
