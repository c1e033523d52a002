// What the demonstration site's recording server tells of its recordings: every camera recorded from the
// site's first picture up to the present, as the device ranges message 0x40010140 (per camera its id, the
// first and the last recorded moment, the pictures, their bytes and a third count 0). It answers the range
// request with it (DemoRecorder) and, as a recording server whose recordings grow, tells every client again
// every kDemoRangeReportSeconds while it runs, so that a timeline kept open reaches the present.
//
//   DemoRangeReports reports(server, firstFrame, cameras.typicalPictureSize());
//   reports.tick(demoFrameNow());                     // every picture number
//   auto bytes = demoDeviceRangesMessage(firstFrame, demoFrameNow(), size);
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

constexpr int kDemoRangeReportSeconds = 10;

// The device ranges message of the site's cameras for the recordings from firstFrame up to now.
std::vector<uint8_t> demoDeviceRangesMessage(int64_t firstFrame, int64_t now, uint64_t typicalPictureSize);

class DemoRangeReports {
public:
    // The server is not owned and outlives this object.
    DemoRangeReports(vexor::test::NvRecordingServer& server, int64_t firstFrame, uint64_t typicalPictureSize);
    // Pushes the ranges to every client when kDemoRangeReportSeconds passed since the last push (the first
    // tick only counts from).
    void tick(int64_t frame);
    // While paused nothing is pushed (the server answers nobody).
    void setPaused(bool paused);

private:
    vexor::test::NvRecordingServer& server_;
    const int64_t firstFrame_;
    const uint64_t typicalPictureSize_;
    std::mutex mutex_;
    int64_t last_ = -1;  // Guarded by mutex_.
    std::atomic<bool> paused_{false};
};

}  // namespace vexor::demo
