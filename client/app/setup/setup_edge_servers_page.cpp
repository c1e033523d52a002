/*
 * Puts the edge server list behind the setup mode's page interface and describes its tab. The page
 * makes one view, hands it to the controller and keeps a plain pointer to it, through which the
 * page area and the device table are reached. Showing, read-only and enabling all go through the
 * controller.
 */
#include "client/app/setup/setup_edge_servers_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/edge/admin/edge_servers_view.h"

#include <memory>
#include <utility>

namespace {

std::unique_ptr<edge_recording::EdgeServersView> setupEdgeServersView(edge_recording::EdgeServersView*& kept)
{
    auto view = std::make_unique<edge_recording::EdgeServersView>();
    kept = view.get();
    return view;
}

}  // namespace

// The order of the members matters: view_ is set to null first, then the helper writes the new
// view into it while page_ is being built. With page_ declared first, the null would overwrite the
// pointer.
SetupEdgeServersPage::SetupEdgeServersPage() : view_(nullptr), page_(setupEdgeServersView(view_))
{
}

SetupEdgeServersPage::~SetupEdgeServersPage() = default;

QWidget* SetupEdgeServersPage::pageWidget()
{
    return view_;
}

void SetupEdgeServersPage::showPage(bool show)
{
    page_.setActive(show);
}

void SetupEdgeServersPage::setPageReadOnly(bool readOnly)
{
    page_.setReadOnly(readOnly);
}

void SetupEdgeServersPage::setPageEnabled(bool enabled)
{
    page_.setEnabled(enabled);
}

void SetupEdgeServersPage::setDeviceListSource(std::function<DeviceNameList*()> source)
{
    wired("setDeviceListSource");
    view_->devices().setDeviceListSource(std::move(source));
}

// ---- The tab of the setup page table

namespace {

void setupEdgeServersShow(SettingsBarCtrl& bar)
{
    // Connected but without server management, the page is shown enabled and read-only; with the
    // right but no connection, it is shown disabled.
    if (IEdgeServersPage* edge = bar.pages.get<IEdgeServersPage>()) {
        edge->setPageReadOnly(!bar.hasServerManagement());
        edge->showPage(true);
        edge->setPageEnabled(bar.isConnected());
    } else {
        setupPageMissing("Edge Server");
    }
}

}  // namespace

SetupPageRow setupEdgeServersPageRow()
{
    return setupPage<IEdgeServersPage, IEdgeServersPage>("Edge Server", SetupPageRight::ServerManagement)
        .hooks(setupEdgeServersShow)
        .withoutSettingsBar()
        .optionalAfter(kSetupDevicesTab);
}
