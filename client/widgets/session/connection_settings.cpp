#include "client/widgets/session/connection_settings.h"

#include "common/http/login/http_current_login.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <string>

namespace {

// The login's values are copied in one locked step; the password is decrypted after the lock is let go,
// since its key derivation is slow on purpose and readers on other threads would otherwise hold the login
// controller off the record. Both the encrypted copy and the decrypted intermediate are wiped: a move would
// leave a short password's characters in the intermediate's inline buffer.
void connectionSettingsFill(vms_common::rest_collection::Endpoint& endpoint)
{
    std::string credential;
    CurrentLogin::instance().update([&](const CurrentLogin::Record& r) {
        endpoint.host = r.host;
        endpoint.user = r.userName;
        credential = r.credential;
        endpoint.token = r.token;
    });
    std::string plain = crypto::decrypt(credential);
    crypto::wipe(credential);
    endpoint.password = plain;
    crypto::wipe(plain);
}

}  // namespace

vms_common::rest_collection::ConnectionInfo currentConnectionSettings()
{
    vms_common::rest_collection::ConnectionInfo info;
    info.rest.scheme = vms_common::network::httpScheme();
    info.rest.port = vms_common::network::httpsPort();
    connectionSettingsFill(info.rest);
    info.websocket.scheme = vms_common::network::websocketScheme();
    info.websocket.port = vms_common::network::websocketPort();
    connectionSettingsFill(info.websocket);
    return info;
}
