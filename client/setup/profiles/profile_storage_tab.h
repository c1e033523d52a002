// The "Storage" tab of the profiles page: whether the camera's pictures are stored in the profile,
// continuously or on motion (only storage on motion has times before and after the event; the time before
// moves in steps of 30 seconds), and the storage interval. UI thread only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"

class ProfileStorageTab : public ProfileSettingsTab {
public:
    ProfileStorageTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    // Connects the event sliders' clicks and keys.
    void init() override;
    void show(const ProfileDeviceSettingsModel& settings) override;
    // The event sliders stay.
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    // Continuous storage for mode 0, storage on motion for 1.
    void setMode(int mode);

private:
    void modeClicked();
    void showPreEvent(int steps);
    void showPostEvent(int seconds);
    // The event sliders for storage on motion only.
    void applyEventSliders();
};
