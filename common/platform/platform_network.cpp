#include "common/platform/platform_network.h"

#include <arpa/inet.h>
#include <dirent.h>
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
    list.push_back(NetworkInterface{name, {}, {}, {}, {}});
    return list.back();
}

bool readSmallFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    // Lease and resolver files are a few kilobytes; a larger one is not what we look for.
    constexpr std::streamsize kMaxBytes = 1 << 20;
    text.assign(static_cast<size_t>(kMaxBytes), '\0');
    file.read(text.data(), kMaxBytes);
    text.resize(static_cast<size_t>(file.gcount()));
    return true;
}

// The text when it is a dotted IPv4 address, else empty.
std::string ipv4OrEmpty(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? text : std::string();
}

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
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
    for (NetworkInterface& item : list) {
        item.dhcpServer = dhcpServerOf(item.name, if_nametoindex(item.name.c_str()));
    }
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

std::string resolverDomain(const std::string& resolverConfiguration)
{
    std::string domain;
    std::istringstream lines(resolverConfiguration);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() < 2 || (words[0] != "domain" && words[0] != "search")) {
            continue;
        }
        // Both keywords name the local domain; whichever comes last wins.
        domain = words[1];
    }
    while (!domain.empty() && domain.back() == '.') {
        domain.pop_back();
    }
    return domain;
}

std::string resolverDomainOfFile(const std::string& path)
{
    std::string text;
    return readSmallFile(path, text) ? resolverDomain(text) : std::string();
}

std::string dhcpServerOfKeyLease(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        static const std::string key = "SERVER_ADDRESS=";
        if (line.compare(0, key.size(), key) == 0) {
            return ipv4OrEmpty(line.substr(key.size()));
        }
    }
    return std::string();
}

std::string dhcpServerOfDhclientLeases(const std::string& text, const std::string& interfaceName)
{
    // Statements end with ";", blocks are "lease { ... }"; the file lists leases oldest first.
    std::string server;
    std::string blockServer;
    std::string blockInterface;
    bool inLease = false;
    std::string statement;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        }
        if (quoted || (c != ';' && c != '{' && c != '}')) {
            statement += c == '\n' || c == '\t' || c == '\r' ? ' ' : c;
            continue;
        }
        const std::vector<std::string> words = wordsOf(statement);
        statement.clear();
        if (c == '{') {
            inLease = words.size() == 1 && words[0] == "lease";
            blockServer.clear();
            blockInterface.clear();
            continue;
        }
        if (inLease && words.size() == 2 && words[0] == "interface") {
            blockInterface = words[1];
            if (blockInterface.size() >= 2 && blockInterface.front() == '"' && blockInterface.back() == '"') {
                blockInterface = blockInterface.substr(1, blockInterface.size() - 2);
            }
        } else if (inLease && words.size() == 3 && words[0] == "option" && words[1] == "dhcp-server-identifier") {
            blockServer = ipv4OrEmpty(words[2]);
        }
        if (c == '}' && inLease) {
            if (!blockServer.empty() && (blockInterface.empty() || blockInterface == interfaceName)) {
                server = blockServer;
            }
            inLease = false;
        }
    }
    return server;
}

std::string dhcpServerOf(const std::string& interfaceName, unsigned interfaceIndex, const std::string& root)
{
    std::string text;
    if (interfaceIndex != 0 &&
        readSmallFile(root + "/run/systemd/netif/leases/" + std::to_string(interfaceIndex), text)) {
        const std::string server = dhcpServerOfKeyLease(text);
        if (!server.empty()) {
            return server;
        }
    }
    const std::string managerFolder = root + "/var/lib/NetworkManager";
    if (DIR* folder = ::opendir(managerFolder.c_str())) {
        const std::string suffix = "-" + interfaceName + ".lease";
        std::string server;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.rfind("internal-", 0) == 0 && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                readSmallFile(managerFolder + "/" + name, text)) {
                server = dhcpServerOfKeyLease(text);
                if (!server.empty()) {
                    break;
                }
            }
        }
        ::closedir(folder);
        if (!server.empty()) {
            return server;
        }
    }
    for (const std::string& path :
         {root + "/var/lib/dhcp/dhclient." + interfaceName + ".leases", root + "/var/lib/dhcp/dhclient.leases"}) {
        if (readSmallFile(path, text)) {
            const std::string server = dhcpServerOfDhclientLeases(text, interfaceName);
            if (!server.empty()) {
                return server;
            }
        }
    }
    return std::string();
}

}  // namespace vexor::platform
