// A real OpenID Connect provider for a test: Debian's LemonLDAP::NG portal behind nginx, on 127.0.0.1 over
// HTTPS, with a configuration of the test's own in a folder the test gives (tests/peers/lemonldap/ holds
// its templates):
// - a throw-away authority (ca.pem) and a certificate for 127.0.0.1 and localhost signed by it;
// - the ID token's RS256 signing key, made with openssl; the portal publishes it at its jwks_uri;
// - the file configuration (conf/lmConf-1.json) with file session stores, the "Demo" authentication of the
//   users dwho, rtyler and msmith (each user's password is the name), and one public relying party whose
//   redirect address and client id the options give, PKCE required, no consent page;
// - the portal's PSGI application under Plack's FastCGI runner on a local socket (the package's own
//   llng-fastcgi-server refuses to run as root, which the test is inside its user namespace), and nginx with
//   the package's routes in front of it, its logs in the folder.
//
//   LemonldapProvider provider(folder.path(), {});       // inside the test's network namespace
//   if (!provider.ok()) { FAIL() << provider.error(); }
//   ... discovery at provider.issuer() + "/.well-known/openid-configuration", trusting provider.authorityFile()
//   for (const auto& request : provider.requests()) { ... "POST /oauth2/token 400" ... }
//
// Both programs are stopped when the object goes (and with the process that started them).
#pragma once

#include "tests/peers/peer_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

// A user of the portal's "Demo" authentication, and the password: the name.
inline constexpr const char* kLemonldapUser = "dwho";
inline constexpr const char* kLemonldapPassword = "dwho";
// The relying party's client id unless the options name another.
inline constexpr const char* kLemonldapClientId = "vexor-client";

class LemonldapProvider {
public:
    struct Options {
        std::string clientId = kLemonldapClientId;
        std::string redirectUri = "http://127.0.0.1:10003/authorized";
        int idTokenLifetimeSeconds = 3600;
    };
    // A request as nginx answered it.
    struct Answered {
        std::string method;
        std::string path;  // without the query
        int status = 0;
    };

    // Writes the configuration into folder and starts the portal; ok() once its discovery document answers.
    LemonldapProvider(const std::string& folder, const Options& options);
    ~LemonldapProvider();
    LemonldapProvider(const LemonldapProvider&) = delete;
    LemonldapProvider& operator=(const LemonldapProvider&) = delete;

    bool ok() const { return error_.empty(); }
    // Why it did not start, with what the programs said.
    const std::string& error() const { return error_; }
    uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>", the issuer of its tokens and the base of its discovery document.
    std::string issuer() const;
    std::string authorityFile() const { return folder_ + "/ca.pem"; }
    // The discovery document as the provider served it.
    const std::string& discovery() const { return discovery_; }
    // Seconds from the start of the programs to the first answer of the discovery document.
    double startSeconds() const { return startSeconds_; }
    // Every request nginx has answered so far, in order.
    std::vector<Answered> requests() const;
    // What the portal logged (LemonLDAP::NG's notices and errors).
    std::string portalLog() const;

private:
    bool start(const Options& options);

    std::string folder_;
    std::string error_;
    uint16_t port_ = 0;
    std::string discovery_;
    double startSeconds_ = 0;
    std::unique_ptr<PeerProcess> portal_;
    std::unique_ptr<PeerProcess> nginx_;
};

}  // namespace vexor::test
