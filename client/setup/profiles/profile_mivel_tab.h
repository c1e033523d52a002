// The "Mivel" tab of the profiles page: whether the camera's face detection runs in the profile and the
// face size it looks for, either an average size (shown as the range of ten points around it) or a
// minimum; the two sliders move together. UI thread only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"

class ProfileMivelTab : public ProfileSettingsTab {
public:
    ProfileMivelTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    // Connects the sliders' clicks and keys.
    void init() override;
    void show(const ProfileDeviceSettingsModel& settings) override;
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;

private:
    void sizeModeClicked();
    // Both sliders and their labels.
    void setFaceSize(int value);
    // The row of the chosen size mode only.
    void applyRows();
};
