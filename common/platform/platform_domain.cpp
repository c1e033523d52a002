/*
 * Turns the Kerberos library's answer about its default realm into one of three membership states.
 * Each call creates its own context, asks for the realm, copies any text the caller wants and then
 * frees everything, so no state is kept between calls.
 */
#include "common/platform/platform_domain.h"

#include <krb5.h>

namespace vexor::platform {

namespace {

std::string domainErrorText(krb5_context context, krb5_error_code code)
{
    const char* text = krb5_get_error_message(context, code);
    // The text belongs to the library, so it is copied before it is freed; the context must still
    // be alive here.
    std::string copy = text != nullptr ? text : "Kerberos error " + std::to_string(code);
    krb5_free_error_message(context, text);
    return copy;
}

}  // namespace

DomainMembership probeDomainMembership(std::string* detail)
{
    krb5_context context = nullptr;
    // A fresh context reads the configuration anew, so a join (or KRB5_CONFIG) since the last call counts.
    const krb5_error_code initialised = krb5_init_context(&context);
    if (initialised != 0) {
        if (detail != nullptr) {
            *detail = context != nullptr ? domainErrorText(context, initialised)
                                         : "Kerberos error " + std::to_string(initialised);
        }
        if (context != nullptr) {
            krb5_free_context(context);
        }
        return DomainMembership::Unknown;
    }
    char* realm = nullptr;
    const krb5_error_code asked = krb5_get_default_realm(context, &realm);
    DomainMembership answer = DomainMembership::Unknown;
    if (asked == 0 && realm != nullptr && realm[0] != '\0') {
        answer = DomainMembership::Joined;
        if (detail != nullptr) {
            *detail = realm;
        }
    } else if (asked == 0 || asked == KRB5_CONFIG_NODEFREALM) {
        // A successful call that yields an empty realm also counts as not joined, and detail keeps
        // its previous content.
        answer = DomainMembership::NotJoined;
    } else if (detail != nullptr) {
        *detail = domainErrorText(context, asked);
    }
    // The realm is released through the context that allocated it, so this must come before the
    // context is freed.
    if (realm != nullptr) {
        krb5_free_default_realm(context, realm);
    }
    krb5_free_context(context);
    return answer;
}

}  // namespace vexor::platform
