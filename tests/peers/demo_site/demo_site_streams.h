// The demonstration site's live pictures and its clock: a thread of its own wakes at every picture time
// (25 a second, on the wall clock: picture number f at f / 25 s since 1970) and sends each client the
// pictures of the cameras of the last live list that client sent (0x400300D2), as a recording server sends
// them (0x400D012D on the client's stream connection), made by DemoCameras for that moment, spread in up to
// eight groups over the first 24 ms of the 40 to the next picture (cameras are not in step, and a moment of
// 64 cameras in one burst would be 64 packets at once); before them it runs the site's timed work for the
// picture number (events, the dome) and sends the recorded pictures that were asked for before they
// existed. After a stall it goes on from the present, with no burst.
//
//   DemoStreams streams(server, cameras);
//   streams.setLive(client, {2, 3});                  // from the responder of 0x400300D2
//   streams.setSilent(2, true);                       // camera 2 sends nothing, its connection stays
//   streams.onFrame = [](int64_t frame) { ... };      // before the thread starts: start()
//   streams.start();
//
// Every public function may be called from any thread; onFrame runs on the stream thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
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

class DemoCameras;
class DemoFullHd;

// The cameras of a live list (0x400300D2: a count, then per camera its id, a count of size pairs and the
// pairs, then the trailer); reading stops at the first item that is missing or malformed, and at 1024
// cameras.
std::vector<int32_t> demoLiveCameras(const vms_common::network::TNVPacket& packet);

// The frame a picture message carries: its 12-byte header (type 0, JPEG, a key frame, the picture's time)
// and the JPEG.
std::string demoFrameBytes(const std::string& jpeg, int64_t frame);

class DemoStreams {
public:
    // Neither is owned; both outlive this object.
    DemoStreams(vexor::test::NvRecordingServer& server, DemoCameras& cameras);
    ~DemoStreams();
    DemoStreams(const DemoStreams&) = delete;
    DemoStreams& operator=(const DemoStreams&) = delete;

    // Before start: every camera of 1..cameras sends the full-HD loop instead of its own pictures (the loop
    // is not owned and outlives this object).
    void setFullHd(const DemoFullHd* loop, int cameras);
    // Starts the thread (set onFrame first).
    void start();
    // The client's live list; ids outside the site's cameras (1..4, or the full-HD ones) and repeated ones
    // are left out. An empty list ends its live
    // pictures.
    void setLive(uint32_t client, const std::vector<int32_t>& cameras);
    void forget(uint32_t client);
    // A silent camera sends no live pictures (its clients stay connected).
    void setSilent(int32_t camera, bool silent);
    std::set<int32_t> silentCameras() const;
    // How many live pictures of the camera went out since the start (a picture counted once, whatever number
    // of clients it went to).
    uint64_t livePicturesSent(int32_t camera) const;
    // While paused nothing is sent (live or deferred); the clock and onFrame go on.
    void setPaused(bool paused);
    // Sends the bytes to the client's stream connection once the picture number has come (at once when it
    // has); dropped while paused.
    void sendAt(int64_t frame, uint32_t client, std::vector<uint8_t> bytes);

    // Called once a picture number with the number, before the pictures go.
    std::function<void(int64_t)> onFrame;

private:
    void run();
    // Waits on the stream thread, without the lock, until that moment; false when the streams stop.
    bool waitForGroup(std::chrono::steady_clock::time_point at);

    vexor::test::NvRecordingServer& server_;
    DemoCameras& cameras_;
    const DemoFullHd* fullHd_ = nullptr;
    int cameraCount_ = 4;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // Guarded by mutex_, as everything below.
    bool paused_ = false;
    std::map<uint32_t, std::vector<int32_t>> live_;
    std::set<int32_t> silent_;
    std::map<int32_t, uint64_t> sent_;
    std::multimap<int64_t, std::pair<uint32_t, std::vector<uint8_t>>> deferred_;
    std::thread thread_;
};

}  // namespace vexor::demo
