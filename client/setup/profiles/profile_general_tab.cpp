#include "client/setup/profiles/profile_general_tab.h"

#include "client/views/setup/profile_models.h"
#include "common/base/text/text_conversions.h"

#include "ui_profiles_admin_page.h"

#include <QColorDialog>
#include <QCoreApplication>

ProfileGeneralTab::ProfileGeneralTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    connectReports();
    connect(form.hsFramerate, &QSlider::valueChanged, this, &ProfileGeneralTab::showFramerate);
    connect(form.hsStoreFactor, &QSlider::valueChanged, this,
            [this](int value) { form_.laStoreFactorPro->setText(QString::number(value)); });
    connect(form.hsOSDBarOpacity, &QSlider::valueChanged, this,
            [this](int value) { form_.laOSDBarOpacityValue->setText(QStringLiteral("%1 %").arg(value)); });
    connect(form.pblaOSDTextColor, &QPushButton::clicked, this, &ProfileGeneralTab::chooseOSDTextColor);
    connect(form.cbCameraExposure, qOverload<int>(&QComboBox::activated), this, &ProfileGeneralTab::exposureChosen);
}

void ProfileGeneralTab::connectReports()
{
    Ui_foProfilesAdmin& f = form_;
    reportOn(f.cxDeviceActive, &QCheckBox::clicked, ProfileControl::deviceActive);
    reportOnRelease(f.hsFramerate, ProfileControl::framerate);
    reportOnRelease(f.hsStoreFactor, ProfileControl::storeFactor);
    reportOnRelease(f.hsOSDBarOpacity, ProfileControl::osdBarOpacity);
    reportOn(f.sbAlarmTimeout, &QSpinBox::editingFinished, ProfileControl::alarmTimeout);
    reportOn(f.sbConnectionLostSendInterval, &QSpinBox::editingFinished, ProfileControl::connectionLostSendInterval);
    const struct {
        QComboBox* box;
        ProfileControl control;
    } choices[] = {
        {f.cbCameraInfraredMode, ProfileControl::infraredMode},
        {f.cbCameraResolution, ProfileControl::resolution},
        {f.cbCroppedResolution, ProfileControl::croppedResolution},
        {f.cbImageQuality, ProfileControl::imageQuality},
    };
    for (const auto& choice : choices) {
        reportOn(choice.box, qOverload<int>(&QComboBox::activated), choice.control);
    }
}

void ProfileGeneralTab::init()
{
    connectSlider(form_.hsFramerate, ProfileControl::framerate);
    connectSlider(form_.hsStoreFactor, ProfileControl::storeFactor);
    connectSlider(form_.hsOSDBarOpacity, ProfileControl::osdBarOpacity);
}

void ProfileGeneralTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    f.cxDeviceActive->setChecked(m.deviceActive);
    takeFramerates(m.framerateChoices);
    selectFramerate(m.framerateIndex);
    f.hsStoreFactor->setValue(m.storeFactor);
    f.laStoreFactorPro->setText(QString::number(f.hsStoreFactor->value()));
    f.sbAlarmTimeout->setValue(m.alarmTimeout);
    f.sbConnectionLostSendInterval->setValue(m.connectionLostSendInterval);
    f.cbCameraInfraredMode->setCurrentIndex(m.cameraInfraredMode);
    f.cbCameraExposure->setCurrentIndex(m.cameraExposure);
    windowAllowed_ = m.cameraExposure == 1;
    f.cbCameraResolution->setCurrentIndex(m.cameraResolution);
    f.cbCroppedResolution->setCurrentIndex(m.croppedResolution);
    f.cbImageQuality->setCurrentIndex(m.imageQuality);
    setOSDTextColor(QColor::fromRgb(static_cast<QRgb>(m.osdTextColor & 0xFFFFFFU)));
    f.hsOSDBarOpacity->setValue(m.osdBarOpacity);
    f.laOSDBarOpacityValue->setText(QStringLiteral("%1 %").arg(f.hsOSDBarOpacity->value()));
    applyCameraRows(m.deviceTypeCode);
}

void ProfileGeneralTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    f.cxDeviceActive->setChecked(false);
    takeFramerates(kova::StringList());
    f.hsFramerate->setValue(0);
    f.hsStoreFactor->setValue(1);
    f.laStoreFactorPro->setText(QStringLiteral("1"));
    f.sbAlarmTimeout->setValue(500);
    f.sbConnectionLostSendInterval->setValue(1);
    setOSDTextColor(QColor(0xBB, 0xBB, 0xBB));
    f.hsOSDBarOpacity->setValue(50);
    f.laOSDBarOpacityValue->setText(QStringLiteral("50 %"));
    f.cbCameraInfraredMode->setCurrentIndex(0);
    f.cbCameraExposure->setCurrentIndex(0);
    windowAllowed_ = false;
    f.cbCameraResolution->setCurrentIndex(0);
    f.cbCroppedResolution->setCurrentIndex(0);
    f.cbImageQuality->setCurrentIndex(2);
    applyCameraRows(0);
}

void ProfileGeneralTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.deviceActive = f.cxDeviceActive->isChecked();
    v.framerate = f.hsFramerate->value();
    v.storeFactor = f.hsStoreFactor->value();
    v.alarmTimeout = f.sbAlarmTimeout->value();
    v.connectionLostSendInterval = f.sbConnectionLostSendInterval->value();
    v.infraredMode = f.cbCameraInfraredMode->currentIndex();
    v.exposure = f.cbCameraExposure->currentIndex();
    v.resolution = f.cbCameraResolution->currentIndex();
    v.croppedResolution = f.cbCroppedResolution->currentIndex();
    v.imageQuality = f.cbImageQuality->currentIndex();
    v.osdTextColor = osdTextColor_;
    v.osdBarOpacity = f.hsOSDBarOpacity->value();
}

void ProfileGeneralTab::applyEnabling()
{
    form_.frGeneralEnabled->setEnabled(form_.cxDeviceActive->isChecked());
}

void ProfileGeneralTab::setOSDTextColor(const QColor& swapped)
{
    if (!swapped.isValid()) {
        return;
    }
    osdTextColor_ = QColor(swapped.blue(), swapped.green(), swapped.red(), 255);
    form_.pblaOSDTextColor->setStyleSheet(QStringLiteral("border: 1px solid #555555;background-color: rgb(%1, %2, %3);")
                                              .arg(osdTextColor_.red())
                                              .arg(osdTextColor_.green())
                                              .arg(osdTextColor_.blue()));
}

void ProfileGeneralTab::setFramerateRowShown(bool shown)
{
    form_.laFramerate->setVisible(shown);
    form_.frFramerate->setVisible(shown);
}

void ProfileGeneralTab::setCroppingAvailable(bool available)
{
    croppingAvailable_ = available;
    applyCameraRows(cameraRowsCode_);
}

void ProfileGeneralTab::takeFramerates(const kova::StringList& framerates)
{
    framerates_ = framerates;
    const std::vector<std::string>& lines = framerates_.lines;
    form_.hsStoreFactor->setMaximum(lines.empty() ? 0 : kova::strToIntDef(lines.back(), 0));
    form_.hsFramerate->setRange(0, lines.empty() ? 0 : static_cast<int>(lines.size()) - 1);
    const bool fixedMax = !lines.empty() && lines.front() == "Max";
    form_.hsFramerate->setEnabled(!lines.empty() && !fixedMax);
    showFramerate(form_.hsFramerate->value());
}

void ProfileGeneralTab::selectFramerate(int index)
{
    if (index < 0 || index >= framerates_.count()) {
        return;
    }
    if (index != form_.hsFramerate->value()) {
        form_.hsFramerate->setValue(index);
    }
    showFramerate(index);
}

void ProfileGeneralTab::showFramerate(int index)
{
    const std::vector<std::string>& lines = framerates_.lines;
    if (!lines.empty() && lines.front() == "Max") {
        form_.laFramerateValue->setText(QCoreApplication::translate("foProfilesAdmin", "Max"));
        return;
    }
    const int rate = index >= 0 && index < static_cast<int>(lines.size())
                         ? kova::strToIntDef(lines[static_cast<size_t>(index)], 0)
                         : 0;
    form_.laFramerateValue->setText(QStringLiteral("%1 fps").arg(rate));
}

void ProfileGeneralTab::applyCameraRows(int deviceTypeCode)
{
    Ui_foProfilesAdmin& f = form_;
    cameraRowsCode_ = deviceTypeCode;
    const bool brand = deviceTypeCode == 2;
    f.frCameraExposure->setVisible(brand);
    f.frImageQuality->setVisible(brand);
    f.frCameraResolution->setVisible(brand);
    f.frCroppedResolution->setVisible(brand && croppingAvailable_);
    f.frCameraInfraredMode->setVisible(deviceTypeCode == 10 || deviceTypeCode == 37 || deviceTypeCode == 42);
}

void ProfileGeneralTab::exposureChosen(int index)
{
    windowAllowed_ = index == 1;
    host_.masksAllowedChanged();
    if (index != 1) {
        host_.leaveMask(ProfileMaskView::exposureWindow);
    }
    host_.reportChange(ProfileControl::exposure);
}

void ProfileGeneralTab::chooseOSDTextColor()
{
    QColorDialog dialog(osdTextColor_, &host_.pageWidget());
    dialog.setObjectName(QStringLiteral("osdTextColorDialog"));
    dialog.setWindowFlags(dialog.windowFlags() | Qt::FramelessWindowHint);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QColor chosen = dialog.selectedColor();
    setOSDTextColor(QColor(chosen.blue(), chosen.green(), chosen.red()));
    host_.reportChange(ProfileControl::osdTextColor);
}
