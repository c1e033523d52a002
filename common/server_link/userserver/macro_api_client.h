// The viewer-macro service's side of the user-server link: the answers the user server sends about the
// operator's viewer macros. Called on the link's receiving thread.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core_client {

class IMacroApiClient {
public:
    virtual ~IMacroApiClient() = default;
    virtual void macrosReceived(const std::string& text) = 0;
    virtual void macroUpdated(const std::string& text) = 0;
    virtual void macroRemoved(int32_t id) = 0;
    virtual void macroNameExists(bool exists) = 0;
};

}  // namespace vms_common::kova_core_client
