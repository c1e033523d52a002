// Random bytes as the parameters of a Digest challenge, then one authorization line built from them.
// The line must end with CR LF and carry the counter the challenge restarted.
#include "common/network/http/http_digest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vms_common::network::DigestAuthentication;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DigestAuthentication digest;
    digest.setChallenge(std::string(reinterpret_cast<const char*>(data), size));
    digest.userName = "user";
    digest.password = "password";
    digest.method = "GET";
    digest.uri = "/";
    const std::string line = digest.authorizationHeader("1");
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0 || digest.nonceCount != 1) {
        std::abort();
    }
    if (!digest.qop.empty() && line.find("nc=\"00000001\"") == std::string::npos) {
        std::abort();
    }
    return 0;
}
