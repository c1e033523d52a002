// The "PTZ" tab of the camera detail page: the lens, zoom and pan-tilt controls that steer the camera's dome
// while they are pressed, the preset table with its home preset, and the preset type, time-out action and
// home time-out reports, and the dome's settings: its protocol, address and baud rate, the PTZ device it is
// steered through and the position polling. The dome's settings are the rows of the tab's table
// (camera_ptz_fields.h). It works on the tab's own widgets of the page's form and reports
// to the page's handler; the controls are enabled while the camera has a dome or is dewarped.
//
//   CameraPtzTab ptz(form, call, presetsChanged);   // after form.setupUi(page)
//   ptz.fillPresets(camera); ptz.fillDevices(devices, camera.PTZDeviceId->getInteger());
//   ptz.connectEdits(edited);                        // once
//   ptz.fill(camera);                                // on every refresh of the page
//   ptz.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_tab_fields.h"

#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraPtzTab : public QObject {
    Q_OBJECT

public:
    // The preset table changed: edited is false for a click on a row, which selects without being an edit.
    using PresetsChanged = std::function<void(bool edited)>;

    // The form is the page's and outlives the tab.
    // The dewarping switch is the advanced tab's; it outlives the tab like the form.
    CameraPtzTab(Ui_SetupDevicesCamerasDetailView_& form, const QAbstractButton& dewarping, CameraDetailCall call,
                 PresetsChanged presetsChanged);

    // The preset table and the home preset choice from the camera's presets; the row selected last stays
    // selected while the camera has it.
    void fillPresets(const vms_common::kova_core::TDeviceSettings& camera);
    // The next camera starts on the first row.
    void clearPresetSelection() { selectedPresetRow_ = 0; }
    // The second column of the preset table, top row first.
    std::vector<std::string> presetNames() const;
    int homePreset() const { return homePresetNumber_; }
    int currentPresetRow() const;
    std::pair<int, int> panTiltPadSize() const;

    // The PTZ device choice: "-" for none, then each camera of the list (name and id), the camera's own
    // choice current.
    void fillDevices(const std::vector<std::pair<std::string, int>>& devices, int chosenId);
    // Reports the edits of the dome's protocol, address, baud rate and control direction.
    void connectEdits(const std::function<void(QObject* source)>& edited);
    // The dome's settings of the camera, the controls enabled as they apply.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    void write(CameraDetailValues& values) const;
    // The controls are enabled while a dome protocol is chosen or the camera is dewarped.
    void applyEnabled();

    // Told when the operator switches the continuous polling or changes its interval; installed by the
    // controller while it drives the page.
    std::function<void()> onPollingSwitch;
    std::function<void()> onPollingInterval;

private:
    CameraTabFields fields() const;
    // The id of the current PTZ device item; 0 for "-" or no item.
    int selectedDeviceId() const;

    void connectLens();
    void connectPads();
    void connectPresets();
    void padDown(int x, int y);
    void padMove(int x, int y);
    void padUp();
    void addPreset();
    void deletePreset();

    Ui_SetupDevicesCamerasDetailView_& form_;
    const QAbstractButton& dewarping_;
    CameraDetailCall call_;
    PresetsChanged presetsChanged_;
    int homePresetNumber_ = 0;
    int selectedPresetRow_ = 0;
    bool padDragging_ = false;
};
