#include "common/platform/platform_udp_table.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace vexor::platform {

namespace {

bool udpTableReadFile(const std::string& path, std::string& text, int& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno != 0 ? errno : ENOENT;
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

int udpTableHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

void parseUdpTablePorts(const std::string& text, std::vector<uint16_t>& ports)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // "  sl  local_address rem_address ..." or "   12: 0100007F:13BC 00000000:0000 07 ..."
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        if (!(fields >> slot >> local) || slot.empty() || slot.back() != ':') {
            continue;
        }
        const auto colon = local.rfind(':');
        if (colon == std::string::npos || colon + 1 >= local.size() || local.size() - colon - 1 > 4) {
            continue;
        }
        int port = 0;
        bool valid = true;
        for (std::size_t i = colon + 1; i < local.size(); ++i) {
            const int digit = udpTableHexDigit(local[i]);
            if (digit < 0) {
                valid = false;
                break;
            }
            port = port * 16 + digit;
        }
        if (valid) {
            ports.push_back(static_cast<uint16_t>(port));
        }
    }
}

int listUdpPorts(std::vector<uint16_t>& ports, const std::string& root)
{
    std::vector<uint16_t> found;
    int firstError = 0;
    bool anyRead = false;
    for (const char* name : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::string text;
        int error = 0;
        if (udpTableReadFile(root + name, text, error)) {
            anyRead = true;
            parseUdpTablePorts(text, found);
        } else if (firstError == 0) {
            firstError = error;
        }
    }
    if (!anyRead) {
        return firstError != 0 ? firstError : ENOENT;
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    ports = std::move(found);
    return 0;
}

}  // namespace vexor::platform
