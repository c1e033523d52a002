#include "common/platform/platform_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vexor::platform {

namespace {

std::string dotted(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (address == nullptr || address->sa_family != AF_INET) {
        return "0.0.0.0";
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    return text;
}

NetworkInterface& entryFor(std::vector<NetworkInterface>& list, const char* name)
{
    for (auto& entry : list) {
        if (entry.name == name) {
            return entry;
        }
    }
    list.push_back(NetworkInterface{name, {}, {}, {}});
    return list.back();
}

}  // namespace

int listNetworkInterfaces(std::vector<NetworkInterface>& out)
{
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        return errno;
    }
    std::vector<NetworkInterface> list;
    for (const ifaddrs* entry = all; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        NetworkInterface& item = entryFor(list, entry->ifa_name);
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) {
            item.addresses.push_back(dotted(entry->ifa_addr));
            item.masks.push_back(dotted(entry->ifa_netmask));
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
            item.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        }
    }
    freeifaddrs(all);
    out = std::move(list);
    return 0;
}

std::vector<uint8_t> neighbourHardwareAddress(const std::string& ipv4)
{
    // Lines of /proc/net/arp: "IP address  HW type  Flags  HW address  Mask  Device".
    std::ifstream table("/proc/net/arp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string address, type, flags, hardware;
        if (!(fields >> address >> type >> flags >> hardware) || address != ipv4) {
            continue;
        }
        // Flag 0x2 marks a complete entry.
        if ((std::strtoul(flags.c_str(), nullptr, 16) & 0x2u) == 0) {
            return {};
        }
        unsigned bytes[6];
        if (std::sscanf(hardware.c_str(), "%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                        &bytes[5]) != 6) {
            return {};
        }
        return std::vector<uint8_t>(bytes, bytes + 6);
    }
    return {};
}

}  // namespace vexor::platform
