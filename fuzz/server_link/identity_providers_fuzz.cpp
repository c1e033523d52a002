// Any bytes as the body of the user server's providers reply: the first provider of a collection, or
// the built-in one; never an exception, whatever the JSON's depth, types or size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/server_link/userserver/user_server_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core_client::TCtrlUserServerConnection;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto provider =
        TCtrlUserServerConnection::providerFromReply(200, body, TCtrlUserServerConnection::FallbackProvider{"h", 443});
    volatile size_t length = provider.tokenUri.size() + provider.clientId.size();
    (void)length;
    return 0;
}
