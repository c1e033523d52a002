// A status value posted to the UI thread, which stores it in the process-wide status table: the state
// of a camera, of a recording-server connection and so on, under a category code and an identifier.
// Recording-server sessions post the connection state of their server ("ServerOk",
// "ServerConnectionLost") under category 15 with the server id as decimal text.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core_client::status {

// Category of the recording-server connection states.
constexpr int32_t kServerConnectionStatusType = 15;
constexpr const char* kStatusServerOk = "ServerOk";
constexpr const char* kStatusServerConnectionLost = "ServerConnectionLost";

class Status {
public:
    Status(std::string uniqueId, std::string value, int32_t type)
        : uniqueId(std::move(uniqueId)), value(std::move(value)), type(type)
    {
    }

    std::string uniqueId;
    std::string value;
    int32_t type = 0;
};

}  // namespace vms_common::kova_core_client::status
