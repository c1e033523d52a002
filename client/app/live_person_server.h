// LivePersonServer: the recording server the person database and match layouts work with, chosen by the
// operator, and what goes to it: the person and match commands, the person images, the person list's
// packets; and the person list the chosen server sends. The live mode's root controller owns it and hands
// it out (TCtrlMainViewer::personServer).
#pragma once

#include <memory>

class TCtrlMainViewer;

namespace vms_common::kova_core {
class TDatabaseImage;
class TKovaMatch;
class TPersonList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TKovaServer;
}  // namespace vms_common::kova_core_client
namespace vms_common::network {
class TNVPacket;
}  // namespace vms_common::network
namespace kova {
class StringList;
}  // namespace kova

class LivePersonServer {
public:
    // viewer outlives this.
    explicit LivePersonServer(TCtrlMainViewer& viewer) : viewer_(viewer) {}
    LivePersonServer(const LivePersonServer&) = delete;
    LivePersonServer& operator=(const LivePersonServer&) = delete;

    // The chosen server of the database and match layouts; an index outside the server objects keeps the
    // current server.
    void selectServerByIndex(int index);
    // Null: none chosen. Otherwise the match layout's device names are refilled, the server is asked for its
    // person list (start-up request 7) and its match list, and the person image limit is taken.
    void selectServer(vms_common::kova_core_client::TKovaServer* server);
    // Each does nothing while no server is chosen.
    void requestMatchList();
    void requestReferenceImage(int personId);
    void requestPersonSearch(kova::StringList* first, kova::StringList* second, int value, bool flag);
    // 0x401100EA: the person id, the JPEG bytes (re-encoded at quality 75 when the image is to be turned or
    // de-interlaced), 0 and the angle.
    void sendPersonImage(vms_common::kova_core::TDatabaseImage* image);
    void sendPersonCommand(int personId);
    // To the server of the match's server id; nothing for an unknown one.
    void sendMatchCommand(vms_common::kova_core::TKovaMatch* match);
    void sendPacketToCurrentServer(vms_common::network::TNVPacket* packet);
    void personListReceived(const vms_common::kova_core::TPersonList& persons);
    // A server's person list arrived (its text list): the chosen server's replaces the client's copy; another
    // server's is ignored, since its ids' changes would go to the chosen server's database.
    void serverPersonsReceived(vms_common::kova_core_client::TKovaServer* server);
    // The database and match layouts take a person result while each is the active layout.
    void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image);

    vms_common::kova_core_client::TKovaServer* currentServer = nullptr;  // Not owned.

private:
    TCtrlMainViewer& viewer_;
};
