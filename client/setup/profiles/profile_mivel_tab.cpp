#include "client/setup/profiles/profile_mivel_tab.h"

#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

ProfileMivelTab::ProfileMivelTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    reportOn(form.cxMivelActive, &QCheckBox::clicked, ProfileControl::mivelActive);
    connect(form.rbAvgFaceSize, &QRadioButton::clicked, this, [this] { sizeModeClicked(); });
    connect(form.rbMinFaceSize, &QRadioButton::clicked, this, [this] { sizeModeClicked(); });
    for (QCustomSlider* slider : {form.hsMivelAvgFaceSize, form.hsMivelMinFaceSize}) {
        connect(slider, &QSlider::valueChanged, this, &ProfileMivelTab::setFaceSize);
        reportOnRelease(slider, ProfileControl::mivelFaceSize);
    }
}

void ProfileMivelTab::init()
{
    for (QCustomSlider* slider : {form_.hsMivelAvgFaceSize, form_.hsMivelMinFaceSize}) {
        connectSlider(slider, [this](int value) {
            setFaceSize(value);
            host_.reportChange(ProfileControl::mivelFaceSize);
        });
    }
}

void ProfileMivelTab::show(const ProfileDeviceSettingsModel& m)
{
    form_.cxMivelActive->setChecked(m.mivelActive);
    (m.mivelUseMinimumFaceSize ? form_.rbMinFaceSize : form_.rbAvgFaceSize)->setChecked(true);
    applyRows();
    setFaceSize(m.mivelFaceSize);
}

void ProfileMivelTab::reset()
{
    form_.cxMivelActive->setChecked(false);
    form_.rbAvgFaceSize->setChecked(true);
    applyRows();
    setFaceSize(50);
}

void ProfileMivelTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.mivelActive = f.cxMivelActive->isChecked();
    v.minFaceSize = f.rbMinFaceSize->isChecked();
    v.mivelMinFaceSize = f.hsMivelMinFaceSize->value();
    v.mivelAvgFaceSize = f.hsMivelAvgFaceSize->value();
}

void ProfileMivelTab::applyEnabling()
{
    form_.frMivelEnabled->setEnabled(form_.cxMivelActive->isChecked());
}

void ProfileMivelTab::sizeModeClicked()
{
    applyRows();
    host_.reportChange(ProfileControl::mivelFaceSize);
}

void ProfileMivelTab::setFaceSize(int value)
{
    form_.laMivelMinFaceSizePro->setText(QStringLiteral("%1 %").arg(value));
    form_.laMivelAvgFaceSizePro->setText(QStringLiteral("%1 - %2 %").arg(value - 5).arg(value + 5));
    for (QCustomSlider* slider : {form_.hsMivelAvgFaceSize, form_.hsMivelMinFaceSize}) {
        if (slider->value() != value) {
            slider->setValue(value);
        }
    }
}

void ProfileMivelTab::applyRows()
{
    form_.lMivelMinFaceSize->setVisible(form_.rbMinFaceSize->isChecked());
    form_.lMivelAvgFaceSize->setVisible(form_.rbAvgFaceSize->isChecked());
}
