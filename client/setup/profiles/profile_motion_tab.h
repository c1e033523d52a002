// The "Motion" tab of the profiles page: whether motion is detected in the profile, by the server or by the
// device (the device's own detection has no grid, sensitivity or frames to send, and no mask to show), its
// threshold and sensitivity, whether frames with motion are sent and the grid shown. UI thread only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"

class ProfileMotionTab : public ProfileSettingsTab {
public:
    ProfileMotionTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    void show(const ProfileDeviceSettingsModel& settings) override;
    // The detection type stays.
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    void setActive(bool on);
    // The server detects motion, so its mask may be shown.
    bool maskAllowed() const { return maskAllowed_; }

private:
    void activeClicked();
    void typeClicked(bool deviceMotion);
    void applyType(bool deviceMotion);

    bool maskAllowed_ = true;
};
