// Random bytes as the identity provider's answers: the first byte picks the status, the rest is the body,
// read as a discovery document, as a token endpoint's answer and as an ID token whose nonce the login
// checks. A failed discovery leaves the configuration as it was; a token is reported only with success; a
// nonce comes only from a token of three dot-separated parts.
#include "common/http/oidc/details/oidc_client_answers.h"
#include "common/http/oidc/oidc_texts.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const int kStatuses[] = {200, 200, 200, 201, 302, 401, 404, 500, 0, -1};
    const int status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    vms_common::oidc::Configuration configuration;
    configuration.authorizationEndpoint = "kept";
    std::string message;
    const bool found = vms_common::oidc::details::readDiscoveryAnswer(status, body, configuration, message);
    if (found != message.empty() || (!found && configuration.authorizationEndpoint != "kept")) {
        std::abort();
    }
    std::string token = "old";
    const bool success = vms_common::oidc::details::readTokenAnswer(status, body, token);
    if (!success && !token.empty()) {
        std::abort();
    }
    if (vms_common::oidc::idTokenNonce(body)) {
        fuzzCheck(std::count(body.begin(), body.end(), '.') == 2);
    }
    return 0;
}
