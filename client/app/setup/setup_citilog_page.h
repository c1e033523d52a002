// The Citilog page as the setup mode sees it (tab "Citilog"): the page holder behind the narrow page
// interface, for SetupPageFactories::citilog:
//
//   factories.citilog = [] { return std::make_unique<SetupCitilogPage>(); };
//
// Its row of the setup page table is setupCitilogPageRow. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_page_table.h"
#include "client/setup/analytics/citilog/citilog_ctrl.h"

class SetupCitilogPage : public ICitilogCtrl {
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
// page is enabled while that server is connected, without buttons or the settings bar.
SetupPageRow setupCitilogPageRow();
