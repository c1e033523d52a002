#include "client/setup/analytics/dorsk/dorsk_ctrl.h"

#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/base/container_placement.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/http/http_request_payload.h"

#include <QLayout>
#include <QWidget>

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaCounter;
using vms_common::kova_core::VcaPoints;

namespace {

constexpr const char* kDorskKind = "dorsk";
constexpr int kDorskPrivacyFlag = 0x20;

}  // namespace

DorskCtrl::DorskCtrl()
    : view_(new DorskView(nullptr)), sender(&ruleSets_, &settings_, &objectSettings_, kDorskKind),
      receiver(&ruleSets_, &settings_, &objectSettings_, kDorskKind)
{
}

DorskCtrl::~DorskCtrl()
{
    if (view_) {
        view_->setController(nullptr);
        if (view_->parent() == nullptr) {
            delete view_.data();
        }
    }
}

DorskView* DorskCtrl::view() const
{
    return view_.data();
}

PelmarVcaModel* DorskCtrl::current()
{
    return ruleSets_.currentItem();
}

void DorskCtrl::changed()
{
    ruleSets_.notifyViews();
    if (changedCallback) {
        changedCallback();
    }
}

void DorskCtrl::clearModels()
{
    ruleSets_.items.clear();
    ruleSets_.current = -1;
    ruleSets_.notifyViews();
    objectSettings_.reset();
    objectSettings_.notifyViews();
}

void DorskCtrl::init(QWidget* parent, bool flag)
{
    if (!view_) {
        return;
    }
    placeInContainer(view_, parent);
    TfoViewerPanelVca* panel = view_->previewPanel();
    panel->mediaService = mediaService;
    panel->onViewerAttached = panelDeviceCallbacks.onDeviceViewerSet;
    panel->onViewerDetached = panelDeviceCallbacks.onDeviceViewerReleased;
    view_->setController(this);
    view_->init(flag);
    receiver.onException = [](const std::string& text) {
        // Shown as it came: the camera's text is never taken for rich text.
        QCustomMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(text), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("dorskCameraMessage"));
        box.messageBox()->setTextFormat(Qt::PlainText);
        box.exec();
    };
}

void DorskCtrl::setDevice(uint64_t serverId, int32_t deviceId, bool load)
{
    if (view_) {
        view_->previewPanel()->setDeviceId(serverId, deviceId);
    }
    if (serverId != serverId_ || deviceId != deviceId_) {
        clearModels();
    }
    serverId_ = serverId;
    deviceId_ = deviceId;
    if (load && serverId != 0 && deviceId != 0) {
        sender.requestAll(serverId, deviceId);
    }
}

void DorskCtrl::requestConfiguration(uint64_t serverId, int32_t deviceId)
{
    if (serverId != 0 && deviceId != 0) {
        sender.requestAll(serverId, deviceId);
    }
}

bool DorskCtrl::handleRestMessage(uint64_t serverId, vms_common::network::HttpRequestPayload& message)
{
    // Device ids are per server: the same id on another server is another camera.
    if (serverId_ == 0 || serverId != serverId_) {
        return false;
    }
    return receiver.receive(message, deviceId_);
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
    const int32_t deviceId = device->id != nullptr ? device->id->getValue() : 0;
    sender.putRuleSets(device->serverId, deviceId);
    sender.putSettings(device->serverId, deviceId);
}

void DorskCtrl::clearDevice()
{
    clearModels();
    serverId_ = 0;
    deviceId_ = 0;
    if (view_) {
        view_->previewPanel()->deactivate();
    }
}

void DorskCtrl::setPreviewViewerFlag(bool flag)
{
    if (view_) {
        view_->previewPanel()->setViewerFlag(kDorskPrivacyFlag, !flag);
    }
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

void DorskCtrl::selectObject(const std::string& kind, int32_t index)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet != nullptr && ruleSet->setSelection(index, kind)) {
        ruleSets_.notifyViews();
    }
}

void DorskCtrl::clearSelection()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet != nullptr && ruleSet->clearSelection()) {
        ruleSets_.notifyViews();
    }
}

bool DorskCtrl::setRuleSetType(const std::string& kind)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    ruleSet->ruleSetType = kind;
    ruleSet->clearSelection();
    changed();
    return true;
}

void DorskCtrl::applyViewSettings()
{
    if (ruleSets_.items.empty()) {
        PelmarVcaModel ruleSet;
        ruleSet.name = "default";
        ruleSet.ruleSetType = kDorskKind;
        ruleSets_.add(ruleSet);
        ruleSets_.notifyViews();
    }
    if (view_) {
        view_->collectSettings(objectSettings_);
    }
    objectSettings_.notifyViews();
    if (changedCallback) {
        changedCallback();
    }
}
