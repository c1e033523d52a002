// The recordings of the demonstration site's recording server: every camera recorded from the site's first
// picture number (an hour before it started) up to the present, each picture made by DemoCameras for its
// moment, so that the burnt-in clock of a recorded picture reads the moment asked for. It answers:
// - 0x4003011C, one recorded picture (playback, reverse, steps, the timeline's preview pictures, export):
//   the record's location (0 the last picture before the time, 1 the first after it, 2 the one at it), its
//   request number, device, time, stream kind, viewer number and group come back in the recorded picture
//   message 0x40010137 on the client's stream connection, with the picture's own time and those of the
//   pictures before and after it; a time outside the recording gets the message without a picture; a
//   picture asked for up to a second before it exists is sent when it does;
// - 0x400300CA: the recorded range 0x40010136 and every camera's range 0x40010140;
// - 0x400300DD and 0x400300DC: the export range 0x40010011 and an export's size 0x40010010;
// - 0x40030117, a timeline day: 0x40110156 with the day's "Motion" (a byte a second: 200 while camera 1's
//   box moves), "Audio" (silence), "Event" (the day's events of the camera as "<type>(<value>)") or
//   "videotag" (none) data;
// - 0x400300E5, the motion search (a camera, a span, 1200 cells of a 40 x 30 grid over its picture): a
//   "Motion" signal (0x40010040) for each start of camera 1's box in the span when the area holds a cell of
//   the box's way, at most 1000, then the search status 0x400100C9 running (0) and finished (1); 0x40030123,
//   the VCA alarm search, finishes with nothing (the demonstration has no analytics).
//
//   DemoRecorder recorder(server, cameras, streams, firstFrame, serverId);   // installs the responders
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoCameras;
class DemoStreams;

// The fields of a recorded-picture request (0x4003011C).
struct DemoPictureRequest {
    int32_t marker = 0;
    int32_t location = 0;
    int64_t requestNumber = 0;
    int32_t deviceId = 0;
    double dateTime = 0;
    int32_t streamType = 0;
    int32_t viewerNumber = 0;
    int32_t viewerState = 0;
    std::string text;
};

// The request read within its field; nothing when the field is missing or malformed.
std::optional<DemoPictureRequest> demoReadPictureRequest(const vms_common::network::TNVPacket& packet);

class DemoRecorder {
public:
    DemoRecorder(vexor::test::NvRecordingServer& server, DemoCameras& cameras, DemoStreams& streams, int64_t firstFrame,
                 uint64_t serverId);
    ~DemoRecorder();
    DemoRecorder(const DemoRecorder&) = delete;
    DemoRecorder& operator=(const DemoRecorder&) = delete;

    int64_t firstFrame() const { return firstFrame_; }
    // The picture number that answers a request for that time and location at the present `now`; nothing
    // when the recording holds none (before its start, or more than a second ahead of the present).
    std::optional<int64_t> answerFrame(double dateTime, int32_t location, int64_t now) const;
    // The picture numbers of the motion a motion search finds: the starts of camera 1's box in (from, to]
    // when the 40 x 30 cells of the area hold one of the box's way; none for the other cameras.
    static std::vector<int64_t> motionFound(int32_t deviceId, int64_t from, int64_t to, const uint8_t* cells,
                                            size_t count);
    // The day data of a timeline request.
    std::string dayData(int32_t deviceId, const std::string& kind, double from, double to, int64_t now) const;

private:
    vexor::test::NvRecordingServer& server_;
    DemoCameras& cameras_;
    DemoStreams& streams_;
    const int64_t firstFrame_;
    const uint64_t serverId_;
};

}  // namespace vexor::demo
