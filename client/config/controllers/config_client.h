// The backend a configuration controller reports to: the records it holds, additions, removals and (for
// event clips) downloads. Only the event clip controller has one; every other kind works without.
//
//   controller.setClient(&clipConnections);   // not owned; outlives the controller's use of it
//
// Called on the UI thread; an implementation returns at once and goes on elsewhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vms_common::config {
class BaseConfig;
}

// Code 0 is success; the texts of the codes are the event clip result texts.
struct ConfigResult {
    int code = 0;
    std::string message;
};

class IConfigClient {
public:
    using Record = std::shared_ptr<vms_common::config::BaseConfig>;

    virtual ~IConfigClient() = default;

    // Appends the records the backend holds.
    virtual void queryConfigs(std::vector<Record>& records) = 0;
    // The record was added.
    virtual ConfigResult addConfig(const Record& record) = 0;
    // The record is being removed.
    virtual ConfigResult removeConfig(const Record& record) = 0;
    // Fetches what the record describes (event clips only).
    virtual ConfigResult downloadConfig(const Record& record) = 0;
};

// The event clips' backend: the only one that downloads.
class IClipConfigClient : public IConfigClient {};
