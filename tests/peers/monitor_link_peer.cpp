/*
 * Plays the server side of a monitor link: the listener's callbacks greet each connection, record
 * its packets and answer them from a scripted responder or, failing that, from the built-in login.
 * Callbacks and test threads share the counters, lists and responders under mutex_. A callback
 * changes them, releases the lock and then notifies changed_, on which the waitFor functions
 * sleep. Packets are sent and connections closed outside the lock.
 */
#include "tests/peers/monitor_link_peer.h"
#include "tests/peers/peer_process.h"

#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/server/server_nvpacket_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include <poll.h>

namespace vexor::test {

namespace {

using vms_common::network::NVKind;
using vms_common::network::TBeastTcpClient;
using vms_common::network::TKovaTcpServer;
using vms_common::network::TNVPacket;

constexpr uint32_t kPeerGreeting = 0x20020001;
// Travels both ways: the peer sends it after a successful authentication request, and receives it
// as the login of connection type 4.
constexpr uint32_t kPeerUserLoggedIn = 0x20020002;
constexpr uint32_t kPeerType4Accepted = 0x00110001;

std::vector<uint8_t> peerBytesOf(const TNVPacket& packet)
{
    const auto* data = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    // A copy, so that a record does not depend on the packet once the callback has returned.
    return std::vector<uint8_t>(data, data + packet.stream()->size());
}

void peerAddText(TNVPacket& packet, const std::string& text)
{
    // The terminating zero is sent too: "3.0.0" takes 6 bytes.
    packet.addField(vms_common::network::kNVTextFieldId, text.c_str(), static_cast<int32_t>(text.size() + 1),
                    NVKind::Field);
}

}  // namespace

TNVPacket MonitorLinkPeer::Received::packet() const
{
    // Each call builds a new packet from the stored bytes, so reading one does not disturb the
    // record.
    TNVPacket parsed{vms_common::network::NVStreamHandle()};
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    parsed.setStream(std::move(stream));
    return parsed;
}

MonitorLinkPeer::MonitorLinkPeer(const std::string& certificateFolder, Options options)
    : options_(std::move(options)), port_(freeLoopbackPort())
{
    server_ = std::make_unique<TKovaTcpServer>(port_, 2);
    // Both counters only grow, and a connection's number stays in numbers_ after it closes; a new
    // connection at the same address overwrites it.
    server_->connectionCallback = [this](TBeastTcpClient* client, bool connected) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (connected) {
                ++accepted_;
                numbers_[client] = accepted_;
                open_.push_back(client);
            } else {
                ++closed_;
                open_.erase(std::remove(open_.begin(), open_.end(), client), open_.end());
            }
        }
        // Waiters wake before the greeting is sent, so waitForAccepted() may return while it is
        // still on its way.
        changed_.notify_all();
        if (connected) {
            TNVPacket greeting(kPeerGreeting);
            peerAddText(greeting, options_.version);
            const int32_t number = client->id();  // the listener's connection number
            greeting.addField(0x40020001, &number, 4, NVKind::Field);
            // Shares its field id with the version text, so the order of the two is what tells
            // them apart.
            peerAddText(greeting, "MonitorLinkPeer");
            TKovaTcpServer::SendPacketTo(client, &greeting);
        }
        return true;
    };
    server_->packetCallback = [this](TBeastTcpClient* client, TNVPacket* packet) { onPacket(client, packet); };
    // The callbacks are set before Init because a connection may come as soon as the socket is
    // open. The chain stops at the first failure, so a failed Init does not cost the 20 seconds of
    // waiting.
    listening_ = port_ != 0 && server_->Init(certificateFolder, "") && waitUntilListening();
}

bool MonitorLinkPeer::waitUntilListening()
{
    // The server opens its socket on its own pool after Init; a monitor sending at once would be refused
    // (and a decoder link stays down after a refusal until its next send). Nothing announces the open
    // socket, so it is looked at every few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server_->isListening()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // With a count of zero poll watches nothing and merely sleeps for 5 ms.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 5);
    }
    return true;
}

MonitorLinkPeer::~MonitorLinkPeer()
{
    // Members are destroyed only after this body, so callbacks that run during Stop still find the
    // mutex and the lists.
    server_->Stop();
}

void MonitorLinkPeer::onPacket(TBeastTcpClient* client, TNVPacket* packet)
{
    // Copied under the lock but called without it, so a responder may itself call respond() or
    // received(); mutex_ is not recursive and would block it otherwise.
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before any answer goes out, so a test that has seen the answer also finds the
        // request.
        received_.push_back({packet->commandId(), Received{numbers_[client], peerBytesOf(*packet)}});
        const auto it = responders_.find(packet->commandId());
        if (it != responders_.end()) {
            responder = it->second;
        }
    }
    changed_.notify_all();
    // A script takes precedence over the built-in login, even when it returns no packets; that is
    // how a test keeps the peer silent on a command.
    if (responder) {
        for (TNVPacket& answer : responder(*packet)) {
            TKovaTcpServer::SendPacketTo(client, &answer);
        }
        return;
    }
    if (packet->commandId() == vms_common::network::kCmdAuthenticationRequest) {
        vms_common::network::AuthenticationRequest request;
        vms_common::network::nv::readPayload(request, *packet);
        vms_common::network::AuthenticationResponse response;
        // A wrong name or password still gets an answer, with success false and an empty name. The
        // type 4 login below stays silent instead.
        response.success = request.username == options_.username && request.hashedPassword == options_.hashedPassword;
        response.username = response.success ? request.username : "";
        TNVPacket answer(0);
        vms_common::network::nv::writePayload(response, answer);
        TKovaTcpServer::SendPacketTo(client, &answer);
        if (response.success && options_.userLoggedIn) {
            TNVPacket loggedIn(kPeerUserLoggedIn);
            TKovaTcpServer::SendPacketTo(client, &loggedIn);
        }
    } else if (packet->commandId() == kPeerUserLoggedIn) {
        // Connection type 4: user name and hashed password as two texts.
        std::string user;
        std::string hashed;
        const int32_t at = packet->getString(vms_common::network::kNVTextFieldId, user);
        // Both texts have the same field id, so the second search starts one past the first hit:
        // name at 0, search from 1.
        packet->getString(vms_common::network::kNVTextFieldId, hashed, at + 1);
        if (user == options_.username && hashed == options_.hashedPassword) {
            TNVPacket accepted(kPeerType4Accepted);
            TKovaTcpServer::SendPacketTo(client, &accepted);
        }
    }
}

void MonitorLinkPeer::respond(uint32_t command, Responder responder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier script for the command. An empty Responder brings the built-in behaviour
    // back, since onPacket tests it before use.
    responders_[command] = std::move(responder);
}

void MonitorLinkPeer::sendToAll(TNVPacket& packet)
{
    server_->SendPacket(-1, &packet);
}

void MonitorLinkPeer::dropConnections()
{
    // Works on a copy because closing leads to the connection callback, which takes mutex_ and
    // erases from open_. The closes are counted there, so waitForClosed() is the way to wait for
    // them.
    std::vector<TBeastTcpClient*> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open = open_;
    }
    for (TBeastTcpClient* client : open) {
        server_->removeClient(client);
    }
}

std::vector<MonitorLinkPeer::Received> MonitorLinkPeer::received(uint32_t command) const
{
    // Gives copies in order of arrival, including packets of connections closed since; received_
    // is not cleared during the peer's life.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Received> found;
    for (const auto& entry : received_) {
        if (entry.first == command) {
            found.push_back(entry.second);
        }
    }
    return found;
}

bool MonitorLinkPeer::waitForPacket(uint32_t command, size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts from the peer's start, not from this call: after two such packets, waiting for one
    // more takes a count of 3. Returns false when the time runs out first.
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(received_.begin(), received_.end(),
                                                 [&](const auto& entry) { return entry.first == command; })) >= count;
    });
}

int MonitorLinkPeer::acceptedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

int MonitorLinkPeer::closedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

bool MonitorLinkPeer::waitForAccepted(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A total, not the number open now: after one drop and one reconnect accepted_ is 2 and
    // closed_ is 1, so a reconnect is awaited with 2.
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

bool MonitorLinkPeer::waitForClosed(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ >= count; });
}

}  // namespace vexor::test
