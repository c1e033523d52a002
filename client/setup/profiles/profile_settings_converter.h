// The two copies between a device's analytics settings in a profile and the "Profiles" page's settings
// model: the page fills the model from the settings of the device chosen, and writes the model back into
// the same settings after every edit before it sends them.
//
//   processSettingsToModel(settings, model);  model.notifyViews();
//   ...the operator edits...
//   modelToProcessSettings(model, *settings); send(settings->toText(...));
//
// Most fields are copied one to one; the storage mode is one number in the model and two switches in the
// settings, the pre-event time a number in the model and an option text in the settings, and the licence
// plate process type is written as its first option ("None") while that analysis is off. The process
// number, the camera type and the frame-rate options travel from the settings to the model only, and the
// two masks are not copied here. A write marks a parameter modified only when its value changes, except
// for the option lists the page stores silently. Neither function locks or notifies. UI thread only.
#pragma once

class ProfileDeviceSettingsModel;

namespace vms_common::kova_core {
class TProcessSettings;
}

// Null settings leave the model as it is.
void processSettingsToModel(vms_common::kova_core::TProcessSettings* settings, ProfileDeviceSettingsModel& model);
void modelToProcessSettings(const ProfileDeviceSettingsModel& model, vms_common::kova_core::TProcessSettings& settings);
