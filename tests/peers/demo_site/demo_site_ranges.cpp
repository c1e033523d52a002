#include "tests/peers/demo_site/demo_site_ranges.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

constexpr uint32_t kRangesMessage = 0x40010140;
constexpr uint32_t kRangesTime = 0x40010002;
constexpr int32_t kRangesCameras = 4;

void rangesAddInt64(TNVPacket& packet, uint32_t id, int64_t value)
{
    packet.addField(id, &value, 8, vms_common::network::NVKind::Field);
}

}  // namespace

std::vector<uint8_t> demoDeviceRangesMessage(int64_t firstFrame, int64_t now, uint64_t typicalPictureSize)
{
    const double first = demoDayCountOfFrame(firstFrame);
    const double last = demoDayCountOfFrame(now);
    TNVPacket ranges(kRangesMessage);
    for (int32_t camera = 1; camera <= kRangesCameras; ++camera) {
        RecordingServerLink::addInt(ranges, 0x40110151, camera);
        RecordingServerLink::addDouble(ranges, kRangesTime, first);
        RecordingServerLink::addDouble(ranges, kRangesTime, last);
        rangesAddInt64(ranges, 0x400102CD, now - firstFrame);
        rangesAddInt64(ranges, 0x400102CE, (now - firstFrame) * static_cast<int64_t>(typicalPictureSize));
        rangesAddInt64(ranges, 0x400102CF, 0);
    }
    return NvRecordingServer::packetBytes(ranges);
}

DemoRangeReports::DemoRangeReports(NvRecordingServer& server, int64_t firstFrame, uint64_t typicalPictureSize)
    : server_(server), firstFrame_(firstFrame), typicalPictureSize_(typicalPictureSize)
{
}

void DemoRangeReports::tick(int64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (last_ < 0) {
            last_ = frame;
            return;
        }
        if (frame - last_ < int64_t{kDemoRangeReportSeconds} * kDemoClockFramesPerSecond) {
            return;
        }
        last_ = frame;
    }
    if (!paused_) {
        server_.push(NvRecordingServer::Channel::Command,
                     demoDeviceRangesMessage(firstFrame_, frame, typicalPictureSize_));
    }
}

void DemoRangeReports::setPaused(bool paused)
{
    paused_ = paused;
}

}  // namespace vexor::demo
