// The parameter-set prefix of H.264 frames from cameras and servers: rebuilding the Annex B buffer must
// stay within the payload, and never produce more bytes than the payload holds.
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/frames/video_data_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vms_common::graphics::TVideoDataStream frame;
    static TRyxMemoryStream rebuilt;
    frame.reset();
    frame.setFrameType(7);
    frame.write(data, static_cast<int>(size));
    vms_common::graphics::rebuildH264Frame(frame, rebuilt);
    if (rebuilt.size() > size) {
        std::abort();
    }
    return 0;
}
