// A recording server's video tags, their transfer's progress and released tags as a session receives
// them from the stand-in: the dates fill start, end and the tagged moment in that order, a date of 0
// leaves its slot to the next one, and progress and release messages count only with their own first field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/datetime/date_time.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using TagChannel = NvRecordingServer::Channel;

constexpr double kTagDay = 45413.0;  // 2024-05-01

std::string tagLocalText(double utc)
{
    return utc == 0 ? std::string() : kova::TDateTime(utc).utcToLocal().format("yyyy-mm-dd hh:nn:ss.zzz");
}

class VideoTagReception_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.answerStartupRequests();
        session = makeLinkSession(server);
        session->AddMessageHandler(
            std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(fanOut.get()));
        subscription = fanOut->subscribe(share);
        ASSERT_TRUE(loginLinkSession(*session));
    }
    void TearDown() override { session->Connection().Stop(); }
    // A tag message: id, title, comment, then the dates in order and the storage status.
    void pushTag(uint64_t id, const std::vector<double>& dates)
    {
        TNVPacket packet(0x400102BF);
        RecordingServerLink::addUInt64(packet, 0x40030183, id);
        RecordingServerLink::addText(packet, 0x4011000F, "Gate");
        RecordingServerLink::addText(packet, kNVTextFieldId, "left open");
        for (double date : dates) {
            RecordingServerLink::addDouble(packet, 0x00110004, date);
        }
        RecordingServerLink::addInt(packet, 0x00110005, 42);
        server.push(TagChannel::Command, NvRecordingServer::packetBytes(packet));
    }

    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    std::unique_ptr<vms_common::kova_core_client::ClientServerMessageHandler> fanOut =
        std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>();
    RecordingIdHandler handler;
    std::shared_ptr<RecordingIdHandler> share{&handler, [](RecordingIdHandler*) {}};
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription;
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
};

TEST_F(VideoTagReception_peer, DatesFillStartEndThenTheTaggedMoment)
{
    const double s = kTagDay + 10.0 / 24;
    const double e = kTagDay + 12.0 / 24;
    const double t = kTagDay + 11.0 / 24;
    struct DateCase {
        const char* what;
        std::vector<double> dates;
        double start;
        double end;
        double tagged;
    };
    const DateCase cases[] = {
        {"start, end, tagged", {s, e, t}, s, e, t},
        {"two dates", {s, e}, s, e, 0},
        {"a zero first", {0, s, e}, s, e, 0},
        {"a zero between", {s, 0, e, t}, s, e, t},
        {"one date", {s}, s, 0, 0},
    };
    uint64_t id = 1;
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.what);
        pushTag(id, c.dates);
        ASSERT_TRUE(handler.waitFor("tag", id));
        const auto tag = handler.calls("tag").back();
        EXPECT_EQ(tag.a, static_cast<int64_t>(id));
        EXPECT_EQ(tag.b, 42);
        // start | tagged | end | comment | title
        EXPECT_EQ(tag.text,
                  tagLocalText(c.start) + "|" + tagLocalText(c.tagged) + "|" + tagLocalText(c.end) + "|left open|Gate");
        ++id;
    }
}

TEST_F(VideoTagReception_peer, ProgressAndReleaseNeedTheirOwnFirstField)
{
    TNVPacket textFirst(0x400102C0);
    RecordingServerLink::addText(textFirst, kNVTextFieldId, "50");
    RecordingServerLink::addInt(textFirst, 0x40110005, 50);
    server.push(TagChannel::Command, NvRecordingServer::packetBytes(textFirst));
    TNVPacket progress(0x400102C0);
    RecordingServerLink::addInt(progress, 0x40110005, 100);
    server.push(TagChannel::Command, NvRecordingServer::packetBytes(progress));

    TNVPacket otherFirst(0x400102DF);
    RecordingServerLink::addInt(otherFirst, 0x40110005, 3);
    RecordingServerLink::addUInt64(otherFirst, 0x40030183, 9);
    server.push(TagChannel::Command, NvRecordingServer::packetBytes(otherFirst));
    TNVPacket released(0x400102DF);
    RecordingServerLink::addUInt64(released, 0x40030183, 10);
    server.push(TagChannel::Command, NvRecordingServer::packetBytes(released));

    // Messages are handled in order: once the valid ones arrived, the dropped ones were read before them.
    ASSERT_TRUE(handler.waitFor("tagReleased"));
    const auto progressCalls = handler.calls("tagProgress");
    ASSERT_EQ(progressCalls.size(), 1u);
    EXPECT_EQ(progressCalls[0].a, 100);
    const auto releasedCalls = handler.calls("tagReleased");
    ASSERT_EQ(releasedCalls.size(), 1u);
    EXPECT_EQ(releasedCalls[0].a, 10);
}

}  // namespace
