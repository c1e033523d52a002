// The site's video tags as its recording server keeps them: the three tags and the progress sent to a client
// that asks, a tag's texts set and sent again, a tag released and its release sent, and a tag the site does not
// have left alone.
#include "tests/peers/demo_site/demo_site_video_tags.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

std::vector<TNVPacket> tagsTestAnswers(const NvRecordingServer& server, TNVPacket request)
{
    std::vector<TNVPacket> parsed;
    const NvRecordingServer::Responder responder = server.responderOf(request.commandId());
    if (!responder) {
        return parsed;
    }
    NvRecordingServer::ReceivedPacket received;
    received.command = request.commandId();
    received.bytes = NvRecordingServer::packetBytes(request);
    for (const NvRecordingServer::Answer& answer : responder(received)) {
        NvRecordingServer::ReceivedPacket back;
        back.bytes = answer.bytes;
        parsed.push_back(back.packet());
    }
    return parsed;
}

uint64_t tagsTestEight(const TNVPacket& packet, uint32_t id)
{
    const NVItem* item = packet.findItem(id);
    uint64_t value = 0;
    if (item != nullptr && item->size == 8) {
        std::memcpy(&value, item->data, 8);
    }
    return value;
}

std::vector<std::string> tagsTestTexts(const TNVPacket& packet, uint32_t id)
{
    std::vector<std::string> texts;
    for (const NVItem& item : packet.items()) {
        if (item.id == id) {
            texts.emplace_back(reinterpret_cast<const char*>(item.data));
        }
    }
    return texts;
}

TEST(DemoSiteVideoTags, ARequestGetsEveryTagInTheRecordingsAndTheFullProgress)
{
    NvRecordingServer server;
    const int64_t first = vexor::demo::demoFrameNow() - 3600 * 25;
    const vexor::demo::DemoVideoTags tags(server, 7300, first, nullptr);
    const std::vector<TNVPacket> answers = tagsTestAnswers(server, TNVPacket(0x40030107));
    ASSERT_EQ(answers.size(), 4u);
    std::vector<int32_t> devices;
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(answers[n].commandId(), 0x400102BFu);
        EXPECT_NE(tagsTestEight(answers[n], 0x40030183), 0u);
        EXPECT_EQ(tagsTestEight(answers[n], 0x401100F4), 7300u);
        int32_t device = 0;
        answers[n].getValue(0x40110151, device);
        devices.push_back(device);
        EXPECT_EQ(tagsTestTexts(answers[n], 0x00110006).size(), 1u) << "the comment";
        EXPECT_EQ(tagsTestTexts(answers[n], 0x4011000F).size(), 1u) << "the title";
        // Start, end and the tagged moment, inside the recordings.
        std::vector<double> times;
        for (const NVItem& item : answers[n].items()) {
            if (item.id == 0x00110004) {
                double time = 0;
                std::memcpy(&time, item.data, 8);
                times.push_back(time);
            }
        }
        ASSERT_EQ(times.size(), 3u);
        EXPECT_GT(times[0], vexor::demo::demoDayCountOfFrame(first));
        EXPECT_LT(times[0], times[1]);
        EXPECT_GT(times[2], times[0]);
        EXPECT_LT(times[2], times[1]);
        EXPECT_LT(times[1], vexor::demo::demoDayCountOfFrame(vexor::demo::demoFrameNow()));
    }
    EXPECT_EQ(devices, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(answers[3].commandId(), 0x400102C0u);
    int32_t progress = 0;
    answers[3].getValue(0x40110005, progress);
    EXPECT_EQ(progress, 100);
}

TEST(DemoSiteVideoTags, TextsAreSetAndAReleasedTagGoes)
{
    NvRecordingServer server;
    std::vector<std::pair<std::string, std::string>> changes;
    const vexor::demo::DemoVideoTags tags(
        server, 7300, vexor::demo::demoFrameNow() - 3600 * 25,
        [&](const std::string& kind, const std::string& text) { changes.emplace_back(kind, text); });
    const uint64_t id = tagsTestEight(tagsTestAnswers(server, TNVPacket(0x40030107)).at(1), 0x40030183);

    TNVPacket set(0x40030109);
    RecordingServerLink::addUInt64(set, 0x40030183, id);
    RecordingServerLink::addText(set, 0x00110006, "The courier again");
    RecordingServerLink::addText(set, 0x00110006, "Courier");
    const std::vector<TNVPacket> changed = tagsTestAnswers(server, set);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(tagsTestTexts(changed[0], 0x00110006), (std::vector<std::string>{"The courier again"}));
    EXPECT_EQ(tagsTestTexts(changed[0], 0x4011000F), (std::vector<std::string>{"Courier"}));
    EXPECT_EQ(tagsTestTexts(tagsTestAnswers(server, TNVPacket(0x40030107)).at(1), 0x4011000F),
              (std::vector<std::string>{"Courier"}))
        << "kept for the next request";

    TNVPacket release(0x40030108);
    RecordingServerLink::addUInt64(release, 0x40030183, id);
    const std::vector<TNVPacket> released = tagsTestAnswers(server, release);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].commandId(), 0x400102DFu);
    EXPECT_EQ(tagsTestEight(released[0], 0x40030183), id);
    EXPECT_EQ(tagsTestAnswers(server, TNVPacket(0x40030107)).size(), 3u) << "two tags and the progress";
    EXPECT_TRUE(tagsTestAnswers(server, release).empty()) << "a tag released once is gone";
    TNVPacket unknown(0x40030109);
    RecordingServerLink::addUInt64(unknown, 0x40030183, 999);
    RecordingServerLink::addText(unknown, 0x00110006, "a");
    RecordingServerLink::addText(unknown, 0x00110006, "b");
    EXPECT_TRUE(tagsTestAnswers(server, unknown).empty());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, "video tag");
    EXPECT_EQ(changes[1], (std::pair<std::string, std::string>{"video tag released", std::to_string(id)}));
}

}  // namespace
