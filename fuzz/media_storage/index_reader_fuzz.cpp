// The index and data files of one stream of a recording block from a bundle: finding frames by time and
// stepping through them reads only records whose header matches their entry, inside the data file.
// The input is a 2-byte length of the index file, the index file and the data file.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/storage_block_reader.h"
#include "fuzz/media_storage/storage_fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::kova_storage;
    if (size < 2) {
        return 0;
    }
    const size_t indexSize = std::min<size_t>(size - 2, data[0] | (size_t{data[1]} << 8));
    const size_t dataSize = size - 2 - indexSize;
    const std::string block = vexor::fuzz::storage::scratchFolder() + "/KVR20230115-123045678";
    vexor::fuzz::storage::writeScratch(block + ".Video.index", data + 2, indexSize);
    vexor::fuzz::storage::writeScratch(block + ".Video.data", data + 2 + indexSize, dataSize);

    DeviceDataBlockReader reader;
    reader.setStreamName("Video");
    reader.setBufferSize(4096);
    reader.setBlock(block);
    if (!reader.open()) {
        return 0;
    }
    DeviceDataFrameInfo info;
    vms_common::graphics::TVideoDataStream frame;
    auto check = [&](int32_t code) {
        if (code == 0 && frame.rawSize() > static_cast<uint64_t>(dataSize)) {
            std::abort();
        }
        return code;
    };
    // Forwards and backwards through every entry, at most a few hundred steps each way.
    double t = -1e9;
    for (int i = 0; i < 300 && check(reader.getNextFrame(t, info, &frame)) == 0; ++i) {
        t = info.current.value();
    }
    t = 1e9;
    for (int i = 0; i < 300 && check(reader.getPreviousFrame(t, info, &frame)) == 0; ++i) {
        t = info.current.value();
    }
    const int32_t count = reader.index().count();
    for (int32_t i = 0; i < count && i < 50; ++i) {
        const double at = reader.index().time(i);
        check(reader.GetDataForDateTime(at, info, &frame, true));
        check(reader.GetDataForDateTime(at + 1e-9, info, &frame, false));
        reader.seekBefore(at);
    }
    std::vector<kova::TDateTime> times;
    int32_t wanted = 100;
    reader.getFrameTimes(-1e9, 1e9, times, wanted);
    wanted = -100;
    reader.getFrameTimes(1e9, -1e9, times, wanted);
    if (times.size() > 200) {
        std::abort();
    }
    return 0;
}
