/*
 * Answers three client commands from a small table of video tags held in memory. The constructor
 * fills the table and installs one responder for each command, and the destructor takes them out
 * again. A responder reads the id and texts from the packet, looks up or changes the table under
 * the mutex, and returns the packets to send back. The change callback runs after the lock is
 * given up. The table is shared between the object and its responders.
 */
#include "tests/peers/demo_site/demo_site_video_tags.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

constexpr uint32_t kTagsRequest = 0x40030107;
constexpr uint32_t kTagsRelease = 0x40030108;
constexpr uint32_t kTagsSetTexts = 0x40030109;
constexpr uint32_t kTagsRecord = 0x400102BF;
constexpr uint32_t kTagsProgress = 0x400102C0;
constexpr uint32_t kTagsReleased = 0x400102DF;
constexpr uint32_t kTagsIdField = 0x40030183;
constexpr uint32_t kTagsTextField = 0x00110006;
// Turns minutes into picture numbers when the tags are placed: one minute is 60 * 25 = 1500
// pictures.
constexpr int kTagsFramesPerSecond = 25;

// The tag's id is not held here, as it is the key of the map. Both frames are absolute picture
// numbers, already counted from the site's first one.
struct TagsTag {
    int32_t device = 0;
    std::string comment;
    std::string title;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
};

// Gives nothing unless the id field is present and exactly 8 bytes long, so the copy below fills
// the whole id and never reads past the field.
std::optional<uint64_t> tagsId(const TNVPacket& packet)
{
    const NVItem* item = packet.findItem(kTagsIdField);
    if (item == nullptr || item->data == nullptr || item->size != 8) {
        return std::nullopt;
    }
    uint64_t id = 0;
    std::memcpy(&id, item->data, sizeof id);
    return id;
}

// The texts of a packet's text fields, in order, each up to its zero.
std::vector<std::string> tagsTexts(const TNVPacket& packet)
{
    std::vector<std::string> texts;
    for (const NVItem& item : packet.items()) {
        if (item.id == kTagsTextField && item.data != nullptr) {
            const auto* text = reinterpret_cast<const char*>(item.data);
            // The field's size bounds the search, so a text that fills its field without a closing
            // zero is still read only to the field's end.
            texts.emplace_back(text, strnlen(text, static_cast<size_t>(item.size)));
        }
    }
    return texts;
}

// The three time fields carry the same field id, so only their order tells start, end and tagged
// moment apart. Keep the order of the calls.
std::vector<uint8_t> tagsRecord(uint64_t id, const TagsTag& tag, uint64_t serverId)
{
    TNVPacket packet(kTagsRecord);
    RecordingServerLink::addUInt64(packet, kTagsIdField, id);
    RecordingServerLink::addInt(packet, 0x40110005, 0);
    RecordingServerLink::addText(packet, kTagsTextField, tag.comment);
    RecordingServerLink::addText(packet, 0x4011000F, tag.title);
    RecordingServerLink::addUInt64(packet, 0x401100F4, serverId);
    RecordingServerLink::addInt(packet, 0x40110151, tag.device);
    RecordingServerLink::addDouble(packet, 0x00110004, demoDayCountOfFrame(tag.startFrame));
    RecordingServerLink::addDouble(packet, 0x00110004, demoDayCountOfFrame(tag.endFrame));
    // The tagged moment is the middle of the stretch: for tag 101, from firstFrame + 7500 to
    // firstFrame + 9000, it is firstFrame + 8250.
    RecordingServerLink::addDouble(packet, 0x00110004, demoDayCountOfFrame((tag.startFrame + tag.endFrame) / 2));
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

// Each responder holds a shared pointer to this, so the state lives as long as any responder does.
// The server id and the callback are set before the responders are installed and only read
// afterwards, which is why they need no lock.
struct DemoVideoTags::State {
    uint64_t serverId = 0;
    Changed onChanged;
    std::mutex mutex;
    std::map<uint64_t, TagsTag> tags;  // Guarded by mutex.
};

DemoVideoTags::DemoVideoTags(NvRecordingServer& server, uint64_t serverId, int64_t firstFrame, Changed onChanged)
    : server_(server), state_(std::make_shared<State>())
{
    state_->serverId = serverId;
    state_->onChanged = std::move(onChanged);
    const auto minutes = [firstFrame](int from) { return firstFrame + int64_t{from} * 60 * kTagsFramesPerSecond; };
    state_->tags = {{101, {1, "The corridor's first walker", "Corridor", minutes(5), minutes(6)}},
                    {102, {2, "The door opened by the courier", "Door", minutes(20), minutes(21)}},
                    {103, {4, "A car at the gate", "Gate", minutes(40), minutes(42)}}};
    server_.respond(kTagsRequest, [state = state_](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        std::lock_guard<std::mutex> lock(state->mutex);
        // The map is ordered by id, so the records leave as 101, 102, 103, with the progress
        // packet last. Once all tags are released, the progress packet is the whole answer.
        for (const auto& [id, tag] : state->tags) {
            answers.push_back({NvRecordingServer::Channel::Command, tagsRecord(id, tag, state->serverId)});
        }
        TNVPacket progress(kTagsProgress);
        RecordingServerLink::addInt(progress, 0x40110005, 100);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(progress)});
        return answers;
    });
    server_.respond(kTagsSetTexts, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        const TNVPacket packet = received.packet();
        const std::optional<uint64_t> id = tagsId(packet);
        const std::vector<std::string> texts = tagsTexts(packet);
        std::string told;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            const auto tag = id ? state->tags.find(*id) : state->tags.end();
            // A missing or unknown id, or fewer than two texts, changes nothing and is answered
            // with nothing. Texts after the second are ignored.
            if (tag == state->tags.end() || texts.size() < 2) {
                return answers;
            }
            tag->second.comment = texts[0];
            tag->second.title = texts[1];
            answers.push_back({NvRecordingServer::Channel::Command, tagsRecord(*id, tag->second, state->serverId)});
            told = std::to_string(*id) + "\n" + texts[0] + "\n" + texts[1];
        }
        // The mutex is not recursive, so a callback that led back to the tags while it was held
        // would lock it twice. The text was therefore put together inside the lock.
        if (state->onChanged) {
            state->onChanged("video tag", told);
        }
        return answers;
    });
    server_.respond(kTagsRelease, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        const std::optional<uint64_t> id = tagsId(received.packet());
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // The erase count tells a real release from a repeated one: releasing 102 a second
            // time sends no packet and calls no callback.
            if (!id || state->tags.erase(*id) == 0) {
                return answers;
            }
        }
        TNVPacket released(kTagsReleased);
        RecordingServerLink::addUInt64(released, kTagsIdField, *id);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(released)});
        if (state->onChanged) {
            state->onChanged("video tag released", std::to_string(*id));
        }
        return answers;
    });
}

// Uses the server through the stored reference, so the server must outlive this object.
DemoVideoTags::~DemoVideoTags()
{
    for (const uint32_t command : {kTagsRequest, kTagsSetTexts, kTagsRelease}) {
        server_.respond(command, nullptr);
    }
}

}  // namespace vexor::demo
