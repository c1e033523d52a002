// The "Plavik" tab of the profiles page: whether the camera's licence-plate recognition runs in the
// profile, on which frames (recorded, macro, POS), its confidence, character sizes (the minimum never over
// the maximum), time and distances, its countries (chosen in the controller's dialog), and the perspective
// correction with its quadrilateral over the camera's picture and its frame size, each reported to the
// controller as it changes. UI thread only.
#pragma once

#include "client/setup/profiles/profile_region_editor.h"
#include "client/setup/profiles/profile_settings_tab.h"

class QPixmap;

class ProfilePlavikTab : public ProfileSettingsTab {
public:
    ProfilePlavikTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    // Places the perspective's editor over its frame and connects the confidence slider's clicks and keys.
    void init() override;
    void show(const ProfileDeviceSettingsModel& settings) override;
    // The perspective's quadrilateral, switch and frame size stay.
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    PlavikPerspectiveView& perspectiveView() { return perspective_.view(); }

private:
    void connectReports();
    void connectPerspective();
    // The frames of the perspective correction, on with the analysis and the switch.
    void applyPerspectiveEnabling();
    // 0 while the analysis is off, else 1 recorded frames, 2 macro, 3 POS.
    int mode() const;
    // The other size follows an edited one that passed it.
    void characterSizeEdited(bool minimum);
    void perspectiveMoved();

    ProfileRegionEditor perspective_;
};
