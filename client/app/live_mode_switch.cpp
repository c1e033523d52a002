// The live mode told of the switches to and from the setup mode.
#include "client/app/live_mode_switch.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_monitors.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/operator_rights.h"

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::TKovaServer;

}  // namespace

LiveModeSwitch::LiveModeSwitch(TCtrlMainViewer& viewer) : viewer_(viewer)
{
}

void LiveModeSwitch::setSetupMode(bool setup)
{
    viewer_.setupMode = setup;
    if (viewer_.videoWallCtrl != nullptr) {
        viewer_.videoWallCtrl->setSetupMode(setup);
    }
    if (viewer_.monitorsCtrl != nullptr) {
        viewer_.monitorsCtrl->setSetupMode(setup);
    }
    if (viewer_.ctrlLayoutDatabase) {
        viewer_.ctrlLayoutDatabase->reloadLayouts(setup);
    }
    if (viewer_.ctrlLayoutMatch) {
        viewer_.ctrlLayoutMatch->reloadLayouts(setup);
    }
    if (viewer_.ctrlLayoutKovaSearch) {
        viewer_.ctrlLayoutKovaSearch->reloadLayouts(setup);
    }
    if (viewer_.multiLayoutCtrl) {
        viewer_.multiLayoutCtrl->setSetupMode(setup);
    }
    viewer_.layoutReport_->reportCurrentLayout(false);
}

void LiveModeSwitch::enterSetupMode()
{
    viewer_.ctrlEventList->setLayout(nullptr);
    viewer_.ctrlEventList->dropEventHistoryImages(true);
    if (viewer_.decoderMainCtrl) {
        viewer_.decoderMainCtrl->showInMonitorWindow(nullptr);
    }
    // The live layouts leave the monitors: the setup pages take the same area, and a layout left there is
    // drawn over them (the "Layouts" tab shows the one chosen for editing).
    layoutsBeforeSetup_ = viewer_.ctrlLayout->shownLayouts();
    viewer_.ctrlLayout->resetMonitors();
    viewer_.stopLiveViews();
}

void LiveModeSwitch::enterLiveMode()
{
    // The monitors may have been made after init (the first login) or changed while in setup mode.
    viewer_.liveMonitors().monitorListChanged();
    viewer_.ctrlLayout->resetMonitors();
    viewer_.ctrlLayout->placement().setLastLayout(nullptr);
    // The first rule that applies chooses what the monitors show: an administrator chooses himself; the
    // video wall shows what each monitor showed last; the current multi-layout; the first layout.
    const bool administrator = viewer_.userSettings && viewer_.userSettings->givenFlag != 0;
    std::vector<std::pair<std::string, std::string>> beforeSetup;
    beforeSetup.swap(layoutsBeforeSetup_);
    if (administrator) {
        // What he chose is not lost to the setup mode, which took it off the screens.
        viewer_.ctrlLayout->showLayouts(beforeSetup);
    } else {
        const bool restoreWall = ClientEnvironment::instance().options.getBool(ClientOption::EnableVideoWall) &&
                                 viewer_.userSettings && viewer_.userSettings->restoreVideoWallLayout;
        // The restore files are read as the last reported change wrote them.
        if (restoreWall) {
            viewer_.layoutReport_->flushLayoutStatus();
        }
        if (!(restoreWall && viewer_.ctrlLayout->restoreLayouts()) &&
            !(viewer_.multiLayoutCtrl && viewer_.multiLayoutCtrl->showCurrentMultiLayout())) {
            viewer_.ctrlLayout->ensureLayoutsLoaded();
            if (TLayout* first = viewer_.ctrlLayout->hooks().layouts.at(0)) {
                viewer_.ctrlLayout->placement().selectLayout(first->sectionName);
            }
        }
    }
    viewer_.refreshDecoderDevices();
}

void LiveModeSwitch::setLayoutManagerChecked(bool checked)
{
    layoutManagerChecked_ = checked;
    if (viewer_.ctrlLayout && viewer_.ctrlLayout->hooks().layoutManager) {
        viewer_.ctrlLayout->hooks().layoutManager->setSetupMenusChecked(checked);
    }
}
