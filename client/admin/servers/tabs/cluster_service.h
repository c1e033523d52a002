// The cluster service of the general tab: asks the administrator to confirm each cluster action, runs the
// join dialog, and hands confirmed actions to the servers controller, which sends them to the server.
//
//   ClusterService cluster(&servers);                   // owns the join dialog (needs the widget application)
//   std::string host;
//   if (cluster.joinCluster(host)) showManagementAddress(host);
//   if (cluster.leaveCluster()) showManagementAddress("127.0.0.1");
//
// Every box is a modal "Cluster Setup" warning; a question counts as confirmed only with Yes. UI thread
// only.
#pragma once

#include "client/admin/servers/tabs/cluster_service_interface.h"
#include "client/admin/servers/tabs/join_cluster_dialog.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class IServerCtrl;

class ClusterService : public IClusterService {
public:
    // The servers controller is not owned and must outlive the service.
    explicit ClusterService(IServerCtrl* servers);
    ~ClusterService() override;
    ClusterService(const ClusterService&) = delete;
    ClusterService& operator=(const ClusterService&) = delete;

    bool joinCluster(std::string& host) override;
    void selfJoin() override;
    bool leaveCluster() override;
    bool leaveClusterPermanently() override;
    ClusterJoinResult requestJoin(const ClusterJoinRequest& request) override;

    // The selected server's current cluster membership; empty without a selected server or request.
    std::optional<ClusterJoinRequest> clusterJoinRequest();

    JoinClusterDlg& joinDialog() { return joinDialog_; }

    // The seams of the screens (the real box and dialog unless replaced): a box with the buttons, answering
    // the button pressed (0 when closed otherwise); the join dialog run on the request (1 accepted).
    std::function<int(const QString& text, QMessageBox::StandardButtons buttons)> messageBox;
    std::function<int(ClusterJoinRequest& request)> runJoinDialog;

private:
    bool confirmed(const char* question);
    bool leave(const char* question);

    JoinClusterDlg joinDialog_;
    IServerCtrl* servers_ = nullptr;
};
