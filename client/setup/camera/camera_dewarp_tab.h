// The "Dewarping" tab of the camera detail page: the algorithm, lens and mounting choices, the circle
// editor over the camera's snapshot and its detection button. It works on the tab's own widgets of the
// page's form, the algorithm and lens being the rows of its table (camera_dewarp_fields.h); the page decides when the tab is shown and asks for the snapshot.
//
//   CameraDewarpTab dewarp(form, call);           // after form.setupUi(page)
//   dewarp.initCircle(edited); dewarp.fillChoices(lenses);   // once
//   dewarp.connectEdits(edited);                              // once
//   dewarp.placeCircle(camera); dewarp.fill(camera);
//   dewarp.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_tab_fields.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DewarpGraphicsView;
class TDatabaseImageViewer;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDatabaseImage;
class TDeviceSettings;
}  // namespace vms_common::kova_core

class CameraDewarpTab : public QObject {
    Q_OBJECT

public:
    // The form is the page's and outlives the tab.
    CameraDewarpTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call);
    ~CameraDewarpTab() override;

    // Once: the circle editor reports each move of the circle through edited.
    void initCircle(std::function<void()> edited);
    // Once: the choices of the algorithm, lens and mounting are reported.
    void connectEdits(const std::function<void(QObject* source)>& edited);
    // Once: the mounting choices and the given lens choices.
    void fillChoices(const std::vector<std::string>& lenses);
    // The camera's circle, drawn without a report.
    void placeCircle(const vms_common::kova_core::TDeviceSettings& camera);
    // The choices and the circle's geometry of the camera; the algorithm's settings page follows.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // No camera: the circle back to its start.
    void resetCircle();
    // The chosen algorithm's settings page, and the circle for the "Ryx" algorithm.
    void applyAlgorithm();
    // The tab's fields into the page's values.
    void write(CameraDetailValues& values) const;
    // The snapshot under the circle; without a picture the settings are disabled and the circle hidden.
    void showSnapshot(const vms_common::kova_core::TDatabaseImage* picture);
    DewarpGraphicsView* view();

private:
    CameraTabFields fields() const;
    void showCircle(bool show);

    Ui_SetupDevicesCamerasDetailView_& form_;
    CameraDetailCall call_;
    std::unique_ptr<TDatabaseImageViewer> snapshotViewer_;
};
