// The demonstration site's four cameras, as pictures by time: the picture of camera n at picture number f
// (1/25 s since 1970, demo_site_clock.h) is the same whether it goes out live or recorded, so the recordings
// reach back as far as the site likes and cost no storage.
//
// - Camera 1 "Demo camera 1": ffmpeg's testsrc2 pattern and a yellow box that moves across the picture for
//   4 s of every 10 s (the site reports motion while it moves) and stands still for the other 6 s;
// - camera 2: the pattern in another hue (its alarm input is the site's events, not its picture);
// - camera 3, the dome: a window of 640x360 over a still scene shown at four sizes (960, 1440, 1920 and
//   2880 pixels wide: zoom 1, 1.5, 2 and 3), moved by the dome's commands (DemoDome); at every size the
//   scene reaches beyond the window on all sides, so the dome pans and tilts at every zoom;
// - camera 4: the pattern in a fourth hue.
// The patterns loop every 250 pictures (10 s): picture f of camera n shows its loop's picture f mod 250.
// Every picture carries the burnt-in clock of its own number in its top 32 rows.
//
// All of it is made once, at start, from ffmpeg's pictures encoded here as block pictures
// (demo_site_pictures.h), or read from a cache file of an earlier start; a picture is then put together from
// stored blocks, a copy of about 20 kB.
//
//   DemoCameras cameras;
//   if (!cameras.make(folder, &error)) ...           // also writes folder/camera-<n>.mjpeg
//   std::string jpeg = cameras.picture(2, demoFrameNow());
//   cameras.dome().command(record, frame);           // a dome command record of camera 3
//
// picture() and the dome may be used from any thread once make has returned.
#pragma once

#include "tests/peers/demo_site/demo_site_pictures.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

constexpr int kDemoPictureWidth = 640;
constexpr int kDemoPictureHeight = 360;
constexpr int kDemoPictureColumns = kDemoPictureWidth / 16;
constexpr int kDemoPictureRows = (kDemoPictureHeight + 15) / 16;
constexpr int kDemoLoopFrames = 250;
constexpr int kDemoDomeCamera = 3;
constexpr int kDemoMotionCamera = 1;
// Camera 1's box moves during the first pictures of each loop.
constexpr int kDemoMotionFrames = 100;
constexpr int kDemoDomeLevels = 4;
// The dome's scene at its four sizes in pixels (zoom 1, 1.5, 2 and 3); each a whole number of blocks, each
// about 16:9. Even the widest is half as wide and high again as the view, so that the dome pans and tilts at
// every zoom, from its home view (the middle of the widest) too.
inline constexpr int kDemoDomeSceneWidths[kDemoDomeLevels] = {960, 1440, 1920, 2880};
inline constexpr int kDemoDomeSceneHeights[kDemoDomeLevels] = {544, 816, 1088, 1632};

// Where camera 3 looks: one of the scene's four sizes, and the window's top-left block on it.
struct DemoDomeView {
    int level = 0;
    int column = 0;
    int row = 0;
    bool operator==(const DemoDomeView& other) const
    {
        return level == other.level && column == other.column && row == other.row;
    }
    bool operator!=(const DemoDomeView& other) const { return !(*this == other); }
};

// Camera 3's dome: the network dome's 44-byte command records (eleven little-endian 32-bit values:
// address, code, the three values kept of the last move, six parameters) steer a window over the scene.
// Codes: 1 a move (kept values: pan speed, tilt speed, zoom 0 in, 2 out, other no zoom), 44 a move with
// a zoom speed (its sign the direction), 4 and 6 zoom in and out, 5, 7 and 8 end zooming, 26 stops
// everything, 9 goes to the preset of parameter 1 (1 to 3, each stored by code 10), 34 goes home. Home is
// preset 1, at first the middle of the scene at zoom 1 (where the dome stands at start), as the camera's
// settings say ("HomePreset"), so a client's home button (a move to the home preset) and a home return
// agree. Speeds are pixels of the shown size per second divided by 6, at most 640 a second; pan to the
// right and tilt downwards are positive (as the pad's right and lower part and the keyboards give them);
// zooming changes the size every half second, keeping the middle of the view.
class DemoDome {
public:
    static constexpr int kPresets = 3;
    static constexpr int kHomePreset = 1;

    // The columns and rows of blocks of each size of the scene; the dome stands at its home view.
    explicit DemoDome(std::array<std::pair<int, int>, kDemoDomeLevels> levelBlocks);
    // The blocks of the site's scene (kDemoDomeSceneWidths and kDemoDomeSceneHeights).
    static std::array<std::pair<int, int>, kDemoDomeLevels> sceneBlocks();
    // Applies one record at the picture number; false for a record of another length (ignored).
    bool command(const std::string& record, int64_t frame);
    // The view of a picture number: as it was (from the history of views) or as it moves now.
    DemoDomeView viewAt(int64_t frame);
    DemoDomeView homeView() const;
    // The number of records applied so far.
    int commandCount() const;

private:
    void advance(int64_t frame);
    void clampPosition();
    DemoDomeView currentView() const;
    void note(int64_t frame);

    const std::array<std::pair<int, int>, kDemoDomeLevels> levelBlocks_;  // columns, rows of each level
    mutable std::mutex mutex_;
    int level_ = 0;  // Guarded by mutex_, as everything below.
    double x_ = 0;  // the window's left edge in pixels of its level
    double y_ = 0;
    double panSpeed_ = 0;  // pixels a second
    double tiltSpeed_ = 0;
    int zoomDirection_ = 0;
    int64_t zoomStarted_ = 0;
    int64_t since_ = 0;  // the picture number the position is of
    std::array<std::optional<DemoDomeView>, kPresets + 1> presets_;
    std::vector<std::pair<int64_t, DemoDomeView>> history_;  // views from a picture number on, in order
    int commands_ = 0;
};

class DemoCameras {
public:
    DemoCameras();
    ~DemoCameras();
    DemoCameras(const DemoCameras&) = delete;
    DemoCameras& operator=(const DemoCameras&) = delete;

    // Makes every camera's pictures (ffmpeg's patterns, encoded here) and writes each camera's loop without
    // its clock as folder/camera-<n>.mjpeg (camera 3: its home view, once), for tests that compare what a
    // client shows. False with the reason. With a cache file, the pictures are read from it when it holds
    // those of this site and this ffmpeg, whole and undamaged; else they are made and the file written anew.
    bool make(const std::string& folder, std::string* error, const std::string& cacheFile = std::string());
    // Whether make read the pictures from its cache file.
    bool madeFromCache() const { return fromCache_; }

    // The JPEG of camera 1..4 at the picture number; empty for another camera.
    std::string picture(int camera, int64_t frame);
    // The typical size of a picture, for estimates (an export's size).
    size_t typicalPictureSize() const { return typicalSize_; }
    DemoDome& dome() { return *dome_; }
    // Camera 1's box: its size and its top, and its left edge in its loop's picture (pixels).
    static constexpr int kMotionBoxSize = 96;
    static constexpr int kMotionBoxTop = 200;
    static int motionBoxLeft(int loopFrame);
    // Whether camera 1's box moves at the picture number.
    static bool motionAt(int64_t frame);

private:
    bool makeLoopsAndScene(const std::string& ffmpeg, std::string* error);
    bool takeCache(const std::string& cacheFile, const std::string& key);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<DemoDome> dome_;
    size_t typicalSize_ = 0;
    bool fromCache_ = false;
};

}  // namespace vexor::demo
