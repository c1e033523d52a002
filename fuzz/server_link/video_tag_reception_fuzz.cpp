// A recording server's video-tag message with any fields in any order, received by a session: the dates
// fill start, end and the tagged moment in that order (a later slot is never set while an earlier one is
// empty), and every date the record holds came from the message.
//
// Input: records of one selector byte (which of the message's field ids, or another id) and eight value
// bytes (the field's value; texts take the bytes up to the first zero).
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/link_records/messages/server_message_handler.h"
#include "common/media/tags/video_tag.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "fuzz/fuzz_check.h"
#include "tests/fakes/ignoring_server_message_handler.h"

namespace {

// Keeps the last tag the session handed on.
class TagReceptionFuzzSink : public vexor::fakes::IgnoringServerMessageHandler {
public:
    void handleVideoTag(uint64_t, vms_common::kova_storage::VideoTag& tag, int) override
    {
        received = true;
        start = tag.startTime.value();
        end = tag.endTime.value();
        tagged = tag.eventTime.value();
    }
    bool received = false;
    double start = 0;
    double end = 0;
    double tagged = 0;
};

struct TagReceptionFuzzSession {
    TagReceptionFuzzSession() : sink(std::make_shared<TagReceptionFuzzSink>())
    {
        subscription = fanOut.subscribe(sink);
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
    }
    std::shared_ptr<TagReceptionFuzzSink> sink;
    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription;
    vms_common::kova_core_client::TKovaServer session;
};

constexpr uint32_t kTagFuzzFields[] = {0x40030183, 0x40110005, 0x00110006, 0x401100F4,
                                       0x40110151, 0x4011000F, 0x00110004, 0x00110005};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static TagReceptionFuzzSession* fuzz = new TagReceptionFuzzSession();
    TNVPacket packet(0x400102BF);
    std::set<double> dates;
    for (size_t at = 0; at + 9 <= size; at += 9) {
        const uint8_t selector = data[at];
        const uint8_t* value = data + at + 1;
        const uint32_t id = selector < 16 ? kTagFuzzFields[selector % 8] : 0x40110000u + selector;
        if (id == 0x00110004) {
            double date = 0;
            std::memcpy(&date, value, 8);
            dates.insert(date);
            packet.addField(id, value, 8, NVKind::Field);
        } else if (id == 0x00110006 || id == 0x4011000F) {
            const std::string text(reinterpret_cast<const char*>(value),
                                   strnlen(reinterpret_cast<const char*>(value), 8));
            packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
        } else {
            packet.addField(id, value, selector % 2 == 0 ? 8 : 4, NVKind::Field);
        }
    }
    // Sent and read again as the session's connection reads a packet.
    packet.finish();
    auto bytes = makeOwnedNVStream();
    bytes->write(packet.stream()->memory(), static_cast<int>(packet.stream()->size()));
    TNVPacket received{NVStreamHandle()};
    if (!received.setStream(std::move(bytes))) {
        return 0;
    }
    fuzz->sink->received = false;
    fuzz->session.Dispatch().DispatchPacket(received);
    fuzzCheck(fuzz->sink->received);
    const TagReceptionFuzzSink& tag = *fuzz->sink;
    fuzzCheck(tag.end == 0 || tag.start != 0);
    fuzzCheck(tag.tagged == 0 || tag.end != 0);
    for (double held : {tag.start, tag.end, tag.tagged}) {
        fuzzCheck(held == 0 || held != held || dates.count(held) == 1);
    }
    return 0;
}
