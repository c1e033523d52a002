// Checks of address texts before they are stored in an address list (servers, remote monitors,
// multicast targets). Stateless; the resolver call blocks until the system resolver answers.
//
//   std::string host = resolveIpv4Address(typedName);
//   if (checkNewAddress(serverHosts, host, AddressCheckIpMode) == AddressAccepted) ...
#pragma once

#include "common/base/strings/string_list.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_core {

// Results of checkNewAddress.
enum AddressValidatorCode : int32_t {
    AddressAccepted = 0,
    AddressEmpty = 1,
    AddressAlreadyPresent = 2,  // also: a second address of this machine
    AddressInvalid = 4,
    AddressNotMulticast = 5,
};

// Modes of checkNewAddress; other values skip the format tests.
constexpr int32_t AddressCheckMulticastMode = 0;
constexpr int32_t AddressCheckIpMode = 1;

// 0 when the socket library's IPv4 parser accepts the text and the address is neither 0.0.0.0 nor
// 255.255.255.255; 4 otherwise.
int32_t ipAddressCode(const std::string& text);
// The same test as a boolean; false for null.
bool isIpAddressText(const char* text);
// Usable as above and between 224.0.0.1 and 239.255.255.255, both included.
bool isMulticastAddress(const std::string& text);
// The dotted text of the first IPv4 result of the system resolver; empty when there is none.
std::string resolveIpv4Address(const std::string& host);
// Whether the address may join the list of addresses in use; an AddressValidatorCode.
int32_t checkNewAddress(const kova::StringList& addresses, const std::string& address, int32_t mode);

}  // namespace vms_common::kova_core
