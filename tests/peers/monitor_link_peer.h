// The far end of a monitor link for tests: a TLS NVPacket listener on 127.0.0.1 that greets every
// connection, logs in one account the way a client's command API (authentication 0x400200C9) or a decoder
// station (connection type 4, 0x20020002) does, records every packet and answers what the test scripts.
//
//   MonitorLinkPeer peer(certificates.folder(), {"op", crypto::hashPassword("pw")});
//   peer.respond(0x40030104, [](const TNVPacket& request) { ... return answers; });
//   ... a monitor's link to 127.0.0.1:peer.port() ...
//   ASSERT_TRUE(peer.waitForPacket(0x40030104, 1, std::chrono::seconds(10)));
//   peer.sendToAll(notice);
//   peer.dropConnections();
//
// The peer runs on its listener's threads; every public function may be called from any thread.
#pragma once

#include "common/network/nvpacket/nvpacket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::network {
class TBeastTcpClient;
class TKovaTcpServer;
}  // namespace vms_common::network

namespace vexor::test {

class MonitorLinkPeer {
public:
    struct Options {
        std::string username;
        std::string hashedPassword;
        // The greeting's version text (a current client's).
        std::string version = "3.0.0";
        // After a successful authentication the peer says a user is logged in (0x20020002).
        bool userLoggedIn = true;
    };
    struct Received {
        int connection = 0;  // 1 for the first connection accepted, 2 for the next...
        std::vector<uint8_t> bytes;
        vms_common::network::TNVPacket packet() const;
    };
    // Packets to send back for a received one.
    using Responder = std::function<std::vector<vms_common::network::TNVPacket>(const vms_common::network::TNVPacket&)>;

    // Listens on a free port with the folder's "fullchain.crt" and "private.key" (folder ends with "/").
    MonitorLinkPeer(const std::string& certificateFolder, Options options);
    ~MonitorLinkPeer();
    MonitorLinkPeer(const MonitorLinkPeer&) = delete;
    MonitorLinkPeer& operator=(const MonitorLinkPeer&) = delete;

    int port() const { return port_; }
    bool listening() const { return listening_; }
    void respond(uint32_t command, Responder responder);
    void sendToAll(vms_common::network::TNVPacket& packet);
    // Closes every open connection.
    void dropConnections();

    std::vector<Received> received(uint32_t command) const;
    bool waitForPacket(uint32_t command, size_t count, std::chrono::milliseconds timeout) const;
    int acceptedCount() const;
    int closedCount() const;
    bool waitForAccepted(int count, std::chrono::milliseconds timeout) const;
    bool waitForClosed(int count, std::chrono::milliseconds timeout) const;

private:
    bool waitUntilListening();
    void onPacket(vms_common::network::TBeastTcpClient* client, vms_common::network::TNVPacket* packet);

    Options options_;
    int port_ = 0;
    bool listening_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::pair<uint32_t, Received>> received_;  // Guarded by mutex_.
    std::map<uint32_t, Responder> responders_;  // Guarded by mutex_.
    std::vector<vms_common::network::TBeastTcpClient*> open_;  // Guarded by mutex_.
    std::map<vms_common::network::TBeastTcpClient*, int> numbers_;  // Guarded by mutex_.
    int accepted_ = 0;  // Guarded by mutex_.
    int closed_ = 0;  // Guarded by mutex_.
    std::unique_ptr<vms_common::network::TKovaTcpServer> server_;
};

}  // namespace vexor::test
