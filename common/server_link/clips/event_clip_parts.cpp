/*
 * Stores downloaded clip data as part files and keeps the list of their paths up to date. A status
 * message fills in the part count and part index, which later decide the file that a whole part or
 * a chunk is written to; the server id is never read from a message, so the caller sets it
 * beforehand. A whole part opens, writes and closes its file in one call, while chunks keep the
 * file open in ClipChunkState from sequence 0 to the last chunk. The folder is created on first
 * use and shared by the whole process.
 */
#include "common/server_link/clips/event_clip_parts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_held_folders.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core::event_clip {

namespace {

constexpr uint32_t kClipPartUInt64 = 0x40110012;
constexpr uint32_t kClipPartUInt32 = 0x40110011;
constexpr uint32_t kClipPartInt32 = 0x40110005;
constexpr uint32_t kClipPartInt64 = 0x40110013;
constexpr uint32_t kClipPartByte = 0x40110002;
constexpr uint32_t kClipPartBlock = 0x001D0001;
// These two have the values of the "filenotfound" and "parseerror" rows in
// event_clip_messages.cpp, so resultText has a text for them.
constexpr int32_t kClipPartFileNotFound = -2;
constexpr int32_t kClipPartParseError = -12;

template <typename T>
int32_t clipPartValue(const network::TNVPacket& packet, uint32_t id, int32_t from, T& value)
{
    int32_t index = from;
    const network::NVItem* item = packet.findNextItem(id, index);
    if (item == nullptr) {
        return -1;
    }
    // A short item leaves value as it was, though its index is still returned.
    if (item->data != nullptr && item->size >= static_cast<int32_t>(sizeof(T))) {
        std::memcpy(&value, item->data, sizeof(T));
    }
    return index;
}

void clipPartRebuildList(ClipData& data)
{
    // data.partCount itself is not cut: a count of 250000 stays there while the list gets 100000
    // paths. A negative count gives an empty list.
    const int32_t count = std::clamp(data.partCount, 0, kMaxClipParts);
    data.partFiles.clear();
    data.partFiles.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        data.partFiles.push_back(clipPartFileName(data.serverId, data.clipId, i));
    }
}

// Truncating write, no link followed, readable by this user only; -1 on failure.
int clipPartOpen(const ClipData& data)
{
    // With an empty folder the path would begin at the root directory, "/VexorClip...", so nothing
    // is opened.
    if (clipPartFolder().empty()) {
        return -1;
    }
    const std::string path = clipPartFileName(data.serverId, data.clipId, data.partIndex);
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool clipPartWriteAll(int fd, const uint8_t* bytes, size_t length)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated. A length of 0 succeeds without a write.
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

ClipChunkState::~ClipChunkState()
{
    closeFile();
}

void ClipChunkState::closeFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Forgetting the number makes a second call harmless; the system may have given the same
        // number to another file by then.
        fd_ = -1;
    }
}

const std::string& clipPartFolder()
{
    static std::once_flag once;
    // Held for the life of the process and removed with it at a normal exit; what a killed process left
    // goes at the next start.
    static vexor::platform::HeldFolder folder;
    // Runs once even when several threads arrive together. A failure is not tried again, as the
    // lambda returns normally and call_once counts it as done.
    std::call_once(once, [] {
        if (const int error = vexor::platform::makeScratchFolder("clips", folder)) {
            logger::Logger::instance().errorf("Event clips: no private folder for part files: %s",
                                              std::strerror(error));
        }
    });
    return folder.path();
}

std::string clipPartFileName(uint64_t serverId, uint64_t clipId, int32_t index)
{
    // The underscore between the ids keeps names distinct: server 1 with clip 23 gives "1_23",
    // server 12 with clip 3 gives "12_3".
    return clipPartFolder() + "/VexorClip" + std::to_string(serverId) + "_" + std::to_string(clipId) + "_part" +
           std::to_string(index) + ".mp4";
}

void readDownloadStatus(const network::TNVPacket& packet, ClipData& data)
{
    clipPartValue(packet, kClipPartUInt64, 0, data.clipId);
    clipPartValue(packet, kClipPartInt32, 1, data.result);
    clipPartValue(packet, kClipPartUInt32, 2, data.partCount);
    // Count and index share one id, so this search starts at item 3 to get past the count in item
    // 2.
    clipPartValue(packet, kClipPartUInt32, 3, data.partIndex);
    clipPartRebuildList(data);
}

int32_t readClipPart(const network::TNVPacket& packet, ClipData& data)
{
    clipPartValue(packet, kClipPartUInt64, 0, data.clipId);
    int64_t size = 0;
    clipPartValue(packet, kClipPartInt64, 0, size);
    int32_t result = 0;
    clipPartValue(packet, kClipPartInt32, 0, result);
    // A message without a size, or with a result other than 0, leaves the part file untouched;
    // opening it would already empty it.
    if (size > 0 && result == 0) {
        const int fd = clipPartOpen(data);
        if (fd < 0) {
            result = kClipPartFileNotFound;
        } else {
            uint64_t remaining = static_cast<uint64_t>(size);
            int32_t index = 0;
            for (const network::NVItem* block = packet.findNextItem(kClipPartBlock, index);
                 block != nullptr && remaining > 0; ++index, block = packet.findNextItem(kClipPartBlock, index)) {
                // The last block is cut to what is left: with size 10 and blocks of 6 and 8 bytes,
                // 6 and then 4 bytes are written. A negative block size counts as 0.
                const size_t length = std::min<uint64_t>(remaining, static_cast<uint64_t>(std::max(block->size, 0)));
                if (!clipPartWriteAll(fd, block->data, length)) {
                    result = kClipPartParseError;
                    break;
                }
                remaining -= length;
            }
            // close can report an error of an earlier write, so it also decides the result,
            // without replacing an error already found.
            if (::close(fd) != 0 && result == 0) {
                result = kClipPartParseError;
            }
        }
    }
    clipPartRebuildList(data);
    return result;
}

int32_t readClipChunk(const network::TNVPacket& packet, ClipChunkState& state)
{
    uint64_t clipId = state.data.clipId;
    clipPartValue(packet, kClipPartUInt64, 0, clipId);
    uint32_t sequence = 0;
    clipPartValue(packet, kClipPartUInt32, 0, sequence);
    int64_t size = 0;
    clipPartValue(packet, kClipPartInt64, 0, size);
    int32_t result = 0;
    clipPartValue(packet, kClipPartInt32, 0, result);
    uint8_t last = 0;
    clipPartValue(packet, kClipPartByte, 0, last);

    // Checked before anything is opened or written, so that a refused chunk changes nothing.
    if (sequence != 0 && (!state.fileOpen() || sequence != state.lastSequence + 1)) {
        return kClipPartParseError;
    }
    const network::NVItem* block = nullptr;
    // Takes the first block that holds at least size bytes: with size 4096 and blocks of 100 and
    // 8192 bytes, the second is chosen and its first 4096 bytes are written.
    for (int32_t index = 0; (block = packet.findNextItem(kClipPartBlock, index)) != nullptr; ++index) {
        if (size >= 0 && block->size >= size) {
            break;
        }
    }
    if (block == nullptr || size < 0) {
        return kClipPartParseError;
    }
    // Set before the open, because clipPartOpen builds the file name from it.
    state.data.clipId = clipId;
    if (sequence == 0) {
        state.closeFile();
        state.fd_ = clipPartOpen(state.data);
        if (state.fd_ < 0) {
            return kClipPartFileNotFound;
        }
    }
    state.lastSequence = sequence;
    if (!clipPartWriteAll(state.fd_, block->data, static_cast<size_t>(size))) {
        // With the file closed, the next chunk is refused unless its sequence is 0, so writing
        // cannot go on behind a gap.
        state.closeFile();
        return kClipPartParseError;
    }
    // Assigned for each chunk written, so a download started again with sequence 0 clears the mark
    // of the one before.
    state.lastChunkArrived = last != 0;
    if (state.lastChunkArrived) {
        state.closeFile();
    }
    clipPartRebuildList(state.data);
    return 0;
}

}  // namespace vms_common::kova_core::event_clip
