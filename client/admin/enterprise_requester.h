// The question the System page asks the user server each time it is shown: does it offer OpenID Connect
// login? The user management screens implement it; the page only holds this interface.
#pragma once

#include <functional>

class EnterpriseRequester {
public:
    virtual ~EnterpriseRequester();

    // Asks without blocking; `answer` runs once, on any thread, with true only when the first provider-types
    // record lists "oidc". It may never run (the page gives up after its time-out).
    virtual void oidcOffered(std::function<void(bool)> answer) = 0;
};
