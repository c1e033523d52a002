// The demonstration site's loop cameras (its full-HD mode), for measuring the client's live pictures at the
// size an installation's cameras send: one loop of 250 pictures of H.264 at 25 a second (ffmpeg's testsrc2
// pattern, x264 without B-pictures, an intra picture every 50), 1920x1080 unless another size is asked for,
// made once at start into folder/full-hd.h264 and cut into its pictures as a recording server sends them.
// Every loop camera sends the same loop: picture number f (demo_site_clock.h) is loop picture f mod 250.
//
//   DemoFullHd loop;
//   if (!loop.make(folder, 640, 360, &error)) ...
//   std::string frame = loop.frameBytes(demoFrameNow());   // the 12-byte header and the picture
//   ffmpeg -i loop.file() ...                              // the same pictures, for a reference
//
// frameBytes may be called from any thread once make has returned.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexor::demo {

constexpr int kDemoFullHdWidth = 1920;
constexpr int kDemoFullHdHeight = 1080;
constexpr int kDemoFullHdLoopFrames = 250;
// The loop cameras when no count is asked for, the most a site has, and the most panels of its layout.
constexpr int kDemoFullHdCameras = 16;
constexpr int kDemoFullHdMostCameras = 20000;
constexpr int kDemoFullHdMostPanels = 64;
// The picture sizes a loop may have: even sides from 64x64 to 3840x2160.
constexpr int kDemoLoopLeastSide = 64;
constexpr int kDemoLoopMostWidth = 3840;
constexpr int kDemoLoopMostHeight = 2160;
// The layout a full-HD site shows at login, designed for a 1920x1080 screen (the height less the 42 of the
// monitor bar shared by its panels): its panels in a grid of ceil(sqrt(n)) columns, camera k in panel k.
constexpr const char* kDemoFullHdLayout = "Demo full HD";
constexpr int kDemoFullHdDesignWidth = 1920;
constexpr int kDemoFullHdDesignHeight = 1080;
constexpr int kDemoFullHdShownHeight = kDemoFullHdDesignHeight - 42;

// The panels of that layout for n cameras: left, top, width and height in its design's pixels.
inline std::vector<std::array<int, 4>> demoFullHdPanels(int cameras)
{
    std::vector<std::array<int, 4>> panels;
    int columns = 1;
    while (columns * columns < cameras) {
        ++columns;
    }
    const int rows = cameras > 0 ? (cameras + columns - 1) / columns : 1;
    const int width = kDemoFullHdDesignWidth / columns;
    const int height = kDemoFullHdShownHeight / rows;
    for (int n = 0; n < cameras; ++n) {
        panels.push_back({(n % columns) * width, (n / columns) * height, width, height});
    }
    return panels;
}

class DemoFullHd {
public:
    // Makes the loop of that picture size with ffmpeg (found on the PATH) into folder/full-hd.h264 and cuts
    // it; false with the reason when the size is not one a loop may have, ffmpeg or libx264 fails or the
    // stream does not hold the loop's pictures.
    bool make(const std::string& folder, int width, int height, std::string* error);
    const std::string& file() const { return file_; }
    // The frame a picture message carries for that picture number: its header (type 7 and the key flag for
    // an intra picture, 8 for a predicted one; the time stamp of the intra picture it follows, as a recording
    // server stamps a group) and the picture's bytes with the parameter sets an intra picture needs.
    std::string frameBytes(int64_t frame) const;
    // The loop's pictures: the type, whether it is a key picture, the bytes.
    struct Picture {
        int32_t frameType = 0;
        bool key = false;
        std::string bytes;
    };
    const std::vector<Picture>& pictures() const { return pictures_; }

private:
    std::string file_;
    std::vector<Picture> pictures_;
};

}  // namespace vexor::demo
