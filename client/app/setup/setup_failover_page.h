// The failover page as the setup mode sees it (tab "Failover"): the one SetupFailoverView of the setup
// mode, made hidden and afterwards only shown and hidden, behind the setup page interface, known to the
// setup mode by its tab's name alone. Its row of the setup page table, setupFailoverPageRow, makes it:
//
//   factories.setTab("Failover", setupFailoverPageRow().maker);
//
// UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_page_table.h"

#include <memory>

class SetupFailoverView;

class SetupFailoverPage : public ISetupPage {
public:
    SetupFailoverPage();
    ~SetupFailoverPage() override;

    QWidget* pageWidget() override;
    // Showing connects the page to the failover server, hiding disconnects it.
    void showPage(bool show) override;
    // The page has no read-only state of its own: what it shows is saved field by field.
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;

    SetupFailoverView& view() { return *view_; }

private:
    std::shared_ptr<SetupFailoverView> view_;
};

// The "Failover" tab: for an administrator, in while the chosen server is on the user server's host, after
// "System"; its page (a SetupFailoverPage) is enabled for an administrator while that server is connected,
// without buttons or the settings bar.
SetupPageRow setupFailoverPageRow();
