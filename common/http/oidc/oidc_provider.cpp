/*
 * Names each setting to a marshalling visitor together with the member that holds it.
 * Provider::accept visits its own members first and then hands its Configuration over as a nested
 * object, under the same attributes as the rest.
 */
#include "common/http/oidc/oidc_provider.h"

#include "common/marshalling/visitors/marshalling_wrappers.h"

namespace vms_common::oidc {

namespace {

// Read, and written in update bodies.
constexpr uint32_t kOidcContexts = 0x12;

}  // namespace

void Configuration::accept(marshalling::IVisitor& visitor)
{
    const marshalling::Attributes<std::string> attributes(kOidcContexts, 0);
    // These keys are spelled as in the OpenID Connect discovery document, so they must not follow
    // the member names.
    visitor.visitString("authorization_endpoint", authorizationEndpoint, attributes);
    visitor.visitString("token_endpoint", tokenEndpoint, attributes);
    visitor.visitString("end_session_endpoint", endSessionEndpoint, attributes);
    visitor.visitString("userinfo_endpoint", userinfoEndpoint, attributes);
}

void Provider::accept(marshalling::IVisitor& visitor)
{
    const marshalling::Attributes<std::string> attributes(kOidcContexts, 0);
    visitor.visitString("pathToBrowser", pathToBrowser, attributes);
    visitor.visitString("authorityUri", authorityUri, attributes);
    visitor.visitString("clientId", clientId, attributes);
    marshalling::visitNested(visitor, "configuration", configuration, attributes);
}

}  // namespace vms_common::oidc
