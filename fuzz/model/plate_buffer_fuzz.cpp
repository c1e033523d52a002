// Licence-plate result buffers from cameras: every read must stay within the given length.
#include "common/model/plates/plate_buffer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vms_common::kova_core::PlavikData record;
    vms_common::kova_core::loadFromBuffer(record, data, size);
    return 0;
}
