#include "client/setup/profiles/profile_thermal_tab.h"

#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

ProfileThermalTab::ProfileThermalTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    reportOn(form.cxThermalActive, &QCheckBox::clicked, ProfileControl::thermalActive);
    connect(form.rbTypeContinuousPolling, &QRadioButton::clicked, this, [this] {
        pollingTypeChosen(false);
        host_.reportChange(ProfileControl::thermalPollingType);
    });
    connect(form.rbThermalMacro, &QRadioButton::clicked, this, [this] {
        pollingTypeChosen(true);
        host_.reportChange(ProfileControl::thermalPollingType);
    });
    connect(form.sbThermalMinThreshold, &QSpinBox::editingFinished, this, [this] {
        minThresholdEdited();
        host_.reportChange(ProfileControl::thermalMinThreshold);
    });
    connect(form.sbThermalMaxThreshold, &QSpinBox::editingFinished, this, [this] {
        maxThresholdEdited();
        host_.reportChange(ProfileControl::thermalMaxThreshold);
    });
    reportOn(form.sbTempPolInterval, &QSpinBox::editingFinished, ProfileControl::thermalPollInterval);
}

void ProfileThermalTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    f.cxThermalActive->setChecked(m.thermalActive);
    // The limits first: a camera with 40 to 50 after one with 10 to 30 would otherwise be clamped.
    f.sbThermalMinThreshold->setRange(-273, 1000);
    f.sbThermalMaxThreshold->setRange(-273, 1000);
    f.sbThermalMinThreshold->setValue(m.thermalMinThreshold);
    f.sbThermalMaxThreshold->setValue(m.thermalMaxThreshold);
    f.sbThermalMinThreshold->setMaximum(m.thermalMaxThreshold);
    f.sbThermalMaxThreshold->setMinimum(m.thermalMinThreshold);
    f.sbTempPolInterval->setValue(m.thermalPollInterval);
    (m.thermalTrigger == 1 ? f.rbThermalMacro : f.rbTypeContinuousPolling)->setChecked(true);
    f.frTempPollingInterval->setVisible(m.thermalTrigger != 1);
}

void ProfileThermalTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    f.cxThermalActive->setChecked(false);
    f.rbTypeContinuousPolling->setChecked(true);
    f.frTempPollingInterval->setVisible(true);
    f.sbThermalMinThreshold->setRange(-273, 1000);
    f.sbThermalMaxThreshold->setRange(-273, 1000);
    f.sbThermalMinThreshold->setValue(10);
    f.sbThermalMaxThreshold->setValue(30);
    f.sbThermalMinThreshold->setMaximum(30);
    f.sbThermalMaxThreshold->setMinimum(10);
    f.sbTempPolInterval->setValue(1);
}

void ProfileThermalTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.thermalActive = f.cxThermalActive->isChecked();
    v.thermalMinThreshold = f.sbThermalMinThreshold->value();
    v.thermalMaxThreshold = f.sbThermalMaxThreshold->value();
    v.thermalPollInterval = f.sbTempPolInterval->value();
    // 0 for continuous polling, 1 for macro.
    v.thermalPollingType = f.rbTypeContinuousPolling->isChecked() ? 0 : 1;
}

void ProfileThermalTab::applyEnabling()
{
    form_.frThermalEnabled->setEnabled(form_.cxThermalActive->isChecked());
}

void ProfileThermalTab::pollingTypeChosen(bool macro)
{
    form_.frTempPollingInterval->setVisible(!macro);
}

void ProfileThermalTab::minThresholdEdited()
{
    form_.sbThermalMaxThreshold->setMinimum(form_.sbThermalMinThreshold->value());
}

void ProfileThermalTab::maxThresholdEdited()
{
    form_.sbThermalMinThreshold->setMaximum(form_.sbThermalMaxThreshold->value());
}
