#include "tests/peers/demo_site/demo_site_events.h"

#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <algorithm>
#include <cstdio>

namespace vexor::demo {

namespace {

using vexor::test::RecordingSearch;

constexpr int64_t kEventsFramesPerSecond = kDemoClockFramesPerSecond;
constexpr int64_t kEventsMinute = 60 * kEventsFramesPerSecond;

// The first multiple of the step above from, and then each one up to to (both in picture numbers).
template <typename Make>
void eventsEvery(int64_t from, int64_t to, int64_t step, int64_t offset, Make make)
{
    int64_t at = from - ((from - offset) % step + step) % step + step;
    for (; at <= to; at += step) {
        make(at);
    }
}

// Camera 4 reads its plate at this second of every minute.
constexpr int64_t kEventsPlateSecond = 30;

}  // namespace

std::string demoPlateOfFrame(int64_t frame)
{
    // Octal digits: a decimal count showed "VX8888" every 10000 minutes, which reads as a design's sample
    // text (a run of eights) to the screen walks that search the plates.
    char plate[16];
    std::snprintf(plate, sizeof(plate), "VX%04o", static_cast<unsigned>((frame / kEventsMinute) % 4096));
    return plate;
}

int64_t demoNextPlateRead(int64_t frame)
{
    const int64_t offset = kEventsPlateSecond * kEventsFramesPerSecond;
    return frame - ((frame - offset) % kEventsMinute + kEventsMinute) % kEventsMinute + kEventsMinute;
}

DemoEvents::DemoEvents(vexor::test::NvRecordingServer& server, RecordingSearch& search, uint64_t serverId,
                       int64_t firstFrame)
    : server_(server), search_(search), serverId_(serverId)
{
    const int64_t now = demoFrameNow();
    search_.setEvents(between(firstFrame, now));
    last_ = now;
}

std::vector<RecordingSearch::Event> DemoEvents::between(int64_t fromFrame, int64_t toFrame)
{
    std::vector<RecordingSearch::Event> events;
    if (toFrame <= fromFrame) {
        return events;
    }
    const auto event = [](int64_t frame, int32_t device, const std::string& type, const std::string& value) {
        RecordingSearch::Event made;
        made.time = demoDayCountOfFrame(frame);
        made.deviceId = device;
        made.type = type;
        made.value = value;
        return made;
    };
    const int64_t door = kDemoDoorPeriodSeconds * kEventsFramesPerSecond;
    // The input going high is the camera's alarm input 1 triggered: the server raises both.
    eventsEvery(fromFrame, toFrame, door, 0, [&](int64_t at) {
        events.push_back(event(at, kDemoDoorCamera, "CamAlarmInputHigh", "Door open"));
        events.push_back(event(at, kDemoDoorCamera, "AlarmInput1", "Door open"));
    });
    eventsEvery(fromFrame, toFrame, door, kDemoDoorOpenSeconds * kEventsFramesPerSecond,
                [&](int64_t at) { events.push_back(event(at, kDemoDoorCamera, "CamAlarmInputLow", "Door open")); });
    eventsEvery(fromFrame, toFrame, kDemoLoopFrames, 0,
                [&](int64_t at) { events.push_back(event(at, kDemoMotionCamera, "Motion", "Zone 1")); });
    eventsEvery(fromFrame, toFrame, kEventsMinute, kEventsPlateSecond * kEventsFramesPerSecond, [&](int64_t at) {
        events.push_back(event(at, kDemoPlateCamera, "LicensePlateFound", demoPlateOfFrame(at)));
    });
    eventsEvery(fromFrame, toFrame, kEventsMinute, 45 * kEventsFramesPerSecond, [&](int64_t at) {
        RecordingSearch::Event pos = event(at, kDemoPosCamera, "POS.FillingStarted", "Pump 1");
        const std::string token = std::to_string((at / kEventsMinute) % 100000);
        pos.parameters = {{"pump", "1"}, {"fillingtoken", token}, {"ticket", token}};
        events.push_back(std::move(pos));
    });
    std::stable_sort(events.begin(), events.end(),
                     [](const RecordingSearch::Event& a, const RecordingSearch::Event& b) { return a.time < b.time; });
    return events;
}

std::vector<uint8_t> DemoEvents::signal(const RecordingSearch::Event& event) const
{
    // Every event of the site is one of its cameras'.
    std::string location;
    if (event.deviceId >= 1 && event.deviceId <= kDemoCameraCount) {
        for (const auto& [name, value] : demoCameraSettings(event.deviceId)) {
            if (name == "LocationName") {
                location = value;
            }
        }
    }
    return RecordingSearch::raisedSignalMessage(serverId_, event, location, "Camera");
}

void DemoEvents::setPaused(bool paused)
{
    paused_ = paused;
}

void DemoEvents::tick(int64_t frame)
{
    std::vector<RecordingSearch::Event> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (frame <= last_) {
            return;
        }
        fresh = between(last_, frame);
        last_ = frame;
    }
    for (const RecordingSearch::Event& event : fresh) {
        search_.addEvent(event);
        if (!paused_) {
            server_.push(vexor::test::NvRecordingServer::Channel::Command, signal(event));
            if (onRaised) {
                onRaised(event);
            }
        }
    }
}

}  // namespace vexor::demo
