// The modal dialog in which an administrator enters a new failover client: host and cluster name (the
// port is shown, fixed at 51413; the cluster name starts as "vexor"). OK is enabled only while both are
// given (not blank) and no failover client has that host on that port already:
//
//   SetupFailoverClientsAdd dialog([&](const std::string& host, int port) { return !known(host, port); });
//   if (dialog.exec() == QDialog::Accepted) post(dialog.host(), dialog.port(), dialog.clusterName());
//
// The texts come back as typed (not trimmed). A dialog with the window manager's title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class Ui_SetupFailoverClientsAdd;

class SetupFailoverClientsAdd : public FunctionEventReceiver<QDialog> {
    Q_OBJECT

public:
    using UniqueHostPort = std::function<bool(const std::string&, int)>;

    explicit SetupFailoverClientsAdd(const UniqueHostPort& uniqueHostPort);
    ~SetupFailoverClientsAdd() override;

    std::string host() const;
    int port() const;
    std::string clusterName() const;

    Ui_SetupFailoverClientsAdd* form() const { return form_; }
    QPushButton* okButton() const;

private:
    void hostEdited(const QString& text);
    void clusterNameEdited(const QString& text);
    void updateOk();

    Ui_SetupFailoverClientsAdd* form_;  // Owned; its widgets are the dialog's children.
    UniqueHostPort uniqueHostPort_;
    ValidatorLineEdit host_;
    ValidatorSpinBox port_;
    ValidatorLineEdit clusterName_;
    bool hostValid_ = false;
    bool clusterNameGiven_ = false;
};
