// The result of every write to a device's local recording store: a code and the operating system's error
// numbers of a failed index-file or data-file write (0 when there was none).
//
//   StorageResult r = storage.save("Video", 2, time, data, length, flags);
//   if (!r.succeeded())
//       log(r.text());   // "write failure, data file error: 28"
//
// Codes: 1 buffered, 2 saved, 3 flush ignored (encrypting output), 0 not set, -1 write failure, -2 files
// not open, -3 no output, -4 no block, -5 invalid timestamp, -6 disk-space panic, -7 storage inactive,
// -8 storage path invalid, -9 path too long.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_storage {

struct StorageResult {
    int32_t code = 0;
    int32_t indexFileError = 0;
    int32_t dataFileError = 0;

    // The text of the code ("" for codes outside the table), then ", index file error: N" and
    // ", data file error: N" for the error numbers that are not 0.
    std::string text() const;
    // Code 1, 2 or 3.
    bool succeeded() const { return code == 1 || code == 2 || code == 3; }
    // Code -1, -2, -6 or -8: the failures logged at every change of code.
    bool isSevere() const { return code == -1 || code == -2 || code == -6 || code == -8; }
    bool isInvalidTimestamp() const { return code == -5; }
};

}  // namespace vms_common::kova_storage
