// What the general tab and the join dialog ask of the cluster service: the confirmations of the four
// cluster buttons, and the join itself, which the join dialog runs while it stays open.
// UI thread only; every operation returns once its boxes and dialogs are closed.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"

#include <string>

struct ClusterJoinResult {
    // Empty on success; otherwise shown in the join dialog.
    std::string message;
    bool success = false;
};

class IClusterService {
public:
    virtual ~IClusterService() = default;
    // Asks, then runs the join dialog; true when it was accepted. The host text receives the management
    // server's host (the edited one when accepted, the current one otherwise).
    virtual bool joinCluster(std::string& host) = 0;
    virtual void selfJoin() = 0;
    // True when the administrator confirmed.
    virtual bool leaveCluster() = 0;
    virtual bool leaveClusterPermanently() = 0;
    // The join of the selected server under the request's management server. The password is the
    // site-enciphered form the join dialog made of the typed one.
    virtual ClusterJoinResult requestJoin(const ClusterJoinRequest& request) = 0;
};
