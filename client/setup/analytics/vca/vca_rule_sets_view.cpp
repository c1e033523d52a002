/*
 * Keeps the rule-set combo and its buttons in step with two observed models and passes the
 * operator's actions on to the IVcaRuleSets pointer. Data arrives through update, which either
 * remembers the active file name and the enabled flag or refills the combo, and then recomputes
 * the state of the buttons. Actions leave through the on_ slots, which setupUi connects by name,
 * so a slot and its widget have to be renamed together. Without an IVcaRuleSets the slots that
 * need it do nothing.
 */
#include "client/setup/analytics/vca/vca_rule_sets_view.h"

#include "client/setup/analytics/vca/vca_rule_set_combo.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/model/environment/client_environment.h"

#include "ui_vca_rule_sets_view.h"

#include <QEvent>
#include <QSignalBlocker>

namespace {

using RuleSetsViewList = ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>;

bool ruleSetsViewInSetupMode()
{
    return vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
}

}  // namespace

RuleSetsView::RuleSetsView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_RuleSetsView>())
{
    form_->setupUi(this);
    form_->warning->hide();
}

RuleSetsView::~RuleSetsView() = default;

void observeVcaModels(IVcaObjects& objects, GenericView& view)
{
    for (GenericModel* model : {objects.objectsModel(), objects.settingsModel()}) {
        if (model != nullptr) {
            model->addView(&view);
        }
    }
}

void RuleSetsView::bindObjects(IVcaObjects* objects)
{
    if (objects != nullptr) {
        observeVcaModels(*objects, *this);
    }
}

void RuleSetsView::setRuleSets(IVcaRuleSets* ruleSets)
{
    ruleSets_ = ruleSets;
}

void RuleSetsView::update(const GenericModel* model)
{
    // Settings leave the combo's entries alone; they only change what the button rule compares the
    // selection with.
    if (const auto* settings = dynamic_cast<const vms_common::kova_core::PelmarVcaSettings*>(model)) {
        activeFileName_ = settings->activeRuleSet;
        vcaEnabled_ = settings->enabled;
        applyButtonRule();
        return;
    }
    const auto* list = dynamic_cast<const RuleSetsViewList*>(model);
    if (list == nullptr) {
        return;
    }
    QComboBox* combo = form_->cbRuleSet;
    {
        // Clearing and adding entries changes the current index. Unblocked, each such change would
        // reach selectRuleSet and overwrite the model's choice during a mere refill.
        QSignalBlocker blocker(combo);
        fillRuleSetCombo(combo, *list);
        // The sign is tested before the cast, since -1 as size_t would be a huge number. With two
        // items, current 1 counts and current 2 does not.
        const bool hasCurrent = list->current >= 0 && size_t(list->current) < list->items.size();
        if (!hasCurrent && !list->items.empty()) {
            // The first entry becomes the model's choice through the selection slot, so it runs unblocked.
            combo->setCurrentIndex(-1);
            // Filling already made some row current. The step to -1 above makes the move to row 0
            // a real change, so the signal is emitted and the slot reports that file name.
            blocker.unblock();
            combo->setCurrentIndex(0);
            blocker.reblock();
        } else {
            // The model's index counts unsorted items, so it is translated to a combo row by file
            // name.
            combo->setCurrentIndex(hasCurrent ? ruleSetComboIndex(combo, list->items[size_t(list->current)].fileName)
                                              : -1);
        }
    }
    applyButtonRule();
}

std::string RuleSetsView::selectedFileName() const
{
    // With no current entry the data is an invalid QVariant, which ends up as an empty string;
    // applyButtonRule reads that as nothing selected.
    return form_->cbRuleSet->currentData().toString().toStdString();
}

void RuleSetsView::applyButtonRule()
{
    const std::string selected = selectedFileName();
    const bool setupMode = ruleSetsViewInSetupMode();
    setEnabled(videoOk && vcaEnabled_);
    form_->cbRuleSet->setEnabled(!selected.empty());
    form_->btCopy->setEnabled(!selected.empty());
    form_->btRename->setEnabled(!selected.empty());
    // With "a" selected and "b" active, delete and fine-tune are enabled; once "a" is active too,
    // both go off.
    const bool notActive = !selected.empty() && selected != activeFileName_;
    form_->btDelete->setEnabled(notActive);
    form_->btFineTune->setEnabled(notActive);
    form_->btFineTune->setVisible(!setupMode);
    form_->warning->setVisible(!setupMode && selected == activeFileName_);
}

void RuleSetsView::on_btAdd_clicked()
{
    // The order of the conditions matters: the save runs only after addRuleSet returned true, and
    // not in setup mode.
    if (ruleSets_ != nullptr && ruleSets_->addRuleSet() && !ruleSetsViewInSetupMode()) {
        ruleSets_->saveRuleSets();
    }
}

void RuleSetsView::on_btDelete_clicked()
{
    // A deletion reaches the camera at once, in setup mode too.
    if (ruleSets_ != nullptr && ruleSets_->deleteRuleSet()) {
        ruleSets_->saveRuleSets();
    }
}

void RuleSetsView::on_btCopy_clicked()
{
    if (ruleSets_ != nullptr && ruleSets_->copyRuleSet() && !ruleSetsViewInSetupMode()) {
        ruleSets_->saveRuleSets();
    }
}

void RuleSetsView::on_btRename_clicked()
{
    if (ruleSets_ != nullptr && ruleSets_->renameRuleSet() && !ruleSetsViewInSetupMode()) {
        ruleSets_->saveRuleSets();
    }
}

void RuleSetsView::on_cbRuleSet_currentIndexChanged(int)
{
    if (ruleSets_ != nullptr) {
        ruleSets_->selectRuleSet(selectedFileName());
    }
}

void RuleSetsView::on_btFineTune_clicked()
{
    if (editCallback) {
        editCallback();
    }
}

void RuleSetsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
