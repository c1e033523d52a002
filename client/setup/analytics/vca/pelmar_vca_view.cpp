/*
 * Carries values both ways between the editor's widgets and the models. A model change arrives in
 * update, which refills the widgets without setting off the edit slots; a user's change arrives in
 * a slot, which makes one call on objects_, and the read methods copy the widgets into whatever
 * record they are handed. Model updates and the panel's video status each set their own flags
 * (vcaEnabled_, hasRuleSet_, videoOk_), and applyEnablingRule combines them. Call setVcaObjects
 * before edits are expected, and again with null while the bound objects are still alive.
 */
#include "client/setup/analytics/vca/pelmar_vca_view.h"

#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/setup/analytics/vca/vca_settings_view.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/drawing/vca_objects.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

#include "ui_pelmar_vca_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QSignalBlocker>

#include <utility>
#include <vector>

// Q_INIT_RESOURCE must be used outside any namespace: the tool pictures live in the library's resources.
static void pelmarVcaViewInitResources()
{
    // When a library is linked statically, the linker can leave out its resource registration;
    // this call forces it. Repeating it for a second view does no harm.
    Q_INIT_RESOURCE(setup_analytics);
}

namespace {

using vms_common::kova_core::PelmarVcaModel;
using PelmarVcaViewList = ryx::mvc::Model<PelmarVcaModel>;

// Most shapes of one kind a rule set holds, and most ignore lines.
constexpr size_t kPelmarVcaViewShapeLimit = PelmarVcaModel::kMaxShapesOfAKind;
constexpr size_t kPelmarVcaViewIgnoreLimit = 2;

// Uses the translation context of the class, the one its form is translated under, because a free
// function has no tr() of its own.
QString pelmarVcaViewTr(const char* text)
{
    return QCoreApplication::translate("PelmarVcaView", text);
}

// Items as (data, untranslated text).
void pelmarVcaViewFill(QComboBox* combo, const std::vector<std::pair<const char*, const char*>>& items)
{
    // Clearing and adding items moves the current index, which would emit change signals. The
    // earlier choice is lost, so a caller that wants to keep it has to read the item data first
    // and select it again afterwards, as changeEvent does.
    QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& [data, text] : items) {
        combo->addItem(pelmarVcaViewTr(text), QString::fromUtf8(data));
    }
}

bool pelmarVcaViewIsOneOf(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text == word) {
            return true;
        }
    }
    return false;
}

// Can be null; update takes that to mean that no rule set is current.
const PelmarVcaModel* pelmarVcaViewCurrent(const PelmarVcaViewList& list)
{
    return list.currentItem();
}

}  // namespace

PelmarVcaView::PelmarVcaView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_PelmarVcaView>()), settingsView_(std::make_unique<VcaSettingsView>())
{
    // Comes before setupUi so that the pictures are registered when the form loads them.
    pelmarVcaViewInitResources();
    panel_ = new TfoViewerPanelVca(nullptr);
    form_->setupUi(this);
}

PelmarVcaView::~PelmarVcaView()
{
    setVcaObjects(nullptr);
    // After init the panel has a Qt parent that deletes it along with the other child widgets, so
    // a delete here as well would be a double one.
    if (panel_ != nullptr && panel_->parent() == nullptr) {
        delete panel_;
    }
}

// Leaves the old objects completely before taking the new ones, so it can be called repeatedly.
// The old objects must still exist at that moment, because they are asked for their models.
void PelmarVcaView::setVcaObjects(IVcaObjects* objects)
{
    if (objects_ != nullptr) {
        for (GenericModel* model : {objects_->objectsModel(), objects_->settingsModel()}) {
            if (model != nullptr) {
                // The three views are taken off both models, whichever of the two each was
                // registered with.
                model->removeView(this);
                model->removeView(settingsView_.get());
                model->removeView(settingsView_->ruleSetsView());
            }
        }
    }
    objects_ = objects;
    if (objects != nullptr) {
        observeVcaModels(*objects, *this);
        settingsView_->bindObjects(objects);
    }
    panel_->setVcaObjects(objects);
}

void PelmarVcaView::setRuleSets(IVcaRuleSets* ruleSets)
{
    settingsView_->setRuleSets(ruleSets);
}

void PelmarVcaView::init(bool searchMode)
{
    form_->hideAdvanced->hide();
    form_->frAdvanced->hide();
    form_->toolbar->setEnabled(false);
    form_->settingsTop->hide();
    form_->settingsBottom->hide();
    fillFixedCombos();
    panel_->attachToWidget(form_->wiPanel);
    // videoOk_ starts false, so the tools stay disabled until the panel reports a status that
    // counts as video.
    panel_->statusDisplay().onShownStatusChanged = [this](const std::string& status) { handleVideoStatus(status); };
    // The layout gives the settings view a Qt parent, yet the unique_ptr remains its owner:
    // members are destroyed before the QWidget base deletes its children, and a deleted child
    // leaves its parent's list, so it is deleted once.
    form_->frEnableSettings->layout()->addWidget(settingsView_.get());
    // Search mode only hides the frame; the settings view is still in place, and readSettings
    // still reads from it.
    form_->frEnableSettings->setVisible(!searchMode);
}

// The first word of a pair is the item data that the readers store in the records; only the second
// is translated. "Bottom center" is therefore stored as "bottom" in every language.
void PelmarVcaView::fillFixedCombos()
{
    pelmarVcaViewFill(form_->cbTriggerPoint, {{"center", "Center of gravity"}, {"bottom", "Bottom center"}});
    pelmarVcaViewFill(form_->cbIgnoreLineType, {{"touch", "Touch"}, {"cover", "Completely cover"}});
    pelmarVcaViewFill(form_->cbRuleTriggerOrder, {{"disabled", "No order"},
                                                  {"forward", "Forward (1,2..)"},
                                                  {"reverse", "Reverse (4,3..)"},
                                                  {"both", "Forward or Reverse"},
                                                  {"all", "Any order"}});
}

// The list depends on which kind tab is checked, so the tab has to be set first. Only "touch" is
// in both lists; it comes first and is therefore what a refill leaves selected until a mode is
// chosen again.
void PelmarVcaView::fillTriggerModes()
{
    if (form_->pbVCALines->isChecked()) {
        pelmarVcaViewFill(form_->cbTriggerMode, {{"touch", "Touch"},
                                                 {"pass clockwise", "Pass clockwise"},
                                                 {"pass counter clockwise", "Pass counter clockwise"},
                                                 {"both", "Pass in any direction"}});
    } else {
        pelmarVcaViewFill(form_->cbTriggerMode, {{"touch", "Touch"},
                                                 {"inside", "Inside"},
                                                 {"tpinside", "TP Inside"},
                                                 {"enter", "Enter"},
                                                 {"exit", "Exit"}});
    }
}

// ---- Readers

void PelmarVcaView::readRuleSetParameters(PelmarVcaModel& ruleSet) const
{
    ruleSet.glueTime = float(form_->dsbGlueTime->value());
    ruleSet.objectLifeMin = float(form_->dsbObjectLifeTime->value());
    ruleSet.maxEventDuration = form_->sbMaxEventDuration->value();
    ruleSet.setTriggerType(comboCurrentData(form_->cbRuleTriggerOrder));
}

// Lines and zones share these widgets, which hold what showSelectedShape last put there, so the
// caller must choose the reader that fits the selected kind. A line takes no detect delay.
void PelmarVcaView::readLine(vms_common::kova_core::PelmarVcaLine& line) const
{
    line.shapeTrigger = comboCurrentData(form_->cbTriggerMode);
    line.triggerPoint = comboCurrentData(form_->cbTriggerPoint);
    line.eventText = form_->leEventText->text().toStdString();
    line.minArea = form_->sbMinObjectSize->value();
    line.maxArea = form_->sbMaxObjectSize->value();
}

void PelmarVcaView::readZone(vms_common::kova_core::PelmarVcaZone& zone) const
{
    zone.shapeTime = float(form_->dsbDetectDelay->value());
    zone.shapeTrigger = comboCurrentData(form_->cbTriggerMode);
    zone.triggerPoint = comboCurrentData(form_->cbTriggerPoint);
    zone.eventText = form_->leEventText->text().toStdString();
    zone.minArea = form_->sbMinObjectSize->value();
    zone.maxArea = form_->sbMaxObjectSize->value();
}

// Reads the same widgets as readZone except the trigger mode, which showSelectionKind hides for
// this kind.
void PelmarVcaView::readLeftObjectZone(vms_common::kova_core::PelmarVcaLeftObjectZone& zone) const
{
    zone.shapeTime = float(form_->dsbDetectDelay->value());
    zone.triggerPoint = comboCurrentData(form_->cbTriggerPoint);
    zone.eventText = form_->leEventText->text().toStdString();
    zone.minArea = form_->sbMinObjectSize->value();
    zone.maxArea = form_->sbMaxObjectSize->value();
}

void PelmarVcaView::readIgnoreLine(vms_common::kova_core::PelmarVcaIgnoreLine& line) const
{
    line.ignoreTime = float(form_->dsbIgnoreLineIgnoreTime->value());
    line.triggerMode = comboCurrentData(form_->cbIgnoreLineType);
}

void PelmarVcaView::readSettings(vms_common::kova_core::PelmarVcaSettings& settings) const
{
    settingsView_->readSettings(settings);
}

// ---- Updates from the models

void PelmarVcaView::update(const GenericModel* model)
{
    // Both models report through this one method and are told apart by their dynamic type. Of the
    // settings, only the enabled switch matters to this class.
    if (const auto* settings = dynamic_cast<const vms_common::kova_core::PelmarVcaSettings*>(model)) {
        vcaEnabled_ = settings->enabled;
        applyEnablingRule();
        return;
    }
    const auto* list = dynamic_cast<const PelmarVcaViewList*>(model);
    if (list == nullptr) {
        return;
    }
    const PelmarVcaModel* ruleSet = pelmarVcaViewCurrent(*list);
    // Set before showRuleSet, because showRuleSetType reads it: with the old false, settingsTop
    // would stay hidden when the first rule set arrives.
    hasRuleSet_ = ruleSet != nullptr;
    if (ruleSet != nullptr) {
        showRuleSet(*ruleSet);
    }
    applyEnablingRule();
}

void PelmarVcaView::showRuleSet(const PelmarVcaModel& ruleSet)
{
    // setChecked does not emit clicked, the signal the toggle slots listen to, so these three need
    // no blocker.
    form_->pbPerspective->setChecked(ruleSet.perspectiveEnabled);
    form_->pbMinObjectSize->setChecked(ruleSet.minObjectEnabled);
    form_->pbMaxObjectSize->setChecked(ruleSet.maxObjectEnabled);
    {
        // Without the blockers the first setValue would call applyViewSettings while the remaining
        // widgets still hold the previous rule set's values.
        const QSignalBlocker glue(form_->dsbGlueTime);
        const QSignalBlocker duration(form_->sbMaxEventDuration);
        const QSignalBlocker life(form_->dsbObjectLifeTime);
        const QSignalBlocker order(form_->cbRuleTriggerOrder);
        // A stored 0.1 comes back from float as about 0.100000001; the spin box rounds it to its
        // own number of decimals.
        form_->dsbGlueTime->setValue(ruleSet.glueTime);
        form_->sbMaxEventDuration->setValue(ruleSet.maxEventDuration);
        form_->dsbObjectLifeTime->setValue(ruleSet.objectLifeMin);
        setComboCurrentData(form_->cbRuleTriggerOrder, ruleSet.triggerType);
    }
    // These calls depend on their order: the type checks the kind tab, the kind fills the trigger
    // modes by that tab, and the shape then picks its mode from that list. Picked earlier, the
    // mode would be lost in the refill.
    showRuleSetType(ruleSet.ruleSetType);
    showSelectionKind(ruleSet.selectedKind);
    showSelectedShape(ruleSet);
    updateAddButtons(ruleSet);
}

void PelmarVcaView::showRuleSetType(const std::string& type)
{
    form_->pbIgnoreLine->setVisible(!pelmarVcaViewIsOneOf(type, {"multizone", "leftobject"}));
    form_->wiDetectDelay->setVisible(pelmarVcaViewIsOneOf(type, {"zone", "multizone", "leftobject"}));
    form_->wiTriggerOrder->setVisible(pelmarVcaViewIsOneOf(type, {"line", "multiline", "zone", "multizone"}));
    if (pelmarVcaViewIsOneOf(type, {"line", "multiline"})) {
        form_->pbVCALines->setChecked(true);
    } else if (pelmarVcaViewIsOneOf(type, {"zone", "multizone"})) {
        form_->pbVCAZones->setChecked(true);
    } else {
        // Any type not named above ends here, an empty one included, not just "leftobject".
        form_->pbVCALeftObject->setChecked(true);
    }
    setStyleProperty(form_->pbAdd, "vcaType", QString::fromStdString(type));
    form_->settingsTop->setVisible(hasRuleSet_);
}

void PelmarVcaView::showSelectionKind(const std::string& kind)
{
    fillTriggerModes();
    // Hidden for the "multi" kinds, but showSelectedShape still sets the mode for them, because
    // readLine and readZone copy it whether it is visible or not.
    form_->wiTriggerMode->setVisible(pelmarVcaViewIsOneOf(kind, {"line", "zone"}));
    form_->wiProperties->setVisible(
        pelmarVcaViewIsOneOf(kind, {"line", "multiline", "zone", "multizone", "leftobject"}));
    form_->wiIgnoreLineProperties->setVisible(kind == "ignore");
    // The perspective and the two size marks can be selected but not deleted, and they have no
    // properties here. An empty kind means no selection; any other kind counts as a shape.
    const bool shape = !kind.empty() && !pelmarVcaViewIsOneOf(kind, {"perspective", "minobject", "maxobject"});
    form_->settingsBottom->setVisible(shape);
    form_->pbDelete->setEnabled(shape);
}

void PelmarVcaView::showSelectedShape(const PelmarVcaModel& ruleSet)
{
    const int32_t index = ruleSet.selectedIndex;
    if (index < 0) {
        return;
    }
    // Converted only after the sign test, as -1 would turn into a huge number. The size checks
    // below cover the other end: with two lines, index 2 fills nothing.
    const size_t at = size_t(index);
    const std::string& kind = ruleSet.selectedKind;
    // The blockers last to the end of the method. Without them, setting the minimum area would at
    // once request an update of the selected shape from half-filled widgets: its own area, but the
    // event text of the shape shown before.
    const QSignalBlocker minArea(form_->sbMinObjectSize);
    const QSignalBlocker maxArea(form_->sbMaxObjectSize);
    const QSignalBlocker mode(form_->cbTriggerMode);
    const QSignalBlocker point(form_->cbTriggerPoint);
    const QSignalBlocker text(form_->leEventText);
    const QSignalBlocker delay(form_->dsbDetectDelay);
    const QSignalBlocker ignoreTime(form_->dsbIgnoreLineIgnoreTime);
    const QSignalBlocker ignoreType(form_->cbIgnoreLineType);
    // Generic because lines, zones and left-object zones are separate types that share these four
    // fields.
    auto showCommon = [&](const auto& shape) {
        form_->sbMinObjectSize->setValue(shape.minArea);
        form_->sbMaxObjectSize->setValue(shape.maxArea);
        setComboCurrentData(form_->cbTriggerPoint, shape.triggerPoint);
        form_->leEventText->setText(QString::fromStdString(shape.eventText));
    };
    if (pelmarVcaViewIsOneOf(kind, {"line", "multiline"}) && at < ruleSet.lines.size()) {
        showCommon(ruleSet.lines[at]);
        setComboCurrentData(form_->cbTriggerMode, ruleSet.lines[at].shapeTrigger);
    } else if (pelmarVcaViewIsOneOf(kind, {"zone", "multizone"}) && at < ruleSet.zones.size()) {
        showCommon(ruleSet.zones[at]);
        setComboCurrentData(form_->cbTriggerMode, ruleSet.zones[at].shapeTrigger);
        form_->dsbDetectDelay->setValue(ruleSet.zones[at].shapeTime);
    } else if (kind == "leftobject" && at < ruleSet.leftObjectZones.size()) {
        showCommon(ruleSet.leftObjectZones[at]);
        form_->dsbDetectDelay->setValue(ruleSet.leftObjectZones[at].shapeTime);
    } else if (kind == "ignore" && at < ruleSet.ignoreLines.size()) {
        form_->dsbIgnoreLineIgnoreTime->setValue(ruleSet.ignoreLines[at].ignoreTime);
        setComboCurrentData(form_->cbIgnoreLineType, ruleSet.ignoreLines[at].triggerMode);
    }
}

// The limits take effect by disabling the buttons; the click slots don't check them again. One
// ignore line leaves its button enabled, the second disables it.
void PelmarVcaView::updateAddButtons(const PelmarVcaModel& ruleSet)
{
    const std::string& type = ruleSet.ruleSetType;
    // A type that matches no branch has no list to count, so Add stays enabled.
    bool add = true;
    if (pelmarVcaViewIsOneOf(type, {"line", "multiline"})) {
        add = ruleSet.lines.size() < kPelmarVcaViewShapeLimit;
    } else if (pelmarVcaViewIsOneOf(type, {"zone", "multizone"})) {
        add = ruleSet.zones.size() < kPelmarVcaViewShapeLimit;
    } else if (type == "leftobject") {
        add = ruleSet.leftObjectZones.size() < kPelmarVcaViewShapeLimit;
    }
    form_->pbAdd->setEnabled(add);
    form_->pbIgnoreLine->setEnabled(ruleSet.ignoreLines.size() < kPelmarVcaViewIgnoreLimit);
}

void PelmarVcaView::applyEnablingRule()
{
    // Editing needs both analytics switched on and a picture. This method only enables and
    // disables; what is visible is decided by showRuleSetType and showSelectionKind, so neither
    // undoes the other's work.
    const bool on = vcaEnabled_ && videoOk_;
    form_->toolbar->setEnabled(on);
    form_->settingsTop->setEnabled(on);
    form_->settingsBottom->setEnabled(on && hasRuleSet_);
}

void PelmarVcaView::handleVideoStatus(const std::string& status)
{
    // Every status other than these three counts as video, even an unknown or empty one.
    videoOk_ = !pelmarVcaViewIsOneOf(status, {"ConnectionLost", "ServerConnectionLost", "NoVideo"});
    settingsView_->setVideoOk(videoOk_);
    applyEnablingRule();
}

// ---- Slots

void PelmarVcaView::updateSelected()
{
    // Null before the first binding and after a detach; the slots then do nothing.
    if (objects_ != nullptr) {
        objects_->updateSelectedObject();
    }
}

// For the values that apply to the whole rule set, the four that readRuleSetParameters reads;
// those of a single shape go through updateSelected.
void PelmarVcaView::applyParameters()
{
    if (objects_ != nullptr) {
        objects_->applyViewSettings();
    }
}

// The form's setupUi connects these slots by name, so each must keep the pattern on_, widget name,
// signal name. After renaming a widget or slot the code still compiles, but the slot is no longer
// called.
void PelmarVcaView::on_pbDelete_clicked()
{
    if (objects_ != nullptr) {
        objects_->removeSelectedObject();
    }
}

void PelmarVcaView::on_pbAdd_clicked()
{
    if (objects_ != nullptr) {
        objects_->addObject();
    }
}

void PelmarVcaView::on_pbIgnoreLine_clicked()
{
    if (objects_ != nullptr) {
        objects_->addIgnoreObject();
    }
}

void PelmarVcaView::on_leEventText_textChanged(const QString&)
{
    updateSelected();
}

// activated is emitted only when the user chooses an item, so refilling or setting the box from
// code doesn't come back as an edit.
void PelmarVcaView::on_cbTriggerMode_activated(int)
{
    updateSelected();
}

void PelmarVcaView::on_cbTriggerPoint_activated(int)
{
    updateSelected();
}

void PelmarVcaView::on_sbMinObjectSize_valueChanged(int)
{
    updateSelected();
}

void PelmarVcaView::on_sbMaxObjectSize_valueChanged(int)
{
    updateSelected();
}

void PelmarVcaView::on_dsbDetectDelay_valueChanged(double)
{
    updateSelected();
}

void PelmarVcaView::on_dsbIgnoreLineIgnoreTime_valueChanged(double)
{
    updateSelected();
}

void PelmarVcaView::on_cbIgnoreLineType_activated(int)
{
    updateSelected();
}

void PelmarVcaView::on_sbMaxEventDuration_valueChanged(int)
{
    applyParameters();
}

// The text is ignored because it is translated; the order is read from the item data.
void PelmarVcaView::on_cbRuleTriggerOrder_activated(const QString&)
{
    applyParameters();
}

void PelmarVcaView::on_dsbObjectLifeTime_valueChanged(double)
{
    applyParameters();
}

void PelmarVcaView::on_dsbGlueTime_valueChanged(double)
{
    applyParameters();
}

void PelmarVcaView::on_pbPerspective_clicked()
{
    // The button's state is not passed on. The controller flips its own flag, and the next update
    // sets the button from the model.
    if (objects_ != nullptr) {
        objects_->togglePerspective();
    }
}

void PelmarVcaView::on_pbMinObjectSize_clicked()
{
    if (objects_ != nullptr) {
        objects_->toggleMinObjectSize();
    }
}

void PelmarVcaView::on_pbMaxObjectSize_clicked()
{
    if (objects_ != nullptr) {
        objects_->toggleMaxObjectSize();
    }
}

void PelmarVcaView::on_pbVCALines_clicked()
{
    if (objects_ != nullptr) {
        // The trigger order decides between the single and the multi type: with "disabled" a click
        // gives "line", with "forward" it gives "multiline".
        objects_->setRuleSetType(comboCurrentData(form_->cbRuleTriggerOrder) == "disabled" ? "line" : "multiline");
    }
}

void PelmarVcaView::on_pbVCAZones_clicked()
{
    if (objects_ != nullptr) {
        objects_->setRuleSetType(comboCurrentData(form_->cbRuleTriggerOrder) == "disabled" ? "zone" : "multizone");
    }
}

void PelmarVcaView::on_pbVCALeftObject_clicked()
{
    if (objects_ != nullptr) {
        // There is no multi type for left objects, so the trigger order plays no part.
        objects_->setRuleSetType("leftobject");
    }
}

void PelmarVcaView::on_hideAdvanced_clicked()
{
    // The two buttons replace each other, so one of them is visible at a time; after init it is
    // showAdvanced.
    form_->hideAdvanced->hide();
    form_->frAdvanced->hide();
    form_->showAdvanced->show();
}

void PelmarVcaView::on_showAdvanced_clicked()
{
    form_->showAdvanced->hide();
    form_->hideAdvanced->show();
    form_->frAdvanced->show();
}

void PelmarVcaView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The refills below put each box back to its first item. Without saving and restoring, a
        // shape set to "bottom" would show "center" after a language change, and the next edit
        // would read that value. Item data is saved because the texts change with the language.
        const std::string point = comboCurrentData(form_->cbTriggerPoint);
        const std::string ignore = comboCurrentData(form_->cbIgnoreLineType);
        const std::string order = comboCurrentData(form_->cbRuleTriggerOrder);
        const std::string mode = comboCurrentData(form_->cbTriggerMode);
        form_->retranslateUi(this);
        fillFixedCombos();
        fillTriggerModes();
        setComboCurrentData(form_->cbTriggerPoint, point);
        setComboCurrentData(form_->cbIgnoreLineType, ignore);
        setComboCurrentData(form_->cbRuleTriggerOrder, order);
        setComboCurrentData(form_->cbTriggerMode, mode);
    }
    QWidget::changeEvent(event);
}
