#include "tests/peers/demo_site/demo_site_full_hd.h"

#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <cstring>

namespace vexor::demo {

namespace {

constexpr uint16_t kFullHdKeyFlag = 0x0008;
// A key picture every two seconds, as cameras are commonly set.
constexpr const char* kFullHdGroup = "50";

}  // namespace

bool DemoFullHd::make(const std::string& folder, int width, int height, std::string* error)
{
    if (width < kDemoLoopLeastSide || height < kDemoLoopLeastSide || width > kDemoLoopMostWidth ||
        height > kDemoLoopMostHeight || width % 2 != 0 || height % 2 != 0) {
        *error = "a loop's pictures are of even sides from " + std::to_string(kDemoLoopLeastSide) + "x" +
                 std::to_string(kDemoLoopLeastSide) + " to " + std::to_string(kDemoLoopMostWidth) + "x" +
                 std::to_string(kDemoLoopMostHeight) + ", not " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        *error = "ffmpeg is not installed";
        return false;
    }
    file_ = folder + "/full-hd.h264";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const int status = vexor::test::media::runProgram(ffmpeg, {"-nostdin",
                                                               "-v",
                                                               "error",
                                                               "-f",
                                                               "lavfi",
                                                               "-i",
                                                               "testsrc2=size=" + size + ":rate=25",
                                                               "-frames:v",
                                                               std::to_string(kDemoFullHdLoopFrames),
                                                               "-c:v",
                                                               "libx264",
                                                               "-preset",
                                                               "veryfast",
                                                               "-g",
                                                               kFullHdGroup,
                                                               "-sc_threshold",
                                                               "0",
                                                               "-bf",
                                                               "0",
                                                               "-pix_fmt",
                                                               "yuv420p",
                                                               "-f",
                                                               "h264",
                                                               "-y",
                                                               file_});
    if (status != 0) {
        *error = "ffmpeg could not make the full-HD loop (libx264 missing?), status " + std::to_string(status);
        return false;
    }
    pictures_.clear();
    for (const auto& frame : vexor::test::media::splitH264(vexor::test::readFile(file_))) {
        pictures_.push_back({frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
    }
    if (pictures_.size() != static_cast<size_t>(kDemoFullHdLoopFrames) || !pictures_.front().key) {
        *error = "the full-HD loop holds " + std::to_string(pictures_.size()) + " pictures, not " +
                 std::to_string(kDemoFullHdLoopFrames) + " from a key picture";
        return false;
    }
    return true;
}

std::string DemoFullHd::frameBytes(int64_t frame) const
{
    const auto at =
        static_cast<size_t>(((frame % kDemoFullHdLoopFrames) + kDemoFullHdLoopFrames) % kDemoFullHdLoopFrames);
    size_t key = at;
    while (key > 0 && !pictures_[key].key) {
        --key;
    }
    const Picture& picture = pictures_[at];
    std::string bytes(12, '\0');
    const auto type = static_cast<uint16_t>(picture.frameType);
    const uint16_t flags = picture.key ? kFullHdKeyFlag : 0;
    const double stamp = demoDayCountOfFrame(frame - static_cast<int64_t>(at - key));
    std::memcpy(&bytes[0], &type, 2);
    std::memcpy(&bytes[2], &flags, 2);
    std::memcpy(&bytes[4], &stamp, 8);
    return bytes + picture.bytes;
}

}  // namespace vexor::demo
