/*
 * Fills the scene analysis widgets from a profile or with defaults, reads them back into the form
 * values and reports operator changes to the host. The active box drives two things: the enabled
 * state of the frame, through applyEnabling, and maskAllowed_, which show, reset and activeClicked
 * each keep equal to it.
 */
#include "client/setup/profiles/profile_pavro_tab.h"

#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

ProfilePavroTab::ProfilePavroTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    connect(form.cxPavroActive, &QCheckBox::clicked, this, [this] { activeClicked(); });
    reportOn(form.cxPavroUseReferenceImage, &QCheckBox::clicked, ProfileControl::pavroUseReferenceImage);
    // The combo boxes report on activated, which setCurrentIndex does not emit, so show and reset
    // need no signal blockers.
    reportOn(form.cbPavroSpeed, qOverload<int>(&QComboBox::activated), ProfileControl::pavroSpeed);
    reportOn(form.cbPavroSensitivity, qOverload<int>(&QComboBox::activated), ProfileControl::pavroSensitivity);
}

void ProfilePavroTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    f.cxPavroActive->setChecked(m.pavroActive);
    maskAllowed_ = m.pavroActive;
    f.cxPavroUseReferenceImage->setChecked(m.pavroUseReferenceImage);
    f.cbPavroSpeed->setCurrentIndex(m.pavroSpeed);
    f.cbPavroSensitivity->setCurrentIndex(m.pavroSensitivity);
}

void ProfilePavroTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    f.cxPavroActive->setChecked(false);
    maskAllowed_ = false;
    f.cxPavroUseReferenceImage->setChecked(false);
    f.cbPavroSpeed->setCurrentIndex(1);
    f.cbPavroSensitivity->setCurrentIndex(1);
}

void ProfilePavroTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.pavroActive = f.cxPavroActive->isChecked();
    v.pavroUseReferenceImage = f.cxPavroUseReferenceImage->isChecked();
    v.pavroSpeed = f.cbPavroSpeed->currentIndex();
    v.pavroSensitivity = f.cbPavroSensitivity->currentIndex();
}

void ProfilePavroTab::applyEnabling()
{
    form_.frPavroEnabled->setEnabled(form_.cxPavroActive->isChecked());
}

void ProfilePavroTab::activeClicked()
{
    const bool on = form_.cxPavroActive->isChecked();
    // Order matters: the flag is set before masksAllowedChanged, so a host reading maskAllowed()
    // there sees the new state. When switched off, the mask view is left next, and the change
    // itself is reported last.
    maskAllowed_ = on;
    host_.masksAllowedChanged();
    if (!on) {
        host_.leaveMask(ProfileMaskView::pavroMask);
    }
    host_.reportChange(ProfileControl::pavroActive);
}
