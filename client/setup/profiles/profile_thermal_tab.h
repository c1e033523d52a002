// The "Thermal" tab of the profiles page: whether a camera's temperature is watched in the profile, the
// thresholds (each box limited by the other), and whether the camera is polled continuously (every
// interval) or by a macro. It works on the tab's own widgets of the page's form; the page reports the
// operator's changes.
//
//   ProfileThermalTab thermal(form);   // after form.setupUi(page)
//   thermal.show(settings);  ...  thermal.write(values);
//
// UI thread only.
#pragma once

class ProfileDeviceSettingsModel;
class Ui_foProfilesAdmin;
struct ProfileFormValues;

class ProfileThermalTab {
public:
    // The form is the page's and outlives the tab.
    explicit ProfileThermalTab(Ui_foProfilesAdmin& form) : form_(form) {}

    void show(const ProfileDeviceSettingsModel& settings);
    // The values without a camera.
    void reset();
    void write(ProfileFormValues& values) const;
    // The polling interval is shown for continuous polling only.
    void pollingTypeChosen(bool macro);
    // An edited threshold becomes the other box's limit.
    void minThresholdEdited();
    void maxThresholdEdited();

private:
    Ui_foProfilesAdmin& form_;
};
