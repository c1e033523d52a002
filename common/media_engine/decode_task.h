// The first step of a viewer's chain: the frame's encoded picture becomes a bitmap and its encoded audio
// PCM, so that the steps behind it work on pixels and samples.
//
// Results stored in the frame: those of VideoDecoderSet::decode, and -17 when a decoder threw. A frame
// whose video failed and whose audio did not decode leaves the chain (result -1) for recorded and export
// views; live views keep it, so the later steps still show the viewer's state.
//
// A live viewer's decoded pictures come from its factory's bounded pool. When they are all out (the steps
// behind fell behind), the decoder still takes the frame, for the frames that refer to it, into a
// scratch bitmap, and the frame leaves the chain (-1) instead of holding fresh memory while it
// waits. Frames of a viewer being deleted (stop requested) leave the chain undecoded.
//
// Before a viewer's first frame, prepare readies its decoding on the step's strand (the codec opened, the
// first pictures' memory made and touched), so that a process whose first work is a wall of cameras does
// not pay for it while the first frames queue:
//
//   decodeTask->prepare(*viewer->engine(), DecodePlan{5, 1920, 1080});   // where the viewer is made
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/media_engine/engine_resource.h"

namespace vms_common::graphics {
class RyxBitmap;
struct JpegImageInfo;
}  // namespace vms_common::graphics

namespace vms_common::kova_core_client {

class DeviceViewerEngine;

// What a viewer's stream is expected to be: its decoder kind (graphics::frameKindOf), its picture size and
// how many of its pictures to ready.
struct DecodePlan {
    // The pictures a stream that keeps up holds at once (graphics::FFmpegDecoder::heldPictures: the one
    // being decoded, its reference picture, also the one being rendered, and the one the output keeps),
    // and no more: a picture readied beyond them stayed idle on every viewer. A chain that falls behind for
    // a moment makes what it needs then, and the frame pool frees it again once idle.
    static constexpr int32_t defaultPictures = 3;

    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pictures = defaultPictures;
};

// The plan of a stream whose device names its codec and resolution as texts ("H.264", "H265", "HEVC",
// "MPEG-4"...; "1920x1080"): the decoder kind and size, or kind 0 when either text says nothing usable
// (JPEG streams need no plan: TurboJPEG decodes into the pictures' own memory).
DecodePlan decodePlanOf(const std::string& codec, const std::string& resolution);

class DecodeTask : public ViewerTask {
public:
    // The result stored when a decoder threw.
    static constexpr int32_t decodeException = -17;
    // Audio blocks of this many bytes or more are not decoded.
    static constexpr uint64_t maxAudioBytes = 100000;

    explicit DecodeTask(std::shared_ptr<core::StrandExecutionContext> strand);

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "DecodeTask"; }

    // Readies the viewer's decoding for the plan (VideoDecoderSet::prepare) on this step's strand, so that
    // it never runs beside the viewer's frames and comes before those handed to the chain afterwards. It
    // travels as a work item of the viewer's own, which the viewer waits for when it is deleted. False when
    // the viewer has no free item, the plan names no decoder kind or size, or the step has no strand.
    bool prepare(DeviceViewerEngine& engine, const DecodePlan& plan);

    // The video result: -12 for an empty picture (the stored result untouched), else the decoders' result,
    // stored in the frame; a decoded picture's size goes to the resolution callback.
    static int32_t decodeVideo(TProcessItemViewer& frame);
    // The same into the given bitmap; the resolution callback only when it is the frame's own.
    static int32_t decodeVideo(TProcessItemViewer& frame, graphics::RyxBitmap& bitmap);
    // The largest JPEG reduction (8, 4 or 1) that still covers every display context of the viewer.
    static int32_t jpegScale(TProcessItemViewer& frame, const graphics::JpegImageInfo& header);

private:
    static int32_t decodeJpeg(TProcessItemViewer& frame, graphics::RyxBitmap& bitmap, int32_t rotation);
    // A frame without a picture: an inter-coded one still goes through the decoder (into a scratch
    // bitmap); a JPEG is skipped.
    static int32_t decodeDropped(TProcessItemViewer& frame);
    static bool decodeAudio(TProcessItemViewer& frame);
};

}  // namespace vms_common::kova_core_client
