// The object-counting page of the camera setup: the tools to add counting zones and lines, remove and copy
// them on the left, the camera's live picture with the counters drawn over it in the middle (a
// TfoViewerPanelVca), and on the right the enable switch, the counting module's settings and the
// properties of the selected counter. It observes the controller's rule-set and DorskSettings models and
// turns every widget change into one IVcaObjects call; it never changes a model itself.
//
//   DorskView view;                        // built by the controller, without a parent
//   view.setController(&controller);
//   view.init(false);                      // the panel goes into the form
//   view.collectCounter(counter);          // the controller copies the widgets into its record
//
// UI thread only. The view owns its form and, until init attaches it, its preview panel.
#pragma once

#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_rule_set.h"

#include <QWidget>

#include <memory>
#include <string>

class IVcaObjects;
class QEvent;
class TfoViewerPanelVca;
class Ui_DorskView;

namespace vms_common::kova_core {
class DorskSettings;
class PelmarVcaModel;
struct VcaCounter;
}  // namespace vms_common::kova_core

class DorskView : public QWidget, public GenericView {
    Q_OBJECT

public:
    // Most counters a rule set holds from this page.
    static constexpr size_t kMaxCounters = vms_common::kova_core::PelmarVcaModel::kMaxCounters;

    explicit DorskView(QWidget* parent = nullptr);
    // Leaves the models first; a panel never attached goes with the view.
    ~DorskView() override;
    DorskView(const DorskView&) = delete;
    DorskView& operator=(const DorskView&) = delete;

    // Not owned (null unbinds). Observes its objects and object-settings models and hands it to the panel.
    void setController(IVcaObjects* controller);
    // Disables the tools and the settings frames, fills the trigger points, puts the preview into the form
    // and follows its video status. The flag has no effect.
    void init(bool flag);
    void setDorskSupported(bool supported) { dorskSupported = supported; }

    void collectCounter(vms_common::kova_core::VcaCounter& counter) const;
    void collectSettings(vms_common::kova_core::DorskSettings& settings) const;
    // "ConnectionLost", "ServerConnectionLost" and "NoVideo" mean no video.
    void onVideoStatus(const std::string& status);

    void update(const GenericModel* model) override;
    using GenericView::update;

    TfoViewerPanelVca* previewPanel() const { return panel_; }
    Ui_DorskView& form() { return *form_; }

    std::string activeRuleSet;
    bool hasSelection = false;
    bool videoAvailable = false;
    // The recording server supports object counting.
    bool dorskSupported = false;
    // The class keys of the counter being edited, joined by ";".
    std::string objectTypes;

private slots:
    void on_pbAdd_clicked();
    void on_pbAddLine_clicked();
    void on_pbDelete_clicked();
    void on_pbCopy_clicked();
    void on_cbEnabled_clicked(bool checked);
    void on_sbAlgorithmFramerate_valueChanged(int value);
    void on_showDetectedObjects_clicked();
    void on_showAlarms_clicked();
    void on_sbThreshold_valueChanged(int value);
    void on_leEventText_textChanged(const QString& text);
    void on_cbTriggerPoint_activated(int index);
    void on_cbTriggerDirection_activated(int index);
    void on_sbMinObjectCount_valueChanged(int value);
    void on_dsbDetectDelay_valueChanged(double value);
    void on_dsbGlueTime_valueChanged(double value);
    void on_sbMaxEventDuration_valueChanged(int value);
    void on_cbTriggerMode_currentIndexChanged(int index);
    void on_pbObjectType_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillCounterCombos(const vms_common::kova_core::PelmarVcaModel& ruleSet);
    void fillTriggerPoints();
    void showCounter(const vms_common::kova_core::VcaCounter& counter);
    void updateModeWidgets(int index);
    void updateEnabledState();
    void updateToolbarButtons(const vms_common::kova_core::PelmarVcaModel& ruleSet);
    void applySettings();
    void updateSelected();

    std::unique_ptr<Ui_DorskView> form_;
    TfoViewerPanelVca* panel_ = nullptr;  // Owned until init attaches it, then by the form's panel frame.
    IVcaObjects* controller_ = nullptr;  // Not owned.
};
