// The camera's analytics settings in the editor: analysis on or off, where it runs (shown, not chosen), the
// algorithm's frame-rate factor, the active rule set and what the camera draws, with the rule-set list below.
// Each change the operator makes is stored at once through IVcaRuleSets::applySettings; a programmatic
// change of a widget stores nothing.
//
//   VcaSettingsView settings;
//   settings.setRuleSets(&controller);
//   settings.bindObjects(&controller);
//   settings.setVideoOk(true);
//
// UI thread only; must leave the models' observer lists before it is destroyed.
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <memory>
#include <string>

class IVcaObjects;
class IVcaRuleSets;
class QEvent;
class RuleSetsView;
class Ui_VcaSettingsView;

namespace vms_common::kova_core {
class PelmarVcaSettings;
}

class VcaSettingsView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit VcaSettingsView(QWidget* parent = nullptr);
    ~VcaSettingsView() override;
    VcaSettingsView(const VcaSettingsView&) = delete;
    VcaSettingsView& operator=(const VcaSettingsView&) = delete;

    // Registers with the rule-set model, then the settings model, then binds the rule-set list.
    void bindObjects(IVcaObjects* objects);
    // Not owned; also handed to the rule-set list.
    void setRuleSets(IVcaRuleSets* ruleSets);
    // Whether the preview shows video; the rule-set list takes it at its next update.
    void setVideoOk(bool ok);
    // The widgets' values into the settings record.
    void readSettings(vms_common::kova_core::PelmarVcaSettings& settings) const;

    void update(const GenericModel* model) override;
    using GenericView::update;

    RuleSetsView* ruleSetsView() const;
    Ui_VcaSettingsView& form() { return *form_; }

private slots:
    void on_cbEnabled_clicked(bool checked);
    void on_showDetectedObjects_clicked(bool checked);
    void on_showAlarms_clicked(bool checked);
    void on_cbActiveRuleSet_activated(const QString& text);
    void on_cbActiveRuleSet_currentIndexChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyEnablingRule();
    void selectActiveEntry();
    void storeSettings();
    QString edgeText() const;
    QString serverText() const;

    std::unique_ptr<Ui_VcaSettingsView> form_;
    IVcaRuleSets* ruleSets_ = nullptr;  // Not owned.
    std::string activeFileName_;
    bool videoOk_ = false;
    bool settingsSeen_ = false;
    bool edgeShown_ = false;
};
