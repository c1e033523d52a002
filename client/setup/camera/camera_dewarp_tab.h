// The "Dewarping" tab of the camera detail page: the algorithm, lens and mounting choices, the circle
// editor over the camera's snapshot and its detection button. They are a form of their own
// (camera_dewarp_tab.ui) that the tab places below the page's preview and pad, the algorithm and lens being
// the rows of its table (camera_dewarp_fields.h); the page decides when the tab is shown and asks for the
// snapshot.
//
//   CameraDewarpTab dewarp(form, call);           // after form.setupUi(page)
//   dewarp.initCircle(edited); dewarp.fillChoices(lenses);   // once
//   dewarp.connectEdits(edited);                              // once
//   dewarp.placeCircle(camera); dewarp.fill(camera);   // or dewarp.clear() without a camera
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
class QFrame;
class TDatabaseImageViewer;
class Ui_CameraDewarpTabForm;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDatabaseImage;
class TDeviceSettings;
}  // namespace vms_common::kova_core

class CameraDewarpTab : public QObject {
    Q_OBJECT

public:
    // The form is the page's; the tab's settings go below the preview of its dewarping page.
    CameraDewarpTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call);
    ~CameraDewarpTab() override;

    // Once: the circle editor reports each move of the circle through edited.
    void initCircle(std::function<void()> edited);
    // Once: the choices of the algorithm, lens and mounting are reported; a chosen algorithm shows its
    // settings page first.
    void connectEdits(const std::function<void(QObject* source)>& edited);
    // Once: the mounting choices and the given lens choices.
    void fillChoices(const std::vector<std::string>& lenses);
    // The camera's circle, drawn without a report.
    void placeCircle(const vms_common::kova_core::TDeviceSettings& camera);
    // The choices and the circle's geometry of the camera; the algorithm's settings page follows.
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // No camera: the first choices, the circle back to its start.
    void clear();
    // The chosen algorithm's settings page, and the circle for the "Ryx" algorithm.
    void applyAlgorithm();
    // The tab's fields into the page's values.
    void write(CameraDetailValues& values) const;
    // The snapshot under the circle; without a picture the settings are disabled and the circle hidden.
    void showSnapshot(const vms_common::kova_core::TDatabaseImage* picture);
    DewarpGraphicsView* view();
    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form, the tests' window on its widgets.
    Ui_CameraDewarpTabForm& form() { return *own_; }

private:
    CameraTabFields fields() const;
    void showCircle(bool show);

    std::unique_ptr<Ui_CameraDewarpTabForm> own_;
    QFrame* frame_;  // Owned by the dewarping page.
    CameraDetailCall call_;
    std::unique_ptr<TDatabaseImageViewer> snapshotViewer_;
};
