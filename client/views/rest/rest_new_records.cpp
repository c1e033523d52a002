// The records new rows of the setup screens' tables start from, where a record's own defaults are not
// enough.
#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"

#include <QString>
#include <QUrl>

#include <string>

namespace views::rest {

namespace {

constexpr const char* kNewRecordDefaultProviderHost = "localhost";

// "http://<host>:8080" for the option's host when it is one (a name or an address, nothing that would
// change the address's user, port or path), otherwise for the local machine.
std::string newRecordProviderBase()
{
    const std::string option = vms_common::kova_core_client::ClientEnvironment::instance().options.getString(
        vms_common::kova_core_client::ClientOption::IdentityProviderHost);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setPort(8080);
    url.setHost(QString::fromStdString(option), QUrl::StrictMode);
    if (option.find_first_of("/\\@?#% ") != std::string::npos || !url.isValid() || url.host().isEmpty()) {
        vms_common::logger::Logger::instance().warningf(
            "IdentityProviderHost is not a host name or address; new identity providers point at %s",
            kNewRecordDefaultProviderHost);
        url.setHost(QString::fromLatin1(kNewRecordDefaultProviderHost));
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

template <>
vms_common::user_management_client::IdentityProvider
newTableRecord<vms_common::user_management_client::IdentityProvider>()
{
    vms_common::user_management_client::IdentityProvider provider;
    const std::string base = newRecordProviderBase();
    provider.tokenUri = base + "/auth/realms/vexor/protocol/openid-connect/token";
    provider.queryUri = base + "/auth/admin/realms/vexor/users";
    provider.clientId = "vexor-app-client-credentials";
    return provider;
}

}  // namespace views::rest
