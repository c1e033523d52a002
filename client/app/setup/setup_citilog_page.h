// The Citilog page as the setup mode sees it (tab "Citilog"): the page holder behind the setup page
// interface, known to the setup mode by its tab's name alone. Its row of the setup page table,
// setupCitilogPageRow, makes it:
//
//   factories.setTab("Citilog", setupCitilogPageRow().maker);
//
// UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_page_table.h"
#include "client/setup/analytics/citilog/citilog_ctrl.h"

class SetupCitilogPage : public ISetupPage {
public:
    SetupCitilogPage() = default;

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    // The page has no read-only state of its own: what it shows is saved field by field.
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;

    CitilogCtrl& ctrl() { return ctrl_; }

private:
    CitilogCtrl ctrl_;
};

// The "Citilog" tab: with "ServerManagement", in while the chosen server is there, before "Profiles"; its
// page (a SetupCitilogPage) is enabled while that server is connected, without buttons or the settings bar.
SetupPageRow setupCitilogPageRow();
