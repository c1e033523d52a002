// Any bytes as a packet a recording server sends about event clips: every clip reader, the list
// reader, and the whole-part and chunk writers of the part files must stay within the packet whatever
// its counts, sizes and sequences say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace clips = vms_common::kova_core::event_clip;
    using namespace vms_common::network;
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    std::vector<clips::ClipRequest> list;
    clips::readClipList(packet, list);
    clips::ClipRequest clip;
    clips::readClipAndResult(packet, clip);
    clips::readResultAndClip(packet, clip);
    uint64_t id = 0;
    clips::readDeleteReply(packet, id);
    clips::readCancelReply(packet);
    size_t total = clips::statusText(clip).size() + list.size();

    // Writes go to one part file in the private folder: a fixed clip id keeps the fuzzer from filling it.
    clips::ClipData whole;
    clips::readDownloadStatus(packet, whole);
    whole.clipId = 1;
    whole.partIndex = 0;
    clips::readClipPart(packet, whole);
    static clips::ClipChunkState chunks;
    chunks.data.clipId = 1;
    chunks.data.partIndex = 0;
    clips::readClipChunk(packet, chunks);
    total += whole.partFiles.size() + chunks.data.partFiles.size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
