// The demonstration site's live pictures: every camera of the last live list the client sent is streamed at
// 25 pictures a second, as a recording server sends them (0x400D012D on the stream connections), from the
// camera's clip in a loop. A camera that joins the list starts at its clip's first picture, a key frame, so
// the client's decoder has what it needs at once.
//
//   DemoStreams streams(server, clips);     // clips[camera - 1]: the encoded pictures of camera 1, 2...
//   streams.setLive({2, 3});                // from the responder of 0x400300D2
//
// The pictures leave on a thread of its own, paced by the steady clock (after a stall it goes on from the
// present, with no burst). setLive may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

// The cameras of a live list (0x400300D2: a count, then per camera its id, a count of size pairs and the
// pairs, then the trailer); reading stops at the first item that is missing or malformed, and at 1024
// cameras.
std::vector<int32_t> demoLiveCameras(const vms_common::network::TNVPacket& packet);

class DemoStreams {
public:
    // clips[i]: camera i + 1's pictures, each a whole encoded frame with its 12-byte header. The server is
    // not owned and outlives this object.
    DemoStreams(vexor::test::NvRecordingServer& server, std::vector<std::vector<std::string>> clips);
    ~DemoStreams();
    DemoStreams(const DemoStreams&) = delete;
    DemoStreams& operator=(const DemoStreams&) = delete;

    // Ids outside 1 .. number of clips, and repeated ones, are left out.
    void setLive(const std::vector<int32_t>& cameras);

private:
    void run();

    vexor::test::NvRecordingServer& server_;
    const std::vector<std::vector<std::string>> clips_;
    const std::chrono::microseconds interval_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // Guarded by mutex_
    std::vector<int32_t> live_;  // Guarded by mutex_
    std::map<int32_t, size_t> next_;  // the next picture per live camera; guarded by mutex_
    std::thread thread_;
};

}  // namespace vexor::demo
