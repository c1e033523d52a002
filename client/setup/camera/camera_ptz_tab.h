// The "PTZ" tab of the camera detail page: the lens, zoom and pan-tilt controls that steer the camera's dome
// while they are pressed, the preset table with its home preset, and the preset type, time-out action and
// home time-out reports, and the dome's settings: its protocol, address and baud rate, the PTZ device it is
// steered through and the position polling. The dome's settings are the rows of the tab's table
// (camera_ptz_fields.h). The tab's settings are a form of their own (camera_ptz_tab.ui) that the tab
// places below its page's live image; the dewarping page's pad and zoom buttons, which steer the dewarped
// picture like the dome, are the page's form's. It reports to the page's handler; the controls are enabled
// while the camera has a dome or is dewarped.
//
//   CameraPtzTab ptz(form, dewarping, call, presetsChanged);   // after form.setupUi(page)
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
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QFrame;
class QString;
class QWidget;
class Ui_CameraPtzTabForm;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraPtzTab : public QObject {
    Q_OBJECT

public:
    // The preset table changed (after the chosen preset's thumbnail was asked for): edited is false for a
    // click on a row, which selects without being an edit.
    using PresetsChanged = std::function<void(QObject* table, bool edited)>;

    // The form is the page's and outlives the tab; the tab's settings go below the live image of its page.
    // The dewarping switch is the advanced tab's; it outlives the tab like the form.
    CameraPtzTab(Ui_SetupDevicesCamerasDetailView_& form, const QAbstractButton& dewarping, CameraDetailCall call,
                 PresetsChanged presetsChanged);
    ~CameraPtzTab() override;
    CameraPtzTab(const CameraPtzTab&) = delete;
    CameraPtzTab& operator=(const CameraPtzTab&) = delete;

    // The choices of the catalogue, in its order.
    void addDomeType(const QString& protocol);
    void addBaudRate(const QString& rate);

    // The preset table and the home preset choice from the camera's presets; the row selected last stays
    // selected while the camera has it.
    void fillPresets(const vms_common::kova_core::TDeviceSettings& camera);
    // No camera: the dome's settings emptied, the polling interval at its start and the next camera on the
    // first preset row.
    void clear();
    // The second column of the preset table, top row first.
    std::vector<std::string> presetNames() const;
    int homePreset() const { return homePresetNumber_; }
    int currentPresetRow() const;
    std::pair<int, int> panTiltPadSize() const;

    // The PTZ device choice: "-" for none, then each camera of the list (name and id), the camera's own
    // choice current.
    void fillDevices(const std::vector<std::pair<std::string, int>>& devices, int chosenId);
    // Reports the edits of the dome's protocol, address, baud rate, PTZ device and control direction.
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

    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form, the tests' window on its widgets.
    Ui_CameraPtzTabForm& form() { return *own_; }

private:
    CameraTabFields fields() const;
    // The id of the current PTZ device item; 0 for "-" or no item.
    int selectedDeviceId() const;

    // The keyboard meets the dome's address, the settings and the preset table last on the page.
    void placeTabOrder();
    void connectLens();
    void connectPads();
    void connectPresets();
    void padDown(int x, int y);
    void padMove(int x, int y);
    void padUp();
    void addPreset();
    void deletePreset();
    void reportPresets(bool edited);

    Ui_SetupDevicesCamerasDetailView_& form_;  // the dewarping page's pad and zoom buttons
    std::unique_ptr<Ui_CameraPtzTabForm> own_;
    QFrame* frame_;  // Owned by the PTZ page's frame.
    const QAbstractButton& dewarping_;
    CameraDetailCall call_;
    PresetsChanged presetsChanged_;
    int homePresetNumber_ = 0;
    int selectedPresetRow_ = 0;
    bool padDragging_ = false;
};
