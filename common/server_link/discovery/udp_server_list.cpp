#include "common/server_link/discovery/udp_server_list.h"

#include <arpa/inet.h>

#include <algorithm>

#include "common/media/rtp/udp_server.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/system/logger/logger.h"

namespace vms_common::network {

namespace {

constexpr int kUdpListPollTimeoutMs = 10;
constexpr size_t kUdpListBufferSize = 65536;

bool udpListParse(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        return false;
    }
    address = ntohl(parsed.s_addr);
    return true;
}

}  // namespace

TUdpServerList::TUdpServerList() : TUdpServerList(std::make_unique<TNetworkAdapterList>(true))
{
    readAdaptersAtStart_ = true;
}

TUdpServerList::TUdpServerList(std::unique_ptr<TNetworkAdapterList> adapters)
    : adapters_(std::move(adapters)), readAdaptersAtStart_(false), buffer_(kUdpListBufferSize)
{
}

TUdpServerList::~TUdpServerList()
{
    stop();
}

bool TUdpServerList::start()
{
    stop();
    // Adapters come and go (a cable, a VPN): the sockets follow what the host has now.
    if (readAdaptersAtStart_) {
        adapters_->refresh();
    }
    for (const TNetworkAdapterInfo* adapter : *adapters_) {
        std::string address;
        for (const std::string& text : adapter->addresses.lines) {
            if (text != "0.0.0.0") {
                address = text;
                break;
            }
        }
        if (address.empty()) {
            continue;
        }
        auto server = std::make_unique<TUdpServer>();
        server->setPort(static_cast<uint16_t>(port_));
        server->pollTimeout = kUdpListPollTimeoutMs;
        server->setInterface(adapter->adapterName);
        server->multicast = multicast_;
        if (!group_.empty()) {
            server->group = group_;
        }
        if (!destination_.empty()) {
            server->setDestination(destination_);
        }
        if (server->start()) {
            servers_.push_back(std::move(server));
        } else {
            logger::Logger::instance().debugf("%s: failed to start UDP Server on address %s and port %d", "start",
                                              address.c_str(), port_);
        }
    }
    started_ = !servers_.empty();
    return started_;
}

void TUdpServerList::stop()
{
    for (const auto& server : servers_) {
        server->stop();
    }
    servers_.clear();
    started_ = false;
}

void TUdpServerList::send(const void* data, int length)
{
    for (const auto& server : servers_) {
        server->send(data, length);
    }
}

void TUdpServerList::receive(int budgetMs)
{
    if (servers_.empty()) {
        return;
    }
    const int share = budgetMs / static_cast<int>(servers_.size());
    for (const auto& server : servers_) {
        int left = share;
        int received = server->receive(buffer_.data(), static_cast<int>(buffer_.size()));
        while (received > 0 && left > 0) {
            if (callback_) {
                callback_(buffer_.data(), received, server->sourceAddressText(), server->sourcePort());
            }
            received = server->receive(buffer_.data(), static_cast<int>(buffer_.size()));
            left -= server->pollTimeout;
        }
        if (received != 0) {
            return;  // an error, or the share used up
        }
    }
}

void TUdpServerList::setDestination(const std::string& address)
{
    destination_ = address;
    for (const auto& server : servers_) {
        server->setDestination(address);
    }
}

void TUdpServerList::setPort(int port)
{
    port_ = port;
    for (const auto& server : servers_) {
        server->setPort(static_cast<uint16_t>(port));
    }
}

void TUdpServerList::setMulticast(bool multicast)
{
    multicast_ = multicast;
    for (const auto& server : servers_) {
        server->multicast = multicast;
    }
}

void TUdpServerList::setMulticastGroup(const std::string& group)
{
    group_ = group;
    for (const auto& server : servers_) {
        server->group = group;
    }
}

bool TUdpServerList::isOnLocalNetwork(const std::string& address) const
{
    uint32_t peer = 0;
    if (!udpListParse(address, peer)) {
        return false;
    }
    for (const TNetworkAdapterInfo* adapter : *adapters_) {
        const size_t count = std::min(adapter->addresses.lines.size(), adapter->masks.lines.size());
        for (size_t i = 0; i < count; ++i) {
            uint32_t own = 0;
            uint32_t mask = 0;
            if (adapter->addresses.lines[i] == "0.0.0.0" || !udpListParse(adapter->addresses.lines[i], own) ||
                !udpListParse(adapter->masks.lines[i], mask)) {
                continue;
            }
            if ((own & mask) == (peer & mask)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<uint16_t> TUdpServerList::boundPorts() const
{
    std::vector<uint16_t> ports;
    for (const auto& server : servers_) {
        ports.push_back(server->boundPort());
    }
    return ports;
}

}  // namespace vms_common::network
