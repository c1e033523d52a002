// The login method of a recording-server connection, from how the operator logged in to the client
// (CurrentLogin) and from the server's entry. In this order: a single sign-on login presents its user
// without a password (the client's SsoAuthenticator); a token login sends its token (JwtAuthenticator); an
// entry marked "LoginAs" presents the entry's user (FederatedAuthenticator); otherwise the user name and the
// double SHA-512 of the stored password go to the authentication service (DefaultAuthenticator). Every
// method has connection type 0:
//
//   server.Connect(createServerAuthenticator(server), 0);   // the servers controller, per connection
//
// CurrentLogin is read once under its lock, so the login may be rewritten meanwhile; the deciphered
// password exists only until it is hashed and is wiped then. The entry is read under the server's own
// lock. Any thread.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"

#include <memory>

namespace vms_common::kova_core_client {
class TKovaServer;
}

std::unique_ptr<vms_common::network::IServerAuthenticator>
createServerAuthenticator(const vms_common::kova_core_client::TKovaServer& server);
