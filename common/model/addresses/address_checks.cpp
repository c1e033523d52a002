/*
 * Tests address texts with the socket library and decides whether one may join a list. The format
 * tests share parseUsable, so they agree on what counts as an address. checkNewAddress goes from
 * cheap to costly and returns the first failure, listing the network adapters only once the text
 * tests have passed.
 */
#include "common/model/addresses/address_checks.h"

#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace vms_common::kova_core {

namespace {

// inet_addr gives INADDR_NONE (255.255.255.255) on failure, so that address is never usable either.
bool parseUsable(const char* text, uint32_t& hostOrder)
{
    // inet_addr also takes shortened, octal and hexadecimal forms, so accepted text need not be
    // four decimal numbers.
    const in_addr_t value = inet_addr(text);
    if (value == INADDR_NONE || value == INADDR_ANY) {
        return false;
    }
    // Host order lets isMulticastAddress compare the range as plain numbers.
    hostOrder = ntohl(value);
    return true;
}

}  // namespace

int32_t ipAddressCode(const std::string& text)
{
    uint32_t value = 0;
    return parseUsable(text.c_str(), value) ? 0 : 4;
}

bool isIpAddressText(const char* text)
{
    uint32_t value = 0;
    return text != nullptr && parseUsable(text, value);
}

bool isMulticastAddress(const std::string& text)
{
    uint32_t value = 0;
    if (!parseUsable(text.c_str(), value)) {
        return false;
    }
    return value >= 0xE0000001u && value <= 0xEFFFFFFFu;
}

std::string resolveIpv4Address(const std::string& host)
{
    addrinfo* results = nullptr;
    // Null hints ask for every family, so IPv6 results can come first and the loop has to skip
    // them.
    if (getaddrinfo(host.c_str(), nullptr, nullptr, &results) != 0 || results == nullptr) {
        return {};
    }
    // Frees the list on the early return inside the loop too.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(results, &freeaddrinfo);
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            return text;
        }
    }
    return {};
}

int32_t checkNewAddress(const kova::StringList& addresses, const std::string& address, int32_t mode)
{
    if (address.empty()) {
        return AddressEmpty;
    }
    if (mode == AddressCheckIpMode && ipAddressCode(address) != 0) {
        return AddressInvalid;
    }
    // Text that does not parse at all also ends here in multicast mode, giving 5 and not 4.
    if (mode == AddressCheckMulticastMode && !isMulticastAddress(address)) {
        return AddressNotMulticast;
    }
    if (addresses.indexOf(address) != -1) {
        return AddressAlreadyPresent;
    }

    // Only one address of this machine may be in the list.
    const vms_common::network::TNetworkAdapterList adapters;
    // One adapter list serves both the new address and the listed ones. If the machine has two
    // addresses and one is listed, the other gives AddressAlreadyPresent although its text is new.
    if (vms_common::network::isLocalAddress(&adapters, address)) {
        const bool localListed =
            std::any_of(addresses.lines.begin(), addresses.lines.end(),
                        [&](const std::string& line) { return vms_common::network::isLocalAddress(&adapters, line); });
        if (localListed) {
            return AddressAlreadyPresent;
        }
    }
    return AddressAccepted;
}

}  // namespace vms_common::kova_core
