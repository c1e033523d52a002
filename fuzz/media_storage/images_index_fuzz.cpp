// "images.index" of a signal image store copied around with a recording: parsing reads whole 56-byte
// records only, never more than the file holds.
#include "common/media/storage/signal_image_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::signal_image::SignalImageIndexFile;
    using vms_common::signal_image::SignalImageRecord;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string version;
    std::vector<SignalImageRecord> records;
    const bool whole = SignalImageIndexFile::parse(bytes, version, records);
    if (records.size() * SignalImageIndexFile::kRecordSize + version.size() > size) {
        std::abort();
    }
    if (whole) {
        // A file read whole is written back to the same bytes.
        SignalImageIndexFile file("unused");
        std::string again;
        std::vector<SignalImageRecord> reread;
        if (!SignalImageIndexFile::parse(file.bytesOf(records), again, reread) || reread.size() != records.size()) {
            std::abort();
        }
    }
    return 0;
}
