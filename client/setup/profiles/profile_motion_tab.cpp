/*
 * Carries the motion settings between the page's widgets and the profile: show and reset fill the
 * widgets, write reads them back, and operator input goes to the host as change reports. The
 * choice between server and device detection passes through applyType, which show and a click on
 * either radio button share, so the enabled widgets and maskAllowed_ follow one rule. Whether the
 * frame as a whole is enabled is a separate matter, decided in applyEnabling by the active box
 * alone.
 */
#include "client/setup/profiles/profile_motion_tab.h"

#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

#include <QSignalBlocker>

ProfileMotionTab::ProfileMotionTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    // Qt emits clicked for user action but not for setChecked, so show, reset and setActive can
    // set the boxes without causing reports.
    connect(form.cxMotionActive, &QCheckBox::clicked, this, [this] { activeClicked(); });
    reportOn(form.cxMotionGrid, &QCheckBox::clicked, ProfileControl::motionGrid);
    connect(form.rbServerMotion, &QRadioButton::clicked, this, [this] { typeClicked(false); });
    connect(form.rbDeviceMotion, &QRadioButton::clicked, this, [this] { typeClicked(true); });
    reportOn(form.cxSendFramesWithMotion, &QCheckBox::clicked, ProfileControl::sendFramesWithMotion);
    reportOn(form.sbMotionThreshold, qOverload<double>(&QDoubleSpinBox::valueChanged), ProfileControl::motionThreshold);
    reportOn(form.sbMotionSensitivity, qOverload<int>(&QSpinBox::valueChanged), ProfileControl::motionSensitivity);
}

void ProfileMotionTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    // The boxes report every value change: one set from the settings is no operator's.
    const QSignalBlocker threshold(f.sbMotionThreshold);
    const QSignalBlocker sensitivity(f.sbMotionSensitivity);
    f.cxMotionActive->setChecked(m.motionActive);
    f.sbMotionThreshold->setValue(static_cast<double>(m.motionThreshold));
    f.sbMotionSensitivity->setValue(m.motionSensitivity);
    f.cxSendFramesWithMotion->setChecked(m.sendFramesWithMotion);
    f.cxMotionGrid->setChecked(m.motionGrid);
    (m.motionDetectionType == 1 ? f.rbDeviceMotion : f.rbServerMotion)->setChecked(true);
    // Type 1 alone means the device; with 0 or 2, say, the server button is checked, the grid and
    // sensitivity stay enabled and maskAllowed_ becomes true.
    applyType(m.motionDetectionType == 1);
}

void ProfileMotionTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    const QSignalBlocker threshold(f.sbMotionThreshold);
    const QSignalBlocker sensitivity(f.sbMotionSensitivity);
    f.cxMotionActive->setChecked(false);
    f.cxMotionGrid->setChecked(false);
    f.cxSendFramesWithMotion->setChecked(false);
    f.sbMotionThreshold->setValue(5.0);
    f.sbMotionSensitivity->setValue(95);
}

void ProfileMotionTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.motionActive = f.cxMotionActive->isChecked();
    v.motionGrid = f.cxMotionGrid->isChecked();
    v.sendFramesWithMotion = f.cxSendFramesWithMotion->isChecked();
    v.motionSensitivity = f.sbMotionSensitivity->value();
    v.motionThreshold = f.sbMotionThreshold->value();
    v.deviceMotion = f.rbDeviceMotion->isChecked();
}

void ProfileMotionTab::applyEnabling()
{
    form_.frMotionEnabled->setEnabled(form_.cxMotionActive->isChecked());
}

void ProfileMotionTab::setActive(bool on)
{
    form_.cxMotionActive->setChecked(on);
}

void ProfileMotionTab::activeClicked()
{
    // The box already holds its new state here, so unchecked means detection was just switched
    // off: the mask view is left before the change is reported.
    if (!form_.cxMotionActive->isChecked()) {
        host_.leaveMask(ProfileMaskView::motionMask);
    }
    host_.reportChange(ProfileControl::motionActive);
}

void ProfileMotionTab::typeClicked(bool deviceMotion)
{
    // Comes before both host calls, so a host that asks maskAllowed() during them gets the answer
    // for the new type.
    applyType(deviceMotion);
    // The device's detection has no mask to show.
    host_.reportMaskChoice(deviceMotion);
    host_.reportChange(ProfileControl::deviceMotion);
}

void ProfileMotionTab::applyType(bool deviceMotion)
{
    form_.cxSendFramesWithMotion->setEnabled(!deviceMotion);
    form_.cxMotionGrid->setEnabled(!deviceMotion);
    form_.sbMotionSensitivity->setEnabled(!deviceMotion);
    maskAllowed_ = !deviceMotion;
}
