/*
 * Builds the adapter snapshot from what the platform layer reports and answers address questions
 * from it without reading the system again. refresh reads the names and interfaces and passes the
 * interfaces to assign, which refills the entries and ends with rebuildAddressList.
 * containsAddress and localAddressFor walk the entries, while addressText and firstAddress use the
 * flat list, so entries changed by other means show there only after a rebuild.
 */
#include "common/network/utils/network_adapter_list.h"

#include "common/platform/platform_network.h"
#include "common/platform/platform_system.h"
#include "common/system/logger/logger.h"

#include <arpa/inet.h>

#include <cstdio>

namespace vms_common::network {

namespace {

// Stands in for a missing address or mask, so that both lists of an adapter stay equally long.
constexpr const char* kNoAddress = "0.0.0.0";

std::string macText(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Room for "-ff" and the terminating zero. Bytes 00 1a give "00", then "-1a".
        char pair[4];
        std::snprintf(pair, sizeof(pair), i == 0 ? "%02x" : "-%02x", bytes[i]);
        text += pair;
    }
    return text;
}

}  // namespace

TNetworkAdapterList::TNetworkAdapterList(bool ownsEntries) : kova::TypedList<TNetworkAdapterInfo*>(ownsEntries)
{
    refresh();
}

TNetworkAdapterList::TNetworkAdapterList(NoRead) : kova::TypedList<TNetworkAdapterInfo*>(true)
{
}

TNetworkAdapterList::~TNetworkAdapterList() = default;

void TNetworkAdapterList::refresh()
{
    // An empty name leaves both earlier names as they were.
    const std::string name = vexor::platform::hostName();
    if (!name.empty()) {
        // The kernel's name may carry the DNS domain after its first dot; otherwise the resolver's
        // configuration names it, as it does for the resolver itself.
        const size_t dot = name.find('.');
        // "nvr.site.lan" gives host "nvr" and domain "site.lan". Without a dot, substr up to npos
        // takes the whole name.
        hostName = name.substr(0, dot);
        domainName = dot == std::string::npos ? vexor::platform::resolverDomainOfFile() : name.substr(dot + 1);
    }
    std::vector<vexor::platform::NetworkInterface> interfaces;
    // 0 means success. Otherwise the old entries stay and the flat list is derived from them
    // again.
    if (vexor::platform::listNetworkInterfaces(interfaces) == 0) {
        assign(interfaces);
    } else {
        rebuildAddressList();
    }
}

void TNetworkAdapterList::assign(const std::vector<vexor::platform::NetworkInterface>& interfaces)
{
    Clear();
    for (const auto& interface : interfaces) {
        auto* info = new TNetworkAdapterInfo;
        if (interface.addresses.empty()) {
            info->addresses.add(kNoAddress);
            info->masks.add(kNoAddress);
        }
        for (size_t i = 0; i < interface.addresses.size(); ++i) {
            info->addresses.add(interface.addresses[i]);
            // Addresses and masks are paired by index, so a missing mask needs a filler;
            // localAddressFor skips such a pair.
            info->masks.add(i < interface.masks.size() ? interface.masks[i] : std::string(kNoAddress));
        }
        info->adapterName = interface.name;
        info->description = interface.name;
        info->macAddress = macText(interface.hardwareAddress);
        info->dhcpServer = interface.dhcpServer;
        // From here the list holds the pointer and, when built to own its entries, is responsible
        // for deleting it.
        Add(info);
    }
    rebuildAddressList();
}

void TNetworkAdapterList::rebuildAddressList()
{
    addressList.lines.clear();
    for (const TNetworkAdapterInfo* info : *this) {
        if (info == nullptr) {
            continue;
        }
        for (const auto& address : info->addresses.lines) {
            if (address != kNoAddress) {
                addressList.add(address);
            }
        }
    }
}

bool TNetworkAdapterList::containsAddress(const std::string& address) const
{
    for (const TNetworkAdapterInfo* info : *this) {
        if (info != nullptr && info->addresses.indexOf(address) >= 0) {
            return true;
        }
    }
    return false;
}

std::string TNetworkAdapterList::localAddressFor(const std::string& remote) const
{
    const in_addr_t remoteAddress = inet_addr(remote.c_str());
    for (const TNetworkAdapterInfo* info : *this) {
        if (info == nullptr) {
            continue;
        }
        const auto& addresses = info->addresses.lines;
        const auto& masks = info->masks.lines;
        for (size_t i = 0; i < addresses.size() && i < masks.size(); ++i) {
            const in_addr_t address = inet_addr(addresses[i].c_str());
            const in_addr_t mask = inet_addr(masks[i].c_str());
            // A zero mask would match every remote address, so the first adapter without a real
            // mask would win.
            if (address == 0 || mask == 0) {
                continue;
            }
            if (((address ^ remoteAddress) & mask) == 0) {
                return addresses[i];
            }
        }
    }
    vms_common::logger::Logger::instance().debugf("NetworkAdapterList: Could not find network adapter for address %s",
                                                  remote.c_str());
    return std::string();
}

std::string TNetworkAdapterList::addressText() const
{
    return addressList.join(",");
}

// Which address comes first depends on the order of the interfaces in the snapshot.
std::string TNetworkAdapterList::firstAddress() const
{
    for (const auto& address : addressList.lines) {
        if (address != kNoAddress) {
            return address;
        }
    }
    return std::string();
}

}  // namespace vms_common::network
