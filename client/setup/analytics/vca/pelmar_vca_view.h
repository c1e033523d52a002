// The editor screen of the analytics rule sets: the shape tools on the left, the camera's live picture with
// the shapes drawn over it in the middle (a TfoViewerPanelVca), and on the right the camera's settings with
// the rule-set list, the parameters of the current rule set, the kind tabs (lines, zones, left-behind
// objects) and the properties of the selected shape. It observes the controller's rule-set and settings
// models and turns every widget change into one IVcaObjects call; it never changes a model itself.
//
//   PelmarVcaView view;                 // built by the controller, without a parent
//   view.setVcaObjects(&controller);
//   view.setRuleSets(&controller);
//   view.init(false);                   // setup mode: the camera's settings are shown
//   view.readLine(line);                // the controller copies the widgets into its records
//
// UI thread only. The view owns its form, its settings view and its preview panel.
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <memory>
#include <string>

class IVcaObjects;
class IVcaRuleSets;
class QComboBox;
class QEvent;
class TfoViewerPanelVca;
class Ui_PelmarVcaView;
class VcaSettingsView;

namespace vms_common::kova_core {
class PelmarVcaModel;
class PelmarVcaSettings;
struct PelmarVcaIgnoreLine;
struct PelmarVcaLeftObjectZone;
struct PelmarVcaLine;
struct PelmarVcaZone;
}  // namespace vms_common::kova_core

class PelmarVcaView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit PelmarVcaView(QWidget* parent = nullptr);
    // Leaves the models before the settings view and the panel go.
    ~PelmarVcaView() override;
    PelmarVcaView(const PelmarVcaView&) = delete;
    PelmarVcaView& operator=(const PelmarVcaView&) = delete;

    // Not owned. Registers with the rule-set model, then the settings model; binds the settings view and the
    // preview panel to the controller.
    void setVcaObjects(IVcaObjects* objects);
    void setRuleSets(IVcaRuleSets* ruleSets);
    // Collapses the advanced parameters, hides the settings areas until a rule set arrives, fills the fixed
    // combo boxes, attaches the preview panel and its status callback, and shows the camera's settings
    // except in search mode.
    void init(bool searchMode);

    // ---- Readers of the controller: widget values into the record, nothing else changed
    void readRuleSetParameters(vms_common::kova_core::PelmarVcaModel& ruleSet) const;
    void readLine(vms_common::kova_core::PelmarVcaLine& line) const;
    void readZone(vms_common::kova_core::PelmarVcaZone& zone) const;
    void readLeftObjectZone(vms_common::kova_core::PelmarVcaLeftObjectZone& zone) const;
    void readIgnoreLine(vms_common::kova_core::PelmarVcaIgnoreLine& line) const;
    void readSettings(vms_common::kova_core::PelmarVcaSettings& settings) const;

    // The preview panel's video status ("NoVideo", "ConnectionLost", "ServerConnectionLost" mean no video).
    void handleVideoStatus(const std::string& status);

    void update(const GenericModel* model) override;
    using GenericView::update;

    TfoViewerPanelVca* previewPanel() const { return panel_; }
    VcaSettingsView& settingsView() { return *settingsView_; }
    Ui_PelmarVcaView& form() { return *form_; }
    bool videoOk() const { return videoOk_; }

private slots:
    void on_pbDelete_clicked();
    void on_pbAdd_clicked();
    void on_pbIgnoreLine_clicked();
    void on_leEventText_textChanged(const QString& text);
    void on_cbTriggerMode_activated(int index);
    void on_cbTriggerPoint_activated(int index);
    void on_sbMinObjectSize_valueChanged(int value);
    void on_sbMaxObjectSize_valueChanged(int value);
    void on_dsbDetectDelay_valueChanged(double value);
    void on_dsbIgnoreLineIgnoreTime_valueChanged(double value);
    void on_cbIgnoreLineType_activated(int index);
    void on_sbMaxEventDuration_valueChanged(int value);
    void on_cbRuleTriggerOrder_activated(const QString& text);
    void on_dsbObjectLifeTime_valueChanged(double value);
    void on_dsbGlueTime_valueChanged(double value);
    void on_pbPerspective_clicked();
    void on_pbMinObjectSize_clicked();
    void on_pbMaxObjectSize_clicked();
    void on_pbVCALines_clicked();
    void on_pbVCAZones_clicked();
    void on_pbVCALeftObject_clicked();
    void on_hideAdvanced_clicked();
    void on_showAdvanced_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillFixedCombos();
    void fillTriggerModes();
    void showRuleSet(const vms_common::kova_core::PelmarVcaModel& ruleSet);
    void showRuleSetType(const std::string& type);
    void showSelectionKind(const std::string& kind);
    void showSelectedShape(const vms_common::kova_core::PelmarVcaModel& ruleSet);
    void updateAddButtons(const vms_common::kova_core::PelmarVcaModel& ruleSet);
    void applyEnablingRule();
    void updateSelected();
    void applyParameters();

    std::unique_ptr<Ui_PelmarVcaView> form_;
    std::unique_ptr<VcaSettingsView> settingsView_;
    TfoViewerPanelVca* panel_ = nullptr;  // Owned until init attaches it, then by the form's panel frame.
    IVcaObjects* objects_ = nullptr;  // Not owned.
    bool vcaEnabled_ = false;
    bool hasRuleSet_ = false;
    bool videoOk_ = false;
};
