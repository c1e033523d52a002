// The demonstration site's device pictures: the small still picture a client's camera lists and the camera
// page ask of a camera (0x400300E6: device id, image number, width, height), answered, as a recording server
// does, with the camera's reference image of that number scaled to that size as a JPEG in a database image
// (0x40010028: device id, width, height, image number, then the JPEG), cut from the middle of the picture to
// that size's shape; until one is set, every reference image of a camera is its picture of the site's start,
// as a server keeps the one taken when the camera was added. The camera page's "set reference image" (0x401100EE:
// device id, image number) takes the camera's picture of the moment as that number's reference image and
// tells the client that the device's images changed (0x40010031: the device id, then the image number),
// which asks for them again.
//
//   DemoThumbnails thumbnails(server, cameras);      // installs the responders; removed when it goes
//
// A request for a camera the site does not have, or for a size outside 1 x 1 to the picture's own size, is
// answered with nothing. The responders run on the server's thread; the reference images are kept under a
// lock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoCameras;

class DemoThumbnails {
public:
    // The clock gives the site's picture number of the present moment (demoFrameNow when empty).
    DemoThumbnails(vexor::test::NvRecordingServer& server, DemoCameras& cameras,
                   std::function<int64_t()> clock = nullptr);
    ~DemoThumbnails();
    DemoThumbnails(const DemoThumbnails&) = delete;
    DemoThumbnails& operator=(const DemoThumbnails&) = delete;

    // The JPEG of the picture scaled to width x height; nothing when it does not decode or encode.
    static std::optional<std::string> scaledJpeg(const std::string& jpeg, int width, int height);

private:
    struct State;
    vexor::test::NvRecordingServer& server_;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::demo
