// Random bytes as a login page of the identity provider, through the repairs that make it loadable as
// XML, the XML load and the search for the form's action, then the origin of that action. The
// repairs only ever add text, so they are checked to keep every input byte in order.
#include "common/http/oidc/details/oidc_client_answers.h"
#include "common/http/oidc/oidc_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// True when every byte of part appears in whole, in order.
bool oidcPageKeepsBytes(const std::string& part, const std::string& whole)
{
    size_t at = 0;
    for (const char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos) {
            return false;
        }
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string closed = vms_common::oidc::closeVoidElements(page, {"meta", "link"});
    const std::string quoted = vms_common::oidc::quoteBareAttributes(page);
    if (!oidcPageKeepsBytes(page, closed) || !oidcPageKeepsBytes(page, quoted)) {
        std::abort();
    }
    const std::string action = vms_common::oidc::details::pageFormAction(page);
    volatile size_t sink = vms_common::oidc::details::urlOrigin(action).size();
    (void)sink;
    return 0;
}
