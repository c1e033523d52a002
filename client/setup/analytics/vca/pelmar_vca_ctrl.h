// The controller of the analytics rule-set editor: it loads a camera's analytics settings and rule sets
// through the camera's recording server, lets the operator edit the shapes of the current rule set over the
// live picture (IVcaObjects) and manage the rule sets themselves (IVcaRuleSets), writes every rule-set action
// to the audit log, and writes the rule sets and settings back to the camera.
//
//   PelmarVcaCtrl vca;
//   vca.sender.serverList = &servers;
//   vca.onChanged = [&] { markModified(); };
//   vca.init(page, false);                   // the editor view goes into the page's layout
//   vca.setDevice(serverId, deviceId, true); // GET settings, then GET rulesets
//   ...a reply, "server" and "devices" already read from its path...
//   vca.handleRestMessage(replyServerId, payload);
//   vca.saveRuleSets();                      // PUT rulesets, then PUT settings
//
// The setup tab drives it with search mode off, the search tab with search mode on (then the editor sits in
// a PelmarVcaDialog). UI thread only; replies reach it on the UI thread through its owner. The view belongs
// to the widget init gave it; the controller detaches it when it goes first.
#pragma once

#include "client/setup/analytics/vca_rule_set_ctrl.h"
#include "client/widgets/drawing/vca_objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class PelmarVcaView;
class QWidget;
class TfoAddItem;

namespace vms_common::dome {
class TDomeBase;
}

extern template class VcaRuleSetCtrl<PelmarVcaView, vms_common::kova_core::PelmarVcaSettings>;

class PelmarVcaCtrl : public VcaRuleSetCtrl<PelmarVcaView, vms_common::kova_core::PelmarVcaSettings>,
                      public IVcaRuleSets {
public:
    // What a rule-set name must match; only such text can be typed into the name dialog.
    static constexpr const char* kRuleSetNamePattern = "^[\\w_ -]+$";

    // A request without both ids empties the models and forgets the camera.
    PelmarVcaCtrl();
    // Detaches a view that is still alive from the models; deletes it only when init never placed it.
    ~PelmarVcaCtrl() override;
    PelmarVcaCtrl(const PelmarVcaCtrl&) = delete;
    PelmarVcaCtrl& operator=(const PelmarVcaCtrl&) = delete;

    // requestConfiguration with the preview panel's camera.
    void reloadFromPanel();
    // The current rule set's file name; empty without one.
    std::string currentRuleSetFileName() const;
    // The name check of the name dialog: empty and existing names are refused with their reason.
    bool validateRuleSetName(const std::string& name, std::string& error) const;

    // ---- IVcaObjects
    bool addObject() override;
    bool addNamedObject(const std::string& shapeType) override;
    bool addIgnoreObject() override;
    bool removeSelectedObject() override;
    bool updateSelectedObject() override;
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    bool duplicateSelectedObject() override;
    void sendObjectText(const std::string& text) override;
    bool togglePerspective() override;
    bool toggleMinObjectSize() override;
    bool toggleMaxObjectSize() override;
    void applyViewSettings() override;
    void clearMarks() override;

    // ---- IVcaRuleSets
    bool addRuleSet() override;
    bool deleteRuleSet() override;
    bool applySettings() override;
    bool copyRuleSet() override;
    bool renameRuleSet() override;
    void selectRuleSet(const std::string& fileName) override;
    void saveRuleSets() override;

    // The dome of the camera the preview shows, for the camera setup's PTZ steering of this page; null
    // without a shown camera or when its viewer has none.
    std::shared_ptr<vms_common::dome::TDomeBase> previewDome() const;

    // Called after every change of the rule sets or settings; may be empty.
    std::function<void()> onChanged;
    // The name dialog of add and rename; by default the client's name-entry dialog. Never returns null.
    std::function<std::unique_ptr<TfoAddItem>()> makeNameDialog;

private:
    void bindView(PelmarVcaView& view) override;
    void notifyOwner() override;
    vms_common::kova_core::PelmarVcaSettings& pageSettings() override { return settings_; }
    // Flips one switch of the current rule set; false without one.
    bool toggleRuleSetFlag(bool vms_common::kova_core::PelmarVcaModel::*flag);
    // Asks for a name with the dialog; false when cancelled.
    bool askName(const char* objectName, const char* label, const std::string& initial, std::string& name);
    void audit(const char* format, const std::string& name) const;
};
