// One UDP socket per network adapter of the host (loopback left out), all on one port, read in one pass
// and fed to one callback: the sockets of LAN discovery.
//
//   TUdpServerList udp;
//   udp.setPort(51411);
//   udp.setCallback([](const char* data, int length, std::string address, int port) { ... });
//   if (udp.start()) {
//       udp.setDestination("255.255.255.255");
//       udp.send(request.data(), request.size());        // on every adapter
//       udp.receive(5000);                                // hands each datagram to the callback
//   }
//
// Each socket is bound to the any-address on its adapter (not to the adapter's address), because on this
// system a socket bound to a unicast address never receives broadcasts, and broadcasts are what discovery
// answers. The port is both the local port of the next start and the destination port of send.
//
// No lock: one thread uses a list at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {

class TNetworkAdapterList;
class TUdpServer;

class TUdpServerList {
public:
    using Callback = std::function<void(const char* data, int length, std::string address, int port)>;

    // Reads the host's adapters.
    TUdpServerList();
    // For tests: a prepared adapter list; start() does not read the system again then.
    explicit TUdpServerList(std::unique_ptr<TNetworkAdapterList> adapters);
    ~TUdpServerList();
    TUdpServerList(const TUdpServerList&) = delete;
    TUdpServerList& operator=(const TUdpServerList&) = delete;

    // Stops the sockets it has, reads the adapters again and starts one socket per adapter with an IPv4
    // address. True when at least one runs.
    bool start();
    void stop();
    // Every socket sends the bytes to the destination at the port.
    void send(const void* data, int length);
    // One reading pass: the budget is shared among the sockets; each is read while data keeps coming.
    void receive(int budgetMs);

    void setDestination(const std::string& address);
    void setPort(int port);
    void setMulticast(bool multicast);
    void setMulticastGroup(const std::string& group);
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // True when the dotted address lies in the subnet of one of the adapters' addresses.
    bool isOnLocalNetwork(const std::string& address) const;

    bool isStarted() const { return started_; }
    int port() const { return port_; }
    const std::string& destination() const { return destination_; }
    size_t serverCount() const { return servers_.size(); }
    // The local ports the sockets got (for a port of 0 the system picks one).
    std::vector<uint16_t> boundPorts() const;

private:
    std::unique_ptr<TNetworkAdapterList> adapters_;
    bool readAdaptersAtStart_ = true;
    std::vector<std::unique_ptr<TUdpServer>> servers_;
    std::string destination_;
    int port_ = 0;
    Callback callback_;
    std::vector<char> buffer_;
    bool multicast_ = false;
    std::string group_;
    bool started_ = false;
};

}  // namespace vms_common::network
