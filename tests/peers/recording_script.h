// A recording for the recording-server stand-in: per camera a list of recorded frames, from which the
// stand-in answers each recorded-picture request (0x4003011C) as a recording server does, with the
// picture the request's time and direction select, its request number and the times of the pictures
// before and after it, on the stream connection (0x40010137). Past either end of the recording the
// answer is empty. The messages are built field by field from the message definitions, never through the
// client's records, so that a fault cannot hide on both sides.
//
//   NvRecordingServer server(options);
//   RecordingScript script(server);
//   script.setFrames(1, RecordingScript::framesFrom(h264Frames, start, 0.04));
//   script.setHolding(true);                       // requests wait until the test answers them
//   ASSERT_TRUE(script.waitForRequests(1, 5s));
//   script.answerNext(1);                          // the oldest held request of camera 1
//
// Locations: 0 the last picture before the time, 1 the first after it, 2 the last at or before it; times
// within half a millisecond count as the same. Every public function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingScript {
public:
    struct Frame {
        double time = 0;  // day count
        bool key = true;
        int32_t frameType = 0;  // 0 JPEG, 7 and 8 H.264 intra and predicted...
        std::string payload;  // the coded picture as a frame stream holds it (after its 12-byte header)
        uint16_t headerFlags = 0;  // besides the key flag, e.g. 0x0040: the picture needs its privacy mask
    };

    // One request as it arrived, read from the wire.
    struct Request {
        int32_t marker = 0;
        int32_t location = 0;
        int64_t requestNumber = 0;
        int32_t deviceId = 0;
        double time = 0;
        int32_t streamType = 0;
        int32_t viewerNumber = 0;
        int32_t viewerState = 0;
        std::string text;
        bool answered = false;
        std::chrono::steady_clock::time_point arrived;
    };

    // Answers the server's 0x4003011C from now on; the server must outlive the script.
    explicit RecordingScript(NvRecordingServer& server);
    ~RecordingScript();
    RecordingScript(const RecordingScript&) = delete;
    RecordingScript& operator=(const RecordingScript&) = delete;

    // Frames of a camera, sorted by time here.
    void setFrames(int32_t deviceId, std::vector<Frame> frames);
    // Frames from coded pictures (frame type, key flag and payload each), the first at start and the next
    // stepSeconds apart.
    struct Coded {
        int32_t frameType = 0;
        bool key = true;
        std::string payload;
    };
    static std::vector<Frame> framesFrom(const std::vector<Coded>& coded, double start, double stepSeconds);

    // Called on the server's thread after each request was noted (and answered, unless holding).
    void setRequestObserver(std::function<void()> observer);
    // While holding, requests are kept until answerNext; else each is answered as it arrives.
    void setHolding(bool holding);
    // Answers the oldest held request of the camera; false when it has none.
    bool answerNext(int32_t deviceId);
    // Answers it with an empty picture that names nextTime as the next picture's time.
    bool answerNextEmpty(int32_t deviceId, double nextTime);
    size_t heldCount(int32_t deviceId) const;

    std::vector<Request> requests() const;
    std::vector<Request> requestsOf(int32_t deviceId) const;
    // Waits until count requests arrived in all.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the camera has a held request.
    bool waitForHeld(int32_t deviceId, std::chrono::milliseconds timeout) const;

    // The request's fields read from a 0x4003011C packet; empty when it is not one.
    static std::optional<Request> parseRequest(const vms_common::network::TNVPacket& packet);
    // The index of the frame the request selects, or -1.
    static int selectFrame(const std::vector<Frame>& frames, int32_t location, double time);
    // The picture message answering the request from the frames: empty (no picture) when index is -1.
    static std::vector<uint8_t> pictureMessage(const Request& request, const std::vector<Frame>& frames, int index,
                                               std::optional<double> nextTimeOfEmpty = std::nullopt);

private:
    struct State;
    std::shared_ptr<State> state_;
    NvRecordingServer& server_;
};

}  // namespace vexor::test
