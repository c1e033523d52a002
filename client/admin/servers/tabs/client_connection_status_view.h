// The modal dialog "Vexor Client Connections": the clients connected to the selected recording server as
// its status document lists them (type, address, user name, client identity), above the total and the
// number of this system's desktop clients. It observes a ClientConnectionStatusModel and is refreshed by
// every notification of it, also while hidden, so that it shows the last status when opened.
//
//   ClientConnectionStatusView dialog;
//   model.addView(&dialog);
//   model.notifyViews();                 // rows and "Total: 3, Native Vexor Clients: 1"
//   dialog.runModal();                   // true when closed with Close
//
// Every text is shown as plain text; the table is read-only. UI thread only.
#pragma once

#include "client/views/admin/ctrl_client_connection_status.h"
#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"

#include <memory>

namespace Ui {
class ClientConnectionStatusView;
}

class ClientConnectionStatusView : public QCustomDialog, public IClientConnectionStatusView {
    Q_OBJECT

public:
    explicit ClientConnectionStatusView(QWidget* parent = nullptr);
    ~ClientConnectionStatusView() override;
    ClientConnectionStatusView(const ClientConnectionStatusView&) = delete;
    ClientConnectionStatusView& operator=(const ClientConnectionStatusView&) = delete;

    // Refills the table and the summary from a ClientConnectionStatusModel; anything else empties them.
    void update(const GenericModel* model) override;
    using GenericView::update;
    // Runs the dialog modally; true when it was closed with Close.
    bool runModal() override;

    Ui::ClientConnectionStatusView* form() const { return form_.get(); }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();

private:
    std::unique_ptr<Ui::ClientConnectionStatusView> form_;
};
