// The controller of the object-counting page: it loads a camera's counting rule sets and the counting
// module's settings through the camera's recording server (kind "dorsk"), lets the operator edit the
// counting lines and zones over the live picture (IVcaObjects), and writes both back to the camera.
//
//   DorskCtrl dorsk;
//   dorsk.sender.serverList = &servers;
//   dorsk.changedCallback = [&] { markModified(); };
//   dorsk.init(page, false);                   // the view goes into the page's layout
//   dorsk.setDevice(serverId, deviceId, true); // GET settings, then GET rulesets
//   ...a reply, "server" and "devices" already read from its path...
//   dorsk.handleRestMessage(replyServerId, payload);
//   dorsk.saveRuleSets();                      // PUT rulesets, then PUT settings
//
// UI thread only; replies reach it on the UI thread through its owner. The view belongs to the widget init
// gave it; the controller detaches it when it goes first.
#pragma once

#include "client/setup/analytics/vca_rule_set_ctrl.h"

#include <cstdint>
#include <functional>
#include <string>

class DorskView;

extern template class VcaRuleSetCtrl<DorskView, vms_common::kova_core::DorskSettings>;

class DorskCtrl : public VcaRuleSetCtrl<DorskView, vms_common::kova_core::DorskSettings> {
public:
    // Counters beyond which addNamedObject refuses (the page itself stops at DorskView::kMaxCounters).
    static constexpr size_t kMaxNamedCounters = vms_common::kova_core::PelmarVcaModel::kMaxCounters;

    // A request without both ids keeps the models and the bound camera.
    DorskCtrl();
    // Detaches a view that is still alive from the models; deletes it only when init never placed it.
    ~DorskCtrl() override;
    DorskCtrl(const DorskCtrl&) = delete;
    DorskCtrl& operator=(const DorskCtrl&) = delete;

    // Rule sets, then settings, to the camera the preview shows; nothing without one.
    void saveRuleSets();

    // ---- IVcaObjects
    bool addObject() override { return false; }
    bool addNamedObject(const std::string& shapeType) override;
    bool addIgnoreObject() override { return false; }
    bool removeSelectedObject() override;
    bool updateSelectedObject() override;
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    bool duplicateSelectedObject() override;
    void sendObjectText(const std::string& /*text*/) override {}
    bool togglePerspective() override { return false; }
    bool toggleMinObjectSize() override { return false; }
    bool toggleMaxObjectSize() override { return false; }
    void applyViewSettings() override;
    void clearMarks() override {}

    // Called after every change the owner saves later; may be empty.
    std::function<void()> changedCallback;

private:
    void bindView(DorskView& view) override;
    void notifyOwner() override;
    vms_common::kova_core::DorskSettings& pageSettings() override { return objectSettings_; }
    bool updateCounterFromView(int32_t index);
};
