#include "common/network/utils/network_utils.h"

#include "common/base/text/text_conversions.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_network.h"
#include "common/platform/platform_system.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vms_common::network {

namespace {

bool switchOn(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "true") == 0;
}

bool tlsDisabled()
{
    return switchOn("VEXOR_DISABLE_TLS");
}

bool proxyBypassed()
{
    return switchOn("VEXOR_BYPASS_HTTP_PROXY");
}

}  // namespace

uint16_t readUInt16BE(const void* data)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t readUInt32BE(const void* data)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

uint64_t readUInt64BE(const void* data)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint64_t>(readUInt32BE(p)) << 32 | readUInt32BE(p + 4);
}

uint16_t writeUInt16BE(void* data, uint16_t value)
{
    auto* p = static_cast<uint8_t*>(data);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
    return value;
}

uint32_t writeUInt32BE(void* data, uint32_t value)
{
    auto* p = static_cast<uint8_t*>(data);
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
    return value;
}

std::string errorText(int code)
{
    const std::string text = vexor::platform::errorText(code);
    // The C library names codes it does not know "Unknown error N".
    if (text.empty() || text.rfind("Unknown error", 0) == 0) {
        return "unknown network error";
    }
    return text;
}

bool isOwnHost(const std::string& host)
{
    if (kova::lowerCase(host) == "localhost") {
        return true;
    }
    const std::string own = vexor::platform::hostName();
    if (!own.empty() && host == own.substr(0, 63)) {
        return true;
    }
    return host.size() > 3 && host.compare(0, 4, "127.") == 0;
}

bool isLocalAddress(const TNetworkAdapterList* adapters, const std::string& host)
{
    if (isOwnHost(host)) {
        return true;
    }
    return adapters != nullptr && adapters->containsAddress(host);
}

bool isLocalAddress(const std::string& host)
{
    // Reading the adapters asks the kernel for every interface and its addresses: not for a name or address
    // that is this computer's whatever they are.
    if (isOwnHost(host)) {
        return true;
    }
    const TNetworkAdapterList adapters;
    return isLocalAddress(&adapters, host);
}

std::string resolveIPv4(const std::string& host)
{
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
        return host;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) {
        return std::string();
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    inet_ntop(AF_INET, &first->sin_addr, text, sizeof(text));
    freeaddrinfo(results);
    return text;
}

std::string hostFromUrl(const std::string& url)
{
    std::string rest = url;
    if (rest.rfind("https://", 0) == 0) {
        rest.erase(0, 8);
    } else if (rest.rfind("http://", 0) == 0) {
        rest.erase(0, 7);
    }
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        return rest.substr(0, colon);
    }
    return rest.substr(0, rest.find('/'));
}

bool isTlsEnabled()
{
    return !tlsDisabled();
}

bool isHttpProxyUsed()
{
    return !proxyBypassed();
}

std::string httpScheme()
{
    return tlsDisabled() ? "http" : "https";
}

std::string websocketScheme()
{
    return tlsDisabled() ? "ws" : "wss";
}

uint16_t httpsPort()
{
    return proxyBypassed() ? 10000 : 443;
}

uint16_t websocketPort()
{
    return proxyBypassed() ? 10001 : 443;
}

std::string failoverHttpScheme()
{
    return httpScheme();
}

std::string failoverWebsocketScheme()
{
    return websocketScheme();
}

uint16_t failoverHttpsPort()
{
    return proxyBypassed() ? 30000 : 443;
}

uint16_t failoverWebsocketPort()
{
    return proxyBypassed() ? 30001 : 443;
}

bool parseIPv4(const std::string& text, uint8_t* address)
{
    in_addr parsed{};
    if (address == nullptr || inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        return false;
    }
    std::memcpy(address, &parsed.s_addr, 4);
    return true;
}

bool formatIPv4(uint32_t address, std::string& text)
{
    in_addr value{};
    value.s_addr = address;
    char buffer[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &value, buffer, sizeof(buffer)) == nullptr) {
        return false;
    }
    text = buffer;
    return true;
}

int digitValue(char character, int base)
{
    int value = -1;
    if (character >= '0' && character <= '9') {
        value = character - '0';
    } else if (character >= 'a' && character <= 'f') {
        value = character - 'a' + 10;
    } else if (character >= 'A' && character <= 'F') {
        value = character - 'A' + 10;
    }
    const int limit = base == 16 ? 16 : base == 8 ? 8 : 10;
    return value >= 0 && value < limit ? value : -1;
}

namespace {

// Digits at text[at...], at most three; their count.
std::size_t ipv4DigitRun(std::string_view text, std::size_t at)
{
    std::size_t count = 0;
    while (at + count < text.size() && count < 3 && text[at + count] >= '0' && text[at + count] <= '9') {
        ++count;
    }
    return count;
}

// The rest of a dotted address from at: the groups left of "\.\d{1,3}", the longest digit runs tried
// first, as a backtracking matcher would. The end of the match, or npos. At most three levels deep.
std::size_t ipv4MatchGroups(std::string_view text, std::size_t at, int groups)
{
    if (groups == 0) {
        return at;
    }
    if (at >= text.size() || text[at] != '.') {
        return std::string_view::npos;
    }
    for (std::size_t digits = ipv4DigitRun(text, at + 1); digits >= 1; --digits) {
        const std::size_t end = ipv4MatchGroups(text, at + 1 + digits, groups - 1);
        if (end != std::string_view::npos) {
            return end;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool findIPv4(std::string_view source, std::string& text)
{
    // The leftmost match of \d{1,3}(\.\d{1,3}){3}, found without a regular expression: the text may be a
    // peer's and long, and a regular-expression search over it is quadratic and recursive.
    for (std::size_t start = 0; start < source.size(); ++start) {
        for (std::size_t digits = ipv4DigitRun(source, start); digits >= 1; --digits) {
            const std::size_t end = ipv4MatchGroups(source, start + digits, 3);
            if (end != std::string_view::npos) {
                text = std::string(source.substr(start, end - start));
                return true;
            }
        }
    }
    return false;
}

void macAddressOf(const std::string& host, std::string& text)
{
    const std::string address = resolveIPv4(host);
    if (address.empty()) {
        return;
    }
    std::vector<uint8_t> bytes = vexor::platform::neighbourHardwareAddress(address);
    if (bytes.empty()) {
        // This machine is not in its own neighbour table: take the adapter that holds the address.
        std::vector<vexor::platform::NetworkInterface> interfaces;
        if (vexor::platform::listNetworkInterfaces(interfaces) == 0) {
            for (const auto& interface : interfaces) {
                for (const auto& own : interface.addresses) {
                    if (own == address && bytes.empty()) {
                        bytes = interface.hardwareAddress;
                    }
                }
            }
        }
    }
    if (bytes.size() < 6) {
        return;
    }
    char buffer[18];
    std::snprintf(buffer, sizeof(buffer), "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    text = buffer;
}

}  // namespace vms_common::network
