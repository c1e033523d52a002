// The packets the site's "flood" command repeats, as a faulty or hostile server sends them: valid ones the
// client handles (recording ranges, signals), one it does not know, and one far beyond its packet limit.
//
//   std::vector<uint8_t> packet = demoFloodPacket("ranges", serverId);   // empty for an unknown kind
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::demo {

// "ranges": 0x40010140 of four devices, 396 bytes; "signals": a raised signal 0x40010040 of camera 1;
// "unknown": 0x4001FFFE without fields; "big": 0x40110001 with one field of 60 MiB.
std::vector<uint8_t> demoFloodPacket(const std::string& kind, uint64_t serverId);

}  // namespace vexor::demo
