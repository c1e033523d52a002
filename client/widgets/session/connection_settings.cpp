#include "client/widgets/session/connection_settings.h"

#include "common/http/login/http_current_login.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <string>

namespace {

// Each login value is copied straight into the endpoint while the record's lock is held, one lock per
// value; no intermediate copy of a secret is left behind.
template <typename Step>
void connectionSettingsLocked(Step step)
{
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) { step(record); });
}

void connectionSettingsFill(vms_common::rest_collection::Endpoint& endpoint)
{
    connectionSettingsLocked([&](const CurrentLogin::Record& r) { endpoint.host = r.host; });
    connectionSettingsLocked([&](const CurrentLogin::Record& r) { endpoint.user = r.userName; });
    // The decrypted intermediate is copied, then wiped: a move would leave a short password's characters in
    // the intermediate's inline buffer.
    connectionSettingsLocked([&](const CurrentLogin::Record& r) {
        std::string plain = crypto::decrypt(r.credential);
        endpoint.password = plain;
        crypto::wipe(plain);
    });
    connectionSettingsLocked([&](const CurrentLogin::Record& r) { endpoint.token = r.token; });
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
