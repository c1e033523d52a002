/*
 * Shows the analytics settings in widgets and gives them back as a settings record when asked. A
 * settings notification writes the widgets, a rule-set notification refills the combo of the
 * active rule set, and both end in the enabling rule. An operator's change goes the other way:
 * storeSettings only calls applySettings, and the values are collected separately by readSettings.
 * The remembered active file name links the two models, so they may report in either order.
 */
#include "client/setup/analytics/vca/vca_settings_view.h"

#include "client/setup/analytics/vca/vca_rule_set_combo.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

#include "ui_vca_settings_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

VcaSettingsView::VcaSettingsView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_VcaSettingsView>())
{
    form_->setupUi(this);
    // valueChanged is emitted for changes made by code as well, so update has to block the spin
    // box while it writes the value.
    connect(form_->sbAlgorithmFramerate, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int) { storeSettings(); });
}

VcaSettingsView::~VcaSettingsView() = default;

RuleSetsView* VcaSettingsView::ruleSetsView() const
{
    return form_->ruleSetsView;
}

void VcaSettingsView::bindObjects(IVcaObjects* objects)
{
    if (objects == nullptr) {
        return;
    }
    // This view registers ahead of the embedded list, in both models.
    observeVcaModels(*objects, *this);
    form_->ruleSetsView->bindObjects(objects);
}

void VcaSettingsView::setRuleSets(IVcaRuleSets* ruleSets)
{
    ruleSets_ = ruleSets;
    form_->ruleSetsView->setRuleSets(ruleSets);
}

void VcaSettingsView::setVideoOk(bool ok)
{
    videoOk_ = ok;
    form_->ruleSetsView->videoOk = ok;
    applyEnablingRule();
}

QString VcaSettingsView::edgeText() const
{
    return QCoreApplication::translate("VcaSettingsView", "Edge-based");
}

QString VcaSettingsView::serverText() const
{
    return QCoreApplication::translate("VcaSettingsView", "Advanced Server-based");
}

void VcaSettingsView::readSettings(vms_common::kova_core::PelmarVcaSettings& settings) const
{
    settings.activeRuleSet = form_->cbActiveRuleSet->currentData().toString().toStdString();
    settings.enabled = form_->cbEnabled->isChecked();
    // The flag has no input widget and is recovered from the shown text. The comparison uses the
    // current language, so the text must be rewritten whenever the language changes.
    settings.edgeVcaEnabled = form_->leQuiroType->text() == edgeText();
    settings.showDetectedObjects = form_->showDetectedObjects->isChecked();
    settings.showAlarms = form_->showAlarms->isChecked();
    settings.framerateFactor = form_->sbAlgorithmFramerate->value();
}

void VcaSettingsView::selectActiveEntry()
{
    QComboBox* combo = form_->cbActiveRuleSet;
    // If the active file is not listed, the first row is shown, or none in an empty combo. Under
    // blocked signals the remembered name survives that: settings naming "b" may arrive before the
    // list, and "b" is selected once the list holds it.
    const int index = ruleSetComboIndex(combo, activeFileName_);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

void VcaSettingsView::update(const GenericModel* model)
{
    if (const auto* settings = dynamic_cast<const vms_common::kova_core::PelmarVcaSettings*>(model)) {
        if (settings->activeRuleSet != activeFileName_) {
            activeFileName_ = settings->activeRuleSet;
            QSignalBlocker blocker(form_->cbActiveRuleSet);
            selectActiveEntry();
        }
        settingsSeen_ = true;
        edgeShown_ = settings->edgeVcaEnabled;
        form_->leQuiroType->setText(edgeShown_ ? edgeText() : serverText());
        // setChecked does not emit clicked, so these three boxes need no blocker to keep from
        // storing.
        form_->cbEnabled->setChecked(settings->enabled);
        form_->showDetectedObjects->setChecked(settings->showDetectedObjects);
        form_->showAlarms->setChecked(settings->showAlarms);
        {
            QSignalBlocker blocker(form_->sbAlgorithmFramerate);
            form_->sbAlgorithmFramerate->setValue(settings->framerateFactor);
        }
        applyEnablingRule();
        return;
    }
    const auto* list = dynamic_cast<const ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>*>(model);
    if (list == nullptr) {
        return;
    }
    {
        // Unblocked, the first entry added would become current and its file name would replace
        // activeFileName_ before selectActiveEntry could look for the right one.
        QSignalBlocker blocker(form_->cbActiveRuleSet);
        fillRuleSetCombo(form_->cbActiveRuleSet, *list);
        selectActiveEntry();
    }
    applyEnablingRule();
}

void VcaSettingsView::applyEnablingRule()
{
    form_->cbEnabled->setEnabled(videoOk_);
    form_->cbActiveRuleSet->setEnabled(videoOk_ && form_->cbActiveRuleSet->count() > 0);
    // Follows the check box alone, whether or not there is video.
    form_->wiSettings->setEnabled(form_->cbEnabled->isChecked());
}

void VcaSettingsView::storeSettings()
{
    if (ruleSets_ != nullptr) {
        ruleSets_->applySettings();
    }
}

void VcaSettingsView::on_cbEnabled_clicked(bool)
{
    storeSettings();
}

void VcaSettingsView::on_showDetectedObjects_clicked(bool)
{
    storeSettings();
}

void VcaSettingsView::on_showAlarms_clicked(bool)
{
    storeSettings();
}

void VcaSettingsView::on_cbActiveRuleSet_activated(const QString&)
{
    // activated comes only from the operator, and also when the same entry is picked again; a
    // selection made by code does not store.
    storeSettings();
}

void VcaSettingsView::on_cbActiveRuleSet_currentIndexChanged(const QString&)
{
    // Keeps the remembered name equal to the operator's choice, so a later refill of the list
    // selects it again.
    activeFileName_ = form_->cbActiveRuleSet->currentData().toString().toStdString();
}

void VcaSettingsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        // The form empties the classifier text; the translated text comes back from the last settings.
        if (settingsSeen_) {
            form_->leQuiroType->setText(edgeShown_ ? edgeText() : serverText());
        }
    }
    QWidget::changeEvent(event);
}
