// CtrlClientConnectionStatus: the clients connected to one recording server, as its system status lists
// them, with the number that are this client program ("Native Vexor Client"). The servers controller feeds
// it each new status of the server shown (null when none is shown) and opens its dialog on request.
//
//   CtrlClientConnectionStatus connections(std::move(dialog));
//   connections.init();                       // the dialog observes the model
//   connections.update(&statusDocument);      // rows "17 (Desk 4)", ...; the count of native clients
//   connections.showDialog();
//
// The dialog (a QCustomDialog without parent that shows the rows and "Total: %1, Native Vexor Clients: %2")
// belongs to the server administration screens, which hand it in through the narrow interface below; the
// controller also runs without one (the dialog's steps are skipped). UI thread only.
#pragma once

#include "client/views/admin/client_connection_status_model.h"
#include "common/base/models/generic_model.h"

#include <memory>

namespace vms_common::kova_core {
class SystemStatusDocument;
}

// What the controller needs of the connected-clients dialog: it observes the model and runs modally.
class IClientConnectionStatusView : public GenericView {
public:
    virtual ~IClientConnectionStatusView() = default;
    // True when the dialog was closed by its close button (result 1).
    virtual bool runModal() = 0;
};

class CtrlClientConnectionStatus {
public:
    static constexpr const char* kNativeClientType = "Native Vexor Client";

    // The view may be null (no dialog yet).
    explicit CtrlClientConnectionStatus(std::unique_ptr<IClientConnectionStatusView> view = nullptr);
    // The view goes before the model.
    virtual ~CtrlClientConnectionStatus();
    CtrlClientConnectionStatus(const CtrlClientConnectionStatus&) = delete;
    CtrlClientConnectionStatus& operator=(const CtrlClientConnectionStatus&) = delete;

    // Registers the view as an observer of the model.
    void init();
    bool showDialog();
    // The rows of the status's "connection" list in order, each id followed by " (<description>)" when
    // the description is not empty; the count of exactly "Native Vexor Client"; null empties. Observers hear
    // one full refresh.
    void update(const vms_common::kova_core::SystemStatusDocument* status);

    const ClientConnectionStatusModel& model() const { return *model_; }
    IClientConnectionStatusView* view() const { return view_.get(); }

private:
    std::unique_ptr<ClientConnectionStatusModel> model_;
    std::unique_ptr<IClientConnectionStatusView> view_;
};
