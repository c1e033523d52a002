#include "client/setup/analytics/dorsk/dorsk_ctrl.h"

#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/setup/analytics/vca_rule_set_ctrl_impl.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaCounter;
using vms_common::kova_core::VcaPoints;

template class VcaRuleSetCtrl<DorskView, vms_common::kova_core::DorskSettings>;

namespace {

constexpr const char* kDorskKind = "dorsk";

}  // namespace

DorskCtrl::DorskCtrl()
    : VcaRuleSetCtrl(kDorskKind, "dorskCameraMessage", VcaRequestWithoutCamera::KeepsAll, &DorskView::collectSettings)
{
}

DorskCtrl::~DorskCtrl()
{
    if (view_) {
        view_->setController(nullptr);
    }
}

void DorskCtrl::bindView(DorskView& view)
{
    view.setController(this);
}

void DorskCtrl::notifyOwner()
{
    if (changedCallback) {
        changedCallback();
    }
}

void DorskCtrl::saveRuleSets()
{
    if (!view_) {
        return;
    }
    const TfoViewerPanelVca* panel = view_->previewPanel();
    if (!panel->deviceViewer || panel->deviceViewer->settings == nullptr) {
        return;
    }
    const auto* device = panel->deviceViewer->settings;
    putRuleSetsAndSettings(device->serverId, device->id != nullptr ? device->id->getValue() : 0);
}

bool DorskCtrl::addNamedObject(const std::string& shapeType)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->counters.size() > kMaxNamedCounters) {
        return false;
    }
    ruleSet->addCounterShape(shapeType, true);
    changed();
    return true;
}

bool DorskCtrl::removeSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->selectedIndex == -1 || ruleSet->ruleSetType != kDorskKind) {
        return false;
    }
    if (!ruleSet->removeCounter(ruleSet->selectedIndex)) {
        return false;
    }
    changed();
    return true;
}

bool DorskCtrl::updateCounterFromView(int32_t index)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || !view_ || index < 0 || size_t(index) >= ruleSet->counters.size()) {
        return false;
    }
    VcaCounter counter = ruleSet->counters[size_t(index)];
    view_->collectCounter(counter);
    if (!ruleSet->setCounter(index, counter)) {
        return false;
    }
    changed();
    return true;
}

bool DorskCtrl::updateSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->selectedKind != kDorskKind) {
        return false;
    }
    return updateCounterFromView(ruleSet->selectedIndex);
}

bool DorskCtrl::setObjectPoints(const std::string& /*kind*/, int32_t index, const VcaPoints& points)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || points.size() < 2 || index < 0 || size_t(index) >= ruleSet->counters.size()) {
        return false;
    }
    VcaCounter counter = ruleSet->counters[size_t(index)];
    counter.points = points;
    if (!ruleSet->setCounter(index, counter)) {
        return false;
    }
    changed();
    return true;
}

bool DorskCtrl::duplicateSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->selectedKind != kDorskKind || ruleSet->selectedIndex < 0 ||
        size_t(ruleSet->selectedIndex) >= ruleSet->counters.size()) {
        return false;
    }
    VcaCounter copy = ruleSet->counters[size_t(ruleSet->selectedIndex)];
    vms_common::kova_core::shiftVcaPoints(copy.points, 1);
    ruleSet->addCounter(copy);
    changed();
    return true;
}

void DorskCtrl::applyViewSettings()
{
    applyPageSettings(kDorskKind);
}
