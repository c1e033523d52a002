// The "Edge Server" page of the setup: the edge servers list with its edit form and device table, shown
// and hidden by the settings bar. The device table names its cameras from the setup's camera list.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/viewer/controllers/edge_layout_controllers.h"

#include <functional>

struct SetupPageRow;

namespace edge_recording {
class EdgeServersView;
}

class SetupEdgeServersPage : public IEdgeServersPage {
public:
    SetupEdgeServersPage();
    ~SetupEdgeServersPage() override;
    SetupEdgeServersPage(const SetupEdgeServersPage&) = delete;
    SetupEdgeServersPage& operator=(const SetupEdgeServersPage&) = delete;

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    void setDeviceListSource(std::function<DeviceNameList*()> source) override;

    edge_recording::EdgeServersView& view() { return *view_; }

private:
    edge_recording::EdgeServersView* view_;  // owned by page_
    EdgeServersPage page_;
};

// The "Edge Server" tab: with "ServerManagement", in while the chosen server is there, after "Devices".
SetupPageRow setupEdgeServersPageRow();
