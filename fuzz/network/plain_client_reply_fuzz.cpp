// Random bytes as the reply THttpClient reads: the first byte chooses how the socket hands them out and
// whether a stream or the data callback receives the body. Whatever arrives, the count and the stream
// stay within what was received and the bounds.
#include "common/base/streams/memory_stream.h"
#include "common/network/http/http_plain_client.h"
#include "common/network/sockets/socket_clients.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vms_common::network;

namespace {

// Hands out the reply in pieces of a fixed size, then reports the peer's close.
class FuzzSocket : public RyxTcpClientInterface {
public:
    FuzzSocket(const uint8_t* data, size_t size, int piece) : data_(data), size_(size), piece_(piece) {}
    void connect() override { connected_ = true; }
    void close() override { connected_ = false; }
    int receive(void* buffer, int size) override
    {
        if (!connected_ || at_ >= size_) {
            connected_ = false;
            return -1;
        }
        const int n =
            static_cast<int>(std::min<size_t>({static_cast<size_t>(size), static_cast<size_t>(piece_), size_ - at_}));
        std::memcpy(buffer, data_ + at_, static_cast<size_t>(n));
        at_ += static_cast<size_t>(n);
        return n;
    }
    int send(const void*, int length) override { return connected_ ? length : -1; }
    bool isConnected() const override { return connected_; }
    std::string host() const override { return "h"; }
    void setHost(const std::string&) override {}
    uint16_t port() const override { return 80; }
    void setPort(uint16_t) override {}
    void setReceiveTimeout(int) override {}
    bool timedOut() const override { return false; }
    bool verbose() const override { return false; }
    void setVerbose(bool) override {}
    void setConnectTimeout(int) override {}
    int setSendBufferSize(int) override { return 0; }
    int setReceiveBufferSize(int) override { return 0; }
    void updateName() override {}
    int receiveTimeout() const override { return 10; }
    void setKeepAlive(bool) override {}

private:
    const uint8_t* data_;
    size_t size_;
    int piece_;
    size_t at_ = 0;
    bool connected_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int piece = 1 + data[0] % 64;
    FuzzSocket socket(data + 1, size - 1, piece);
    THttpClient client((data[0] & 0x40) != 0, &socket);
    client.setHost("h");
    client.setUserName("u");
    client.setPassword("p");
    size_t delivered = 0;
    client.setDataCallback([&](const char*, int length) { delivered += static_cast<size_t>(length); });
    TRyxMemoryStream output;
    const bool withStream = (data[0] & 0x80) != 0;
    const int received = client.authenticatedGet("/", withStream ? &output : nullptr, false, false, "");
    // Counted bytes were received; a known length may size the stream beyond them, never beyond the limit.
    if (received < 0 || static_cast<size_t>(received) > size || delivered > size ||
        static_cast<int64_t>(output.size()) > THttpClient::kMaxBodySize) {
        std::abort();
    }
    if (client.statusCode() < 0 || client.statusCode() > 999) {
        std::abort();
    }
    return 0;
}
