#include "client/setup/pos/pump_device_settings_view.h"

#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QPalette>
#include <QSignalBlocker>

#include "client/setup/pos/pump_models.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "ui_pump_device_settings_view.h"

namespace {

constexpr int kMaxDelay = 9999999;

void pumpSettingsCaptionPalette(QLabel* label)
{
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText,
                         group == QPalette::Disabled ? QColor(0x60, 0x60, 0x60) : QColor(0xa0, 0xa0, 0xa0));
        palette.setColor(group, QPalette::Highlight, QColor(0xc2, 0xcd, 0x23));
        palette.setColor(group, QPalette::HighlightedText, QColor(0x33, 0x33, 0x33));
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
            palette.setColor(group, role, Qt::transparent);
        }
    }
    label->setPalette(palette);
}

int delayOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    return ok ? value : 0;
}

void settingsViewCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

}  // namespace

PumpDeviceSettingsView::PumpDeviceSettingsView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_PumpDeviceSettingsView>())
{
    form_->setupUi(this);
    for (QLabel* caption : {form_->laPreview, form_->laDomeControl, form_->laOverviewPreset, form_->laHomeTimeout,
                            form_->laNormalPreset, form_->laPreset1, form_->laGrabImageWaitTime, form_->laPreset2,
                            form_->laPreset2Time, form_->laHomePreset, form_->laPresetHomeTime}) {
        pumpSettingsCaptionPalette(caption);
    }
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(form_->edGrabImageWaitTime), static_cast<QLineEdit*>(form_->edHomePresetTimeout),
          static_cast<QLineEdit*>(form_->edPreset2Time), static_cast<QLineEdit*>(form_->edPresetHomeTime)}) {
        edit->setValidator(new QIntValidator(1, kMaxDelay, this));
        // The validator alone would let more digits be typed than the range allows.
        edit->setMaxLength(7);
    }
    connect(form_->cbPresets, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { updatePresetButtons(); });
    updatePresetButtons();
}

void PumpDeviceSettingsView::updatePresetButtons()
{
    // Without a chosen preset the dome would be sent to, or store over, preset 0.
    const bool chosen = form_->cbPresets->currentIndex() >= 0;
    form_->btGoToPreset->setEnabled(chosen);
    form_->btSetPreset->setEnabled(chosen);
    form_->btSetHomePreset->setEnabled(chosen);
}

PumpDeviceSettingsView::~PumpDeviceSettingsView() = default;

void PumpDeviceSettingsView::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    devices_ = list;
}

void PumpDeviceSettingsView::setServerId(uint64_t serverId)
{
    serverId_ = serverId;
}

void PumpDeviceSettingsView::update(const GenericModel* model)
{
    const auto* link = dynamic_cast<const PumpDeviceModel*>(model);
    if (link == nullptr) {
        return;
    }
    clear();
    if (devices_ == nullptr) {
        return;
    }
    setEnabled(true);
    devices_->lockShared();
    if (const vms_common::kova_core::TDeviceSettings* camera = devices_->find(serverId_, link->deviceId)) {
        kova::TReadLocker reader(*camera->lock);
        setPresets(camera->getDomePresetList());
        if (link->preset1 >= 1 && form_->cbPreset1->count() >= link->preset1) {
            form_->cbPreset1->setCurrentIndex(link->preset1 - 1);
        }
        if (link->preset2 >= 1 && form_->cbPreset2->count() >= link->preset2) {
            form_->cbPreset2->setCurrentIndex(link->preset2 - 1);
        }
    }
    devices_->unlockShared();
    form_->edGrabImageWaitTime->setText(QString::fromStdString(kova::intToStr(link->grabImageTime)));
    form_->edPresetHomeTime->setText(QString::fromStdString(kova::intToStr(link->timeToHomePreset)));
    form_->edPreset2Time->setText(QString::fromStdString(kova::intToStr(link->timeToPreset2)));
    settingsViewCall(onUpdated);
}

void PumpDeviceSettingsView::clear()
{
    form_->cbPresets->clear();
    form_->cbPreset1->clear();
    form_->cbPreset2->clear();
    form_->edGrabImageWaitTime->setText(QString());
    form_->edPreset2Time->setText(QString());
    form_->edPresetHomeTime->setText(QString());
    form_->cbPresets->setCurrentIndex(-1);
    form_->cbPreset1->setCurrentIndex(-1);
    form_->cbPreset2->setCurrentIndex(-1);
    updatePresetButtons();
}

void PumpDeviceSettingsView::setPresets(const kova::StringList& presets)
{
    form_->cbPresets->clear();
    form_->cbPreset1->clear();
    form_->cbPreset2->clear();
    for (QComboBox* combo : {form_->cbPresets, form_->cbPreset1, form_->cbPreset2}) {
        for (const std::string& name : presets.lines) {
            combo->addItem(QString::fromStdString(name));
        }
    }
}

QLayout* PumpDeviceSettingsView::previewLayout() const
{
    return form_->verticalLayout_12;
}

QWidget* PumpDeviceSettingsView::preset1ImageWidget() const
{
    return form_->paPreset1Image;
}

QWidget* PumpDeviceSettingsView::preset2ImageWidget() const
{
    return form_->paPreset2Image;
}

QWidget* PumpDeviceSettingsView::presetHomeImageWidget() const
{
    return form_->paPresetHomeImage;
}

void PumpDeviceSettingsView::setNoPreset1ImageVisible(bool visible)
{
    form_->laNoPreset1->setVisible(visible);
}

void PumpDeviceSettingsView::setNoPreset2ImageVisible(bool visible)
{
    form_->laNoPreset2->setVisible(visible);
}

void PumpDeviceSettingsView::setNoHomePresetImageVisible(bool visible)
{
    form_->laNoHomePreset->setVisible(visible);
}

int PumpDeviceSettingsView::getPreset1() const
{
    return form_->cbPreset1->currentIndex() + 1;
}

int PumpDeviceSettingsView::getPreset2() const
{
    return form_->cbPreset2->currentIndex() + 1;
}

int PumpDeviceSettingsView::getSelectedPreset() const
{
    return form_->cbPresets->currentIndex() + 1;
}

int PumpDeviceSettingsView::getGrabImageWaitTime() const
{
    return delayOf(form_->edGrabImageWaitTime);
}

int PumpDeviceSettingsView::getPreset2Time() const
{
    return delayOf(form_->edPreset2Time);
}

int PumpDeviceSettingsView::getPresetHomeTime() const
{
    return delayOf(form_->edPresetHomeTime);
}

int PumpDeviceSettingsView::getHomePresetTimeout() const
{
    return static_cast<int>(kova::strToUIntDef(form_->edHomePresetTimeout->text().toStdString(), 1));
}

int PumpDeviceSettingsView::getPanTiltWidth() const
{
    return form_->imPanTilt->width();
}

int PumpDeviceSettingsView::getPanTiltHeight() const
{
    return form_->imPanTilt->height();
}

void PumpDeviceSettingsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void PumpDeviceSettingsView::ptz(int x, int y, TZoom code)
{
    if (onPtz) {
        onPtz(x, y, code);
    }
}

void PumpDeviceSettingsView::on_cbPreset1_activated(int /*index*/)
{
    settingsViewCall(onPreset1Changed);
}

void PumpDeviceSettingsView::on_cbPreset2_activated(int /*index*/)
{
    settingsViewCall(onPreset2Changed);
}

void PumpDeviceSettingsView::on_edPreset2Time_editingFinished()
{
    settingsViewCall(onPreset2TimeChanged);
}

void PumpDeviceSettingsView::on_edPresetHomeTime_editingFinished()
{
    settingsViewCall(onPresetHomeTimeChanged);
}

void PumpDeviceSettingsView::on_edGrabImageWaitTime_editingFinished()
{
    settingsViewCall(onGrabImageWaitTimeChanged);
}

void PumpDeviceSettingsView::on_btGoToPreset_clicked()
{
    settingsViewCall(onGoToPreset);
}

void PumpDeviceSettingsView::on_btSetPreset_clicked()
{
    settingsViewCall(onSetPreset);
}

void PumpDeviceSettingsView::on_btGoToHomePreset_clicked()
{
    settingsViewCall(onGoToHomePreset);
}

void PumpDeviceSettingsView::on_btSetHomePreset_clicked()
{
    settingsViewCall(onSetHomePreset);
}

void PumpDeviceSettingsView::on_imPanTilt_mouseDown(Qt::MouseButton /*button*/, int x, int y)
{
    padPressed_ = true;
    ptz(x, y, kPadPosition);
}

void PumpDeviceSettingsView::on_imPanTilt_mouseMove(Qt::MouseButton /*button*/, int x, int y)
{
    if (padPressed_) {
        ptz(x, y, kPadPosition);
    }
}

void PumpDeviceSettingsView::on_imPanTilt_mouseUp(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    padPressed_ = false;
    ptz(0, 0, TZoom::ZoomStop);
}

void PumpDeviceSettingsView::on_btZoomIn_mouseDown(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    ptz(0, 0, TZoom::ZoomIn);
}

void PumpDeviceSettingsView::on_btZoomIn_mouseUp(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    ptz(0, 0, TZoom::ZoomStop);
}

void PumpDeviceSettingsView::on_btZoomOut_mouseDown(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    ptz(0, 0, TZoom::ZoomOut);
}

void PumpDeviceSettingsView::on_btZoomOut_mouseUp(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    ptz(0, 0, TZoom::ZoomStop);
}
