/*
 * Adapts the monitors controller to the interface the setup mode uses, and supplies the three
 * hooks that run its tab. The page object keeps no state of its own: each call is passed to the
 * controller, its model or its local monitor store. The bind hook connects change reports to the
 * settings bar, the show hook displays the page and installs the button handlers, and the buttons
 * hook picks the button mask from the monitor count and the selection.
 */
#include "client/app/setup/setup_monitors_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/monitors_model.h"

#include <QWidget>

#include <utility>

SetupMonitorsPage::SetupMonitorsPage(MonitorsCtrl& monitors) : monitors_(monitors)
{
}

SetupMonitorsPage::~SetupMonitorsPage() = default;

QWidget* SetupMonitorsPage::pageWidget()
{
    return monitors_.pageWidget();
}

void SetupMonitorsPage::showPage(bool show)
{
    // The controller may have no widget, in which case showing or hiding does nothing.
    if (QWidget* page = monitors_.pageWidget()) {
        page->setVisible(show);
    }
}

void SetupMonitorsPage::setPageReadOnly(bool readOnly)
{
    if (QWidget* page = monitors_.pageWidget()) {
        // This writes the same enabled flag as setPageEnabled, so whichever of the two is called
        // last decides the state.
        page->setEnabled(!readOnly);
    }
}

void SetupMonitorsPage::setPageEnabled(bool enabled)
{
    if (QWidget* page = monitors_.pageWidget()) {
        page->setEnabled(enabled);
    }
}

bool SetupMonitorsPage::isChanged() const
{
    return monitors_.isModified();
}

void SetupMonitorsPage::setChangeCallback(ChangeCallback callback)
{
    // The controller holds a single function here, so a later call replaces the earlier one.
    monitors_.onSettingsChanged = std::move(callback);
}

void SetupMonitorsPage::revert()
{
    monitors_.reload();
}

void SetupMonitorsPage::applyEdits()
{
    // The machine's own screens are kept in its local file, not in the user server's text: their edits
    // (a renamed local monitor) are written there, which also clears the changed mark.
    monitors_.saveLocalMonitors();
}

std::string SetupMonitorsPage::monitorsText()
{
    return monitors_.userMonitorsText();
}

void SetupMonitorsPage::notifyViews()
{
    monitors_.model().notifyViews(MonitorsModel::kSelectionChanged);
}

// Reads the local monitors' file object, a different source from monitorsText, so neither text
// stands in for the other.
std::string SetupMonitorsPage::localMonitorsText()
{
    return monitors_.locals().file().localMonitorsText();
}

int SetupMonitorsPage::monitorCount()
{
    return monitors_.model().getMonitorCount();
}

bool SetupMonitorsPage::hasMarkedEntry()
{
    return monitors_.model().getSelectedMonitor() != nullptr;
}

void SetupMonitorsPage::addMonitor()
{
    monitors_.addMonitor();
}

void SetupMonitorsPage::deleteMonitor()
{
    monitors_.deleteSelectedMonitor();
}

void SetupMonitorsPage::editMonitor()
{
    monitors_.editSelectedMonitor();
}

void SetupMonitorsPage::findDecoders()
{
    monitors_.findDecoders();
}

void SetupMonitorsPage::findRemoteMonitors()
{
    monitors_.findClients();
}

// ---- The tab of the setup page table

namespace {

void setupMonitorsShow(SettingsBarCtrl& bar)
{
    IMonitorsCtrl* monitors = bar.pages.get<IMonitorsCtrl>();
    if (!monitors) {
        setupPageMissing("Monitors");
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    monitors->showPage(true);
    // Both the right and a connection are needed. With the right but no connection, the page is
    // still shown, but greyed out and without buttons, and the return below leaves the form's
    // handlers as they were.
    monitors->setPageEnabled(bar.hasViewerManagement() && connected);
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskMonitors);
    form.onAdd = [monitors] { monitors->addMonitor(); };
    form.onDelete = [monitors] { monitors->deleteMonitor(); };
    form.onEdit = [monitors] { monitors->editMonitor(); };
    form.onFindDevices = [monitors] { monitors->findDecoders(); };
    form.onFindRemoteStations = [monitors] { monitors->findRemoteMonitors(); };
    // The pointer is copied when the tab is shown, so a video wall registered later is picked up
    // only at the next show. The null test runs at the click.
    IVideoWallCtrl* videoWall = bar.pages.videoWall;
    form.onEditVideoWall = [videoWall] {
        if (videoWall) {
            videoWall->editVideoWall();
        } else {
            setupPageMissing("Video Wall");
        }
    };
    form.setFindDevicesText(setupPageTr("Find Decoders"));
    setupPageTooltips(form, "Add new monitor", "Delete selected monitor", nullptr, "Edit selected monitorName");
    form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find decoders"));
    form.setButtonToolTip(kSetupPageButtonFindRemote,
                          setupPageTr("Find remote TOVAN monitors / Vexor clients configured as videowall"));
    form.setButtonToolTip(kSetupPageButtonVideoWall, setupPageTr("Edit video wall settings"));
}

uint16_t setupMonitorsButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    IMonitorsCtrl* monitors = bar.pages.get<IMonitorsCtrl>();
    if (!monitors) {
        return kSetupPageMaskNone;
    }
    // With no monitors the first mask applies whatever the selection; with three monitors and none
    // selected, the unmarked mask; with one of them selected, the full mask.
    return monitors->monitorCount() == 0 ? kSetupPageMaskMonitorsNone
           : monitors->hasMarkedEntry()  ? kSetupPageMaskMonitors
                                         : kSetupPageMaskMonitorsUnmarked;
}

void setupMonitorsBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChange<setupKey<IMonitorsCtrl>>(bar, name);
    // Video wall edits start from this tab's button, so their changes are reported through the
    // bar's callback too. The video wall is optional.
    if (bar.pages.videoWall) {
        bar.pages.videoWall->setChangeCallback(bar.changeCallback());
    }
}

}  // namespace

SetupPageRow setupMonitorsPageRow()
{
    return setupPage<IMonitorsCtrl>("Monitors", SetupPageRight::ViewerManagement)
        .hooks(setupMonitorsBind, setupMonitorsShow, setupMonitorsButtons);
}
