#include "client/widgets/session/connection_settings.h"

#include "common/http/login/http_current_login.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"

#include <string>

namespace {

// One value of the login record, copied while its lock is held.
template <typename Read>
auto connectionSettingsRead(Read read)
{
    decltype(read(std::declval<CurrentLogin::Record&>())) value{};
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) { value = read(record); });
    return value;
}

void connectionSettingsFill(vms_common::rest_collection::Endpoint& endpoint)
{
    endpoint.host = connectionSettingsRead([](const CurrentLogin::Record& r) { return r.host; });
    endpoint.user = connectionSettingsRead([](const CurrentLogin::Record& r) { return r.userName; });
    // Decrypted straight into the endpoint under the lock: no other plain copy is made.
    CurrentLogin::instance().update(
        [&](CurrentLogin::Record& record) { endpoint.password = crypto::decrypt(record.credential); });
    endpoint.token = connectionSettingsRead([](const CurrentLogin::Record& r) { return r.token; });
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
