/*
 * Makes the pictures of four demonstration cameras by joining blocks of pictures encoded
 * beforehand, so that no frame has to be encoded when it is asked for. make() must succeed first:
 * it encodes the clock's glyphs, takes the loops and the dome's scene from the cache or from
 * ffmpeg, and creates the dome. picture() then writes a clock band and, below it, the blocks of a
 * loop picture or of the part of the scene the dome looks at. DemoDome works out that part from
 * commands and frame numbers, and keeps a history under its mutex so that an earlier frame shows
 * the view of its time.
 */
#include "tests/peers/demo_site/demo_site_cameras.h"

#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_picture_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

extern char** environ;

namespace vexor::demo {

namespace {

// The hue of each camera's pattern, a quarter turn apart.
constexpr int kCamerasHues[] = {0, 90, 180, 270};
constexpr int kCamerasBoxSize = DemoCameras::kMotionBoxSize;
constexpr int kCamerasBoxTop = DemoCameras::kMotionBoxTop;
constexpr int kCamerasBoxTravel = 400;
constexpr const int (&kCamerasLevelWidths)[kDemoDomeLevels] = kDemoDomeSceneWidths;
constexpr const int (&kCamerasLevelHeights)[kDemoDomeLevels] = kDemoDomeSceneHeights;
constexpr int kCamerasViewWidth = kDemoPictureWidth;
// Counted in whole block rows, not taken from the picture's height, so that a clamped view never
// asks for a block row below the scene.
constexpr int kCamerasViewHeight = kDemoPictureRows * 16;
// Zooming steps a size every half second.
constexpr int64_t kCamerasZoomStepFrames = kDemoClockFramesPerSecond / 2;
// Pixels a second for each unit of a command's speed: 50 gives 300, and from 107 on (642) the
// limit below holds it at 640.
constexpr double kCamerasSpeedFactor = 6.0;
constexpr double kCamerasMostSpeed = 640.0;
constexpr size_t kCamerasMostHistory = 200000;
// The characters of the clock atlas, 2 x 2 blocks each, then a white and a black block column.
constexpr char kCamerasAtlasCharacters[] = "0123456789:.";
// sizeof counts the closing zero, hence the minus one: 12 characters fill block columns 0 to 23,
// white is column 24 and black 25.
constexpr int kCamerasAtlasGlyphs = sizeof(kCamerasAtlasCharacters) - 1;
constexpr int kCamerasAtlasWhiteColumn = 2 * kCamerasAtlasGlyphs;
constexpr int kCamerasAtlasBlackColumn = kCamerasAtlasWhiteColumn + 1;
// The version of how the loops and the scene are drawn: raised with any change to it that the key below does
// not name, so that no start reads the pictures of an older site.
constexpr int kCamerasContentVersion = 3;

// What the cached pictures are made of: their sizes, rate, length, hues, camera 1's box, the JPEG quality and
// the ffmpeg program that drew them (its path, size and time: another ffmpeg may draw its patterns otherwise).
std::string camerasCacheKey(const std::string& ffmpeg)
{
    std::ostringstream key;
    key << "demo cameras " << kCamerasContentVersion << "; quality " << kDemoJpegQuality << "; loops "
        << kDemoPictureWidth << "x" << kDemoPictureHeight << " at " << kDemoClockFramesPerSecond << " for "
        << kDemoLoopFrames << "; hues";
    for (const int hue : kCamerasHues) {
        key << " " << hue;
    }
    key << "; box " << kCamerasBoxSize << " at " << kCamerasBoxTop << " moving " << kCamerasBoxTravel << " for "
        << kDemoMotionFrames << " on camera " << kDemoMotionCamera << "; scene of camera " << kDemoDomeCamera;
    // The scene's filter graph and the colour of the box are not part of the key, so a change to
    // them needs a higher kCamerasContentVersion.
    for (int level = 0; level < kDemoDomeLevels; ++level) {
        key << " " << kCamerasLevelWidths[level] << "x" << kCamerasLevelHeights[level];
    }
    struct stat program {};
    // Size and time make a replaced program at the same path count as another one. If they cannot
    // be read, the path alone stands for it.
    if (::stat(ffmpeg.c_str(), &program) == 0) {
        key << "; ffmpeg " << ffmpeg << " " << program.st_size << " " << program.st_mtim.tv_sec << "."
            << program.st_mtim.tv_nsec;
    } else {
        key << "; ffmpeg " << ffmpeg;
    }
    return key.str();
}

// Reads the 4-byte word at the index, so index 5 is bytes 20 to 23. The caller must have checked
// the length; memcpy is used because a string's bytes need not be aligned for an int32_t.
int32_t camerasInt(const std::string& record, size_t index)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + index * 4, 4);
    return value;
}

// Runs ffmpeg from an argument list and hands each whole picture of its raw output to the callback; true when
// it ended with 0 after at least one picture.
bool camerasReadPictures(const std::vector<std::string>& arguments, size_t pictureBytes,
                         const std::function<bool(const std::vector<uint8_t>&)>& take, std::string* error)
{
    // O_CLOEXEC matters because several ffmpeg processes are started from different threads: one
    // that inherited another's write end would hold back the end of that output. The copy made as
    // descriptor 1 does not carry the flag and stays open in the child.
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // posix_spawn wants writable strings, so the arguments are copied. argv points into these
    // copies, which must not change until the process is started.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The write end is closed next, whether the start succeeded or not. While the parent held it
    // open, the read loop would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        *error = "ffmpeg could not be started: " + std::string(std::strerror(spawned));
        return false;
    }
    std::vector<uint8_t> picture(pictureBytes);
    size_t filled = 0;
    int pictures = 0;
    bool wanted = true;
    while (wanted) {
        // A pipe hands over pieces of any size, so they are gathered until a picture is full: 640
        // x 360 x 3 is 691200 bytes, many reads. A last picture that stays incomplete is dropped.
        const ssize_t n = ::read(pipeEnds[0], picture.data() + filled, picture.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filled += static_cast<size_t>(n);
        if (filled == picture.size()) {
            // The callback ends the reading by returning false; the picture it saw is counted all
            // the same.
            wanted = take(picture);
            ++pictures;
            filled = 0;
        }
    }
    ::close(pipeEnds[0]);
    // ffmpeg may still have pictures to write, so it is told to stop rather than waited for.
    if (!wanted) {
        ::kill(pid, SIGTERM);
    }
    int status = 0;
    // Waited for in every case, or the ended process would stay behind as a zombie; a signal only
    // repeats the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // The exit status counts only when all the output was wanted. After an early stop ffmpeg ends
    // by the signal or a closed pipe, which is no failure.
    if (wanted && (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pictures == 0)) {
        *error = "ffmpeg made no pictures";
        return false;
    }
    // An early stop follows at least one picture and so gives true, even when the callback stopped
    // over an error. Callers must keep such an error themselves, as both below do.
    return wanted || pictures > 0;
}

// The rectangle is cut to the picture, whose height follows from the buffer's size. In a picture
// 640 wide, a box 90 wide at 600 colours columns 600 to 639 only.
void camerasFill(std::vector<uint8_t>& rgb, int width, int left, int top, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const int height = static_cast<int>(rgb.size() / 3) / width;
    for (int y = std::max(0, top); y < std::min(height, top + h); ++y) {
        for (int x = std::max(0, left); x < std::min(width, left + w); ++x) {
            uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
        }
    }
}

}  // namespace

// ---- DemoDome

DemoDome::DemoDome(std::array<std::pair<int, int>, kDemoDomeLevels> levelBlocks) : levelBlocks_(levelBlocks)
{
    // Presets 1 to 3 at first: home (the middle at zoom 1), the middle at zoom 2, the lower right at zoom 3.
    const auto view = [this](int level, double fx, double fy) {
        // What is left is the range the view's top left corner can move in. A scene of 100 columns
        // under a picture of 40 leaves 60, so 0.5 gives column 30 and 1.0 the last possible one,
        // 60.
        const int columns = levelBlocks_[static_cast<size_t>(level)].first - kDemoPictureColumns;
        const int rows = levelBlocks_[static_cast<size_t>(level)].second - kDemoPictureRows;
        return DemoDomeView{level, static_cast<int>(columns * fx), static_cast<int>(rows * fy)};
    };
    presets_[kHomePreset] = homeView();
    presets_[2] = view(2, 0.5, 0.5);
    presets_[3] = view(3, 1.0, 1.0);
    // The position is kept in pixels with fractions, so that a slow pan adds up between two blocks
    // instead of being rounded away.
    x_ = presets_[kHomePreset]->column * 16.0;
    y_ = presets_[kHomePreset]->row * 16.0;
    // The first entry covers everything from frame 0 up to the first change of view.
    history_.emplace_back(0, currentView());
}

// Whole 16-pixel blocks only: a scene of 1280 x 736 is 80 x 46.
std::array<std::pair<int, int>, kDemoDomeLevels> DemoDome::sceneBlocks()
{
    std::array<std::pair<int, int>, kDemoDomeLevels> blocks{};
    for (int level = 0; level < kDemoDomeLevels; ++level) {
        blocks[static_cast<size_t>(level)] = {kDemoDomeSceneWidths[level] / 16, kDemoDomeSceneHeights[level] / 16};
    }
    return blocks;
}

DemoDomeView DemoDome::homeView() const
{
    // The middle of the widest view, with room to pan and tilt every way.
    const auto& [columns, rows] = levelBlocks_[0];
    return DemoDomeView{0, std::max(0, (columns - kDemoPictureColumns) / 2),
                        std::max(0, (rows - kDemoPictureRows) / 2)};
}

int DemoDome::commandCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

// Rounds to the nearest block: x 55 gives column 3 and x 56 column 4. Takes no lock itself;
// command() and viewAt() call it with mutex_ held, which cannot be locked twice.
DemoDomeView DemoDome::currentView() const
{
    return DemoDomeView{level_, static_cast<int>(std::lround(x_ / 16.0)), static_cast<int>(std::lround(y_ / 16.0))};
}

void DemoDome::clampPosition()
{
    const auto& [columns, rows] = levelBlocks_[static_cast<size_t>(level_)];
    // Needs a scene at least as large as the view at each level, as std::clamp is undefined when
    // the upper limit is below the lower. A dome at the edge gathers no distance beyond it, so it
    // turns back at once.
    x_ = std::clamp(x_, 0.0, static_cast<double>(columns * 16 - kCamerasViewWidth));
    y_ = std::clamp(y_, 0.0, static_cast<double>(rows * 16 - kCamerasViewHeight));
}

// Moves the dome from since_ to the frame at the present speeds: 300 pixels a second over 5 frames
// at 25 a second is 60 pixels. Time never runs back, so an earlier frame changes nothing. The
// caller holds mutex_.
void DemoDome::advance(int64_t frame)
{
    if (frame <= since_) {
        return;
    }
    const double seconds = static_cast<double>(frame - since_) / kDemoClockFramesPerSecond;
    x_ += panSpeed_ * seconds;
    y_ += tiltSpeed_ * seconds;
    clampPosition();
    // A loop, since a long gap may hold several steps. The start moves on by whole steps and keeps
    // the rest: with steps of 12 frames, 30 frames make two steps and leave 6 for the next.
    while (zoomDirection_ != 0 && frame - zoomStarted_ >= kCamerasZoomStepFrames) {
        zoomStarted_ += kCamerasZoomStepFrames;
        const int level = std::clamp(level_ + zoomDirection_, 0, kDemoDomeLevels - 1);
        // At the first or last size the zoom ends by itself, so a later command in the same
        // direction counts as a new one.
        if (level == level_) {
            zoomDirection_ = 0;
            break;
        }
        // The middle of the view stays where it is in the scene.
        const double scale = static_cast<double>(kCamerasLevelWidths[level]) / kCamerasLevelWidths[level_];
        // With a view 640 wide at x 100 the middle is 420; at twice the size it is 840, so x
        // becomes 520. The scale comes from the widths and serves the rows too, which needs levels
        // of equal proportions.
        x_ = (x_ + kCamerasViewWidth / 2.0) * scale - kCamerasViewWidth / 2.0;
        y_ = (y_ + kCamerasViewHeight / 2.0) * scale - kCamerasViewHeight / 2.0;
        // The level is set before the clamp, which takes its limits from it.
        level_ = level;
        clampPosition();
    }
    since_ = frame;
}

// Adds an entry only when the rounded view differs from the last, so each entry holds until the
// next one and a dome at rest takes no room.
void DemoDome::note(int64_t frame)
{
    const DemoDomeView view = currentView();
    if (history_.empty() || history_.back().second != view) {
        if (history_.size() >= kCamerasMostHistory) {
            // Drops the older half at once rather than one entry for each new one, which would
            // shift the whole vector every time. Frames before the oldest entry left then show the
            // home view.
            history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(kCamerasMostHistory / 2));
        }
        history_.emplace_back(frame, view);
    }
}

bool DemoDome::command(const std::string& record, int64_t frame)
{
    // 44 bytes are 11 words, so the reads up to word 5 below stay inside the record. Any other
    // length is refused and not counted.
    if (record.size() != 44) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The time up to this command passes at the old speeds before any of them is changed.
    advance(frame);
    ++commands_;
    const int32_t code = camerasInt(record, 1);
    const int32_t kept1 = camerasInt(record, 2);
    const int32_t kept2 = camerasInt(record, 3);
    const int32_t kept3 = camerasInt(record, 4);
    const int32_t parameter = camerasInt(record, 5);
    const auto speed = [](int32_t value) {
        return std::clamp(value * kCamerasSpeedFactor, -kCamerasMostSpeed, kCamerasMostSpeed);
    };
    const auto zoom = [this, frame](int direction) {
        if (direction != 0 && direction != zoomDirection_) {
            // One step at once, then every half second while the zoom goes on.
            zoomDirection_ = direction;
            // Setting the start back by one step makes the first step due now, and since_ goes
            // back one frame because advance() returns at once for a frame it has reached.
            // Repeating the same direction does not come here, so it does not hurry the zoom.
            zoomStarted_ = frame - kCamerasZoomStepFrames;
            since_ = frame - 1;
            advance(frame);
        } else if (direction == 0) {
            zoomDirection_ = 0;
        }
    };
    // Jumps to the view and ends all movement, so that a pan still running does not carry the dome
    // away from it.
    const auto show = [this](const DemoDomeView& view) {
        panSpeed_ = 0;
        tiltSpeed_ = 0;
        zoomDirection_ = 0;
        level_ = view.level;
        x_ = view.column * 16.0;
        y_ = view.row * 16.0;
        clampPosition();
    };
    // An unknown code moves nothing, yet it is counted and the result is true.
    switch (code) {
    // Here the zoom word is a choice: 0 goes to a larger size, 2 to a smaller one and anything
    // else stops the zoom.
    case 1:
        panSpeed_ = speed(kept1);
        tiltSpeed_ = speed(kept2);
        zoom(kept3 == 0 ? 1 : kept3 == 2 ? -1 : 0);
        break;
    // Here its sign decides, so 0, which zooms in under code 1, stops the zoom.
    case 44:
        panSpeed_ = speed(kept1);
        tiltSpeed_ = speed(kept2);
        zoom(kept3 > 0 ? 1 : kept3 < 0 ? -1 : 0);
        break;
    case 4:
        zoom(1);
        break;
    case 6:
        zoom(-1);
        break;
    case 5:
    case 7:
    case 8:
        zoom(0);
        break;
    case 26:
        panSpeed_ = 0;
        tiltSpeed_ = 0;
        zoom(0);
        break;
    case 9:
        // The number is the index itself, so entry 0 stays unused. A number out of range or a
        // preset never set is ignored.
        if (parameter >= 1 && parameter <= kPresets && presets_[static_cast<size_t>(parameter)]) {
            show(*presets_[static_cast<size_t>(parameter)]);
        }
        break;
    case 10:
        if (parameter >= 1 && parameter <= kPresets) {
            // Stores the rounded view, not the exact position: a dome at x 55 comes back to x 48.
            presets_[static_cast<size_t>(parameter)] = currentView();
        }
        break;
    case 34:
        // Needs no check, as the constructor sets this preset and it can only be overwritten. Code
        // 10 may have moved it, unlike homeView(), which is worked out from the scene.
        show(*presets_[kHomePreset]);
        break;
    default:
        break;
    }
    note(frame);
    return true;
}

// Asking for a frame at or after the last move is what moves the dome on; an earlier frame is only
// looked up.
DemoDomeView DemoDome::viewAt(int64_t frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (frame >= since_) {
        // A picture asked for ahead of the present shows the view of the present: the dome has not moved
        // further yet.
        const int64_t until = std::min(frame, demoFrameNow());
        advance(until);
        note(until);
        return currentView();
    }
    // Finds the first entry later than the frame; the one before it was in force. With entries at
    // 0, 50 and 80, frames 50 to 79 give the entry of 50. The search relies on rising frame
    // numbers.
    const auto later =
        std::upper_bound(history_.begin(), history_.end(), frame,
                         [](int64_t f, const std::pair<int64_t, DemoDomeView>& entry) { return f < entry.first; });
    return later == history_.begin() ? homeView() : std::prev(later)->second;
}

// ---- DemoCameras

struct DemoCameras::Impl {
    // The header of a 640x360 picture of the site's tables.
    std::string header;
    DemoBlockPicture atlas;
    // Cameras 1, 2 and 4: their loops; camera 3: nothing (its scene is below).
    std::array<std::vector<DemoBlockPicture>, 4> loops;
    std::vector<DemoBlockPicture> levels;
    size_t typicalSize = 0;

    // The band of the clock: the text's glyphs, then the code's cells.
    void addClock(DemoBlockWriter& writer, int row, int64_t frame) const
    {
        // Writes one block row, from left to right, of exactly the picture's width. The writer is
        // given blocks in picture order, so leaving one out would shift all that follow.
        const std::string text = demoClockText(frame);
        const std::array<bool, kDemoClockCells> cells = demoClockCells(frame);
        for (int column = 0; column < kDemoPictureColumns; ++column) {
            if (column < kDemoClockCodeColumn) {
                // Each character is two blocks wide: columns 6 and 7 both show text[3], its left
                // and then its right half.
                const size_t at = static_cast<size_t>(column / 2);
                const char character = at < text.size() ? text[at] : ' ';
                const char* found = std::strchr(kCamerasAtlasCharacters, character);
                // strchr also finds the closing zero of the list, so that character is tested on
                // its own. A space is not in the list and becomes black.
                if (found == nullptr || character == '\0') {
                    writer.add(atlas.block(kCamerasAtlasBlackColumn, row));
                } else {
                    const int glyph = static_cast<int>(found - kCamerasAtlasCharacters);
                    writer.add(atlas.block(2 * glyph + column % 2, row));
                }
                continue;
            }
            // The cells run down each column before the next one: with two rows, row 1 of the
            // third code column is cell 2 * 2 + 1 = 5.
            const int cell = (column - kDemoClockCodeColumn) * kDemoClockRows + row;
            const bool white = cells[static_cast<size_t>(cell)];
            writer.add(atlas.block(white ? kCamerasAtlasWhiteColumn : kCamerasAtlasBlackColumn, row));
        }
    }
};

DemoCameras::DemoCameras() : impl_(std::make_unique<Impl>())
{
}

DemoCameras::~DemoCameras() = default;

// The box goes from 40 to 440 and then stands still until the loop starts again. Multiplying first
// keeps the integer division exact enough: were there 100 moving frames, frame 30 would give 40 +
// 30 * 400 / 100 = 160, while 30 / 100 would be 0.
int DemoCameras::motionBoxLeft(int loopFrame)
{
    const int moving = std::min(loopFrame, kDemoMotionFrames);
    return 40 + moving * kCamerasBoxTravel / kDemoMotionFrames;
}

bool DemoCameras::motionAt(int64_t frame)
{
    return frame % kDemoLoopFrames < kDemoMotionFrames;
}

// The order matters: the header comes first because takeCache() compares with it, the scene before
// the dome, which is built from its sizes, and the dome before its clip, which needs the home
// view.
bool DemoCameras::make(const std::string& folder, std::string* error, const std::string& cacheFile)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        *error = "ffmpeg is not installed";
        return false;
    }
    // The header every picture is written with, and the clock's atlas.
    {
        // Encoded only for its header, which picture() puts before the blocks it joins.
        std::vector<uint8_t> black(static_cast<size_t>(kDemoPictureWidth) * kDemoPictureHeight * 3, 0);
        const std::optional<DemoBlockPicture> frame =
            DemoBlockPicture::encode(black.data(), kDemoPictureWidth, kDemoPictureHeight, error);
        if (!frame) {
            return false;
        }
        impl_->header = frame->header();
        std::vector<uint8_t> atlas(static_cast<size_t>(kDemoPictureWidth) * kDemoClockHeight * 3, 0);
        for (int glyph = 0; glyph < kCamerasAtlasGlyphs; ++glyph) {
            // A 5 x 7 glyph drawn 4 times larger, in the middle of its 32 x 32 cell.
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (demoGlyphPixel(kCamerasAtlasCharacters[glyph], row, column)) {
                        // Glyph 3 starts at x 3 * 32 + 6 = 102. Its five columns of 4 pixels cover
                        // 6 to 25 of the cell and its seven rows 2 to 29.
                        camerasFill(atlas, kDemoPictureWidth, glyph * 32 + 6 + column * 4, 2 + row * 4, 4, 4, 255, 255,
                                    255);
                    }
                }
            }
        }
        // Pixels 384 to 399. The black column after it needs no drawing, as the atlas starts out
        // as zeros.
        camerasFill(atlas, kDemoPictureWidth, kCamerasAtlasWhiteColumn * 16, 0, 16, kDemoClockHeight, 255, 255, 255);
        std::optional<DemoBlockPicture> encoded =
            DemoBlockPicture::encode(atlas.data(), kDemoPictureWidth, kDemoClockHeight, error);
        if (!encoded) {
            return false;
        }
        impl_->atlas = std::move(*encoded);
    }

    // The loops of cameras 1, 2 and 4, and the dome's scene: read from the cache, or made side by side.
    const std::string key = camerasCacheKey(ffmpeg);
    // An empty file name turns the cache off, for reading here and for writing below.
    fromCache_ = !cacheFile.empty() && takeCache(cacheFile, key);
    if (!fromCache_ && !makeLoopsAndScene(ffmpeg, error)) {
        return false;
    }
    if (!fromCache_ && !cacheFile.empty()) {
        // A cache that cannot be written costs the next start its time, nothing else.
        std::vector<std::string> kept;
        // takeCache() reads the pictures back in this order: the loops by camera, then the levels.
        // Camera 3 has no loop and adds nothing.
        for (int camera = 1; camera <= 4; ++camera) {
            for (const DemoBlockPicture& picture : impl_->loops[static_cast<size_t>(camera - 1)]) {
                kept.push_back(picture.jpeg());
            }
        }
        for (const DemoBlockPicture& level : impl_->levels) {
            kept.push_back(level.jpeg());
        }
        demoWritePictureCache(cacheFile, key, kept);
    }
    std::array<std::pair<int, int>, kDemoDomeLevels> blocks{};
    for (int level = 0; level < kDemoDomeLevels; ++level) {
        blocks[static_cast<size_t>(level)] = {impl_->levels[static_cast<size_t>(level)].columns(),
                                              impl_->levels[static_cast<size_t>(level)].rows()};
    }
    // A new dome with each call, at its home view and with an empty command count.
    dome_ = std::make_unique<DemoDome>(blocks);

    // The clips tests compare with: each loop's pictures without the clock; the dome's home view.
    size_t total = 0;
    size_t count = 0;
    for (int camera = 1; camera <= 4; ++camera) {
        std::string clip;
        // The dome's clip is a single picture, while the others hold their whole loop, one JPEG
        // after another.
        if (camera == kDemoDomeCamera) {
            const DemoBlockPicture& widest = impl_->levels.front();
            const DemoDomeView home = dome_->homeView();
            DemoBlockWriter writer(impl_->header, kDemoPictureColumns * kDemoPictureRows);
            for (int row = 0; row < kDemoPictureRows; ++row) {
                for (int column = 0; column < kDemoPictureColumns; ++column) {
                    writer.add(widest.block(home.column + column, home.row + row));
                }
            }
            clip = writer.finish();
        } else {
            for (const DemoBlockPicture& picture : impl_->loops[static_cast<size_t>(camera - 1)]) {
                const std::string jpeg = picture.jpeg();
                total += jpeg.size();
                ++count;
                clip += jpeg;
            }
        }
        std::ofstream file(folder + "/camera-" + std::to_string(camera) + ".mjpeg", std::ios::binary);
        file.write(clip.data(), static_cast<std::streamsize>(clip.size()));
        if (!file) {
            *error = "cannot write the clip of camera " + std::to_string(camera) + " in " + folder;
            return false;
        }
    }
    // The mean size of the loop pictures, without the dome's; picture() hands it to its writer.
    typicalSize_ = count > 0 ? total / count : 0;
    impl_->typicalSize = typicalSize_;
    return true;
}

// The loops of cameras 1, 2 and 4 and the dome's scene from ffmpeg's patterns, made side by side.
bool DemoCameras::makeLoopsAndScene(const std::string& ffmpeg, std::string* error)
{
    // An earlier call may have left pictures here, and the checks below count on starting from
    // none.
    for (std::vector<DemoBlockPicture>& pictures : impl_->loops) {
        pictures.clear();
    }
    impl_->levels.clear();
    // Runs on a thread of its own. It touches only its camera's entry of the loops and its own
    // error text, so the three calls need no lock.
    const auto loop = [this, &ffmpeg](int camera, std::string* why) {
        std::vector<DemoBlockPicture>& pictures = impl_->loops[static_cast<size_t>(camera - 1)];
        const size_t bytes = static_cast<size_t>(kDemoPictureWidth) * kDemoPictureHeight * 3;
        int n = 0;
        std::string failure;
        const bool read = camerasReadPictures(
            {ffmpeg, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=" + std::to_string(kDemoPictureWidth) + "x" + std::to_string(kDemoPictureHeight) +
                 ":rate=" + std::to_string(kDemoClockFramesPerSecond),
             "-vf", "hue=h=" + std::to_string(kCamerasHues[camera - 1]), "-frames:v", std::to_string(kDemoLoopFrames),
             "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
            bytes,
            [&](const std::vector<uint8_t>& rgb) {
                std::vector<uint8_t> picture = rgb;
                // n counts the pictures encoded so far and so is the frame within the loop. The
                // box is drawn into a copy, as the callback gets its pixels as const.
                if (camera == kDemoMotionCamera) {
                    camerasFill(picture, kDemoPictureWidth, motionBoxLeft(n), kCamerasBoxTop, kCamerasBoxSize,
                                kCamerasBoxSize, 250, 220, 30);
                }
                std::optional<DemoBlockPicture> encoded =
                    DemoBlockPicture::encode(picture.data(), kDemoPictureWidth, kDemoPictureHeight, &failure);
                // Stops ffmpeg. The reason stays in failure, since camerasReadPictures() reports
                // nothing for an early stop.
                if (!encoded) {
                    return false;
                }
                pictures.push_back(std::move(*encoded));
                ++n;
                return true;
            },
            why);
        if (!failure.empty()) {
            *why = failure;
        }
        // The count is checked too, because an ffmpeg that ended well after fewer pictures passes
        // as read.
        return read && failure.empty() && pictures.size() == static_cast<size_t>(kDemoLoopFrames);
    };
    // The dome's scene: the pattern at the largest size with a still, soft grain over it (grey noise on a
    // coarse grid, scaled up), so that every part of the scene, a flat bar of the pattern too, shows where it
    // moves when the dome pans or tilts over it.
    const std::string size = std::to_string(kCamerasLevelWidths[kDemoDomeLevels - 1]) + "x" +
                             std::to_string(kCamerasLevelHeights[kDemoDomeLevels - 1]);
    const std::string sceneGraph = "testsrc2=size=" + size + ":rate=25[pattern];color=c=gray:s=" +
                                   std::to_string(kCamerasLevelWidths[kDemoDomeLevels - 1] / 16) + "x" +
                                   std::to_string(kCamerasLevelHeights[kDemoDomeLevels - 1] / 16) +
                                   ",noise=alls=80:allf=0:all_seed=3,hue=s=0,scale=" + size +
                                   ":flags=bicubic[grain];[pattern][grain]blend=all_mode=overlay:all_opacity=0.6[out0]";
    // Each level is a separate run of the same graph, scaled down. The fixed noise seed gives the
    // same grain each time, so the levels show one scene and a zoom does not change it.
    const auto scene = [this, &ffmpeg, &sceneGraph](std::string* why) {
        for (int level = 0; level < kDemoDomeLevels; ++level) {
            const int width = kCamerasLevelWidths[level];
            const int height = kCamerasLevelHeights[level];
            std::string failure;
            const bool read = camerasReadPictures(
                {ffmpeg, "-nostdin", "-v", "error", "-f", "lavfi", "-i", sceneGraph, "-vf",
                 "hue=h=" + std::to_string(kCamerasHues[kDemoDomeCamera - 1]) + ",scale=" + std::to_string(width) +
                     ":" + std::to_string(height) + ":flags=area",
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                static_cast<size_t>(width) * height * 3,
                [&](const std::vector<uint8_t>& rgb) {
                    std::optional<DemoBlockPicture> encoded =
                        DemoBlockPicture::encode(rgb.data(), width, height, &failure);
                    if (encoded) {
                        impl_->levels.push_back(std::move(*encoded));
                    }
                    // One picture is enough, so the reading stops whether it was encoded or not;
                    // the check after the run tells the two apart.
                    return false;
                },
                why);
            if (!read || !failure.empty() || impl_->levels.size() != static_cast<size_t>(level) + 1) {
                if (!failure.empty()) {
                    *why = failure;
                }
                return false;
            }
        }
        return true;
    };
    // One error text for each camera, so that no two threads write to the same string.
    std::array<std::string, 4> why;
    std::future<bool> first = std::async(std::launch::async, loop, 1, &why[0]);
    std::future<bool> second = std::async(std::launch::async, loop, 2, &why[1]);
    std::future<bool> fourth = std::async(std::launch::async, loop, 4, &why[3]);
    const bool sceneMade = scene(&why[2]);
    // All three results are fetched before any is judged, so no thread still uses the local
    // lambda, the texts or the loops when this function returns.
    const bool loopsMade[] = {first.get(), second.get(), fourth.get()};
    for (int camera = 1; camera <= 4; ++camera) {
        // The results lie in the order of cameras 1, 2 and 4, so camera 4 is entry 2. The error
        // names the failed camera with the lowest number.
        const bool made = camera == 3 ? sceneMade : loopsMade[camera == 4 ? 2 : camera - 1];
        if (!made) {
            *error = "the pictures of camera " + std::to_string(camera) + ": " + why[static_cast<size_t>(camera - 1)];
            return false;
        }
    }
    return true;
}

// The loops and the scene of the cache file, when it holds them whole: the key's, each a block picture of
// its size, the loops written with the very header the site writes its pictures with.
bool DemoCameras::takeCache(const std::string& cacheFile, const std::string& key)
{
    const std::optional<std::vector<std::string>> kept = demoReadPictureCache(cacheFile, key);
    const size_t loopPictures = 3 * static_cast<size_t>(kDemoLoopFrames);
    // Three loops and the levels: with loops of 250 pictures that is 750 and one for each level.
    if (!kept || kept->size() != loopPictures + kDemoDomeLevels) {
        return false;
    }
    // Gathered apart and moved in at the end, so a bad picture halfway leaves impl_ as it was for
    // makeLoopsAndScene().
    std::array<std::vector<DemoBlockPicture>, 4> loops;
    std::vector<DemoBlockPicture> levels;
    size_t at = 0;
    for (const int camera : {1, 2, 4}) {
        for (int n = 0; n < kDemoLoopFrames; ++n) {
            std::optional<DemoBlockPicture> picture = DemoBlockPicture::parse((*kept)[at++], nullptr);
            // The header holds the tables the blocks are coded with. picture() puts these blocks
            // behind impl_->header, so blocks made with other tables would decode wrongly.
            if (!picture || picture->width() != kDemoPictureWidth || picture->height() != kDemoPictureHeight ||
                picture->header() != impl_->header) {
                return false;
            }
            loops[static_cast<size_t>(camera - 1)].push_back(std::move(*picture));
        }
    }
    for (int level = 0; level < kDemoDomeLevels; ++level) {
        std::optional<DemoBlockPicture> picture = DemoBlockPicture::parse((*kept)[at++], nullptr);
        // Only the size is compared: a JPEG header names the picture's size, so a level's cannot
        // equal that of the smaller pictures.
        if (!picture || picture->width() != kCamerasLevelWidths[level] ||
            picture->height() != kCamerasLevelHeights[level]) {
            return false;
        }
        levels.push_back(std::move(*picture));
    }
    impl_->loops = std::move(loops);
    impl_->levels = std::move(levels);
    return true;
}

std::string DemoCameras::picture(int camera, int64_t frame)
{
    // An unknown camera, or a call before make() has set the header, gives an empty string.
    if (camera < 1 || camera > 4 || impl_->header.empty()) {
        return std::string();
    }
    DemoBlockWriter writer(impl_->header, kDemoPictureColumns * kDemoPictureRows, typicalSize_ + 4096);
    for (int row = 0; row < kDemoClockRows; ++row) {
        impl_->addClock(writer, row, frame);
    }
    if (camera == kDemoDomeCamera) {
        // The view is taken once for the whole picture, so a command that comes meanwhile cannot
        // split it between two views.
        const DemoDomeView view = dome_->viewAt(frame);
        const DemoBlockPicture& level = impl_->levels[static_cast<size_t>(view.level)];
        // Starts below the clock without shifting the scene: the band hides the top rows of the
        // view and does not push them down.
        for (int row = kDemoClockRows; row < kDemoPictureRows; ++row) {
            for (int column = 0; column < kDemoPictureColumns; ++column) {
                writer.add(level.block(view.column + column, view.row + row));
            }
        }
        return writer.finish();
    }
    // The second remainder brings negative frames into range: with a loop of 250, frame 251 gives
    // 1 and frame -1 gives 249.
    const int64_t loopFrame = ((frame % kDemoLoopFrames) + kDemoLoopFrames) % kDemoLoopFrames;
    const DemoBlockPicture& base = impl_->loops[static_cast<size_t>(camera - 1)][static_cast<size_t>(loopFrame)];
    for (int row = kDemoClockRows; row < kDemoPictureRows; ++row) {
        for (int column = 0; column < kDemoPictureColumns; ++column) {
            writer.add(base.block(column, row));
        }
    }
    return writer.finish();
}

}  // namespace vexor::demo
