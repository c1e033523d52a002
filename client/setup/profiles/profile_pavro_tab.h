// The "Pavro" tab of the profiles page: whether the camera's scene analysis runs in the profile, whether it
// compares with a reference picture, its speed and sensitivity. Its mask can be shown over the preview
// while the analysis is on. UI thread only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"

class ProfilePavroTab : public ProfileSettingsTab {
public:
    ProfilePavroTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    void show(const ProfileDeviceSettingsModel& settings) override;
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    // The analysis is on, so its mask may be shown.
    bool maskAllowed() const { return maskAllowed_; }

private:
    void activeClicked();

    bool maskAllowed_ = false;
};
