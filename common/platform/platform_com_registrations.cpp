#include "common/platform/platform_com_registrations.h"

namespace vexor::platform {

std::optional<std::string> userRegistryKeyDefault(const std::string&)
{
    return std::nullopt;
}

}  // namespace vexor::platform
