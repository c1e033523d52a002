// The peer of a decoder station's (kind 1) or another client's (kind 2) monitor: one verified TLS NVPacket
// link to the station or client at the monitor's address (port 51410, or 51413 for a client's command API),
// made by the first send and logged in as the operator of this client, and what the peer last said of its
// monitor of the same name. The monitor owns it and hands it out by TKovaMonitor::peer().
//
//   monitor.peer().setPacketHandler([](const TNVPacket* packet) { ... });
//   monitor.peer().refreshRemote();            // kind 2: asks the peer for its monitor information
//   if (monitor.peer().applyRemoteInfo()) ...  // UI thread, after message 52
//
// What the link receives is handled on the link's threads (ReceiveCommandPacket) and reaches the UI thread
// as posted messages 51 (remote layout), 52 (remote state) and 83 (connection state), each with the
// monitor's address as its first value, which the receiver looks up in the monitors model first.
//
// UI thread, but for the link's callbacks; the remote information record is written under its mutex and
// read under it off the UI thread; the packet handler is swapped and called under a mutex of its own.
#pragma once

#include "common/base/threads/thread_locks.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TKovaMonitor;

namespace vms_common::network {
class NVMessageClient;
class TNVPacket;
}  // namespace vms_common::network

class MonitorPeerLink {
public:
    // What the last monitor information of the peer said.
    struct RemoteInformation {
        std::string name;
        std::string layoutText;
        int32_t screenIndex = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t remoteStatus = -1;
    };

    // The monitor whose name, address, kind and size the link reads and writes; it outlives the link.
    explicit MonitorPeerLink(TKovaMonitor& monitor);
    // Stops the link: once it has stopped, none of its threads calls back into the monitor.
    ~MonitorPeerLink();
    MonitorPeerLink(const MonitorPeerLink&) = delete;
    MonitorPeerLink& operator=(const MonitorPeerLink&) = delete;

    // Makes the link when needed, points it at the address with the kind's connection type, connects it
    // (not from inside ReceiveCommandPacket) and queues the packet. False when the link refused it.
    bool send(vms_common::network::TNVPacket& packet);
    // The link's state; false without a link.
    bool isConnected() const;
    // "address\nname\nlayout" (or without the layout) with a ready peer; "address\nname\nConnection lost"
    // (translated) without.
    std::string caption() const;
    // "!" when the peer is not usable, else empty; a kind-2 monitor without a ready peer or a size counts as
    // not usable (remote status -2).
    std::string errorMark();
    // Under the record's mutex: when the received name is the monitor's, its screen index, size and
    // remote status take the received values (true); otherwise nothing changes (false).
    bool applyRemoteInfo();
    // Stores a received monitor information record (what the link's thread does on 0x40030105).
    void storeRemoteInformation(const RemoteInformation& information);
    // Makes the monitor information message of the monitor (0x40030105): name, screen index, size, the
    // active layout's ini text enciphered for the peer (or "-" without one) and the remote status. False,
    // and nothing to send, when the layout cannot be enciphered (no site key).
    bool writeMonitorInfo(vms_common::network::TNVPacket& packet, int32_t remoteStatus) const;
    // The peer has a user logged in (kind 2).
    bool isReady() const { return ready_; }
    int32_t remoteStatus() const { return remoteStatus_; }
    // The layout text the peer last reported, copied under the record's mutex.
    std::string remoteLayoutText() const;
    // Asks the peer for its monitor information; needs the link (nothing is sent without one). Nothing while
    // the monitor has no name or no address.
    void requestRemoteInfo();
    // requestRemoteInfo for a kind-2 monitor.
    void refreshRemote();
    // Kind 2: asks the peer what it shows; needs the link.
    void requestRemoteLayout();
    // Makes the link when there is none: TLS with the chain and host name verified, no stream connection,
    // logged in with the operator's name and hashed password (decrypted only for this and wiped after);
    // in every case the port of the kind.
    void CreateMessageClientIfNeeded();
    // Disconnects the link when there is one.
    void disconnectLink();
    // The monitor took another name: a kind-2 monitor with a link forgets the peer's size and asks it again
    // over a new connection.
    void nameChanged();
    // Before the monitor takes another address: the peer is not ready, its size is forgotten and the link
    // disconnected.
    void addressChanging();
    // After: a link that is down connects to the new address.
    void addressChanged();
    // Handles one packet of the link (on the link's thread), then hands it to the packet handler.
    void ReceiveCommandPacket(const vms_common::network::TNVPacket* packet);
    // The one packet handler (the last installed wins); swapped under the mutex it is called under, so a
    // handler that is taken away is never called again once this returns. Empty removes it.
    void setPacketHandler(std::function<void(const vms_common::network::TNVPacket* packet)> handler);
    // The link's port instead of the kind's (0: the kind's), for a peer on another port.
    void setLinkPort(int32_t port) { linkPort_ = port; }
    vms_common::network::NVMessageClient* link() const { return link_.get(); }

private:
    void onLinkState(bool up);
    void onLinkError(int code);
    void postToUi(int code);

    TKovaMonitor& monitor_;
    // Made, configured and deleted on the UI thread; its own threads call back into this.
    std::unique_ptr<vms_common::network::NVMessageClient> link_;
    int32_t linkPort_ = 0;
    std::atomic<bool> inPacketHandler_{false};
    // Recursive: a handler may replace itself from inside its call.
    std::recursive_mutex handlerMutex_;
    std::function<void(const vms_common::network::TNVPacket* packet)> packetHandler_;  // Guarded by handlerMutex_.
    std::atomic<bool> ready_{false};
    int32_t remoteStatus_ = 0;
    mutable kova::TMutex remoteMutex_;
    RemoteInformation remote_;  // Guarded by remoteMutex_.
    bool receivedRemote_ = false;  // Guarded by remoteMutex_.
};
