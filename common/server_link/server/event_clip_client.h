// The event clips of one recording-server session: requests go out through the session, replies come
// back through its command subscriptions. Each TKovaServer owns one (TKovaServer::EventClips()).
//
//   EventClipClient& clips = session.EventClips();
//   std::vector<ClipRequest> list;
//   ClipResult result = clips.getClips(list);          // waits up to the reply timeout (6000 ms)
//   TRyxMemoryStream path;
//   result = clips.downloadClip(42, path);             // chunks keep it alive while they keep coming
//
// A blocking operation subscribes its reply command for its own duration; a notification function set
// earlier for the same command is put back when it ends. Operations that wait for the same reply
// command take turns, so two callers cannot take each other's replies. The session's subscription lock
// is held while a reply handler runs and taken again when the operation unsubscribes, so no handler of a
// finished operation runs after it has returned.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/server_link/clips/event_clips.h"

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core_client {

class TKovaServer;

class EventClipClient : public kova_core::event_clip::IEventClips {
public:
    using ClipRequest = kova_core::event_clip::ClipRequest;
    using ClipData = kova_core::event_clip::ClipData;
    using ClipResult = kova_core::event_clip::ClipResult;

    static constexpr std::chrono::milliseconds kReplyTimeout{6000};

    // The server is not owned and outlives the client.
    explicit EventClipClient(TKovaServer* server);
    // Removes every subscription it made.
    ~EventClipClient() override;
    EventClipClient(const EventClipClient&) = delete;
    EventClipClient& operator=(const EventClipClient&) = delete;

    // For tests: the wait of every blocking operation, and the longest gap between chunks.
    void setReplyTimeout(std::chrono::milliseconds timeout);

    ClipResult getClips(std::vector<ClipRequest>& clips) override;
    ClipResult addClip(ClipRequest& clip, uint64_t& clipId) override;
    ClipResult updateClip(ClipRequest& clip) override;
    ClipResult deleteClip(uint64_t clipId) override;
    ClipResult downloadClip(uint64_t clipId, TRyxMemoryStream& path) override;
    ClipResult requestClipDownload(uint64_t clipId) override;
    ClipResult requestAddClip(const ClipRequest& clip) override;
    ClipResult requestDeleteClip(uint64_t clipId) override;
    ClipResult getClip(uint64_t clipId, ClipRequest& clip) override;
    ClipResult getClipSegment(uint64_t clipId, ClipRequest& clip, uint64_t segment) override;
    ClipResult cancelClipBuilding(uint64_t clipId) override;
    void setClipDataHandler(ClipDataFunction function) override;
    void setClipStatusHandler(ClipFunction function) override;
    void setClipAddedHandler(ClipFunction function) override;

private:
    enum class ChunkOutcome { NoClip, Refused, More, Complete };
    struct ChunkStep {
        ChunkOutcome outcome = ChunkOutcome::NoClip;
        int32_t code = 0;  // the refusal's code, or the clip's result
        std::unique_ptr<ClipData> data;
    };

    // Sends the request, waits for the reply command up to the timeout; read runs on the message thread
    // and returns the code. True in replied when a reply was read.
    ClipResult blocking(network::TNVPacket& request, uint32_t replyCommand,
                        const std::function<bool(const network::TNVPacket&, int32_t&)>& read);
    // A blocking operation whose reply carries a clip, read by `read`: into a fresh record, or, with
    // keepMissingItems, into a copy of the caller's clip. The caller's clip is replaced only when the
    // server answered, which answered (when given) tells.
    ClipResult exchangeClip(network::TNVPacket& request, uint32_t replyCommand, ClipRequest& clip,
                            bool keepMissingItems, int32_t (*read)(const network::TNVPacket&, ClipRequest&),
                            bool* answered = nullptr);
    void send(network::TNVPacket& packet);
    void sendDownloadRequest(uint64_t clipId);
    // The notification function of the command back in place, or the subscription removed.
    void restoreSubscription(uint32_t command);
    void installDataSubscription(uint32_t command);
    void installStatusSubscription();
    void installAddedSubscription();
    std::mutex& turnOf(uint32_t replyCommand);

    // Message-thread steps (under the session's subscription lock).
    void readStatus(const network::TNVPacket& packet);
    ChunkStep handleChunk(const network::TNVPacket& packet);
    // Forgets the clip's chunked download, closing its open part file.
    void abandonChunks(uint64_t clipId);
    void handleWholePart(const network::TNVPacket& packet);

    TKovaServer* const server_;  // Not owned.

    std::mutex settingsMutex_;
    // Guarded by settingsMutex_.
    std::chrono::milliseconds replyTimeout_ = kReplyTimeout;
    ClipDataFunction dataFunction_;
    ClipFunction statusFunction_;
    ClipFunction addedFunction_;

    std::mutex stateMutex_;
    // Guarded by stateMutex_.
    ClipData currentStatus_;
    std::unordered_map<uint64_t, std::unique_ptr<kova_core::event_clip::ClipChunkState>> chunkStates_;

    // One per reply command an operation waits for (a download counts as one).
    std::array<std::mutex, 8> turns_;
};

}  // namespace vms_common::kova_core_client
