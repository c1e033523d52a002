#include "client/setup/analytics/dorsk/dorsk_view.h"

#include "client/setup/analytics/dorsk/dorsk_type_dialog.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/drawing/vca_objects.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

#include "ui_dorsk_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <utility>
#include <vector>

// Q_INIT_RESOURCE must be used outside any namespace: the tool pictures live in the library's resources.
static void dorskViewInitResources()
{
    Q_INIT_RESOURCE(setup_analytics);
}

namespace {

using vms_common::kova_core::DorskSettings;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaCounter;
using DorskViewList = ryx::mvc::Model<PelmarVcaModel>;

// Items as (data, untranslated text) in the context given.
void dorskViewFill(QComboBox* combo, const char* context, const std::vector<std::pair<const char*, const char*>>& items)
{
    combo->clear();
    for (const auto& [data, text] : items) {
        combo->addItem(QCoreApplication::translate(context, text), QString::fromUtf8(data));
    }
}

}  // namespace

DorskView::DorskView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_DorskView>())
{
    dorskViewInitResources();
    panel_ = new TfoViewerPanelVca(nullptr);
    form_->setupUi(this);
}

DorskView::~DorskView()
{
    setController(nullptr);
    if (panel_ != nullptr && panel_->parent() == nullptr) {
        delete panel_;
    }
}

void DorskView::setController(IVcaObjects* controller)
{
    if (controller_ != nullptr) {
        for (GenericModel* model : {controller_->objectsModel(), controller_->objectSettingsModel()}) {
            if (model != nullptr) {
                model->removeView(this);
            }
        }
    }
    controller_ = controller;
    if (controller != nullptr) {
        for (GenericModel* model : {controller->objectsModel(), controller->objectSettingsModel()}) {
            if (model != nullptr) {
                model->addView(this);
            }
        }
    }
    panel_->setVcaObjects(controller);
}

void DorskView::init(bool /*flag*/)
{
    form_->toolbar->setEnabled(false);
    form_->frShapeSettings->setEnabled(false);
    form_->frDorskSettings->setEnabled(false);
    fillTriggerPoints();
    panel_->attachToWidget(form_->wiPanel);
    panel_->statusDisplay().onShownStatusChanged = [this](const std::string& status) { onVideoStatus(status); };
}

void DorskView::fillTriggerPoints()
{
    const QSignalBlocker blocker(form_->cbTriggerPoint);
    dorskViewFill(form_->cbTriggerPoint, "Quiro", {{"center", "Center of gravity"}, {"bottom", "Bottom center"}});
}

void DorskView::fillCounterCombos(const PelmarVcaModel& ruleSet)
{
    const QSignalBlocker modes(form_->cbTriggerMode);
    const QSignalBlocker directions(form_->cbTriggerDirection);
    form_->cbTriggerMode->clear();
    if (ruleSet.selectedIndex < 0 || size_t(ruleSet.selectedIndex) >= ruleSet.counters.size()) {
        return;
    }
    if (ruleSet.counters[size_t(ruleSet.selectedIndex)].shapeType == "Line") {
        dorskViewFill(form_->cbTriggerDirection, "Quiro",
                      {{"any_direction", "Any Direction"},
                       {"pass clockwise", "Pass clockwise"},
                       {"pass counter clockwise", "Pass counter clockwise"},
                       {"touch", "Touch"}});
        dorskViewFill(form_->cbTriggerMode, "Dorsk", {{"tracking", "Tracking"}});
    } else {
        dorskViewFill(form_->cbTriggerDirection, "Quiro",
                      {{"touch", "Touch"}, {"inside", "Inside"}, {"enter", "Enter"}, {"exit", "Exit"}});
        dorskViewFill(form_->cbTriggerMode, "Dorsk",
                      {{"counter", "Threshold"}, {"occupancy", "Occupancy"}, {"tracking", "Tracking"}});
    }
}

void DorskView::showCounter(const VcaCounter& counter)
{
    const QSignalBlocker b1(form_->leEventText), b2(form_->cbTriggerPoint), b3(form_->cbTriggerMode),
        b4(form_->cbTriggerDirection), b5(form_->dsbGlueTime), b6(form_->sbMaxEventDuration),
        b7(form_->sbMinObjectCount), b8(form_->dsbDetectDelay), b9(form_->dsbDetectDelayType);
    form_->leEventText->setText(QString::fromStdString(counter.eventText));
    objectTypes = counter.classes;
    setComboCurrentData(form_->cbTriggerPoint, counter.triggerPoint);
    setComboCurrentData(form_->cbTriggerMode, counter.detectionType);
    setComboCurrentData(form_->cbTriggerDirection, counter.triggerMode);
    form_->dsbGlueTime->setValue(counter.glueTime);
    form_->sbMaxEventDuration->setValue(int(counter.maxEventDuration));
    form_->sbMinObjectCount->setValue(counter.threshold);
    form_->dsbDetectDelay->setValue(counter.thresholdTime);
    form_->dsbDetectDelayType->setCurrentIndex(counter.thresholdTimeUnit);
}

void DorskView::collectCounter(VcaCounter& counter) const
{
    counter.eventText = form_->leEventText->text().toStdString();
    counter.classes = objectTypes;
    counter.detectionType = comboCurrentData(form_->cbTriggerMode);
    counter.triggerPoint = comboCurrentData(form_->cbTriggerPoint);
    counter.triggerMode = comboCurrentData(form_->cbTriggerDirection);
    counter.glueTime = float(form_->dsbGlueTime->value());
    counter.maxEventDuration = float(form_->sbMaxEventDuration->value());
    counter.threshold = form_->sbMinObjectCount->value();
    counter.thresholdTime = float(form_->dsbDetectDelay->value());
    counter.thresholdTimeUnit = form_->dsbDetectDelayType->currentIndex();
}

void DorskView::collectSettings(DorskSettings& settings) const
{
    settings.activeRuleSet = activeRuleSet;
    settings.enabled = form_->cbEnabled->isChecked();
    settings.showDetectedObjects = form_->showDetectedObjects->isChecked();
    settings.showAlarms = form_->showAlarms->isChecked();
    settings.framerateFactor = form_->sbAlgorithmFramerate->value();
    settings.threshold = float(form_->sbThreshold->value());
}

void DorskView::updateModeWidgets(int index)
{
    const bool minimum = index == 0;
    form_->laMinObjectCount->setEnabled(minimum);
    form_->sbMinObjectCount->setEnabled(minimum);
    const bool glue = index == 0 || index == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{form_->laGlueEvents, form_->dsbGlueTime,
                                                      form_->laMaxEventDuration, form_->sbMaxEventDuration}) {
        w->setEnabled(glue);
    }
    const bool delay = index == 0 || index == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{form_->laDetectDelay, form_->dsbDetectDelay, form_->dsbDetectDelayType}) {
        w->setVisible(delay);
    }
    const int modes = form_->cbTriggerMode->count();
    const bool direction = (modes == 1 && index == 0) || (modes != 1 && index == 2);
    form_->laTriggerDirection->setVisible(direction);
    form_->cbTriggerDirection->setVisible(direction);
}

void DorskView::updateEnabledState()
{
    const bool on = form_->cbEnabled->isChecked();
    form_->toolbar->setEnabled(on && videoAvailable);
    form_->frDorskSettings->setEnabled(on && videoAvailable);
    form_->frShapeSettings->setEnabled(on && videoAvailable && hasSelection);
}

void DorskView::updateToolbarButtons(const PelmarVcaModel& ruleSet)
{
    const bool room = ruleSet.counters.size() < kMaxCounters;
    form_->pbAdd->setEnabled(room);
    form_->pbAddLine->setEnabled(room);
    form_->pbCopy->setEnabled(room && !ruleSet.selectedKind.empty());
}

void DorskView::onVideoStatus(const std::string& status)
{
    videoAvailable = status != "ConnectionLost" && status != "ServerConnectionLost" && status != "NoVideo";
    updateEnabledState();
}

void DorskView::update(const GenericModel* model)
{
    if (const auto* settings = dynamic_cast<const DorskSettings*>(model)) {
        activeRuleSet = settings->activeRuleSet;
        const QSignalBlocker b1(form_->cbEnabled), b2(form_->sbAlgorithmFramerate), b3(form_->sbThreshold),
            b4(form_->showDetectedObjects), b5(form_->showAlarms);
        form_->cbEnabled->setChecked(settings->enabled);
        form_->sbAlgorithmFramerate->setValue(settings->framerateFactor);
        form_->sbThreshold->setValue(int(settings->threshold));
        form_->showDetectedObjects->setChecked(settings->showDetectedObjects);
        form_->showAlarms->setChecked(settings->showAlarms);
        updateEnabledState();
        return;
    }
    const auto* list = dynamic_cast<const DorskViewList*>(model);
    if (list == nullptr) {
        return;
    }
    if (list->current < 0 || size_t(list->current) >= list->items.size()) {
        updateEnabledState();
        return;
    }
    const PelmarVcaModel& ruleSet = list->items[size_t(list->current)];
    hasSelection = ruleSet.selectedIndex >= 0;
    if (activeRuleSet.empty()) {
        activeRuleSet = ruleSet.fileName;
    }
    fillCounterCombos(ruleSet);
    if (ruleSet.selectedIndex >= 0 && size_t(ruleSet.selectedIndex) < ruleSet.counters.size()) {
        showCounter(ruleSet.counters[size_t(ruleSet.selectedIndex)]);
    }
    updateToolbarButtons(ruleSet);
    updateModeWidgets(form_->cbTriggerMode->currentIndex());
    updateEnabledState();
}

// ---- Slots

void DorskView::applySettings()
{
    if (controller_ != nullptr) {
        controller_->applyViewSettings();
    }
}

void DorskView::updateSelected()
{
    if (controller_ != nullptr) {
        controller_->updateSelectedObject();
    }
}

void DorskView::on_pbAdd_clicked()
{
    if (controller_ != nullptr) {
        controller_->addNamedObject("Zone");
    }
}

void DorskView::on_pbAddLine_clicked()
{
    if (controller_ != nullptr) {
        controller_->addNamedObject("Line");
    }
}

void DorskView::on_pbDelete_clicked()
{
    if (controller_ != nullptr) {
        controller_->removeSelectedObject();
    }
}

void DorskView::on_pbCopy_clicked()
{
    if (controller_ != nullptr) {
        controller_->duplicateSelectedObject();
    }
}

void DorskView::on_cbEnabled_clicked(bool checked)
{
    if (checked && !dorskSupported) {
        QCustomMessageBox box(QMessageBox::Warning, QString(),
                              QCoreApplication::translate("DorskView", "GPU not supported"), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("dorskMessage"));
        box.exec();
        form_->cbEnabled->setChecked(false);
        return;
    }
    applySettings();
}

void DorskView::on_sbAlgorithmFramerate_valueChanged(int /*value*/)
{
    applySettings();
}

void DorskView::on_showDetectedObjects_clicked()
{
    applySettings();
}

void DorskView::on_showAlarms_clicked()
{
    applySettings();
}

void DorskView::on_sbThreshold_valueChanged(int /*value*/)
{
    applySettings();
}

void DorskView::on_leEventText_textChanged(const QString& /*text*/)
{
    updateSelected();
}

void DorskView::on_cbTriggerPoint_activated(int /*index*/)
{
    updateSelected();
}

void DorskView::on_cbTriggerDirection_activated(int /*index*/)
{
    updateSelected();
}

void DorskView::on_sbMinObjectCount_valueChanged(int /*value*/)
{
    updateSelected();
}

void DorskView::on_dsbDetectDelay_valueChanged(double /*value*/)
{
    updateSelected();
}

void DorskView::on_dsbGlueTime_valueChanged(double /*value*/)
{
    updateSelected();
}

void DorskView::on_sbMaxEventDuration_valueChanged(int /*value*/)
{
    updateSelected();
}

void DorskView::on_cbTriggerMode_currentIndexChanged(int index)
{
    updateModeWidgets(index);
    updateSelected();
}

void DorskView::on_pbObjectType_clicked()
{
    DorskTypeDlg dialog(nullptr);
    dialog.selectTypes(objectTypes);
    if (dialog.exec() == QDialog::Accepted) {
        objectTypes = dialog.selectedTypes();
        updateSelected();
    }
}

void DorskView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        fillTriggerPoints();
    }
    QWidget::changeEvent(event);
}
