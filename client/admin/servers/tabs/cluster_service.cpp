#include "client/admin/servers/tabs/cluster_service.h"

#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <QCoreApplication>

namespace {

QString clusterServiceTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

ClusterService::ClusterService(IServerCtrl* servers) : joinDialog_(this), servers_(servers)
{
    messageBox = [](const QString& text, QMessageBox::StandardButtons buttons) {
        QCustomMessageBox box(QMessageBox::Warning, clusterServiceTr("Cluster Setup"), text, buttons);
        // Its questions ask before a server leaves the cluster: Return, pressed by habit, keeps it there.
        if ((buttons & QMessageBox::No) != 0) {
            keepByDefault(box);
        }
        return box.exec();
    };
    runJoinDialog = [this](ClusterJoinRequest& request) { return joinDialog_.exec(request); };
}

ClusterService::~ClusterService() = default;

bool ClusterService::confirmed(const char* question)
{
    return messageBox && messageBox(clusterServiceTr(question), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<ClusterJoinRequest> ClusterService::clusterJoinRequest()
{
    if (servers_ == nullptr) {
        return std::nullopt;
    }
    const std::optional<SelectedServerInfo> server = servers_->selectedServer();
    if (!server) {
        return std::nullopt;
    }
    return servers_->clusterJoinRequest(server->host);
}

bool ClusterService::joinCluster(std::string& host)
{
    if (!confirmed("Please be aware that the management server will synchronize all user settings to this server "
                   "and current users will be overwritten\n\nDo you wish to continue?")) {
        return false;
    }
    std::optional<ClusterJoinRequest> request = clusterJoinRequest();
    if (!request) {
        return false;
    }
    const bool accepted = runJoinDialog && runJoinDialog(*request) == 1;
    host = request->host;
    crypto::wipe(request->password);
    return accepted;
}

void ClusterService::selfJoin()
{
    if (messageBox) {
        messageBox(clusterServiceTr("It is not possible to join a cluster on the management-server"), QMessageBox::Ok);
    }
}

bool ClusterService::leave(const char* question)
{
    if (!confirmed(question)) {
        return false;
    }
    if (servers_ != nullptr) {
        if (const std::optional<SelectedServerInfo> server = servers_->selectedServer()) {
            servers_->leaveCluster(*server);
        }
    }
    return true;
}

bool ClusterService::leaveCluster()
{
    return leave("Are you sure you want to remove this server from the cluster?");
}

bool ClusterService::leaveClusterPermanently()
{
    return leave("You are about to remove this server from the cluster.\n\nThis cannot be restored if you stay logged "
                 "in on this server. Please login on the management-server if you wish to rejoin the cluster.\n\nAre "
                 "you sure you want to continue?");
}

ClusterJoinResult ClusterService::requestJoin(const ClusterJoinRequest& request)
{
    const std::optional<SelectedServerInfo> server =
        servers_ != nullptr ? servers_->selectedServer() : std::optional<SelectedServerInfo>();
    if (!server) {
        return {clusterServiceTr("No selected server").toStdString(), false};
    }
    // The servers controller seals the password for the wire itself; it takes the plain text.
    std::string password = crypto::decrypt(request.password, crypto::KeySet::site);
    if (password.empty()) {
        return {clusterServiceTr("The password cannot be sent: this computer has no site key").toStdString(), false};
    }
    const bool sent = servers_->joinCluster(request.host, request.port, *server, request.userName, password);
    crypto::wipe(password);
    if (!sent) {
        return {clusterServiceTr("The join request could not be sent to the server").toStdString(), false};
    }
    return {std::string(), true};
}
