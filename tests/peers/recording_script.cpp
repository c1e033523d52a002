/*
 * Serves scripted camera recordings in answer to the client's image requests. A request is parsed,
 * logged and, unless holding is on, answered at once: selectFrame picks a frame by the request's
 * location and time, and pictureMessage packs it. With holding on, requests stay in the log
 * unanswered until the test releases them one at a time with answerNext or answerNextEmpty, which
 * push the message themselves. The log, the recordings, the holding flag and the observer share
 * one mutex. Times are day counts held as doubles.
 */
#include "tests/peers/recording_script.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "common/network/nvpacket/nvpacket.h"

namespace vexor::test {

using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kScriptImageRequest = 0x4003011C;
constexpr uint32_t kScriptRecordedPicture = 0x40010137;
constexpr uint32_t kScriptDeviceId = 0x00110003;
constexpr uint32_t kScriptViewerNumber = 0x40110163;
constexpr uint32_t kScriptPlaybackGroup = 0x4011016A;
constexpr uint32_t kScriptStreamKind = 0x40030003;
constexpr uint32_t kScriptRequestNumber = 0x40010003;
constexpr uint32_t kScriptPreviousTime = 0x40010009;
constexpr uint32_t kScriptNextTime = 0x4001000A;
constexpr uint32_t kScriptFrameTime = 0x400D0016;
constexpr uint32_t kScriptWholeFrame = 0x40010046;
constexpr uint16_t kScriptKeyFlag = 0x0008;
// The request's fixed part: marker, location, number, device, time, stream type, viewer number and state.
constexpr size_t kScriptRequestHead = 4 + 4 + 8 + 4 + 8 + 4 + 4 + 4;
// Half a millisecond in days, a day having 86400000 ms. Times no further apart than this count as
// the same, so a small rounding difference in a requested time does not select a neighbouring
// frame.
constexpr double kScriptSameTime = 0.5 / 86400000.0;

// The argument's type sets the field's width: an int32_t goes out as 4 bytes, an int64_t or double
// as 8, so changing a variable's type changes the message.
template <typename T>
void scriptValue(TNVPacket& packet, uint32_t id, T value)
{
    packet.addField(id, &value, static_cast<int32_t>(sizeof(value)), NVKind::Field);
}

// Checks no bounds: parseRequest compares the size with kScriptRequestHead before the first call.
// The bytes are copied because the values are packed; the time starts at byte 20, which is no
// multiple of 8.
template <typename T>
T scriptRead(const uint8_t* data, size_t& at)
{
    T value{};
    std::memcpy(&value, data + at, sizeof(T));
    at += sizeof(T);
    return value;
}

}  // namespace

struct RecordingScript::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Each camera's recording is shared, never copied per request: a copy of a long recording (megabytes of
    // pictures and an allocation each) took tens of milliseconds per answer.
    using Recording = std::shared_ptr<const std::vector<Frame>>;
    std::map<int32_t, Recording> frames;
    std::vector<Request> requests;
    bool holding = false;
    std::function<void()> observer;

    // The camera's recording, empty when it has none. Called under the mutex.
    Recording recordingOf(int32_t deviceId) const
    {
        // One shared empty recording, so callers can dereference the result without a null check.
        static const Recording none = std::make_shared<const std::vector<Frame>>();
        const auto found = frames.find(deviceId);
        return found == frames.end() || !found->second ? none : found->second;
    }

    // The oldest unanswered request of the camera, marked answered, with the camera's frames; false when
    // there is none.
    bool takeHeld(int32_t deviceId, Request& request, Recording& cameraFrames)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Request& held : requests) {
            // Requests are appended as they arrive, so the first match is the oldest. Marking it
            // under the lock keeps two callers from answering the same one.
            if (!held.answered && held.deviceId == deviceId) {
                held.answered = true;
                request = held;
                cameraFrames = recordingOf(deviceId);
                return true;
            }
        }
        return false;
    }
};

RecordingScript::RecordingScript(NvRecordingServer& server) : state_(std::make_shared<State>()), server_(server)
{
    std::weak_ptr<State> weak = state_;
    server_.respond(kScriptImageRequest, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return answers;
        }
        // A request that does not parse is neither logged nor answered, so it does not count in
        // waitForRequests.
        std::optional<Request> request = parseRequest(received.packet());
        if (!request) {
            return answers;
        }
        request->arrived = received.time;
        State::Recording cameraFrames;
        std::function<void()> observer;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Copied so that it can be called after the lock is released: an observer that calls
            // requests() or heldCount() would otherwise lock a mutex its own thread already holds.
            observer = state->observer;
            request->answered = !state->holding;
            state->requests.push_back(*request);
            if (request->answered) {
                // Stays null for a held request, whose recording is looked up when it is released.
                cameraFrames = state->recordingOf(request->deviceId);
            }
        }
        state->changed.notify_all();
        if (request->answered) {
            const int index = selectFrame(*cameraFrames, request->location, request->time);
            answers.push_back({NvRecordingServer::Channel::Stream, pictureMessage(*request, *cameraFrames, index)});
        }
        if (observer) {
            observer();
        }
        return answers;
    });
}

RecordingScript::~RecordingScript()
{
    server_.respond(kScriptImageRequest, nullptr);
}

void RecordingScript::setFrames(int32_t deviceId, std::vector<Frame> frames)
{
    // selectFrame and pictureMessage rely on ascending times. The recording is then replaced as a
    // whole, not changed in place, so an answer being built keeps the frames it started with.
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
    auto shared = std::make_shared<const std::vector<Frame>>(std::move(frames));
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->frames[deviceId] = std::move(shared);
}

std::vector<RecordingScript::Frame> RecordingScript::framesFrom(const std::vector<Coded>& coded, double start,
                                                                double stepSeconds)
{
    std::vector<Frame> frames;
    for (size_t i = 0; i < coded.size(); ++i) {
        // The step is in seconds, the time in days: a step of 864 puts frame 3 at start + 3 * 864
        // / 86400 = start + 0.03. Each time is computed from the start, so rounding errors do not
        // add up.
        frames.push_back({start + static_cast<double>(i) * stepSeconds / 86400.0, coded[i].key, coded[i].frameType,
                          coded[i].payload});
    }
    return frames;
}

void RecordingScript::setRequestObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->observer = std::move(observer);
}

void RecordingScript::setHolding(bool holding)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Affects requests that arrive from now on; switching it off does not release those already
    // held.
    state_->holding = holding;
}

bool RecordingScript::answerNext(int32_t deviceId)
{
    Request request;
    State::Recording frames;
    if (!state_->takeHeld(deviceId, request, frames)) {
        return false;
    }
    // The frame is chosen from the recording as it is at release, not as it was on arrival, so
    // setFrames can still change the answer to a held request.
    server_.push(NvRecordingServer::Channel::Stream,
                 pictureMessage(request, *frames, selectFrame(*frames, request.location, request.time)));
    return true;
}

bool RecordingScript::answerNextEmpty(int32_t deviceId, double nextTime)
{
    Request request;
    State::Recording frames;
    if (!state_->takeHeld(deviceId, request, frames)) {
        return false;
    }
    // Index -1 forces the empty message even where the recording has a matching frame, and
    // nextTime replaces the next time found there.
    server_.push(NvRecordingServer::Channel::Stream, pictureMessage(request, *frames, -1, nextTime));
    return true;
}

size_t RecordingScript::heldCount(int32_t deviceId) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return static_cast<size_t>(std::count_if(state_->requests.begin(), state_->requests.end(),
                                             [&](const Request& r) { return !r.answered && r.deviceId == deviceId; }));
}

std::vector<RecordingScript::Request> RecordingScript::requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordingScript::Request> RecordingScript::requestsOf(int32_t deviceId) const
{
    std::vector<Request> found;
    for (const Request& request : requests()) {
        if (request.deviceId == deviceId) {
            found.push_back(request);
        }
    }
    return found;
}

bool RecordingScript::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

bool RecordingScript::waitForHeld(int32_t deviceId, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        return std::any_of(state_->requests.begin(), state_->requests.end(),
                           [&](const Request& r) { return !r.answered && r.deviceId == deviceId; });
    });
}

std::optional<RecordingScript::Request> RecordingScript::parseRequest(const TNVPacket& packet)
{
    if (packet.commandId() != kScriptImageRequest || packet.items().size() != 1) {
        return std::nullopt;
    }
    const auto& field = packet.items()[0];
    if (field.id != kScriptImageRequest || field.data == nullptr || field.size < 0) {
        return std::nullopt;
    }
    const auto* data = static_cast<const uint8_t*>(field.data);
    const auto size = static_cast<size_t>(field.size);
    // At least 41 bytes: the 40 of the fixed part and the text's closing zero.
    if (size < kScriptRequestHead + 1) {
        return std::nullopt;
    }
    Request request;
    size_t at = 0;
    request.marker = scriptRead<int32_t>(data, at);
    request.location = scriptRead<int32_t>(data, at);
    request.requestNumber = scriptRead<int64_t>(data, at);
    request.deviceId = scriptRead<int32_t>(data, at);
    request.time = scriptRead<double>(data, at);
    request.streamType = scriptRead<int32_t>(data, at);
    request.viewerNumber = scriptRead<int32_t>(data, at);
    request.viewerState = scriptRead<int32_t>(data, at);
    // The search ends with the field, and a text without a zero rejects the request. For "AB" the
    // zero is at byte 42, so the length is 42 - 40 = 2; bytes after it are ignored.
    const void* zero = std::memchr(data + at, 0, size - at);
    if (zero == nullptr) {
        return std::nullopt;
    }
    const auto textEnd = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
    request.text.assign(reinterpret_cast<const char*>(data + at), textEnd - at);
    return request;
}

// Needs the frames in ascending time. Location 1 takes the first frame after the time, 0 the last
// before it, any other value the last at or before it; -1 means there is none. With frames at 0,
// 40 and 80 ms and a time of 40 ms the results are 2, 0 and 1.
int RecordingScript::selectFrame(const std::vector<Frame>& frames, int32_t location, double time)
{
    int found = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double ft = frames[i].time;
        if (location == 1) {
            if (ft > time + kScriptSameTime) {
                return static_cast<int>(i);
            }
        } else if (location == 0) {
            if (ft < time - kScriptSameTime) {
                found = static_cast<int>(i);
            }
        } else if (ft <= time + kScriptSameTime) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::vector<uint8_t> RecordingScript::pictureMessage(const Request& request, const std::vector<Frame>& frames,
                                                     int index, std::optional<double> nextTimeOfEmpty)
{
    TNVPacket packet(kScriptRecordedPicture);
    scriptValue(packet, kScriptDeviceId, request.deviceId);
    scriptValue(packet, kScriptViewerNumber, request.viewerNumber);
    scriptValue(packet, kScriptPlaybackGroup, request.viewerState);
    scriptValue(packet, kScriptStreamKind, request.streamType);
    scriptValue(packet, kScriptRequestNumber, request.requestNumber);
    if (index < 0 || static_cast<size_t>(index) >= frames.size()) {
        // Nothing there: the times around the request's, as far as the recording has them.
        double previous = 0;
        double next = 0;
        // The previous time is overwritten until the frames reach the request's time, so it ends
        // on the nearest earlier one. The next time keeps its first value, 0 standing for not yet
        // set.
        for (const Frame& frame : frames) {
            if (frame.time < request.time - kScriptSameTime) {
                previous = frame.time;
            } else if (frame.time > request.time + kScriptSameTime && next == 0) {
                next = frame.time;
            }
        }
        scriptValue(packet, kScriptPreviousTime, previous);
        scriptValue(packet, kScriptNextTime, nextTimeOfEmpty.value_or(next));
        return NvRecordingServer::packetBytes(packet);
    }
    const auto at = static_cast<size_t>(index);
    const Frame& frame = frames[at];
    // The header's time stamp: a predicted frame carries its intra frame's.
    double stamp = frame.time;
    // Walks back from the frame itself to index 0. In a run of key, predicted, predicted, index 2
    // gets the time of index 0; with no key frame at or before it, the frame keeps its own time.
    for (size_t i = at + 1; i-- > 0;) {
        if (frames[i].key) {
            stamp = frames[i].time;
            break;
        }
    }
    // Twelve header bytes precede the payload: the type at 0, the flags at 2 and the stamp at 4,
    // the numbers in the host's byte order.
    std::string whole(12, '\0');
    const auto type = static_cast<uint16_t>(frame.frameType);
    const auto flags = static_cast<uint16_t>((frame.key ? kScriptKeyFlag : 0) | frame.headerFlags);
    std::memcpy(&whole[0], &type, 2);
    std::memcpy(&whole[2], &flags, 2);
    std::memcpy(&whole[4], &stamp, 8);
    whole += frame.payload;
    // The frame's own time goes here, also for a predicted frame, whose header above carries the
    // key frame's.
    scriptValue(packet, kScriptFrameTime, frame.time);
    // At either end of the recording the missing neighbour is sent as 0, as in the empty message.
    scriptValue(packet, kScriptPreviousTime, at > 0 ? frames[at - 1].time : 0.0);
    scriptValue(packet, kScriptNextTime, at + 1 < frames.size() ? frames[at + 1].time : 0.0);
    packet.addField(kScriptWholeFrame, whole.data(), static_cast<int32_t>(whole.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace vexor::test
