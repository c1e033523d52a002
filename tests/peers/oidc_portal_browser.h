// The enterprise-login browser of the tests against a real provider's portal (tests/peers/oidc_portal_browser.py,
// which logs in at the portal's form as a person does): a wrapper program to name as the client's browser,
// the settings it reads at each start (the user, the authority of the portal's certificate, what it does with
// the redirect), and the notes it writes.
//
//   PortalBrowser browser(provider.authorityFile());
//   browser.setMode("wrong-state");                          // before the attempt
//   ... AuthorizationCodeFlow flow(std::move(settings), browser.program()); flow.authorize(...)
//   std::vector<nlohmann::json> notes = browser.waitForNotes("redirect", 1, 60s);   // {"status": 400, ...}
#pragma once

#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace vexor::test {

class PortalBrowser {
public:
    // Logs in as the portal's user dwho (tests/peers/lemonldap_provider.h), in the mode "login".
    explicit PortalBrowser(std::string authority);

    // The program the client starts.
    std::string program() const { return folder_.file("browser.sh"); }
    // "login", "wrong-state" or "replay" (oidc_portal_browser.py tells them), from the next start on.
    void setMode(const std::string& mode);
    // The notes of the step ("delivering", "redirect", "logout", "failed"), in order, once there are count of
    // them (fewer after the time-out).
    std::vector<nlohmann::json> waitForNotes(const std::string& step, size_t count, std::chrono::seconds timeout);
    // Every note so far.
    nlohmann::json notes() const;

private:
    TempDir folder_;
    const std::string authority_;
};

}  // namespace vexor::test
