// The machine's IPv4 network interfaces and its neighbour table, as the network code needs them. Errors
// come back as results; nothing here logs. Nothing here sends traffic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::platform {

struct NetworkInterface {
    std::string name;
    // Dotted IPv4 addresses with their masks, in the order the kernel lists them.
    std::vector<std::string> addresses;
    std::vector<std::string> masks;
    // Hardware address bytes; empty when the interface has none.
    std::vector<uint8_t> hardwareAddress;
};

// Every interface except loopback ones, in the order the kernel lists them; interfaces without an IPv4
// address are included with empty address lists. Returns 0, or the errno of the failed query (out is
// then unchanged).
int listNetworkInterfaces(std::vector<NetworkInterface>& out);

// The hardware address the kernel's neighbour (ARP) table holds for the dotted IPv4 address; empty when
// there is no complete entry.
std::vector<uint8_t> neighbourHardwareAddress(const std::string& ipv4);

}  // namespace vexor::platform
