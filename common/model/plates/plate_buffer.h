// Loads the licence-plate result buffer that a camera's plate recognition sends for one picture into a
// PlavikData record.
//
// Buffer layout (all numbers signed 32-bit little-endian, no gaps): count, then per entry: text size
// (bytes of the text field, zero byte included), the text field, confidence, left, top, right, bottom,
// value.
//
//   PlavikData& data = pool.take();
//   loadFromBuffer(data, bytes, length);   // length bounds every read
#pragma once

#include "common/model/analytics/process/plavik_data.h"

#include <cstddef>
#include <vector>

namespace vms_common::kova_core {

// Reads the entries of the buffer into plates (replacing its content). Every read stays within length:
// an entry that does not fit whole, or a negative text size, ends the reading and only the complete
// entries before it are kept, so a hostile count never sizes an allocation. A text ends at the first zero
// byte of its field, or at the field's end; the rest of the field is skipped. True when every announced
// entry was read; a count of 0 or less gives no entries and true.
bool parsePlateBuffer(const void* buffer, size_t length, std::vector<PlavikPlate>& plates);

// Replaces the record's plates by the entries of the buffer (as parsePlateBuffer reads them) and
// rebuilds the record's data stream from them. The result is parsePlateBuffer's.
bool loadFromBuffer(PlavikData& data, const void* buffer, size_t length);

}  // namespace vms_common::kova_core
