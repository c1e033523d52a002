// The server entry of a recording-server session: where the server is, who logs in, how streams are
// asked for. The session guards it with its entry mutex.
#pragma once

#include <cstdint>
#include <string>

#include "common/server_link/server/kova_server_records.h"

namespace vms_common::kova_core_client::details {

struct KovaServerEntry {
    std::string host;
    std::string uniqueId;
    std::string description;
    uint32_t commandPort = 51410;
    uint32_t streamPort = 51411;
    uint32_t openApiPort = 443;
    uint64_t clientId = 0;
    std::string clientName;
    kova_server::LoginAs loginAs;
    bool transcoding = false;
    int32_t transcodingFirst = 0;
    int32_t transcodingSecond = -1;
    bool transcodingSecondFlag = false;
};

}  // namespace vms_common::kova_core_client::details
