#include "tests/peers/demo_site/demo_site_clips.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_control.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_clips.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerClips;
using vexor::test::ServerClip;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

constexpr uint32_t kClipsList = 0x4003011D;
constexpr uint32_t kClipsAdd = 0x4003011E;
constexpr uint32_t kClipsDownload = 0x4003011F;
constexpr uint32_t kClipsDelete = 0x40030121;
constexpr uint32_t kClipsUpdate = 0x40030122;
constexpr uint32_t kClipsDownloadChunked = 0x40030125;
constexpr uint32_t kClipsNextPart = 0x40030127;
constexpr uint32_t kClipsNextPartChunked = 0x40030128;
constexpr uint32_t kClipsGet = 0x4003012B;
constexpr uint32_t kClipsCancel = 0x4003012D;
constexpr uint32_t kClipsReplyAdd = 0x4004000C;
constexpr uint32_t kClipsReplyUpdate = 0x4004000E;
constexpr uint32_t kClipsReplyGet = 0x40040013;
constexpr uint32_t kClipsU64 = 0x40110012;
constexpr uint32_t kClipsU32 = 0x40110011;
constexpr uint32_t kClipsI32 = 0x40110005;
constexpr uint32_t kClipsByte = 0x40110002;
constexpr uint32_t kClipsDouble = 0x40110004;
constexpr uint32_t kClipsText = 0x4011000F;
constexpr uint32_t kClipsStatusBusy = 1;
constexpr uint32_t kClipsStatusFinished = 2;
constexpr uint32_t kClipsStatusAborted = 5;
constexpr int32_t kClipsNotFound = -1;
constexpr int32_t kClipsNoVideo = -3;
constexpr int32_t kClipsParseError = -12;
constexpr size_t kClipsMostClips = 100;

// Reads the items of a clip in their order from the item at `at` on, each of its own kind; false when one is
// missing or of another size.
class ClipsReader {
public:
    ClipsReader(const TNVPacket& packet, size_t at) : items_(packet.items()), at_(at) {}

    template <typename T>
    bool value(uint32_t id, T& member)
    {
        if (!ok_ || at_ >= items_.size() || items_[at_].id != id || items_[at_].data == nullptr ||
            items_[at_].size < static_cast<int32_t>(sizeof(T))) {
            ok_ = false;
            return false;
        }
        std::memcpy(&member, items_[at_].data, sizeof(T));
        ++at_;
        return true;
    }
    bool text(std::string& member)
    {
        if (!ok_ || at_ >= items_.size() || items_[at_].id != kClipsText || items_[at_].data == nullptr) {
            ok_ = false;
            return false;
        }
        const char* data = reinterpret_cast<const char*>(items_[at_].data);
        member.assign(data, strnlen(data, static_cast<size_t>(std::max(items_[at_].size, 0))));
        ++at_;
        return true;
    }
    bool ok() const { return ok_; }

private:
    const std::vector<NVItem>& items_;
    size_t at_;
    bool ok_ = true;
};

bool clipsRead(const TNVPacket& packet, ServerClip& clip)
{
    ClipsReader read(packet, 0);
    read.value(kClipsU64, clip.clipId);
    read.value(kClipsU64, clip.serverId);
    read.value(kClipsU32, clip.deviceId);
    read.value(kClipsDouble, clip.startDate);
    read.value(kClipsDouble, clip.endDate);
    read.text(clip.description);
    read.text(clip.storageLocation);
    read.value(kClipsU32, clip.serverValue1);
    read.value(kClipsU32, clip.serverValue2);
    read.value(kClipsU32, clip.status);
    read.value(kClipsU32, clip.progress);
    read.value(kClipsU64, clip.fileSize);
    read.value(kClipsI32, clip.errorCode);
    read.text(clip.uniqueId);
    read.value(kClipsByte, clip.liftPrivacyMask);
    read.value(kClipsByte, clip.serverFlag);
    read.text(clip.osmId);
    read.text(clip.serverText);
    return read.ok() && std::isfinite(clip.startDate) && std::isfinite(clip.endDate);
}

bool clipsId(const TNVPacket& packet, uint64_t& id)
{
    ClipsReader read(packet, 0);
    return read.value(kClipsU64, id);
}

// A clip as the site's log tells it: "clip 3, camera 2, 1712345678 s to 1712345688 s, <description>".
std::string clipsDescribe(const ServerClip& clip)
{
    const auto seconds = [](double dayCount) {
        return std::to_string(static_cast<long long>(std::floor(demoFrameOfDayCount(dayCount))) /
                              kDemoClockFramesPerSecond);
    };
    return "clip " + std::to_string(clip.clipId) + ", camera " + std::to_string(clip.deviceId) + ", " +
           seconds(clip.startDate) + " s to " + seconds(clip.endDate) + " s, " + clip.description;
}

// The MJPEG in an MP4 container, as it is: ffmpeg from an argument list, on files of the folder; empty
// when it fails.
std::string clipsInMp4(const std::string& folder, uint64_t clipId, const std::string& mjpeg)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    const std::string input = folder + "/clip-" + std::to_string(clipId) + ".mjpeg";
    const std::string output = folder + "/clip-" + std::to_string(clipId) + ".mp4";
    if (ffmpeg.empty()) {
        return std::string();
    }
    vexor::test::writeFile(input, mjpeg);
    if (vexor::test::readFile(input).size() != mjpeg.size()) {
        std::remove(input.c_str());
        return std::string();
    }
    std::vector<std::string> texts{
        ffmpeg, "-nostdin", "-v", "error", "-f", "mjpeg", "-framerate", std::to_string(kDemoClockFramesPerSecond),
        "-i",   input,      "-c", "copy",  "-f", "mp4",   "-y",         output};
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    posix_spawn_file_actions_destroy(&actions);
    std::string mp4 = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? vexor::test::readFile(output) : std::string();
    std::remove(input.c_str());
    std::remove(output.c_str());
    return mp4;
}

std::vector<NvRecordingServer::Answer> clipsOne(std::vector<uint8_t> bytes)
{
    std::vector<NvRecordingServer::Answer> answers;
    answers.push_back({NvRecordingServer::Channel::Command, std::move(bytes)});
    return answers;
}

}  // namespace

struct DemoClips::Clip {
    ServerClip record;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;  // the last picture plus one
    // The part each client downloads, by client number.
    std::map<uint32_t, uint32_t> downloading;
};

struct DemoClips::State {
    std::mutex mutex;
    DemoCameras* cameras = nullptr;  // Not owned.
    DemoReceivedLog* log = nullptr;  // Not owned.
    std::string folder;
    int64_t recordingStart = 0;
    uint64_t serverId = 0;
    uint64_t nextId = 1;
    std::map<uint64_t, Clip> clips;  // Guarded by mutex, as nextId.

    // The part: the camera's pictures of the part's moments, one after the other, in an MP4 file.
    std::string part(const Clip& clip, uint32_t index) const
    {
        const auto [from, to] = partFrames(clip.firstFrame, clip.lastFrame, index);
        std::string bytes;
        for (int64_t frame = from; frame < to; ++frame) {
            bytes += cameras->picture(static_cast<int>(clip.record.deviceId), frame);
        }
        return clipsInMp4(folder, clip.record.clipId, bytes);
    }

    // The download status and the part's chunks, or the part whole, for the client.
    std::vector<NvRecordingServer::Answer> sendPart(Clip& clip, uint32_t client, uint32_t index, bool chunked)
    {
        std::vector<NvRecordingServer::Answer> answers;
        const uint32_t parts = partCount(clip.firstFrame, clip.lastFrame);
        if (index >= parts) {
            clip.downloading.erase(client);
            answers.push_back({NvRecordingServer::Channel::Command,
                               RecordingServerClips::downloadStatus(clip.record.clipId, kClipsNotFound, parts, index)});
            return answers;
        }
        clip.downloading[client] = index;
        answers.push_back({NvRecordingServer::Channel::Command,
                           RecordingServerClips::downloadStatus(clip.record.clipId, 0, parts, index)});
        const std::string bytes = part(clip, index);
        if (bytes.empty()) {
            clip.downloading.erase(client);
            answers.back() = {NvRecordingServer::Channel::Command,
                              RecordingServerClips::downloadStatus(clip.record.clipId, -2, parts, index)};
            return answers;
        }
        if (!chunked) {
            std::vector<std::string> blocks;
            for (size_t at = 0; at < bytes.size(); at += kDemoClipChunkBytes) {
                blocks.push_back(bytes.substr(at, kDemoClipChunkBytes));
            }
            answers.push_back(
                {NvRecordingServer::Channel::Command, RecordingServerClips::wholePart(clip.record.clipId, 0, blocks)});
            return answers;
        }
        uint32_t sequence = 0;
        for (size_t at = 0; at < bytes.size() || sequence == 0; at += kDemoClipChunkBytes) {
            const bool last = at + kDemoClipChunkBytes >= bytes.size();
            answers.push_back(
                {NvRecordingServer::Channel::Command,
                 RecordingServerClips::chunk(clip.record.clipId, sequence++,
                                             bytes.substr(std::min(at, bytes.size()), kDemoClipChunkBytes), last)});
        }
        return answers;
    }
};

DemoClips::DemoClips(NvRecordingServer& server, DemoCameras& cameras, DemoReceivedLog& log, const std::string& folder,
                     int64_t firstFrame, uint64_t serverId)
    : state_(std::make_shared<State>()), server_(server)
{
    state_->cameras = &cameras;
    state_->log = &log;
    state_->folder = folder;
    state_->recordingStart = firstFrame;
    state_->serverId = serverId;
    std::weak_ptr<State> weak = state_;

    server_.respond(kClipsList, [weak](const NvRecordingServer::ReceivedPacket&) {
        const auto state = weak.lock();
        if (!state) {
            return std::vector<NvRecordingServer::Answer>();
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        std::vector<ServerClip> records;
        for (const auto& [id, clip] : state->clips) {
            records.push_back(clip.record);
        }
        return clipsOne(RecordingServerClips::listReply(records.size(), 0, records));
    });

    server_.respond(kClipsAdd, [weak](const NvRecordingServer::ReceivedPacket& received) {
        const auto state = weak.lock();
        if (!state) {
            return std::vector<NvRecordingServer::Answer>();
        }
        ServerClip clip;
        if (!clipsRead(received.packet(), clip)) {
            return clipsOne(RecordingServerClips::clipAndResult(kClipsReplyAdd, clip, kClipsParseError));
        }
        const int64_t now = demoFrameNow();
        const int64_t first = std::max(static_cast<int64_t>(std::ceil(demoFrameOfDayCount(clip.startDate) - 1e-3)),
                                       state->recordingStart);
        const int64_t last = std::min({static_cast<int64_t>(std::ceil(demoFrameOfDayCount(clip.endDate) - 1e-3)), now,
                                       first + int64_t(kDemoClipMostSeconds) * kDemoClockFramesPerSecond});
        if (clip.deviceId < 1 || clip.deviceId > 4 || last <= first) {
            clip.errorCode = kClipsNoVideo;
            return clipsOne(RecordingServerClips::clipAndResult(kClipsReplyAdd, clip, kClipsNoVideo));
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->clips.size() >= kClipsMostClips) {
            state->clips.erase(state->clips.begin());
        }
        Clip made;
        clip.clipId = state->nextId++;
        clip.serverId = state->serverId;
        clip.startDate = demoDayCountOfFrame(first);
        clip.endDate = demoDayCountOfFrame(last);
        clip.storageLocation = "demo";
        made.firstFrame = first;
        made.lastFrame = last;
        std::vector<NvRecordingServer::Answer> answers;
        clip.status = kClipsStatusBusy;
        clip.progress = 0;
        answers.push_back(
            {NvRecordingServer::Channel::Command, RecordingServerClips::clipAndResult(kClipsReplyAdd, clip, 0)});
        // Cut at once: the pictures are made as they are sent.
        clip.status = kClipsStatusFinished;
        clip.progress = 100;
        clip.fileSize = static_cast<uint64_t>(last - first) * state->cameras->typicalPictureSize();
        answers.push_back({NvRecordingServer::Channel::Command, RecordingServerClips::statusNotification(clip)});
        made.record = clip;
        state->clips[clip.clipId] = std::move(made);
        state->log->append("recording", kClipsAdd, "event clip added", clipsDescribe(clip));
        return answers;
    });

    server_.respond(kClipsUpdate, [weak](const NvRecordingServer::ReceivedPacket& received) {
        const auto state = weak.lock();
        ServerClip clip;
        if (!state || !clipsRead(received.packet(), clip)) {
            return clipsOne(RecordingServerClips::clipAndResult(kClipsReplyUpdate, clip, kClipsParseError));
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        const auto found = state->clips.find(clip.clipId);
        if (found == state->clips.end()) {
            return clipsOne(RecordingServerClips::clipAndResult(kClipsReplyUpdate, clip, kClipsNotFound));
        }
        // What a client may change: the description and the OSM; the rest stays the server's.
        found->second.record.description = clip.description;
        found->second.record.osmId = clip.osmId;
        found->second.record.liftPrivacyMask = clip.liftPrivacyMask;
        state->log->append("recording", kClipsUpdate, "event clip", clipsDescribe(found->second.record));
        return clipsOne(RecordingServerClips::clipAndResult(kClipsReplyUpdate, found->second.record, 0));
    });

    server_.respond(kClipsGet, [weak](const NvRecordingServer::ReceivedPacket& received) {
        const auto state = weak.lock();
        uint64_t id = 0;
        if (!state || !clipsId(received.packet(), id)) {
            return clipsOne(RecordingServerClips::resultAndClip(kClipsReplyGet, kClipsParseError, ServerClip()));
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        const auto found = state->clips.find(id);
        return found == state->clips.end()
                   ? clipsOne(RecordingServerClips::resultAndClip(kClipsReplyGet, kClipsNotFound, ServerClip()))
                   : clipsOne(RecordingServerClips::resultAndClip(kClipsReplyGet, 0, found->second.record));
    });

    server_.respond(kClipsDelete, [weak](const NvRecordingServer::ReceivedPacket& received) {
        const auto state = weak.lock();
        uint64_t id = 0;
        if (!state || !clipsId(received.packet(), id)) {
            return clipsOne(RecordingServerClips::deleteReply(id, kClipsParseError));
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        const bool found = state->clips.erase(id) != 0;
        state->log->append("recording", kClipsDelete, "event clip deleted",
                           "clip " + std::to_string(id) + (found ? "" : " (unknown)"));
        return clipsOne(RecordingServerClips::deleteReply(id, found ? 0 : kClipsNotFound));
    });

    server_.respond(kClipsCancel, [weak](const NvRecordingServer::ReceivedPacket& received) {
        const auto state = weak.lock();
        uint64_t id = 0;
        if (!state || !clipsId(received.packet(), id)) {
            return clipsOne(RecordingServerClips::cancelReply(kClipsParseError));
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        const auto found = state->clips.find(id);
        if (found == state->clips.end()) {
            return clipsOne(RecordingServerClips::cancelReply(kClipsNotFound));
        }
        // Clips are cut at once: one that is finished is no longer building.
        const bool building = found->second.record.status == kClipsStatusBusy;
        if (building) {
            found->second.record.status = kClipsStatusAborted;
        }
        return clipsOne(RecordingServerClips::cancelReply(building ? 0 : -15));
    });

    for (const bool chunked : {false, true}) {
        const uint32_t first = chunked ? kClipsDownloadChunked : kClipsDownload;
        const uint32_t next = chunked ? kClipsNextPartChunked : kClipsNextPart;
        for (const uint32_t command : {first, next}) {
            server_.respond(command, [weak, chunked, command,
                                      first](const NvRecordingServer::ReceivedPacket& received) {
                const auto state = weak.lock();
                uint64_t id = 0;
                if (!state || !clipsId(received.packet(), id)) {
                    return clipsOne(RecordingServerClips::downloadStatus(id, kClipsParseError, 0, 0));
                }
                std::lock_guard<std::mutex> lock(state->mutex);
                const auto found = state->clips.find(id);
                if (found == state->clips.end()) {
                    return clipsOne(RecordingServerClips::downloadStatus(id, kClipsNotFound, 0, 0));
                }
                Clip& clip = found->second;
                const auto part = clip.downloading.find(received.clientNumber);
                const uint32_t index = command == first ? 0 : (part == clip.downloading.end() ? 0 : part->second + 1);
                return state->sendPart(clip, received.clientNumber, index, chunked);
            });
        }
    }
}

DemoClips::~DemoClips()
{
    for (uint32_t command : {kClipsList, kClipsAdd, kClipsDownload, kClipsDelete, kClipsUpdate, kClipsDownloadChunked,
                             kClipsNextPart, kClipsNextPartChunked, kClipsGet, kClipsCancel}) {
        server_.respond(command, nullptr);
    }
}

std::pair<int64_t, int64_t> DemoClips::partFrames(int64_t firstFrame, int64_t lastFrame, uint32_t part)
{
    const int64_t length = int64_t(kDemoClipPartSeconds) * kDemoClockFramesPerSecond;
    const int64_t from = firstFrame + static_cast<int64_t>(part) * length;
    return {std::min(from, lastFrame), std::min(from + length, lastFrame)};
}

uint32_t DemoClips::partCount(int64_t firstFrame, int64_t lastFrame)
{
    const int64_t length = int64_t(kDemoClipPartSeconds) * kDemoClockFramesPerSecond;
    return lastFrame > firstFrame ? static_cast<uint32_t>((lastFrame - firstFrame + length - 1) / length) : 0;
}

}  // namespace vexor::demo
