// The "Thermal" tab of the profiles page: whether a camera's temperature is watched in the profile, the
// thresholds (each box limited by the other), and whether the camera is polled continuously (every
// interval) or by a macro. UI thread only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"

class ProfileThermalTab : public ProfileSettingsTab {
public:
    ProfileThermalTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    void show(const ProfileDeviceSettingsModel& settings) override;
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;

private:
    // The polling interval is shown for continuous polling only.
    void pollingTypeChosen(bool macro);
    // An edited threshold becomes the other box's limit.
    void minThresholdEdited();
    void maxThresholdEdited();
};
