// Downloaded event clip data: the part files "VexorClip<server>_<clip>_part<n>.mp4", written from whole parts
// (0x4004000B) or from chunks (0x40040010), and the download status (0x40040012) that announces the
// part count and index. The files lie in a folder of this process's own (a held scratch folder in the
// user's runtime folder, platform_held_folders.h) and are opened without following links, so another
// user can neither plant a link there nor read the clips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core::event_clip {

// Parts a clip may announce; a larger count from a server is cut to this, so that a bad figure cannot
// make the part list take all memory.
constexpr int32_t kMaxClipParts = 100000;

// One downloaded clip.
struct ClipData {
    uint64_t clipId = 0;
    // The recording server the clip comes from; names its part files with the clip id.
    uint64_t serverId = 0;
    int32_t result = 0;
    // One path per part, indexes 0 to partCount - 1, rebuilt after every message written.
    std::vector<std::string> partFiles;
    int32_t partCount = 0;
    int32_t partIndex = 0;
};

// A clip received in chunks: ClipData and the chunk sequence. Closes its open file when destroyed or
// abandoned.
class ClipChunkState {
public:
    ClipChunkState() = default;
    ~ClipChunkState();
    ClipChunkState(const ClipChunkState&) = delete;
    ClipChunkState& operator=(const ClipChunkState&) = delete;

    ClipData data;
    uint32_t lastSequence = 0;
    bool lastChunkArrived = false;
    bool fileOpen() const { return fd_ >= 0; }
    // The download ended before its last chunk: the part file written so far is closed.
    void abandon() { closeFile(); }

private:
    friend int32_t readClipChunk(const network::TNVPacket& packet, ClipChunkState& state);
    void closeFile();

    int fd_ = -1;
};

// The process's private part folder; empty when it cannot be created (the error is logged once).
const std::string& clipPartFolder();
// The folder, "/VexorClip", the server id, "_", the clip id, "_part", the index, ".mp4". Clip ids are
// numbered by each recording server, so two servers' clip 42 are two clips: the server keeps their parts
// apart.
std::string clipPartFileName(uint64_t serverId, uint64_t clipId, int32_t index);

// 0x40040012: clip id, result, part count and part index into data (the part list is rebuilt).
void readDownloadStatus(const network::TNVPacket& packet, ClipData& data);
// 0x4004000B: with a size and result 0, writes the part of data.partIndex (up to size bytes from the
// data blocks, in order). Returns the message's result, -2 when the part file cannot be opened, -12 when
// it cannot be written whole. The part list is rebuilt in every case.
int32_t readClipPart(const network::TNVPacket& packet, ClipData& data);
// 0x40040010: sequence 0 starts the part file of data.partIndex; any other sequence must follow the
// last one. Returns 0 when the chunk was written, -12 when it is refused (out of order, no open file, no
// block of the announced size, a failed write) and -2 when the part file cannot be opened. A refused
// chunk changes nothing; a failed write closes the file.
int32_t readClipChunk(const network::TNVPacket& packet, ClipChunkState& state);

}  // namespace vms_common::kova_core::event_clip
