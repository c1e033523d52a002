// The demonstration site's device pictures: the small still picture a client's camera lists ask of a
// camera (0x400300E6: device id, image number, width, height), answered, as a recording server does, with
// the camera's picture of the present moment scaled to that size as a JPEG in a database image (0x40010028:
// device id, width, height, image number, then the JPEG).
//
//   DemoThumbnails thumbnails(server, cameras);      // installs the responder; removed when it goes
//
// A request for a camera the site does not have, or for a size outside 1 x 1 to the picture's own size, is
// answered with nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoCameras;

class DemoThumbnails {
public:
    DemoThumbnails(vexor::test::NvRecordingServer& server, DemoCameras& cameras);
    ~DemoThumbnails();
    DemoThumbnails(const DemoThumbnails&) = delete;
    DemoThumbnails& operator=(const DemoThumbnails&) = delete;

    // The JPEG of the picture scaled to width x height; nothing when it does not decode or encode.
    static std::optional<std::string> scaledJpeg(const std::string& jpeg, int width, int height);

private:
    vexor::test::NvRecordingServer& server_;
};

}  // namespace vexor::demo
