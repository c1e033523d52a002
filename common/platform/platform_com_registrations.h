// Per-user registrations of in-process COM servers, which would take precedence over the machine-wide
// ones of the classes the client loads. Linux has no COM and no registry: nothing is ever registered, so
// the start-up check that reads them always finds a clean state. The interface stays so that the check's
// flow and texts remain the same everywhere.
#pragma once

#include <optional>
#include <string>

namespace vexor::platform {

// The default value of the per-user key ("SOFTWARE\\Classes\\CLSID\\{...}\\InProcServer32"); nothing when
// the key does not exist, "" when it exists without a readable default value.
std::optional<std::string> userRegistryKeyDefault(const std::string& keyPath);

}  // namespace vexor::platform
