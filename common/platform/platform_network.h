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
    // The DHCP server of the interface's lease (dhcpServerOf); empty without a readable lease.
    std::string dhcpServer;
};

// Every interface except loopback ones, in the order the kernel lists them; interfaces without an IPv4
// address are included with empty address lists. Returns 0, or the errno of the failed query (out is
// then unchanged).
int listNetworkInterfaces(std::vector<NetworkInterface>& out);

// The DNS domain of a resolver configuration text (resolv.conf): the value of the last "domain" line, or
// the first name of the last "search" line when that comes later, as the resolver itself reads them.
// Empty when there is neither, or for the root domain ".".
std::string resolverDomain(const std::string& resolverConfiguration);
// resolverDomain of the file at path (by default the system's); empty when it cannot be read.
std::string resolverDomainOfFile(const std::string& path = "/etc/resolv.conf");

// The address of the DHCP server that leased the interface its address, from the first readable lease
// of: systemd-networkd ("<root>/run/systemd/netif/leases/<index>"), NetworkManager's internal client
// ("<root>/var/lib/NetworkManager/internal-*-<name>.lease") and dhclient
// ("<root>/var/lib/dhcp/dhclient.<name>.leases", then "<root>/var/lib/dhcp/dhclient.leases"). Empty when
// none is readable or none names a server. root is "" for the running system.
std::string dhcpServerOf(const std::string& interfaceName, unsigned interfaceIndex, const std::string& root = "");
// The server address of a systemd-style lease text ("SERVER_ADDRESS=a.b.c.d"); empty without one.
std::string dhcpServerOfKeyLease(const std::string& text);
// The "dhcp-server-identifier" of the last lease of the interface in a dhclient leases text (a lease
// without an "interface" statement counts for any interface); empty without one.
std::string dhcpServerOfDhclientLeases(const std::string& text, const std::string& interfaceName);

// The hardware address the kernel's neighbour (ARP) table holds for the dotted IPv4 address; empty when
// there is no complete entry.
std::vector<uint8_t> neighbourHardwareAddress(const std::string& ipv4);

}  // namespace vexor::platform
