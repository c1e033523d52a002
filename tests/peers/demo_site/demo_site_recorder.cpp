#include "tests/peers/demo_site/demo_site_recorder.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/demo_site/demo_site_ranges.h"
#include "tests/peers/demo_site/demo_site_streams.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_link.h"

#include <cmath>
#include <cstring>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

constexpr uint32_t kRecorderPictureRequest = 0x4003011C;
constexpr uint32_t kRecorderRecordedPicture = 0x40010137;
constexpr uint32_t kRecorderRangeRequest = 0x400300CA;
constexpr uint32_t kRecorderRange = 0x40010136;
constexpr uint32_t kRecorderExportSizeRequest = 0x400300DC;
constexpr uint32_t kRecorderExportSize = 0x40010010;
constexpr uint32_t kRecorderExportRangeRequest = 0x400300DD;
constexpr uint32_t kRecorderExportRange = 0x40010011;
constexpr uint32_t kRecorderTimelineRequest = 0x40030117;
constexpr uint32_t kRecorderTimeline = 0x40110156;
constexpr uint32_t kRecorderTime = 0x40010002;
constexpr uint32_t kRecorderMotionSearch = 0x400300E5;
constexpr uint32_t kRecorderMotionCells = 0x40030006;
constexpr uint32_t kRecorderVcaSearch = 0x40030123;
constexpr int kRecorderGridColumns = 40;
constexpr int kRecorderGridRows = 30;
constexpr size_t kRecorderMostFound = 1000;
constexpr int kRecorderCameras = 4;
constexpr int kRecorderMotionLevel = 200;
constexpr int kRecorderSecondsPerDay = 86400;
// How far ahead of the present a picture may be asked for and still come (when it exists).
constexpr int64_t kRecorderMostAhead = kDemoClockFramesPerSecond;
// A request's time is read to about a tenth of a millisecond of a picture's moment.
constexpr double kRecorderTolerance = 1e-3;

template <typename T>
T recorderRead(const uint8_t* data, size_t at)
{
    T value{};
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

int32_t recorderInt(const TNVPacket& packet, uint32_t id, int32_t fallback)
{
    const NVItem* item = packet.findItem(id);
    if (item == nullptr || item->data == nullptr || item->size < 4) {
        return fallback;
    }
    return recorderRead<int32_t>(item->data, 0);
}

bool recorderEight(const NVItem& item, void* value)
{
    if (item.data == nullptr || item.size != 8) {
        return false;
    }
    std::memcpy(value, item.data, 8);
    return true;
}

void recorderAddInt64(TNVPacket& packet, uint32_t id, int64_t value)
{
    packet.addField(id, &value, 8, vms_common::network::NVKind::Field);
}

std::vector<uint8_t> recorderTwoTimes(uint32_t command, double first, double last)
{
    TNVPacket packet(command);
    RecordingServerLink::addDouble(packet, kRecorderTime, first);
    RecordingServerLink::addDouble(packet, kRecorderTime, last);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

std::optional<DemoPictureRequest> demoReadPictureRequest(const TNVPacket& packet)
{
    const NVItem* item = packet.findItem(kRecorderPictureRequest);
    // 40 bytes of values, the text and its zero, the block's length.
    if (packet.commandId() != kRecorderPictureRequest || item == nullptr || item->data == nullptr || item->size < 45) {
        return std::nullopt;
    }
    const uint8_t* data = item->data;
    const auto size = static_cast<size_t>(item->size);
    DemoPictureRequest request;
    request.marker = recorderRead<int32_t>(data, 0);
    request.location = recorderRead<int32_t>(data, 4);
    request.requestNumber = recorderRead<int64_t>(data, 8);
    request.deviceId = recorderRead<int32_t>(data, 16);
    request.dateTime = recorderRead<double>(data, 20);
    request.streamType = recorderRead<int32_t>(data, 28);
    request.viewerNumber = recorderRead<int32_t>(data, 32);
    request.viewerState = recorderRead<int32_t>(data, 36);
    const void* zero = std::memchr(data + 40, 0, size - 40);
    if (zero == nullptr || !std::isfinite(request.dateTime)) {
        return std::nullopt;
    }
    const size_t textEnd = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
    request.text.assign(reinterpret_cast<const char*>(data + 40), textEnd - 40);
    if (textEnd + 1 + 4 > size) {
        return std::nullopt;
    }
    const int32_t blockLength = recorderRead<int32_t>(data, textEnd + 1);
    if (blockLength != 0 && (blockLength != 1200 || textEnd + 5 + 1200 > size)) {
        return std::nullopt;
    }
    return request;
}

DemoRecorder::DemoRecorder(NvRecordingServer& server, DemoCameras& cameras, DemoStreams& streams, int64_t firstFrame,
                           uint64_t serverId)
    : server_(server), cameras_(cameras), streams_(streams), firstFrame_(firstFrame), serverId_(serverId)
{
    server_.respond(kRecorderPictureRequest, [this](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        const std::optional<DemoPictureRequest> request = demoReadPictureRequest(received.packet());
        if (!request) {
            return answers;
        }
        const int64_t now = demoFrameNow();
        const std::optional<int64_t> frame = answerFrame(request->dateTime, request->location, now);
        TNVPacket packet(kRecorderRecordedPicture);
        RecordingServerLink::addInt(packet, 0x110003, request->deviceId);
        RecordingServerLink::addInt(packet, 0x40110163, request->viewerNumber);
        RecordingServerLink::addInt(packet, 0x4011016A, request->viewerState);
        RecordingServerLink::addInt(packet, 0x40030003, request->streamType);
        recorderAddInt64(packet, 0x40010003, request->requestNumber);
        const bool known = request->deviceId >= 1 && request->deviceId <= kRecorderCameras;
        if (!frame || !known) {
            // No picture: the times around the moment asked for, so that the player knows where the
            // recording goes on.
            const double first = demoDayCountOfFrame(firstFrame_);
            RecordingServerLink::addDouble(packet, 0x40010009,
                                           request->dateTime < first ? 0.0 : demoDayCountOfFrame(now));
            RecordingServerLink::addDouble(packet, 0x4001000A, request->dateTime < first ? first : 0.0);
            answers.push_back({NvRecordingServer::Channel::Stream, NvRecordingServer::packetBytes(packet)});
            return answers;
        }
        const double time = demoDayCountOfFrame(*frame);
        RecordingServerLink::addDouble(packet, 0x40010009,
                                       *frame > firstFrame_ ? demoDayCountOfFrame(*frame - 1) : 0.0);
        RecordingServerLink::addDouble(packet, 0x4001000A, demoDayCountOfFrame(*frame + 1));
        RecordingServerLink::addDouble(packet, 0x400D0016, time);
        RecordingServerLink::addDouble(packet, kRecorderTime, time);
        const std::string bytes = demoFrameBytes(cameras_.picture(request->deviceId, *frame), *frame);
        packet.addField(0x40010046, bytes.data(), static_cast<int32_t>(bytes.size()),
                        vms_common::network::NVKind::Field);
        if (*frame > now) {
            streams_.sendAt(*frame, received.clientNumber, NvRecordingServer::packetBytes(packet));
            return answers;
        }
        answers.push_back({NvRecordingServer::Channel::Stream, NvRecordingServer::packetBytes(packet)});
        return answers;
    });

    server_.respond(kRecorderRangeRequest, [this](const NvRecordingServer::ReceivedPacket&) {
        const int64_t now = demoFrameNow();
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command,
             recorderTwoTimes(kRecorderRange, demoDayCountOfFrame(firstFrame_), demoDayCountOfFrame(now))},
            {NvRecordingServer::Channel::Command,
             demoDeviceRangesMessage(firstFrame_, now, cameras_.typicalPictureSize())}};
    });

    server_.respond(kRecorderExportRangeRequest, [this](const NvRecordingServer::ReceivedPacket&) {
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command,
             recorderTwoTimes(kRecorderExportRange, demoDayCountOfFrame(firstFrame_),
                              demoDayCountOfFrame(demoFrameNow()))}};
    });

    server_.respond(kRecorderExportSizeRequest, [this](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        int devices = 0;
        double start = 0;
        double end = 0;
        for (const NVItem& item : packet.items()) {
            if (item.id == 0x00110003) {
                ++devices;
            } else if (item.id == 0x40030004) {
                recorderEight(item, &start);
            } else if (item.id == 0x40030005) {
                recorderEight(item, &end);
            }
        }
        const double from = std::max(demoFrameOfDayCount(start), static_cast<double>(firstFrame_));
        const double to = std::min(demoFrameOfDayCount(end), static_cast<double>(demoFrameNow()));
        const uint64_t pictures = to > from ? static_cast<uint64_t>(to - from) : 0;
        uint64_t size = pictures * static_cast<uint64_t>(devices) * cameras_.typicalPictureSize();
        TNVPacket reply(kRecorderExportSize);
        RecordingServerLink::addUInt64(reply, 0x40110012, size);
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
    });

    server_.respond(kRecorderTimelineRequest, [this](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        std::vector<NvRecordingServer::Answer> answers;
        uint64_t server = 0;
        std::string kind;
        std::vector<double> times;
        for (const NVItem& item : packet.items()) {
            double value = 0;
            if (item.id == 0x401100F4) {
                recorderEight(item, &server);
            } else if (item.id == 0x4011000F && item.data != nullptr && item.size > 0) {
                const char* text = reinterpret_cast<const char*>(item.data);
                kind.assign(text, strnlen(text, static_cast<size_t>(item.size)));
            } else if (item.id == 0x40110004 && recorderEight(item, &value)) {
                times.push_back(value);
            }
        }
        const int32_t device = recorderInt(packet, 0x40110151, 0);
        if (times.size() < 2 || !std::isfinite(times[0]) || !std::isfinite(times[1]) || times[1] < times[0] ||
            times[1] - times[0] > 2.0) {
            return answers;
        }
        const std::string data = dayData(device, kind, times[0], times[1], demoFrameNow());
        TNVPacket reply(kRecorderTimeline);
        RecordingServerLink::addUInt64(reply, 0x401100F4, server != 0 ? server : serverId_);
        RecordingServerLink::addInt(reply, 0x40110151, device);
        RecordingServerLink::addText(reply, 0x4011000F, kind);
        RecordingServerLink::addDouble(reply, 0x40110004, times[0]);
        RecordingServerLink::addDouble(reply, 0x40110004, times[1]);
        recorderAddInt64(reply, 0x40110013, 0);
        RecordingServerLink::addInt(reply, 0x40110005, static_cast<int32_t>(data.size()));
        reply.addField(0x40110008, data.data(), static_cast<int32_t>(data.size()), vms_common::network::NVKind::Field);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)});
        return answers;
    });

    server_.respond(kRecorderMotionSearch, [this](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        std::vector<double> times;
        const NVItem* cells = nullptr;
        for (const NVItem& item : packet.items()) {
            double value = 0;
            if (item.id == kRecorderTime && recorderEight(item, &value) && std::isfinite(value)) {
                times.push_back(value);
            } else if (item.id == kRecorderMotionCells && item.data != nullptr) {
                cells = &item;
            }
        }
        std::vector<NvRecordingServer::Answer> answers;
        if (times.size() == 2 && cells != nullptr) {
            const int64_t from = static_cast<int64_t>(std::floor(demoFrameOfDayCount(std::min(times[0], times[1]))));
            const int64_t to = static_cast<int64_t>(std::floor(demoFrameOfDayCount(std::max(times[0], times[1]))));
            const int32_t device = recorderInt(packet, 0x110003, 0);
            for (int64_t frame : motionFound(device, std::max(from, firstFrame_), std::min(to, demoFrameNow()),
                                             cells->data, static_cast<size_t>(std::max(cells->size, 0)))) {
                vexor::test::RecordingSearch::Event event;
                event.time = demoDayCountOfFrame(frame);
                event.deviceId = device;
                event.type = "Motion";
                event.value = "Zone 1";
                answers.push_back({NvRecordingServer::Channel::Command,
                                   vexor::test::RecordingSearch::signalMessage(serverId_, event)});
            }
        }
        answers.push_back({NvRecordingServer::Channel::Command, vexor::test::RecordingSearch::statusMessage(0)});
        answers.push_back({NvRecordingServer::Channel::Command, vexor::test::RecordingSearch::statusMessage(1)});
        return answers;
    });
    server_.respond(kRecorderVcaSearch, [](const NvRecordingServer::ReceivedPacket&) {
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, vexor::test::RecordingSearch::statusMessage(0)},
            {NvRecordingServer::Channel::Command, vexor::test::RecordingSearch::statusMessage(1)}};
    });
}

std::vector<int64_t> DemoRecorder::motionFound(int32_t deviceId, int64_t from, int64_t to, const uint8_t* cells,
                                               size_t count)
{
    std::vector<int64_t> found;
    if (deviceId != kDemoMotionCamera || cells == nullptr ||
        count < static_cast<size_t>(kRecorderGridColumns) * kRecorderGridRows || to <= from) {
        return found;
    }
    // The box's way: its rows, from its first place to its last (DemoCameras).
    const int left = DemoCameras::motionBoxLeft(0);
    const int right = DemoCameras::motionBoxLeft(kDemoMotionFrames) + DemoCameras::kMotionBoxSize;
    const int top = DemoCameras::kMotionBoxTop;
    const int bottom = top + DemoCameras::kMotionBoxSize;
    const double cellWidth = static_cast<double>(kDemoPictureWidth) / kRecorderGridColumns;
    const double cellHeight = static_cast<double>(kDemoPictureHeight) / kRecorderGridRows;
    bool crossed = false;
    for (int row = 0; row < kRecorderGridRows && !crossed; ++row) {
        for (int column = 0; column < kRecorderGridColumns && !crossed; ++column) {
            const bool inside = column * cellWidth < right && (column + 1) * cellWidth > left &&
                                row * cellHeight < bottom && (row + 1) * cellHeight > top;
            crossed = inside && cells[static_cast<size_t>(row * kRecorderGridColumns + column)] != 0;
        }
    }
    if (!crossed) {
        return found;
    }
    for (int64_t start = from - ((from % kDemoLoopFrames) + kDemoLoopFrames) % kDemoLoopFrames + kDemoLoopFrames;
         start <= to && found.size() < kRecorderMostFound; start += kDemoLoopFrames) {
        found.push_back(start);
    }
    return found;
}

DemoRecorder::~DemoRecorder()
{
    for (uint32_t command :
         {kRecorderPictureRequest, kRecorderRangeRequest, kRecorderExportRangeRequest, kRecorderExportSizeRequest,
          kRecorderTimelineRequest, kRecorderMotionSearch, kRecorderVcaSearch}) {
        server_.respond(command, nullptr);
    }
}

std::optional<int64_t> DemoRecorder::answerFrame(double dateTime, int32_t location, int64_t now) const
{
    const double x = demoFrameOfDayCount(dateTime);
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    int64_t frame = 0;
    if (location == 0) {
        frame = static_cast<int64_t>(std::ceil(x - kRecorderTolerance)) - 1;
        frame = std::min(frame, now);
    } else if (location == 1) {
        frame = static_cast<int64_t>(std::floor(x + kRecorderTolerance)) + 1;
        frame = std::max(frame, firstFrame_);
    } else {
        frame = static_cast<int64_t>(std::floor(x + kRecorderTolerance));
    }
    if (frame < firstFrame_ || frame > now + kRecorderMostAhead) {
        return std::nullopt;
    }
    return frame;
}

std::string DemoRecorder::dayData(int32_t deviceId, const std::string& kind, double from, double to, int64_t now) const
{
    std::string data;
    const int64_t fromFrame = static_cast<int64_t>(std::floor(demoFrameOfDayCount(from)));
    const int64_t toFrame = std::min(static_cast<int64_t>(std::floor(demoFrameOfDayCount(to))), now);
    if (kind == "Motion" || kind == "Audio") {
        // A byte a second from the span's start.
        const int64_t seconds = std::min<int64_t>(kRecorderSecondsPerDay, std::llround((to - from) * 86400.0));
        data.assign(static_cast<size_t>(std::max<int64_t>(seconds, 0)), '\0');
        if (kind == "Motion" && deviceId == kDemoMotionCamera) {
            for (int64_t second = 0; second < seconds; ++second) {
                const int64_t frame = fromFrame + second * kDemoClockFramesPerSecond;
                if (frame >= firstFrame_ && frame <= now && DemoCameras::motionAt(frame)) {
                    data[static_cast<size_t>(second)] = static_cast<char>(kRecorderMotionLevel);
                }
            }
        }
        return data;
    }
    if (kind == "Event") {
        std::vector<std::pair<double, std::string>> events;
        for (const auto& event : DemoEvents::between(std::max(fromFrame, firstFrame_) - 1, toFrame)) {
            if (event.deviceId == deviceId) {
                const std::string type = event.type.rfind("POS.", 0) == 0 ? "POS" + event.type.substr(4) : event.type;
                events.emplace_back(event.time, type + "(" + event.value + ")");
            }
        }
        const auto count = static_cast<int32_t>(events.size());
        data.append(reinterpret_cast<const char*>(&count), 4);
        for (const auto& [time, text] : events) {
            data.append(reinterpret_cast<const char*>(&time), 8);
            data += text;
            data += '\0';
        }
        return data;
    }
    if (kind == "videotag") {
        const int32_t none = 0;
        data.append(reinterpret_cast<const char*>(&none), 4);
    }
    return data;
}

}  // namespace vexor::demo
