// Test streams of the media tests: elementary streams made by ffmpeg at test time, cut into encoded frames
// the way receivers deliver them, and decoded through a decoder set into tight YUV420P bytes that can be
// compared with ffmpeg's own rawvideo output.
#pragma once

#include "common/media/frames/video_data_stream.h"

#include <memory>
#include <string>
#include <vector>

namespace vms_common::graphics {
class RyxBitmap;
class VideoDecoderSet;
}  // namespace vms_common::graphics

namespace vexor::test::media {

using Frames = std::vector<std::unique_ptr<vms_common::graphics::TVideoDataStream>>;

// Runs program (full path) with the arguments; its exit status, or -1 when it could not start.
int runProgram(const std::string& program, const std::vector<std::string>& arguments);

// A file made once per test process by `ffmpeg -v error <arguments> <file>` in a private folder; "" when
// ffmpeg failed. Later calls with the same name return the same file.
std::string ffmpegFile(const std::string& ffmpeg, const std::string& name, const std::vector<std::string>& arguments);
// ffmpeg's own decoding of a file as raw YUV420P (no frame dropped or repeated), through the given video
// filter when not empty; "" on failure.
std::string ffmpegRawYuv(const std::string& ffmpeg, const std::string& file, const std::string& filter = "");

// Cut elementary streams into encoded frames: the frame types, key-frame flags and parameter-set prefixes
// of H.264 and H.265 as receivers build them.
Frames splitH264(const std::string& stream);
Frames splitHevc(const std::string& stream);
Frames splitMpeg4(const std::string& stream);
Frames splitMpeg2(const std::string& stream);
Frames splitH263(const std::string& stream);

// The picture rows of a YUV420P bitmap without padding (Y, then U, then V).
std::string tightYuv(const vms_common::graphics::RyxBitmap& bitmap);

struct DecodeRun {
    std::string yuv;  // every picture, tight
    int pictures = 0;
    std::vector<int> errors;  // negative results, in order
};
// Decodes every frame (sequence numbers 0, 1, 2...) into YUV420P bitmaps and flushes the decoder at the
// end. keptPictures bitmaps take the pictures in turn, each read only when it takes its next one, as a
// viewer's pool keeps pictures while the decoder goes on.
DecodeRun decodeAll(vms_common::graphics::VideoDecoderSet& set, const Frames& frames, int keptPictures = 1);

}  // namespace vexor::test::media
