// A status value: the state of a camera, of a recording-server connection, of a parking bay and so on,
// stored under a category code and an identifier in the process-wide status table (status_list.h).
// Producers on other threads build one with std::make_shared and post it to the UI thread, which stores
// it; recording-server sessions post the connection state of their server ("ServerOk",
// "ServerConnectionLost") under category 15 with the server id as decimal text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "common/base/strings/state_names.h"

namespace vms_common::kova_core_client {

// Category of a status value.
using ConfigType = int32_t;

namespace status {

// The categories in use and what their identifiers are.
constexpr ConfigType kDeviceStatusType = 3;  // camera state; the device's unique id
constexpr ConfigType kParkingBayStatusType = 13;  // parking bay state; the bay reference
constexpr ConfigType kLatencyStatusType = 14;  // device latency state; the device's unique id
constexpr ConfigType kServerConnectionStatusType = 15;  // recording-server connection; server id in decimal
constexpr ConfigType kStreamStatusType = 16;  // stream state of a viewer; the device's unique id

constexpr const char* kStatusServerOk = kova::kServerOk;
constexpr const char* kStatusServerConnectionLost = kova::kServerConnectionLost;

class Status;
using StatusCallback = std::function<void(const Status*)>;

class Status {
public:
    Status() = default;
    Status(std::string uniqueId, std::string value, int32_t type)
        : uniqueId(std::move(uniqueId)), value(std::move(value)), type(type)
    {
    }

    std::string uniqueId;
    // Empty until a value has been stored.
    std::string value;
    int32_t type = 0;
    // Callbacks by observer key (compared by address); at most one per key.
    std::unordered_map<const void*, StatusCallback> observers;
};

}  // namespace status
}  // namespace vms_common::kova_core_client
