// Receivers of the HTTP messages the user server pushes inside NVPackets that the link does not handle
// itself (such as "server/status/counter"): each filter is offered the message in turn until one takes it.
#pragma once

#include "common/server_link/http/http_request_payload.h"

namespace vms_common::kova_core::rest {

using RestData = network::HttpRequestPayload;

class IRestDataFilter {
public:
    virtual ~IRestDataFilter() = default;
    // True when the filter took the message (the later filters are not asked). Runs on the link's
    // receiving thread.
    virtual bool handle(RestData& message) = 0;
};

}  // namespace vms_common::kova_core::rest
