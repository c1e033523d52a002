#include "client/admin/usermanagement/enterprise_provider_requester.h"

#include "client/widgets/session/connection_settings.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger_exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

IEnterpriseRequester::~IEnterpriseRequester() = default;

EnterpriseRequester::EnterpriseRequester() : EnterpriseRequester(currentConnectionSettings)
{
}

EnterpriseRequester::EnterpriseRequester(std::function<vms_common::rest_collection::ConnectionInfo()> connection)
    : connection_(std::move(connection)), client_(*this)
{
}

EnterpriseRequester::~EnterpriseRequester() = default;

bool EnterpriseRequester::hasOidcProvider()
{
    const std::shared_ptr<IModelHandler> self = shared_from_this();
    return offersOidc(client_.get(path(), self, 0));
}

bool EnterpriseRequester::offersOidc(const std::string& reply)
{
    namespace um = vms_common::user_management_client;
    const nlohmann::json value = vms_common::marshalling::json::parseText(reply);
    if (value.is_discarded()) {
        return false;
    }
    const auto collection =
        vms_common::marshalling::json::deserialize<um::VexorCollection<um::IdentityProviderTypes>>(value);
    if (collection.items.empty()) {
        return false;
    }
    const std::vector<std::string>& types = collection.items.front().types;
    return std::find(types.begin(), types.end(), "oidc") != types.end();
}

void EnterpriseRequester::oidcOffered(std::function<void(bool)> answer)
{
    // The thread owns the requester: it and its client end there, after the answer.
    std::shared_ptr<IModelHandler> self = shared_from_this();
    std::thread([self = std::move(self), answer = std::move(answer)]() mutable {
        vms_common::logger::guardedCall("EnterpriseRequester::oidcOffered", [&] {
            const bool offered = static_cast<EnterpriseRequester&>(*self).hasOidcProvider();
            if (answer) {
                answer(offered);
            }
        });
        answer = nullptr;
        self.reset();
    }).detach();
}

void EnterpriseRequester::post(std::function<void()> /*function*/)
{
}

vms_common::rest_collection::ConnectionInfo EnterpriseRequester::connectionInfo()
{
    return connection_ ? connection_() : vms_common::rest_collection::ConnectionInfo();
}

void EnterpriseRequester::onConnected()
{
}

void EnterpriseRequester::onDisconnected(bool /*lost*/)
{
}

void EnterpriseRequester::onError(int /*severity*/, int /*source*/, const std::string& /*text*/)
{
}

void EnterpriseRequester::onLoad(const nlohmann::json& /*reply*/)
{
}

void EnterpriseRequester::onCreated(const nlohmann::json& /*item*/, bool /*own*/)
{
}

void EnterpriseRequester::onUpdated(const nlohmann::json& /*item*/, bool /*own*/)
{
}

void EnterpriseRequester::onRemoved(const vms_common::rest_collection::VexorResource& /*resource*/)
{
}

void EnterpriseRequester::clear()
{
}

void EnterpriseRequester::requestFinished(int /*status*/, const std::string& /*text*/, uint64_t /*requestId*/)
{
}

void EnterpriseRequester::onError(int /*kind*/, const vms_common::rest_collection::VexorError& /*error*/,
                                  uint64_t /*requestId*/)
{
}

void EnterpriseRequester::saveViewState()
{
}

void EnterpriseRequester::onLoaded()
{
}

void EnterpriseRequester::restoreViewState(const std::optional<std::string>& /*id*/)
{
}

std::string EnterpriseRequester::name() const
{
    return "providertype";
}

std::string EnterpriseRequester::path() const
{
    return kPath;
}
