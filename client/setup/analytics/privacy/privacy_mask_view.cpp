/*
 * Keeps a page of privacy-mask widgets in step with a controller's models. Data comes in through
 * update, which tells the settings model from the rule-set list by type and fills the combo boxes,
 * edits and slider with signals blocked, so that filling them is not taken for an edit. Edits go
 * out through the slots, which call the controller if one is bound; the controller collects the
 * values through readSettings and readRegion. What is shown or enabled is worked out by
 * applyEnableRules from the widgets and the video status.
 */
#include "client/setup/analytics/privacy/privacy_mask_view.h"

#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/drawing/vca_objects.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

#include "ui_privacy_mask_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

// Q_INIT_RESOURCE must be used outside any namespace: the tool pictures live in the library's resources.
static void privacyMaskViewInitResources()
{
    Q_INIT_RESOURCE(setup_analytics);
}

namespace {

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaShapeRecord;
using PrivacyMaskViewList = ryx::mvc::Model<PelmarVcaModel>;

// Viewer flag of the preview: the privacy masks are drawn into the picture.
constexpr int kPrivacyMaskViewerFlag = 0x20;
constexpr int kHazeIndex = 2;

QString privacyMaskViewTr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Gives null for a model of another type, for no current entry (a negative index) and for an index
// past the end. The pointer goes into the list's own items, so it holds only until that list is
// rebuilt.
const PelmarVcaModel* privacyMaskViewCurrent(const GenericModel* model)
{
    const auto* list = dynamic_cast<const PrivacyMaskViewList*>(model);
    if (list == nullptr || list->current < 0 || size_t(list->current) >= list->items.size()) {
        return nullptr;
    }
    return &list->items[size_t(list->current)];
}

bool privacyMaskViewHasSelection(const PelmarVcaModel& ruleSet)
{
    return ruleSet.selectedIndex >= 0 && size_t(ruleSet.selectedIndex) < ruleSet.privacyMasks.size();
}

}  // namespace

PrivacyMaskView::PrivacyMaskView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_PrivacyMaskView>())
{
    privacyMaskViewInitResources();
    panel_ = new TfoViewerPanelVca(nullptr);
    form_->setupUi(this);
    {
        // setupUi has already connected the slots by name, and the first item added makes index 0
        // current, which would run on_cbAlgType_currentIndexChanged during construction.
        const QSignalBlocker blocker(form_->cbAlgType);
        form_->cbAlgType->addItem(privacyMaskViewTr("PrivacyMask", "Server based"), QStringLiteral("server"));
    }
    fillBlurKinds();
    connect(form_->pbColor, &QCustomColorButton::colorChanged, this, [this] {
        if (controller_ != nullptr) {
            controller_->updateSelectedObject();
        }
    });
}

PrivacyMaskView::~PrivacyMaskView()
{
    // Has to come before the panel is deleted, because it still uses panel_; it also keeps the
    // models from holding a pointer to a destroyed view.
    bindController(nullptr);
    if (panel_ != nullptr && panel_->parent() == nullptr) {
        delete panel_;
    }
}

// Leaves the old controller's models before the pointer is overwritten, as they are reached
// through it. Binding the same controller again therefore removes and adds the view instead of
// registering it twice.
void PrivacyMaskView::bindController(IVcaObjects* controller)
{
    if (controller_ != nullptr) {
        for (GenericModel* model : {controller_->objectsModel(), controller_->settingsModel()}) {
            if (model != nullptr) {
                model->removeView(this);
            }
        }
    }
    controller_ = controller;
    if (controller != nullptr) {
        for (GenericModel* model : {controller->objectsModel(), controller->settingsModel()}) {
            if (model != nullptr) {
                model->addView(this);
            }
        }
    }
    panel_->setVcaObjects(controller);
    if (controller != nullptr) {
        panel_->setPtzMode(true);
    }
}

void PrivacyMaskView::init(bool /*flag*/)
{
    form_->toolbar->setEnabled(false);
    form_->frShapeSettings->setEnabled(false);
    form_->frPrivacyMaskSettings->setEnabled(false);
    for (QWidget* widget : {static_cast<QWidget*>(form_->leType), static_cast<QWidget*>(form_->laType),
                            static_cast<QWidget*>(form_->leZoomRatio), static_cast<QWidget*>(form_->laZoomRatio)}) {
        widget->hide();
    }
    // Undoes the PTZ mode that bindController switched on, so init has to come after it; a later
    // bindController would turn the mode on again.
    panel_->setPtzMode(false);
    panel_->attachToWidget(form_->wiPanel);
    // From here on a status change runs handleVideoStatus. Until the first report videoAvailable
    // keeps its initial false, and the tools stay disabled.
    panel_->statusDisplay().onShownStatusChanged = [this](const std::string& status) { handleVideoStatus(status); };
}

// The order matters to other methods: index 0 is tested as the opaque colour and kHazeIndex as
// haze. The second argument is the untranslated value that showSettings looks for and readSettings
// stores.
void PrivacyMaskView::fillBlurKinds()
{
    const QSignalBlocker blocker(form_->cbHowToBlur);
    form_->cbHowToBlur->clear();
    form_->cbHowToBlur->addItem(privacyMaskViewTr("PrivacyMaskView", "Opaque color"), QStringLiteral("color"));
    form_->cbHowToBlur->addItem(privacyMaskViewTr("PrivacyMaskView", "Pixelized"), QStringLiteral("pixel"));
    form_->cbHowToBlur->addItem(privacyMaskViewTr("PrivacyMaskView", "Haze"), QStringLiteral("haze"));
}

void PrivacyMaskView::handleVideoStatus(const std::string& status)
{
    videoAvailable = status != "ConnectionLost" && status != "ServerConnectionLost" && status != "NoVideo";
    applyEnableRules();
}

void PrivacyMaskView::applyEnableRules()
{
    const bool active = form_->cbEnabled->isChecked() && videoAvailable;
    form_->toolbar->setEnabled(active);
    form_->frPrivacyMaskSettings->setEnabled(active);
    form_->frGeneral->setEnabled(active);
    const bool serverBased = form_->cbAlgType->currentIndex() == 0;
    form_->laHowToBlur->setVisible(serverBased);
    // Has to be set before radius is worked out below, which asks whether this box is visible
    // within the page.
    form_->cbHowToBlur->setVisible(serverBased);
    const bool opaque = form_->cbHowToBlur->currentIndex() == 0;
    form_->laColor->setVisible(opaque);
    form_->pbColor->setVisible(opaque);
    // Asked of the page rather than the screen: a page updated while its tab is hidden keeps its rows.
    const bool radius = form_->cbHowToBlur->isVisibleTo(this) && !opaque;
    form_->laRadius->setVisible(radius);
    form_->hsRadius->setVisible(radius);
    form_->laRadiusValue->setVisible(radius);
}

// For "Haze" the scale is mirrored within 1 to kMaxRadius: radius 1 gives slider 50, radius 10
// gives 41 and radius 50 gives 1. For the other kinds both numbers are equal.
int PrivacyMaskView::sliderFromRadius(int radius) const
{
    return form_->cbHowToBlur->currentIndex() == kHazeIndex ? kMaxRadius - radius + 1 : radius;
}

// Inverse of sliderFromRadius by the same formula: for "Haze" slider 41 gives 50 - 41 + 1 = 10.
// The two agree only while the blur kind stays the same.
int PrivacyMaskView::radiusFromSlider(int slider) const
{
    return form_->cbHowToBlur->currentIndex() == kHazeIndex ? kMaxRadius - slider + 1 : slider;
}

void PrivacyMaskView::showSettings(const PelmarVcaSettings& settings)
{
    {
        const QSignalBlocker blocker(form_->cbEnabled);
        form_->cbEnabled->setChecked(settings.enabled);
    }
    {
        const QSignalBlocker blocker(form_->cbAlgType);
        setComboCurrentData(form_->cbAlgType, settings.privacyMaskType);
    }
    {
        const QSignalBlocker blocker(form_->cbHowToBlur);
        setComboCurrentData(form_->cbHowToBlur, settings.howToBlur);
    }
    // Needs the blur kind already set in the combo box, because the mapping reads its index; with
    // the previous kind still there, a haze radius of 10 could be shown as 10 instead of 41.
    const int mapped = sliderFromRadius(settings.blurRadius);
    {
        const QSignalBlocker blocker(form_->hsRadius);
        form_->hsRadius->setValue(mapped);
    }
    form_->laRadiusValue->setText(QString::number(mapped));
}

void PrivacyMaskView::readSettings(PelmarVcaSettings& settings) const
{
    settings.enabled = form_->cbEnabled->isChecked();
    settings.privacyMaskType = comboCurrentData(form_->cbAlgType);
    settings.howToBlur = comboCurrentData(form_->cbHowToBlur);
    settings.blurRadius = radiusFromSlider(form_->hsRadius->value());
}

void PrivacyMaskView::showRegion(const VcaShapeRecord& region)
{
    form_->laIdValue->setText(QString::number(region.id));
    for (auto [edit, text] : {std::pair{form_->leName, &region.name}, std::pair{form_->leType, &region.maskType},
                              std::pair{form_->leZoomRatio, &region.zoomLimit}}) {
        // Keeps the text slots from calling updateSelectedObject, which could read a half-filled
        // form back into the model.
        const QSignalBlocker blocker(edit);
        edit->setText(QString::fromStdString(*text));
    }
    form_->pbColor->setColorCode(QString::fromStdString(region.color));
}

void PrivacyMaskView::readRegion(VcaShapeRecord& region) const
{
    region.name = form_->leName->text().toStdString();
    region.maskType = form_->leType->text().toStdString();
    region.zoomLimit = form_->leZoomRatio->text().toStdString();
    // A region that is still "added" keeps that status, since "changed" would hide that it is new.
    if (region.status != "added") {
        region.status = "changed";
    }
    region.selected = true;
    region.color = form_->pbColor->color().name().toStdString();
}

// Acts on the item count, so repeated calls with the same value change nothing. "Server based"
// stays at index 0, which applyEnableRules relies on.
void PrivacyMaskView::setCameraBasedAllowed(bool allowed)
{
    const QSignalBlocker blocker(form_->cbAlgType);
    if (allowed && form_->cbAlgType->count() <= 1) {
        form_->cbAlgType->addItem(privacyMaskViewTr("PrivacyMask", "Camera based"), QStringLiteral("camera"));
    } else if (!allowed && form_->cbAlgType->count() > 1) {
        form_->cbAlgType->removeItem(1);
    }
}

void PrivacyMaskView::update(const GenericModel* model)
{
    if (const auto* settings = dynamic_cast<const PelmarVcaSettings*>(model)) {
        showSettings(*settings);
        applyEnableRules();
        return;
    }
    if (dynamic_cast<const PrivacyMaskViewList*>(model) == nullptr) {
        return;
    }
    if (const PelmarVcaModel* ruleSet = privacyMaskViewCurrent(model)) {
        const bool selected = privacyMaskViewHasSelection(*ruleSet);
        {
            // Clearing and refilling move the current index; unblocked, that would run
            // on_cbPrivacyMask_currentTextChanged and change the selection while it is being
            // shown.
            const QSignalBlocker blocker(form_->cbPrivacyMask);
            QString wanted = selected
                                 ? QString::fromStdString(ruleSet->privacyMasks[size_t(ruleSet->selectedIndex)].name)
                                 : QString();
            form_->cbPrivacyMask->clear();
            for (const VcaShapeRecord& region : ruleSet->privacyMasks) {
                if (region.status == "removed") {
                    continue;
                }
                const QString name = QString::fromStdString(region.name);
                form_->cbPrivacyMask->addItem(name);
                if (wanted.isEmpty()) {
                    wanted = name;
                }
            }
            form_->cbPrivacyMask->setCurrentText(wanted);
        }
        form_->frShapeSettings->setEnabled(form_->cbEnabled->isChecked() && videoAvailable &&
                                           !ruleSet->selectedKind.empty() && !ruleSet->privacyMasks.empty());
        if (selected && ruleSet->selectedKind == "privacymask") {
            showRegion(ruleSet->privacyMasks[size_t(ruleSet->selectedIndex)]);
        }
        // A rule set of another type counts as having no masks, which disables copy and delete.
        // With maxRegionCount 4 and four masks, one of them selected, n is 4 and only delete is
        // enabled.
        const auto n = ruleSet->ruleSetType == "privacymask" ? int32_t(ruleSet->privacyMasks.size()) : 0;
        form_->pbAdd->setEnabled(n < maxRegionCount);
        form_->pbDelete->setEnabled(selected && n > 0);
        form_->pbCopy->setEnabled(selected && n > 0 && n < maxRegionCount);
    }
    applyEnableRules();
}

// ---- Slots

void PrivacyMaskView::on_pbAdd_clicked()
{
    if (controller_ != nullptr) {
        controller_->addObject();
    }
}

void PrivacyMaskView::on_pbCopy_clicked()
{
    if (controller_ != nullptr) {
        controller_->duplicateSelectedObject();
    }
}

void PrivacyMaskView::on_pbDelete_clicked()
{
    if (controller_ != nullptr) {
        controller_->removeSelectedObject();
    }
}

void PrivacyMaskView::on_leName_textChanged(const QString& /*text*/)
{
    if (controller_ != nullptr) {
        controller_->updateSelectedObject();
    }
}

void PrivacyMaskView::on_leType_textChanged(const QString& /*text*/)
{
    if (controller_ != nullptr) {
        controller_->updateSelectedObject();
    }
}

void PrivacyMaskView::on_leZoomRatio_textChanged(const QString& /*text*/)
{
    if (controller_ != nullptr) {
        controller_->updateSelectedObject();
    }
}

// Follows clicks only: setChecked does not emit clicked, so neither showSettings nor the reset
// below comes back here.
void PrivacyMaskView::on_cbEnabled_clicked(bool checked)
{
    if (form_->cbHowToBlur->currentIndex() != 0) {
        enabledCount += checked ? 1 : -1;
    } else if (checked) {
        // With the opaque kind and maxRegionCount 4, a tick at enabledCount 3 raises it to 4. A
        // tick at 4 is refused: the box is unticked, and neither the count nor the controller is
        // touched. The other kinds are counted without this limit.
        if (enabledCount >= maxRegionCount) {
            QCustomMessageBox box(QMessageBox::Warning, QString(),
                                  privacyMaskViewTr("QObject", "You cannot add more privacy masks."), QMessageBox::Ok);
            box.setObjectName(QStringLiteral("privacyMaskMessage"));
            box.exec();
            form_->cbEnabled->setChecked(false);
            return;
        }
        ++enabledCount;
    } else {
        --enabledCount;
    }
    if (controller_ != nullptr) {
        controller_->applyViewSettings();
    }
}

void PrivacyMaskView::on_cbPreview_clicked(bool checked)
{
    panel_->setViewerFlag(kPrivacyMaskViewerFlag, checked);
}

void PrivacyMaskView::on_cbPrivacyMask_currentTextChanged(const QString& text)
{
    if (controller_ == nullptr) {
        return;
    }
    const PelmarVcaModel* ruleSet = privacyMaskViewCurrent(controller_->objectsModel());
    if (ruleSet == nullptr || ruleSet->privacyMasks.empty()) {
        return;
    }
    controller_->clearMarks();
    // The controller may rebuild its list while selecting: walk it by index.
    const std::string name = text.toStdString();
    for (size_t i = 0;; ++i) {
        ruleSet = privacyMaskViewCurrent(controller_->objectsModel());
        if (ruleSet == nullptr || i >= ruleSet->privacyMasks.size()) {
            break;
        }
        if (ruleSet->privacyMasks[i].name == name) {
            // The index is that of the full list, not the combo box position: with masks A
            // (removed) and B, B is item 0 in the box but is selected as 1.
            controller_->selectObject("privacymask", int32_t(i));
        }
    }
}

void PrivacyMaskView::on_pbPtz_clicked()
{
    panel_->setPtzMode(form_->pbPtz->isChecked());
}

// The controller gets the item's data, "server" or "camera", not the translated text.
void PrivacyMaskView::on_cbAlgType_currentIndexChanged(int index)
{
    form_->cbPreview->setVisible(index == 0);
    if (controller_ != nullptr) {
        controller_->sendObjectText(comboCurrentData(form_->cbAlgType));
    }
}

void PrivacyMaskView::on_cbHowToBlur_currentIndexChanged(int /*index*/)
{
    if (controller_ != nullptr) {
        controller_->applyViewSettings();
    }
}

// The label shows the slider position, not the radius: for "Haze" position 41 reads 41, while
// readSettings stores 10.
void PrivacyMaskView::on_hsRadius_valueChanged(int value)
{
    form_->laRadiusValue->setText(QString::number(value));
    if (controller_ != nullptr) {
        controller_->applyViewSettings();
    }
}

void PrivacyMaskView::changeEvent(QEvent* event)
{
    // retranslateUi covers the texts that come from the form; the combo box items were added in
    // code and have to be set again here.
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        fillBlurKinds();
        form_->cbAlgType->setItemText(0, privacyMaskViewTr("PrivacyMask", "Server based"));
        if (form_->cbAlgType->count() > 1) {
            form_->cbAlgType->setItemText(1, privacyMaskViewTr("PrivacyMask", "Camera based"));
        }
    }
    QWidget::changeEvent(event);
}
