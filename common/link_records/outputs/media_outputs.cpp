#include "common/link_records/outputs/media_outputs.h"

#include <typeinfo>

namespace vms_common::kova_core_types {

bool sameOutputHandle(const IBitmapOutputHandle* first, const IBitmapOutputHandle* second)
{
    if (!first || !second) {
        return false;
    }
    return typeid(*first) == typeid(*second) && first->equals(second);
}

}  // namespace vms_common::kova_core_types
