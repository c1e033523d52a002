// TUdpServer: one IPv4 UDP socket bound to a local address and port, optionally joined to a multicast
// group, read by polling with a timeout and able to send to one destination. The RTP connection owns two
// of them per stream (RTP and RTCP).
//
//   TUdpServer server;
//   server.setPort(5004);
//   server.pollTimeout = 10;
//   if (server.start()) {
//       const int n = server.receive(buffer, sizeof buffer);   // > 0 data, 0 nothing yet, -1 error
//   }
//
// No locks: one thread uses a server at a time. Failures come back as results with a debug log line;
// the error code of the failed call stays in lastError.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace vms_common::network {

class TUdpServer {
public:
    TUdpServer();
    ~TUdpServer();
    TUdpServer(const TUdpServer&) = delete;
    TUdpServer& operator=(const TUdpServer&) = delete;

    // The local port of the next start, and the port of the destination.
    void setPort(uint16_t port);
    // The local dotted IPv4 address; text that is not one leaves the address unchanged.
    void setAddress(const std::string& address);
    // Where send goes. Broadcast is allowed on the socket exactly for "255.255.255.255".
    void setDestination(const std::string& address);
    // Binds the socket to a network interface by name (empty: any), so that a socket bound to the
    // any-address still belongs to one adapter; broadcasts reach only sockets bound to the any-address.
    void setInterface(const std::string& name) { interfaceName_ = name; }

    bool start();
    void stop();
    // The datagram's length (above 0), 0 when none came within pollTimeout, -1 on an error.
    int receive(void* buffer, int size);
    // True when every byte went to the destination.
    bool send(const void* data, int length);

    in_addr sourceAddress() const { return source_.sin_addr; }
    std::string sourceAddressText() const;
    uint16_t sourcePort() const;
    std::string bindAddressText() const;
    std::string destinationText() const;
    bool isStarted() const { return started_; }
    uint16_t port() const { return port_; }
    // The local port the socket got (the system picks one for port 0); 0 when not started.
    uint16_t boundPort() const;
    // Whether the socket may send broadcasts; false when not started.
    bool isBroadcastEnabled() const;
    // The receive buffer size the system granted; 0 when not started.
    int grantedReceiveBufferSize() const;

    int lastError = 0;
    int receiveBufferSize = 32768;
    int pollTimeout = 0;
    bool multicast = false;
    std::string group;
    bool reuseAddress = false;

private:
    void applyBroadcast();

    sockaddr_in bindAddress_{};
    int socket_ = -1;
    sockaddr_in source_{};
    sockaddr_in destination_{};
    uint16_t port_ = 0;
    bool started_ = false;
    bool broadcast_ = false;
    std::string interfaceName_;
};

}  // namespace vms_common::network
