// The machine's table of UDP listeners, read from the kernel's /proc/net/udp and /proc/net/udp6. The
// port allocator of the RTP streams uses it to skip ports other programs hold. Nothing here logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::platform {

// Appends the local port of every socket line of a /proc/net/udp-style text (the hexadecimal number
// after the ':' of the second column). The title line and lines that do not parse are skipped.
void parseUdpTablePorts(const std::string& text, std::vector<uint16_t>& ports);

// The local ports of every IPv4 and IPv6 UDP socket, sorted, without repeats. Returns 0, or the errno of
// the failure when neither table can be read (ports is then unchanged). A missing IPv6 table (IPv6 off)
// is not an error.
int listUdpPorts(std::vector<uint16_t>& ports, const std::string& root = "");

}  // namespace vexor::platform
