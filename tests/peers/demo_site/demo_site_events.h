// The demonstration site's events, all a function of the wall clock, so that the recordings' past holds
// them as the present does:
// - camera 2's alarm input "Door open", its alarm input 1: it goes high at every whole 20 s of the clock
//   ("CamAlarmInputHigh", value "Door open"), which triggers the camera's alarm input 1 ("AlarmInput1", value
//   "Door open"), and low 5 s later ("CamAlarmInputLow", value "Door open");
// - camera 1's motion: "Motion" (value "Zone 1") when its box starts moving, at every whole 10 s; the box
//   then moves for 4 s (DemoCameras), which the timeline's motion levels show;
// - a licence plate a minute on camera 4, at second 30 ("LicensePlateFound", value the plate, "VX" and four
//   octal digits counting the minutes);
// - a POS record a minute on camera 2, at second 45 ("POS.FillingStarted", value "Pump 1", with the
//   parameters pump, fillingtoken and ticket).
// Each event of the recorded range is in the searches' store (RecordingSearch) from the start; each new
// one is added there and pushed as a signal (0x40010040) to every client of the recording server.
//
//   DemoEvents events(server, search, serverId, firstFrame);   // the store filled up to now
//   events.tick(demoFrameNow());                               // every picture number
//   auto door = DemoEvents::between(from, to);                 // what happened in a span
#pragma once

#include "tests/peers/recording_search.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

constexpr int kDemoDoorCamera = 2;
constexpr int kDemoDoorPeriodSeconds = 20;
constexpr int kDemoDoorOpenSeconds = 5;
constexpr int kDemoPlateCamera = 4;
constexpr int kDemoPosCamera = 2;

// The plate camera 4 reads in the minute of the picture number.
std::string demoPlateOfFrame(int64_t frame);
// The picture number of camera 4's first plate read after the picture number.
int64_t demoNextPlateRead(int64_t frame);

class DemoEvents {
public:
    // The server and the store are not owned and outlive this object.
    DemoEvents(vexor::test::NvRecordingServer& server, vexor::test::RecordingSearch& search, uint64_t serverId,
               int64_t firstFrame);
    // Adds and pushes the events after the last tick up to the picture number.
    void tick(int64_t frame);
    // While paused nothing is pushed; the store still takes the events (they are a function of the clock,
    // as the pictures are).
    void setPaused(bool paused);
    // Told of every event pushed, on the thread that ticks; set before the first tick.
    std::function<void(const vexor::test::RecordingSearch::Event&)> onRaised;

    // The events whose moments lie in (fromFrame, toFrame], in time order.
    static std::vector<vexor::test::RecordingSearch::Event> between(int64_t fromFrame, int64_t toFrame);
    // The signal message of an event, as it is pushed: raised and triggered, as a server raises its events,
    // with the camera's location and the device type "Camera".
    std::vector<uint8_t> signal(const vexor::test::RecordingSearch::Event& event) const;

private:
    vexor::test::NvRecordingServer& server_;
    vexor::test::RecordingSearch& search_;
    const uint64_t serverId_;
    std::mutex mutex_;
    int64_t last_ = 0;  // Guarded by mutex_.
    std::atomic<bool> paused_{false};
};

}  // namespace vexor::demo
