// The "General" tab of the profiles page: whether the camera runs in the profile, its frame rate (one of
// the camera's rates, or "Max" alone, which cannot be moved) and store factor (up to the highest rate),
// the alarm time-out and the interval of connection-lost messages, the on-screen text colour and bar
// opacity, and the camera rows its type has: exposure (the window exposure has a mask to show),
// resolution, cropped resolution (where the client offers it), image quality, infrared mode. UI thread
// only.
#pragma once

#include "client/setup/profiles/profile_settings_tab.h"
#include "common/base/strings/string_list.h"

#include <QColor>

class ProfileGeneralTab : public ProfileSettingsTab {
public:
    ProfileGeneralTab(Ui_foProfilesAdmin& form, ProfileTabHost& host);

    // Connects the sliders' clicks and keys.
    void init() override;
    void show(const ProfileDeviceSettingsModel& settings) override;
    void reset() override;
    void write(ProfileFormValues& values) const override;
    void applyEnabling() override;
    // The model's colour read as 0xRRGGBB (red and blue exchanged); an invalid colour is ignored.
    void setOSDTextColor(const QColor& swapped);
    void setFramerateRowShown(bool shown);
    void setCroppingAvailable(bool available);
    // The window exposure is chosen, so its mask may be shown.
    bool windowAllowed() const { return windowAllowed_; }

private:
    void connectReports();
    void takeFramerates(const kova::StringList& framerates);
    void selectFramerate(int index);
    void showFramerate(int index);
    void applyCameraRows(int deviceTypeCode);
    void exposureChosen(int index);
    void chooseOSDTextColor();

    QColor osdTextColor_{0xBB, 0xBB, 0xBB};
    kova::StringList framerates_;
    bool croppingAvailable_ = false;
    // The camera rows last shown, for a change of croppingAvailable_.
    int cameraRowsCode_ = 0;
    bool windowAllowed_ = false;
};
