#include "client/setup/profiles/profile_thermal_tab.h"

#include "client/setup/profiles/profiles_admin_form.h"
#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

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
