// The first step of a viewer's chain: the frame's encoded picture becomes a bitmap and its encoded audio
// PCM, so that the steps behind it work on pixels and samples.
//
// Results stored in the frame: those of VideoDecoderSet::decode, and -17 when a decoder threw. A frame
// whose video failed and whose audio did not decode leaves the chain (result -1) for recorded and export
// views; live views keep it, so the later steps still show the viewer's state.
#pragma once

#include <cstdint>
#include <memory>

#include "common/client/engine/engine_resource.h"

namespace vms_common::graphics {
struct JpegImageInfo;
}

namespace vms_common::kova_core_client {

class DecodeTask : public ViewerTask {
public:
    // The result stored when a decoder threw.
    static constexpr int32_t decodeException = -17;
    // Audio blocks of this many bytes or more are not decoded.
    static constexpr uint64_t maxAudioBytes = 100000;

    explicit DecodeTask(std::shared_ptr<core::StrandExecutionContext> strand);

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "DecodeTask"; }

    // The video result: -12 for an empty picture (the stored result untouched), else the decoders' result,
    // stored in the frame; a decoded picture's size goes to the resolution callback.
    static int32_t decodeVideo(TProcessItemViewer& frame);
    // The largest JPEG reduction (8, 4 or 1) that still covers every display context of the viewer.
    static int32_t jpegScale(TProcessItemViewer& frame, const graphics::JpegImageInfo& header);

private:
    static int32_t decodeJpeg(TProcessItemViewer& frame, int32_t rotation);
    static bool decodeAudio(TProcessItemViewer& frame);
};

}  // namespace vms_common::kova_core_client
