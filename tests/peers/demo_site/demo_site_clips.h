// The demonstration recording server's event clips: clips cut from the recordings by time and downloaded
// without the cameras' edge storage. A clip is its camera's pictures from its start to its end (25 a
// second, at most 10 minutes) in MP4 files of 20 s each, its parts (ffmpeg puts the site's JPEGs into the
// container as they are, in the site's folder), sent in chunks of 512 kB:
// - 0x4003011E adds a clip (the clip's eighteen items): 0x4004000C answers it with its new id, then status
//   messages 0x4004000A tell it busy and finished with its size, as a server that cuts it does;
// - 0x4003011D lists the clips (0x40040009), 0x4003012B gives one (0x40040013), 0x40030122 changes its
//   description (0x4004000E), 0x40030121 deletes it (0x4004000D), 0x4003012D cancels its building
//   (0x40040015);
// - 0x40030125 downloads it in chunks: the download status 0x40040012 (its part count and the part's index)
//   and the first part's chunks 0x40040010, the last one marked; 0x40030128 asks for the next part. The
//   site announces the chunked download (0x40040011 "chunked_clip") to every client that logs in;
//   0x4003011F downloads it in whole parts (0x4004000B), 0x40030127 the next.
// Answers go to the asking client; every write of a clip is logged by the site.
//
//   DemoClips clips(server, cameras, log, folder, firstFrame, serverId);   // installs the responders
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexor::test {
class NvRecordingServer;
struct ServerClip;
}  // namespace vexor::test

namespace vexor::demo {

class DemoCameras;
class DemoReceivedLog;

constexpr int kDemoClipPartSeconds = 20;
constexpr int kDemoClipMostSeconds = 600;
constexpr size_t kDemoClipChunkBytes = 512 * 1024;

class DemoClips {
public:
    // None is owned; all outlive this object. The log takes every clip added, changed or deleted.
    // The parts are made in the folder.
    DemoClips(vexor::test::NvRecordingServer& server, DemoCameras& cameras, DemoReceivedLog& log,
              const std::string& folder, int64_t firstFrame, uint64_t serverId);
    ~DemoClips();
    DemoClips(const DemoClips&) = delete;
    DemoClips& operator=(const DemoClips&) = delete;

    // The picture numbers of a clip's part (from, to: the part's last picture plus one).
    static std::pair<int64_t, int64_t> partFrames(int64_t firstFrame, int64_t lastFrame, uint32_t part);
    static uint32_t partCount(int64_t firstFrame, int64_t lastFrame);

private:
    struct Clip;
    struct State;

    std::shared_ptr<State> state_;
    vexor::test::NvRecordingServer& server_;
};

}  // namespace vexor::demo
