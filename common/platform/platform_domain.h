// Whether this computer belongs to a site's directory domain, the condition of the single sign-on with the
// desktop account. On Linux a joined computer is one whose Kerberos library has a default realm (the
// realm that realmd, sssd or winbind write when they join it): the library's own configuration, so
// KRB5_CONFIG chooses the file as for every other Kerberos program. Nothing here logs.
//
//   std::string detail;
//   if (vexor::platform::probeDomainMembership(&detail) == DomainMembership::Joined) ... detail is the realm
#pragma once

#include <string>

namespace vexor::platform {

enum class DomainMembership {
    Joined,  // the library has a default realm
    NotJoined,  // the configuration names none
    Unknown,  // the library could not be set up or asked (a broken configuration)
};

// Asks the Kerberos library once, afresh each call. detail, when given, gets the realm when joined and the
// library's error text when the answer is Unknown.
DomainMembership probeDomainMembership(std::string* detail = nullptr);

}  // namespace vexor::platform
