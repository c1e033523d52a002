#include "common/server_link/server/management_server_resolver.h"
#include "common/server_link/server/kova_server_lists.h"

#include <algorithm>

#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/param/param_types.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

namespace vms_common::kova_core_client {

namespace {

using ResolverFlag = param::TKVMemberRef<param::TKVParamBoolean> kova_core::TDeviceSettings::*;

uint64_t resolverCountFlag(const std::vector<TKovaServer*>& sessions, ResolverFlag flag)
{
    uint64_t count = 0;
    for (TKovaServer* session : sessions) {
        if (session == nullptr) {
            continue;
        }
        session->Lists().devices->lockShared();
        for (int32_t index = 0; index < session->Lists().devices->count(); ++index) {
            const kova_core::TDeviceSettings* device = session->Lists().devices->get(index);
            if (device != nullptr && (device->*flag).read().getValue()) {
                ++count;
            }
        }
        session->Lists().devices->unlockShared();
    }
    return count;
}

}  // namespace

ManagementServerResolver::ManagementServerResolver(TKovaServerList* servers,
                                                   const network::TNetworkAdapterList* adapters)
    : servers_(servers), adapters_(adapters)
{
}

TKovaServer* ManagementServerResolver::findManagementServer(TKovaServer* session) const
{
    if (servers_ == nullptr || session == nullptr) {
        return nullptr;
    }
    const std::string address = session->GetManagementServerAddress();
    if (!network::isLocalAddress(adapters_, address)) {
        return servers_->FindByHost(address);
    }
    if (!network::isOwnHost(address)) {
        // One of this machine's adapter addresses.
        TKovaServer* found = servers_->FindByHost(address);
        return found != nullptr ? found : servers_->FindLocal();
    }
    return session;
}

TKovaServer* ManagementServerResolver::findServer(const std::string& address) const
{
    if (servers_ == nullptr) {
        return nullptr;
    }
    if (TKovaServer* found = servers_->FindByHost(address)) {
        return found;
    }
    if (adapters_ != nullptr && adapters_->containsAddress(address)) {
        return servers_->FindLocal();
    }
    return nullptr;
}

std::vector<TKovaServer*> ManagementServerResolver::getManagedServers(TKovaServer* session) const
{
    std::vector<TKovaServer*> managed;
    TKovaServer* manager = findManagementServer(session);
    if (manager == nullptr) {
        return managed;
    }
    managed.push_back(manager);
    for (const std::string& name : manager->Lists().GetTextItems().lines) {
        if (TKovaServer* member = servers_->FindByHost(name)) {
            managed.push_back(member);
        }
    }
    return managed;
}

std::vector<TKovaServer*> ManagementServerResolver::getManagementServers() const
{
    std::vector<TKovaServer*> managers;
    if (servers_ == nullptr) {
        return managers;
    }
    for (TKovaServer* session : *servers_) {
        TKovaServer* manager = findManagementServer(session);
        if (manager != nullptr && std::find(managers.begin(), managers.end(), manager) == managers.end()) {
            managers.push_back(manager);
        }
    }
    return managers;
}

std::vector<TKovaServer*> ManagementServerResolver::getServersManagedBy(TKovaServer* session) const
{
    std::vector<TKovaServer*> managed;
    if (servers_ == nullptr || session == nullptr) {
        return managed;
    }
    const std::string host = session->Host();
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* candidate : *servers_) {
        if (candidate != nullptr && candidate->GetManagementServerAddress() == host) {
            managed.push_back(candidate);
        }
    }
    return managed;
}

uint64_t ManagementServerResolver::countPlavikDevices(const std::vector<TKovaServer*>& sessions)
{
    return resolverCountFlag(sessions, &kova_core::TDeviceSettings::PlavikActive);
}

uint64_t ManagementServerResolver::countMivelDevices(const std::vector<TKovaServer*>& sessions)
{
    return resolverCountFlag(sessions, &kova_core::TDeviceSettings::MivelActive);
}

uint64_t ManagementServerResolver::countDorskDevices(const std::vector<TKovaServer*>& sessions)
{
    return resolverCountFlag(sessions, &kova_core::TDeviceSettings::DorskActive);
}

uint64_t ManagementServerResolver::countIoDevices(const std::vector<TKovaServer*>& sessions)
{
    uint64_t count = 0;
    for (TKovaServer* session : sessions) {
        if (session != nullptr) {
            count += static_cast<uint64_t>(std::max(0, session->Lists().GetIoDeviceCount()));
        }
    }
    return count;
}

}  // namespace vms_common::kova_core_client
