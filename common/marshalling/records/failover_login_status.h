// The question a failover server asks a client workstation's command API, and its answer: which user is
// logged in there. NVPacket payloads, one field per member in table order.
#pragma once

#include <cstdint>
#include <string>

#include "common/network/payload/payload_members.h"

namespace vms_common::failover {

constexpr uint32_t kCmdClientLoginStatusRequest = 0x400200D8;
constexpr uint32_t kCmdClientLoginStatusResponse = 0x400200D9;

class ClientLoginStatusRequest : public network::nv::Payload {
public:
    uint32_t messageId() const override { return kCmdClientLoginStatusRequest; }
    // Empties the list first, then "id".
    void describeMembers(network::nv::MemberList& members) override;

    int id = 0;
};

class ClientLoginStatusResponse : public network::nv::Payload {
public:
    uint32_t messageId() const override { return kCmdClientLoginStatusResponse; }
    // Empties the list first, then "id", "username", "host", "ssoEnabled". The two texts share a field
    // id: only their position tells them apart.
    void describeMembers(network::nv::MemberList& members) override;

    int id = 0;
    std::string username;
    std::string host;
    bool ssoEnabled = false;
};

}  // namespace vms_common::failover
