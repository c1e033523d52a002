// The modal, frameless dialog in which the administrator names the management server whose cluster the
// selected recording server is to join: its IPv4 address (never a loopback one), port, and a user's name
// and password. OK hands the request to the cluster service and waits for its answer: success closes the
// dialog and writes the entries back, a failure shows the service's message and keeps it open.
//
//   JoinClusterDlg dialog(&clusterService);            // lives as long as the service
//   ClusterJoinRequest request = *servers.clusterJoinRequest(host);
//   if (dialog.exec(request) == QDialog::Accepted) show(request.host);
//
// The typed password leaves the dialog only enciphered with the site key set (without one nothing is
// sent); the field is cleared whenever the dialog opens and closes. UI thread only.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"

#include <QDialog>

#include <memory>
#include <string>

class IClusterService;
class IPValidator;

namespace Ui {
class JoinClusterDlg;
}

class JoinClusterDlg : public QDialog {
    Q_OBJECT

public:
    // The service is not owned and must outlive the dialog.
    explicit JoinClusterDlg(IClusterService* service);
    ~JoinClusterDlg() override;
    JoinClusterDlg(const JoinClusterDlg&) = delete;
    JoinClusterDlg& operator=(const JoinClusterDlg&) = delete;

    // Shows the request's host, port and user name with an empty password and runs the dialog modally;
    // 1 when accepted (the request then holds the entries, the password enciphered), else 0 and the
    // request unchanged.
    int exec(ClusterJoinRequest& request);
    using QDialog::exec;

    Ui::JoinClusterDlg* form() const { return form_.get(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool isInputComplete() const;
    void setOkEnabled(bool enable);
    void onOkClicked();
    void showJoinResult(const std::string& message, bool success);
    void colourHost();
    // The typed password in the site key set's form; empty when it cannot be enciphered.
    std::string encipheredPassword() const;

    std::unique_ptr<Ui::JoinClusterDlg> form_;
    IPValidator* validator_ = nullptr;  // owned by the dialog
    IClusterService* service_ = nullptr;
    // The enciphered password of the accepted request, kept for exec to hand back.
    std::string acceptedPassword_;
};
