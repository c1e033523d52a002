// Texts of the result codes of event-clip requests.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core::event_clip {

// "Ok" for 0, every positive code and every code below -14.
std::string resultText(int32_t code);

}  // namespace vms_common::kova_core::event_clip
