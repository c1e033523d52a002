// The criteria of a search for fuel-pump (POS) events on a recording server: a time range, a pump, an
// event type, a filling token and a ticket number. The POS search tab owns one, writes its form fields
// into it and sends it as field 0x4001003F of command 0x400300F6.
//
// Encoded form (56 bytes, little-endian):
//   0 start (day count, double)   8 end (double)     16 pump        20 event group   24 spare A
//   28 event code                 32 spare B         36 spare C     40 filling token 44 ticket (int64)
//   52 spare D
#pragma once

#include <cstdint>

#include "common/base/streams/memory_stream.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

constexpr uint32_t kCmdPosSearch = 0x400300F6;
constexpr uint32_t kPosSearchRequestField = 0x4001003F;
constexpr int32_t kPosSearchRequestSize = 56;

class PosSearchRequest {
public:
    // Empties the stream, writes the encoded form into it and appends it to the packet as field
    // 0x4001003F. Calling it again gives the same bytes.
    void toPacket(network::TNVPacket& packet);
    // Reads every field back from an encoded form; bytes after the 56th are ignored. Fewer than 56 bytes
    // are refused: false, and the request stays as it was.
    bool fromBytes(const void* bytes, int32_t length);
    // The last encoded form.
    const TRyxMemoryStream& stream() const { return stream_; }

    // 0 when the time range is off.
    kova::TDateTime start;
    kova::TDateTime end;
    // 0: any pump.
    int32_t pump = 0;
    // With eventCode: 3/2 "NozzleOut", 3/4 "NozzleIn", 1/1 "FillingStarted", 1/2 "FillingEnded", 0/0 any.
    int32_t eventGroup = 0;
    int32_t spareA = -1;  // not changed by the client
    int32_t eventCode = 0;
    int32_t spareB = 0;  // not changed by the client
    int32_t spareC = 0;  // not changed by the client
    // -1: any.
    int32_t fillingToken = -1;
    // 0: any.
    int64_t ticket = 0;
    int32_t spareD = 0;  // not changed by the client

private:
    TRyxMemoryStream stream_;
};

}  // namespace vms_common::kova_core
