// The "Sarnel" tab of the profiles page: whether the camera's colour detection runs in the profile and the
// region of the picture it watches, which the operator moves or resets. UI thread only.
#pragma once

#include "client/setup/profiles/profile_region_editor.h"
#include "client/setup/profiles/profile_settings_tab.h"

class ProfileSarnelTab : public ProfileSettingsTab {
public:
    ProfileSarnelTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    // Places the region's editor over its frame.
    void init() override;
    void show(const ProfileDeviceSettingsModel& settings) override;
    // The region stays.
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    PlavikPerspectiveView& regionView() { return region_.view(); }

private:
    void regionMoved();

    ProfileRegionEditor region_;
};
