/*
 * Turns event clip calls into packets on a recording-server session and turns the replies back
 * into clip records and codes. A calling thread subscribes a handler, sends its request and sleeps
 * on a condition variable; the handler decodes the reply on the message thread and wakes it.
 * Lists, edits and deletions go through blocking, while a download collects status, whole-part and
 * chunk messages. currentStatus_ and chunkStates_ are shared between a waiting download and the
 * standing notification handlers, so both kinds of handler use readStatus and handleChunk.
 * settingsMutex_ and stateMutex_ are held only for short steps, not across a subscription, a send
 * or a notification function.
 */
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <utility>

#include "common/base/streams/memory_stream.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"

namespace vms_common::kova_core_client {

namespace event_clip = kova_core::event_clip;
using network::TNVPacket;

namespace {

constexpr uint32_t kClipClientIdField = 0x40110012;
constexpr uint32_t kClipClientResultField = 0x40110005;
constexpr const char* kClipClientChunkedFeature = "chunked_clip";
// Only a key for turnOf: downloadClip waits for three different messages, so it has no single
// reply command to take turns on.
constexpr uint32_t kClipClientDownloadTurn = 0x4004000B;

// Pairs the code with its text, so callers of the blocking operations get both from one place.
event_clip::ClipResult clipClientResult(int32_t code)
{
    return {code, event_clip::resultText(code)};
}

// The first clip id of the message; false when it has none.
bool clipClientFirstId(const TNVPacket& packet, uint64_t& clipId)
{
    int32_t index = 0;
    const network::NVItem* item = packet.findNextItem(kClipClientIdField, index);
    // At least 8 bytes are required and only the first 8 are used: a 4-byte item is refused, a
    // 12-byte item passes. clipId stays untouched on failure.
    if (item == nullptr || item->data == nullptr || item->size < 8) {
        return false;
    }
    std::memcpy(&clipId, item->data, sizeof(clipId));
    return true;
}

// A record whose part list always names part 0: a server that announced no part count (or none yet)
// still sent one part.
void clipClientAtLeastOnePart(event_clip::ClipData& data)
{
    // Without this a count of 0 would stay 0 in the record; 0 becomes 1, while 3 stays 3.
    data.partCount = std::max(data.partCount, 1);
}

}  // namespace

EventClipClient::EventClipClient(TKovaServer* server) : server_(server)
{
}

EventClipClient::~EventClipClient()
{
    // These are the commands that can carry a standing handler, and those handlers hold this
    // object's pointer. The reply commands of the other blocking operations are unsubscribed when
    // each operation ends. The session's dispatch must still exist here.
    for (uint32_t command : {event_clip::kMessageClipStatus, event_clip::kMessageClipPart, event_clip::kReplyAddClip,
                             event_clip::kMessageClipChunk, event_clip::kMessageDownloadStatus}) {
        server_->Dispatch().Unsubscribe(command);
    }
}

void EventClipClient::setReplyTimeout(std::chrono::milliseconds timeout)
{
    // An operation copies the timeout when it starts, so a change applies from the next operation
    // on and does not shorten or extend a wait in progress.
    std::lock_guard<std::mutex> lock(settingsMutex_);
    replyTimeout_ = timeout;
}

std::mutex& EventClipClient::turnOf(uint32_t replyCommand)
{
    // Maps a reply command to its mutex. Two deletions wait for each other, but a deletion and an
    // update can run at the same time. A new blocking operation with its own reply command needs
    // its own case and a larger turns_, or it shares the last mutex with whatever else falls to
    // the default.
    switch (replyCommand) {
    case event_clip::kReplyClipList:
        return turns_[0];
    case event_clip::kReplyAddClip:
        return turns_[1];
    case event_clip::kReplyDeleteClip:
        return turns_[2];
    case event_clip::kReplyUpdateClip:
        return turns_[3];
    case event_clip::kReplyGetClip:
        return turns_[4];
    case event_clip::kReplyGetClipSegment:
        return turns_[5];
    case event_clip::kReplyCancelClip:
        return turns_[6];
    default:
        return turns_[7];
    }
}

void EventClipClient::send(TNVPacket& packet)
{
    server_->Connection().SendPacket(&packet);
}

void EventClipClient::sendDownloadRequest(uint64_t clipId)
{
    // The command depends on the features the server listed. downloadClip subscribes both whole
    // parts and chunks, so it does not need to know which command was picked here.
    const uint32_t command = server_->Lists().serverFeatures.contains(kClipClientChunkedFeature)
                                 ? event_clip::kCommandDownloadClipChunked
                                 : event_clip::kCommandDownloadClip;
    TNVPacket request(command);
    event_clip::writeClipIdRequest(request, command, clipId);
    send(request);
}

event_clip::ClipResult EventClipClient::blocking(TNVPacket& request, uint32_t replyCommand,
                                                 const std::function<bool(const TNVPacket&, int32_t&)>& read)
{
    // Held until the method returns, through the restored subscription as well: the next caller
    // with the same reply command subscribes only after this one's handler is gone.
    std::lock_guard<std::mutex> turn(turnOf(replyCommand));
    std::chrono::milliseconds timeout;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        timeout = replyTimeout_;
    }
    std::mutex mutex;
    std::condition_variable signalled;
    bool replied = false;
    // The code the caller gets if no accepted reply arrives before the timeout.
    int32_t code = event_clip::kResultNoResponse;
    // Subscribed before the request is sent, so even an immediate reply finds its handler. The
    // handler refers to local variables of this call, which is why it must be removed before the
    // method returns.
    server_->Dispatch().Subscribe(replyCommand, [&](const TNVPacket& reply) {
        int32_t readCode = 0;
        // A reply that read turns down neither wakes the caller nor restarts its timeout; the wait
        // goes on for a matching one.
        if (!read(reply, readCode)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            code = readCode;
            replied = true;
        }
        signalled.notify_all();
    });
    send(request);
    {
        // The lock's scope ends before the subscription is restored. A running handler holds the
        // session's subscription lock and wants this mutex; restoring wants the subscription lock.
        // Holding both in opposite orders would deadlock.
        std::unique_lock<std::mutex> lock(mutex);
        signalled.wait_for(lock, timeout, [&] { return replied; });
    }
    // After this no reply handler of this operation runs any more.
    restoreSubscription(replyCommand);
    std::lock_guard<std::mutex> lock(mutex);
    return clipClientResult(code);
}

event_clip::ClipResult EventClipClient::getClips(std::vector<ClipRequest>& clips)
{
    std::vector<ClipRequest> received;
    bool replied = false;
    TNVPacket request(event_clip::kCommandListClips);
    event_clip::ClipResult result =
        blocking(request, event_clip::kReplyClipList, [&](const TNVPacket& reply, int32_t& code) {
            // A second reply can still arrive before the handler is removed. Starting empty keeps
            // its clips from being added to those of the first.
            received.clear();
            code = event_clip::readClipList(reply, received);
            replied = true;
            return true;
        });
    // Read without a lock because blocking has already removed the handler that writes these
    // variables. The received clips are appended, so entries the caller already had in the list
    // stay.
    if (replied) {
        clips.insert(clips.end(), std::make_move_iterator(received.begin()), std::make_move_iterator(received.end()));
    }
    return result;
}

event_clip::ClipResult EventClipClient::exchangeClip(TNVPacket& request, uint32_t replyCommand, ClipRequest& clip,
                                                     bool keepMissingItems,
                                                     int32_t (*read)(const TNVPacket&, ClipRequest&), bool* answered)
{
    ClipRequest received;
    bool replied = false;
    event_clip::ClipResult result = blocking(request, replyCommand, [&](const TNVPacket& reply, int32_t& code) {
        // Each reply starts from a new base, so a second one does not build on the first. With
        // keepMissingItems the base is the caller's clip: an item absent from the reply keeps the
        // caller's value, where a fresh record would show its default.
        received = keepMissingItems ? clip : ClipRequest();
        code = read(reply, received);
        replied = true;
        return true;
    });
    // The caller's clip stays as it was unless the server answered.
    if (replied) {
        clip = std::move(received);
    }
    if (answered) {
        *answered = replied;
    }
    return result;
}

event_clip::ClipResult EventClipClient::addClip(ClipRequest& clip, uint64_t& clipId)
{
    TNVPacket request(event_clip::kCommandAddClip);
    event_clip::writeClip(request, clip);
    bool answered = false;
    // Passes false for keepMissingItems: the caller's clip becomes what the server answered, and
    // fields the reply lacks go back to their defaults.
    const event_clip::ClipResult result =
        exchangeClip(request, event_clip::kReplyAddClip, clip, false, &event_clip::readClipAndResult, &answered);
    // An answer with an error code gets here too, so a changed clipId alone does not mean the clip
    // was added; the returned code tells. Without an answer clipId keeps its value.
    if (answered) {
        clipId = clip.clipId;
    }
    return result;
}

event_clip::ClipResult EventClipClient::updateClip(ClipRequest& clip)
{
    TNVPacket request(event_clip::kCommandUpdateClip);
    event_clip::writeClip(request, clip);
    // As with addClip, any answer replaces the caller's clip with a record read from the reply
    // alone, even when the code reports an error.
    return exchangeClip(request, event_clip::kReplyUpdateClip, clip, false, &event_clip::readClipAndResult);
}

event_clip::ClipResult EventClipClient::deleteClip(uint64_t clipId)
{
    TNVPacket request(event_clip::kCommandDeleteClip);
    event_clip::writeClipIdRequest(request, event_clip::kCommandDeleteClip, clipId);
    return blocking(request, event_clip::kReplyDeleteClip, [clipId](const TNVPacket& reply, int32_t& code) {
        uint64_t repliedId = 0;
        const int32_t readCode = event_clip::readDeleteReply(reply, repliedId);
        // The id is compared before the code is taken. While waiting for clip 7, a reply for clip
        // 9, for instance from an earlier requestDeleteClip, is passed over and the wait goes on.
        if (repliedId != clipId) {
            return false;  // the reply to another deletion
        }
        code = readCode;
        return true;
    });
}

event_clip::ClipResult EventClipClient::getClip(uint64_t clipId, ClipRequest& clip)
{
    TNVPacket request(event_clip::kCommandGetClip);
    event_clip::writeClipIdRequest(request, event_clip::kCommandGetClip, clipId);
    // Items the reply lacks keep the caller's values.
    return exchangeClip(request, event_clip::kReplyGetClip, clip, true, &event_clip::readResultAndClip);
}

event_clip::ClipResult EventClipClient::getClipSegment(uint64_t clipId, ClipRequest& clip, uint64_t segment)
{
    TNVPacket request(event_clip::kCommandGetClipSegment);
    event_clip::writeSegmentRequest(request, clipId, segment);
    // Shares its reader with getClip but waits on a different reply command, so the two can run at
    // once. Items the reply lacks keep the values already in clip.
    return exchangeClip(request, event_clip::kReplyGetClipSegment, clip, true, &event_clip::readResultAndClip);
}

event_clip::ClipResult EventClipClient::cancelClipBuilding(uint64_t clipId)
{
    TNVPacket request(event_clip::kCommandCancelClip);
    event_clip::writeClipIdRequest(request, event_clip::kCommandCancelClip, clipId);
    return blocking(request, event_clip::kReplyCancelClip, [](const TNVPacket& reply, int32_t& code) {
        code = event_clip::readCancelReply(reply);
        return true;
    });
}

event_clip::ClipResult EventClipClient::requestClipDownload(uint64_t clipId)
{
    // Does not wait: code 0 says only that the request was handed to the session. Parts and chunks
    // reach the function set with setClipDataHandler, if there is one.
    sendDownloadRequest(clipId);
    return {0, std::string()};
}

event_clip::ClipResult EventClipClient::requestAddClip(const ClipRequest& clip)
{
    TNVPacket request(event_clip::kCommandAddClip);
    event_clip::writeClip(request, clip);
    // The server's verdict does not come back from this call. It arrives as an add reply, which
    // goes to the function set with setClipAddedHandler unless a blocking addClip holds that
    // subscription at the time.
    send(request);
    return {0, std::string()};
}

event_clip::ClipResult EventClipClient::requestDeleteClip(uint64_t clipId)
{
    TNVPacket request(event_clip::kCommandDeleteClip);
    event_clip::writeClipIdRequest(request, event_clip::kCommandDeleteClip, clipId);
    // This class listens for deletion replies only while deleteClip waits, so a caller who needs
    // the outcome has to use deleteClip.
    send(request);
    return {0, std::string()};
}

// ---- download

event_clip::ClipResult EventClipClient::downloadClip(uint64_t clipId, TRyxMemoryStream& path)
{
    // One blocking download at a time per client: the three subscriptions below have one handler
    // per command, and a second download would replace those of the first.
    std::lock_guard<std::mutex> turn(turnOf(kClipClientDownloadTurn));
    std::chrono::milliseconds timeout;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        timeout = replyTimeout_;
    }
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex.
    bool done = false;
    // Set by a chunk that was accepted without finishing the clip, and cleared by the waiting loop
    // once it has been counted as a sign of life.
    bool progress = false;
    // Stays 0 while nothing has gone wrong; another value ends the wait even though done is still
    // false.
    int32_t code = 0;
    std::string firstPart;

    server_->Dispatch().Subscribe(event_clip::kMessageDownloadStatus, [&, clipId](const TNVPacket& message) {
        uint64_t statusId = 0;
        if (!clipClientFirstId(message, statusId)) {
            return;
        }
        // Runs for every clip, before the id is compared: this handler has replaced the standing
        // one, so other downloads would otherwise lose their part counts in currentStatus_ while
        // this call waits.
        readStatus(message);
        if (statusId != clipId) {
            return;  // another clip's download
        }
        ClipData status;
        event_clip::readDownloadStatus(message, status);
        {
            // A nonzero result ends the download. A result of 0 wakes the waiting thread, but it
            // goes back to sleep with the same deadline, since a status is not counted as
            // progress.
            std::lock_guard<std::mutex> lock(mutex);
            code = status.result;
        }
        changed.notify_all();
    });
    server_->Dispatch().Subscribe(event_clip::kMessageClipPart, [&, clipId](const TNVPacket& message) {
        uint64_t partId = 0;
        if (!clipClientFirstId(message, partId) || partId != clipId) {
            return;
        }
        ClipData data;
        data.clipId = clipId;
        data.serverId = server_->ServerId();
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            // currentStatus_ holds the last status of whichever clip reported, so its count is
            // used only when the ids match.
            if (currentStatus_.clipId == clipId) {
                data.partCount = currentStatus_.partCount;
            }
        }
        clipClientAtLeastOnePart(data);
        const int32_t result = event_clip::readClipPart(message, data);
        {
            // One whole part ends the wait, whether or not it could be read; with an error code
            // the path stays empty and the caller's stream is not written.
            std::lock_guard<std::mutex> lock(mutex);
            code = result;
            done = true;
            if (result == event_clip::kResultOk) {
                firstPart = data.partFiles.front();
            }
        }
        changed.notify_all();
    });
    server_->Dispatch().Subscribe(event_clip::kMessageClipChunk, [&, clipId](const TNVPacket& message) {
        ChunkStep step = handleChunk(message);
        // A refused chunk and one without a clip id carry no data, so they go on to the switch
        // below and set an error code there.
        if (step.data && step.data->clipId != clipId) {
            return;  // another clip's chunk, kept in its own state
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            switch (step.outcome) {
            case ChunkOutcome::Complete:
                code = step.code;
                done = true;
                // The caller gets only the first file of the clip. The emptiness test keeps
                // front() from being called on an empty list.
                if (code == event_clip::kResultOk && !step.data->partFiles.empty()) {
                    firstPart = step.data->partFiles.front();
                }
                break;
            case ChunkOutcome::More:
                code = step.code;
                progress = true;
                break;
            case ChunkOutcome::Refused:
                code = step.code;
                break;
            case ChunkOutcome::NoClip:
                code = event_clip::kResultParseError;
                break;
            }
        }
        changed.notify_all();
    });
    // Sent only after all three handlers are in place, so the first status or chunk cannot slip
    // past.
    sendDownloadRequest(clipId);

    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Every chunk moves the deadline: a download lives as long as chunks keep coming in time.
            const bool seen = changed.wait_for(lock, timeout, [&] { return done || progress || code != 0; });
            // With the 6000 ms default, chunks after 5, 10 and 15 seconds keep the download going
            // although it takes far longer than 6 seconds in all; a gap of more than 6 seconds
            // ends it.
            if (done || !seen) {
                break;
            }
            // Clearing the flag starts a new wait with a full timeout. If it stayed set, the next
            // wait would return at once and the loop would spin.
            if (progress && code == 0) {
                progress = false;
                continue;
            }
            break;
        }
        // True when the wait ran out: an error code or a finished clip would have left the loop
        // with code or done set.
        if (!done && !progress && code == 0) {
            code = event_clip::kResultNoResponse;
        }
    }
    // The wait's lock is released by now, because a running handler may need it while this thread
    // asks for the subscription lock. Once all three commands are restored, no handler refers to
    // the local variables any more.
    for (uint32_t command :
         {event_clip::kMessageClipPart, event_clip::kMessageClipChunk, event_clip::kMessageDownloadStatus}) {
        restoreSubscription(command);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!done) {
        // Ended without its last chunk (no response, a refusal, the server's error): the part file written so
        // far is closed now rather than when the session goes. A chunk that still comes finds no open part
        // and is refused.
        abandonChunks(clipId);
    }
    if (!firstPart.empty()) {
        // The stream receives the text of the first part file's entry, not the clip's content, and
        // is rewound so that the caller reads from its start. It stays untouched when there is no
        // such file.
        path.write(firstPart.data(), static_cast<int>(firstPart.size()));
        path.seek(0);
    }
    return clipClientResult(code);
}

void EventClipClient::readStatus(const TNVPacket& packet)
{
    uint64_t clipId = 0;
    if (!clipClientFirstId(packet, clipId)) {
        return;
    }
    // One record serves all downloads: a status for another clip is read into the same
    // currentStatus_. Users of it therefore compare clipId first.
    std::lock_guard<std::mutex> lock(stateMutex_);
    event_clip::readDownloadStatus(packet, currentStatus_);
}

EventClipClient::ChunkStep EventClipClient::handleChunk(const TNVPacket& packet)
{
    ChunkStep step;
    uint64_t clipId = 0;
    if (!clipClientFirstId(packet, clipId)) {
        step.code = event_clip::kResultParseError;
        return step;
    }
    int32_t result = 0;
    packet.getValue(kClipClientResultField, result);

    bool askNextPart = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // A reference into the map: every erase below destroys what it refers to, so nothing may
        // read state after one. The first chunk of a clip creates the entry.
        std::unique_ptr<event_clip::ClipChunkState>& state = chunkStates_[clipId];
        if (!state) {
            state = std::make_unique<event_clip::ClipChunkState>();
            state->data.clipId = clipId;
            state->data.serverId = server_->ServerId();
        }
        // Without a matching status, the counts already in the state are kept.
        if (currentStatus_.clipId == clipId) {
            state->data.partCount = currentStatus_.partCount;
            state->data.partIndex = currentStatus_.partIndex;
        }
        clipClientAtLeastOnePart(state->data);
        const int32_t applied = event_clip::readClipChunk(packet, *state);
        // A chunk that does not fit drops the whole state, so the download cannot go on from a
        // half-applied chunk. step.data stays null, which callers must allow for.
        if (applied != 0) {
            chunkStates_.erase(clipId);
            step.outcome = ChunkOutcome::Refused;
            step.code = applied;
            return step;
        }
        state->data.result = result;
        // A copy, taken before the entry can be erased, so that callers can use it without
        // stateMutex_.
        step.data = std::make_unique<ClipData>(state->data);
        step.code = result;
        // The server can report an error before the last chunk. The outcome is still More, but the
        // nonzero code ends a blocking download and the state is forgotten.
        if (!state->lastChunkArrived) {
            if (result != 0) {
                chunkStates_.erase(clipId);
            }
            // partIndex counts from 0. With partCount 3, index 1 gives 2 >= 3, false, so the next
            // part is requested; index 2 gives 3 >= 3 and the clip is complete.
            step.outcome = ChunkOutcome::More;
        } else if (state->data.partIndex + 1 >= state->data.partCount) {
            chunkStates_.erase(clipId);
            step.outcome = ChunkOutcome::Complete;
        } else {
            askNextPart = true;
            step.outcome = ChunkOutcome::More;
        }
    }
    // Sent after stateMutex_ is released, so that lock is not held during network work.
    if (askNextPart) {
        TNVPacket request(event_clip::kCommandNextPartChunked);
        event_clip::writeClipIdRequest(request, event_clip::kCommandNextPartChunked, clipId);
        send(request);
    }
    return step;
}

void EventClipClient::abandonChunks(uint64_t clipId)
{
    std::unique_ptr<event_clip::ClipChunkState> state;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto found = chunkStates_.find(clipId);
        // Nothing to do for a download that came as whole parts, or whose state handleChunk
        // already erased after a refusal or an error.
        if (found == chunkStates_.end()) {
            return;
        }
        // Moved out of the map first, so the file is closed with stateMutex_ released and a later
        // chunk can no longer find this state.
        state = std::move(found->second);
        chunkStates_.erase(found);
    }
    state->abandon();
}

// ---- notifications

void EventClipClient::handleWholePart(const TNVPacket& packet)
{
    auto data = std::make_unique<ClipData>();
    data->serverId = server_->ServerId();
    if (!clipClientFirstId(packet, data->clipId)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (currentStatus_.clipId == data->clipId) {
            data->partCount = currentStatus_.partCount;
            data->partIndex = currentStatus_.partIndex;
        }
    }
    clipClientAtLeastOnePart(*data);
    event_clip::readClipPart(packet, *data);
    // With partCount 3, index 0 gives 1 < 3: the next part is requested and nobody is notified
    // yet. Index 2 gives 3 < 3, false, and the record goes to the notification function.
    if (data->partIndex + 1 < data->partCount) {
        TNVPacket request(event_clip::kCommandNextPart);
        event_clip::writeClipIdRequest(request, event_clip::kCommandNextPart, data->clipId);
        send(request);
        return;
    }
    ClipDataFunction function;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        // Copied and then called with settingsMutex_ released, since that mutex is not recursive
        // and the function may call methods that take it.
        function = dataFunction_;
    }
    if (function) {
        function(std::move(data));
    }
}

void EventClipClient::installDataSubscription(uint32_t command)
{
    switch (command) {
    case event_clip::kMessageDownloadStatus:
        server_->Dispatch().Subscribe(command, [this](const TNVPacket& message) { readStatus(message); });
        break;
    case event_clip::kMessageClipPart:
        server_->Dispatch().Subscribe(command, [this](const TNVPacket& message) { handleWholePart(message); });
        break;
    case event_clip::kMessageClipChunk:
        server_->Dispatch().Subscribe(command, [this](const TNVPacket& message) {
            ChunkStep step = handleChunk(message);
            // Only a finished clip is passed on. Intermediate, refused and unidentified chunks end
            // here, after handleChunk has updated the shared state.
            if (step.outcome != ChunkOutcome::Complete) {
                return;
            }
            step.data->serverId = server_->ServerId();
            ClipDataFunction function;
            {
                std::lock_guard<std::mutex> lock(settingsMutex_);
                function = dataFunction_;
            }
            if (function) {
                function(std::move(step.data));
            }
        });
        break;
    default:
        break;
    }
}

void EventClipClient::installStatusSubscription()
{
    server_->Dispatch().Subscribe(event_clip::kMessageClipStatus, [this](const TNVPacket& message) {
        ClipRequest clip;
        event_clip::readClip(message, clip);
        ClipFunction function;
        {
            std::lock_guard<std::mutex> lock(settingsMutex_);
            function = statusFunction_;
        }
        // Can be empty: setClipStatusHandler clears the function before it unsubscribes, and a
        // message may arrive in between.
        if (function) {
            function(clip);
        }
    });
}

void EventClipClient::installAddedSubscription()
{
    // A blocking addClip replaces this handler while it waits, so the add reply it receives is not
    // reported here as well.
    server_->Dispatch().Subscribe(event_clip::kReplyAddClip, [this](const TNVPacket& message) {
        ClipRequest clip;
        event_clip::readClipAndResult(message, clip);
        ClipFunction function;
        {
            std::lock_guard<std::mutex> lock(settingsMutex_);
            function = addedFunction_;
        }
        if (function) {
            function(clip);
        }
    });
}

void EventClipClient::restoreSubscription(uint32_t command)
{
    bool dataSet = false;
    bool addedSet = false;
    {
        // Only two flags are taken under the lock. Subscribing while holding it could deadlock,
        // because handlers run under the subscription lock and then take settingsMutex_.
        std::lock_guard<std::mutex> lock(settingsMutex_);
        dataSet = static_cast<bool>(dataFunction_);
        addedSet = static_cast<bool>(addedFunction_);
    }
    switch (command) {
    case event_clip::kMessageDownloadStatus:
    case event_clip::kMessageClipPart:
    case event_clip::kMessageClipChunk:
        if (dataSet) {
            installDataSubscription(command);  // replaces the operation's handler in one step
            return;
        }
        break;
    case event_clip::kReplyAddClip:
        if (addedSet) {
            installAddedSubscription();
            return;
        }
        break;
    default:
        break;
    }
    // Reached when no notification function is set for the command, and for replies that only
    // blocking operations use.
    server_->Dispatch().Unsubscribe(command);
}

void EventClipClient::setClipDataHandler(ClipDataFunction function)
{
    // Taken before the function is moved from, since a moved-from std::function has no dependable
    // state to test.
    const bool set = static_cast<bool>(function);
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        dataFunction_ = std::move(function);
    }
    // All three go together: the status handler supplies the part counts that the whole-part and
    // chunk handlers use to tell the last part.
    for (uint32_t command :
         {event_clip::kMessageDownloadStatus, event_clip::kMessageClipPart, event_clip::kMessageClipChunk}) {
        if (set) {
            installDataSubscription(command);
        } else {
            server_->Dispatch().Unsubscribe(command);
        }
    }
}

void EventClipClient::setClipStatusHandler(ClipFunction function)
{
    const bool set = static_cast<bool>(function);
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        statusFunction_ = std::move(function);
    }
    // The function is already stored, so the first message after subscribing finds it.
    if (set) {
        installStatusSubscription();
    } else {
        server_->Dispatch().Unsubscribe(event_clip::kMessageClipStatus);
    }
}

void EventClipClient::setClipAddedHandler(ClipFunction function)
{
    const bool set = static_cast<bool>(function);
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        addedFunction_ = std::move(function);
    }
    // Shares its command with addClip, which puts this subscription back through
    // restoreSubscription when it ends.
    if (set) {
        installAddedSubscription();
    } else {
        server_->Dispatch().Unsubscribe(event_clip::kReplyAddClip);
    }
}

}  // namespace vms_common::kova_core_client
