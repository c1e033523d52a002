// Small network helpers: byte order, error texts, host and address tests, URL pieces, and the two
// environment switches that choose plain or encrypted transport and direct or proxied HTTPS ports.
//
// The switches are read at every call, never cached; only the exact value "true" switches:
//   VEXOR_DISABLE_TLS=true        plain NVPacket connections, "http" and "ws" schemes
//   VEXOR_BYPASS_HTTP_PROXY=true  ports 10000 / 10001 (30000 / 30001 for failover) instead of 443
#pragma once

#include "common/base/streams/memory_stream.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vms_common::network {

class TNetworkAdapterList;

// Network byte order (big-endian), from and to unaligned memory.
uint16_t readUInt16BE(const void* data);
uint32_t readUInt32BE(const void* data);
uint64_t readUInt64BE(const void* data);
uint16_t writeUInt16BE(void* data, uint16_t value);
uint32_t writeUInt32BE(void* data, uint32_t value);

// The system's message for an error number; "unknown network error" when the system has none.
std::string errorText(int code);

// True for the loopback host name (any case), this machine's host name, and any "127." address.
bool isOwnHost(const std::string& host);
// isOwnHost, or with a list one of its adapters' addresses.
bool isLocalAddress(const TNetworkAdapterList* adapters, const std::string& host);
// The same with a freshly read adapter list.
bool isLocalAddress(const std::string& host);

// A dotted IPv4 address comes back unchanged; a name is resolved to its first IPv4 address; "" when
// that fails.
std::string resolveIPv4(const std::string& host);
// Drops a leading "https://" or "http://", then cuts at the first ':' if any, else at the first '/'.
std::string hostFromUrl(const std::string& url);

bool isTlsEnabled();
bool isHttpProxyUsed();
std::string httpScheme();
std::string websocketScheme();
uint16_t httpsPort();
uint16_t websocketPort();
std::string failoverHttpScheme();
std::string failoverWebsocketScheme();
uint16_t failoverHttpsPort();
uint16_t failoverWebsocketPort();

// True and the 4 address bytes (network order) for a valid dotted IPv4 address.
bool parseIPv4(const std::string& text, uint8_t* address);
// The dotted form of an address in network order.
bool formatIPv4(uint32_t address, std::string& text);
// Value of one digit in base 16, 8, or 10 (any other base); -1 when it is no digit of that base.
int digitValue(char character, int base);
// The first dotted-quad-looking run of the text (no range check); false leaves text unchanged.
bool findIPv4(std::string_view source, std::string& text);
// The hardware address the neighbour table knows for the host, as "00:1A:2B:3C:4D:5E"; for this machine
// the address of the adapter that holds it. Nothing is sent; unknown leaves text unchanged.
void macAddressOf(const std::string& host, std::string& text);

// A type byte and up to 32 bytes of data kept inside the record (more go to the heap).
struct TypedByteBuffer {
    TypedByteBuffer(uint8_t type, const void* data, size_t length)
        : type(type), data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)
    {
    }

    uint8_t type;
    boost::container::small_vector<uint8_t, 32> data;
};

// A byte sink.
class IGeneralStreamReceiver {
public:
    virtual ~IGeneralStreamReceiver() = default;
    virtual int write(const void* data, int length) = 0;
};

// Collects the bytes in its stream, which its owner reads and empties.
class MemoryStreamReceiver : public IGeneralStreamReceiver {
public:
    // Writes at the stream's position; returns what the stream's write returns.
    int write(const void* data, int length) override { return stream.write(data, length); }

    TRyxMemoryStream stream;
};

}  // namespace vms_common::network
