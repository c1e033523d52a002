// The member definitions of VcaRuleSetCtrl, for the .cpp file that instantiates it with its page's view
// (whose header it includes before this one).
#pragma once

#include "client/setup/analytics/vca_rule_set_ctrl.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/base/container_placement.h"
#include "client/widgets/dialogs/custom_message_box.h"

#include <QWidget>

// The sender and the receiver get pointers to the three models, which are declared before them and
// so are built first and destroyed last. The message name is kept as a bare pointer, so it has to
// outlive the controller, as a string literal does.
template <class View, class PageSettings>
VcaRuleSetCtrl<View, PageSettings>::VcaRuleSetCtrl(const char* kind, const char* cameraMessageName,
                                                   VcaRequestWithoutCamera withoutCamera,
                                                   ViewSettingsReader readViewSettings)
    : view_(new View(nullptr)), sender(&ruleSets_, &settings_, &objectSettings_, kind),
      receiver(&ruleSets_, &settings_, &objectSettings_, kind), cameraMessageName_(cameraMessageName),
      withoutCamera_(withoutCamera), readViewSettings_(readViewSettings)
{
}

// view_ is a QPointer and turns null when the parent destroys a placed view, so such a view is not
// deleted a second time here.
template <class View, class PageSettings>
VcaRuleSetCtrl<View, PageSettings>::~VcaRuleSetCtrl()
{
    // A view that init never placed has no parent to delete it.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::init(QWidget* parent, bool flag)
{
    if (!view_) {
        return;
    }
    placeInContainer(view_, parent);
    TfoViewerPanelVca* panel = view_->previewPanel();
    // The service and the callbacks are handed over at this point, so the owner has to set them
    // before it calls init.
    panel->mediaService = mediaService;
    panel->onViewerAttached = panelDeviceCallbacks.onDeviceViewerSet;
    panel->onViewerDetached = panelDeviceCallbacks.onDeviceViewerReleased;
    bindView(*view_);
    view_->init(flag);
    // The handler captures the name pointer and not the controller. exec runs its own event loop,
    // so other events are handled while the box is open.
    receiver.onException = [name = cameraMessageName_](const std::string& text) {
        // Shown as it came: the camera's text is never taken for rich text.
        QCustomMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(text), QMessageBox::Ok);
        box.setObjectName(QString::fromUtf8(name));
        box.messageBox()->setTextFormat(Qt::PlainText);
        box.exec();
    };
}

template <class View, class PageSettings>
View* VcaRuleSetCtrl<View, PageSettings>::view() const
{
    return view_.data();
}

template <class View, class PageSettings>
vms_common::kova_core::PelmarVcaModel* VcaRuleSetCtrl<View, PageSettings>::current()
{
    return ruleSets_.currentItem();
}

template <class View, class PageSettings>
const vms_common::kova_core::PelmarVcaModel* VcaRuleSetCtrl<View, PageSettings>::current() const
{
    return ruleSets_.currentItem();
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::changed()
{
    // The views are notified first, so they already follow the new state when the owner's callback
    // runs.
    ruleSets_.notifyViews();
    notifyOwner();
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::clearModels()
{
    // The index is reset together with the items before anyone is notified, so no view sees a
    // current index into an emptied list. Only the settings the page edits are reset; the other
    // settings model keeps its values. pageSettings is pure virtual, so this must not be called
    // from the base constructor or destructor.
    ruleSets_.items.clear();
    ruleSets_.current = -1;
    ruleSets_.notifyViews();
    pageSettings().reset();
    pageSettings().notifyViews();
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::setDevice(uint64_t serverId, int32_t deviceId, bool load)
{
    if (view_) {
        view_->previewPanel()->setDeviceId(serverId, deviceId);
    }
    // Both ids are compared with the old ones before these are overwritten. Going from server 1,
    // device 5 to server 2, device 5 empties the models; setting the same camera again keeps them,
    // and with load merely asks for the configuration anew.
    if (serverId != serverId_ || deviceId != deviceId_) {
        clearModels();
    }
    serverId_ = serverId;
    deviceId_ = deviceId;
    if (load) {
        // Comes after the ids are stored: under EmptiesAndForgets a call with a zero id sets both
        // back to 0, and storing them afterwards would undo that.
        requestConfiguration(serverId, deviceId);
    }
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::requestConfiguration(uint64_t serverId, int32_t deviceId)
{
    if (serverId != 0 && deviceId != 0) {
        // Only sends the request. The bound ids stay as they are, so replies are still matched
        // against the camera given to setDevice.
        sender.requestAll(serverId, deviceId);
    } else if (withoutCamera_ == VcaRequestWithoutCamera::EmptiesAndForgets) {
        clearModels();
        serverId_ = 0;
        deviceId_ = 0;
    }
}

template <class View, class PageSettings>
bool VcaRuleSetCtrl<View, PageSettings>::handleRestMessage(uint64_t serverId,
                                                           vms_common::network::HttpRequestPayload& message)
{
    // Device ids are per server: the same id on another server is another camera. With no camera bound
    // (after clearDevice) a late reply of the former camera is dropped.
    if (serverId_ == 0 || serverId != serverId_) {
        return false;
    }
    return receiver.receive(message, deviceId_);
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::clearDevice()
{
    clearModels();
    // Zero marks that no camera is bound, which makes handleRestMessage refuse replies from here
    // on.
    serverId_ = 0;
    deviceId_ = 0;
    if (view_) {
        view_->previewPanel()->deactivate();
    }
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::setPreviewViewerFlag(bool flag)
{
    // The viewer-flag bit that lets the preview show the privacy blur.
    constexpr int kPrivacyFlag = 0x20;
    if (view_) {
        view_->previewPanel()->setViewerFlag(kPrivacyFlag, !flag);
    }
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::selectObject(const std::string& kind, int32_t index)
{
    vms_common::kova_core::PelmarVcaModel* ruleSet = current();
    // A selection that changes nothing notifies nobody. One that does change reaches the rule-set
    // model's views only; the owner is not told.
    if (ruleSet != nullptr && ruleSet->setSelection(index, kind)) {
        ruleSets_.notifyViews();
    }
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::clearSelection()
{
    vms_common::kova_core::PelmarVcaModel* ruleSet = current();
    if (ruleSet != nullptr && ruleSet->clearSelection()) {
        ruleSets_.notifyViews();
    }
}

template <class View, class PageSettings>
bool VcaRuleSetCtrl<View, PageSettings>::setRuleSetType(const std::string& kind)
{
    vms_common::kova_core::PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr) {
        return false;
    }
    ruleSet->ruleSetType = kind;
    // The result is ignored because changed notifies in either case. The selection goes before
    // that, so the views never see the new type with the old selection.
    ruleSet->clearSelection();
    changed();
    return true;
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::applyPageSettings(const char* defaultRuleSetType)
{
    // The default rule set is announced before the view's widgets are read, so a view that lists
    // the rule sets can already show the new entry when its settings are collected.
    if (ruleSets_.items.empty()) {
        vms_common::kova_core::PelmarVcaModel ruleSet;
        ruleSet.name = "default";
        if (defaultRuleSetType != nullptr) {
            ruleSet.ruleSetType = defaultRuleSetType;
        }
        ruleSets_.add(ruleSet);
        ruleSets_.notifyViews();
    }
    // Once the view is gone the settings keep their values, yet their views and the owner are
    // still notified.
    if (view_) {
        (view_.data()->*readViewSettings_)(pageSettings());
    }
    pageSettings().notifyViews();
    notifyOwner();
}

template <class View, class PageSettings>
void VcaRuleSetCtrl<View, PageSettings>::putRuleSetsAndSettings(uint64_t serverId, int32_t deviceId)
{
    // The rule sets go first, so that the settings do not name an active rule set ahead of the
    // request that carries it.
    sender.putRuleSets(serverId, deviceId);
    sender.putSettings(serverId, deviceId);
}
