// The logged-in server of the Citilog page's tests and benchmark, in a network namespace of the caller's own.
//
//   vexor::test::CitilogSite site;        // the stand-in on 127.0.0.1:443, the current login made there
//   if (!site.problem.empty()) { ... }
//   site.standin->script(vexor::test::kCitilogSiteConfig, 200, R"({"citilogHost":"T","citilogPort":5000})");
#pragma once

#include "common/http/auth/http_default_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"

#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

inline constexpr const char* kCitilogSiteConfig = "/vexorcitilog/v1/config";
inline constexpr const char* kCitilogSitePassword = "s3cret-Pw";

// The logged-in server: the stand-in on 127.0.0.1:443 over TLS with the operator "op", its notification
// websocket on the same port, and the current login made by a real password login there.
class CitilogSite {
public:
    CitilogSite()
    {
        if (!vexor::test::makeTestCertificates(certs_.path(), "IP:127.0.0.1,DNS:localhost")) {
            problem = "no certificates";
            return;
        }
        trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certs_.file("ca.pem").c_str());
        HttpStandin::Options options;
        options.certificate = certs_.file("server.pem");
        options.key = certs_.file("server.key");
        options.port = 443;
        options.accounts = {{"op", kCitilogSitePassword,
                             R"({"success": true, "userId": "uid-7", "foreignKey": "", "username": "op",)"
                             R"( "isAdmin": true, "firstLogin": false})"}};
        standin = std::make_unique<HttpStandin>(options);
        if (!standin->ok()) {
            problem = "stand-in did not start on 443";
            return;
        }
        // The collections mode serves the notification websocket; the settings resource is scripted.
        standin->seed(R"({"collections": {"/vexorcitilog/v1/unused": {"type": "unused", "items": []}}})");
        vms_common::network::DefaultAuthenticator login("op", kCitilogSitePassword, "", 2, "https", 443);
        const auto answer = login.authenticate("127.0.0.1");
        if (!answer || !answer->success) {
            problem = "password login failed";
            return;
        }
        const std::string credential = crypto::encrypt(kCitilogSitePassword).value_or("");
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.port = 443;
            record.userId = answer->userId;
            record.userName = answer->username;
            record.credential = credential;
            record.loginKind = 1;
        });
    }
    ~CitilogSite() { CurrentLogin::instance().reset(); }

    std::vector<HttpStandin::Recorded> requestsOf(const std::string& method)
    {
        std::vector<HttpStandin::Recorded> found;
        for (const auto& request : standin->requests()) {
            if (request.method == method) {
                found.push_back(request);
            }
        }
        return found;
    }

    // The authority the site's certificate is made by.
    std::string authorityFile() const { return certs_.file("ca.pem"); }

    std::string problem;
    std::unique_ptr<HttpStandin> standin;

private:
    vexor::test::TempDir certs_;
    vexor::test::TempDir keyFolder_;
    vexor::test::ScopedTestKeyFile keys_{keyFolder_};
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
};

}  // namespace vexor::test
