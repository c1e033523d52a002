// The "Correction" tab of the camera detail page: the lens distortion and zoom sliders, the perspective
// correction switch with its frame size, and the perspective shape drawn over the camera's picture. Its
// settings are a form of their own (camera_correction_tab.ui) that the tab places below the page's preview;
// it owns the shape's view; the page decides when a picture comes and reports the edits.
//
//   CameraCorrectionTab correction(form);           // after form.setupUi(page)
//   correction.init(edited);                         // once: the shape placed, the fields' edits reported
//   correction.fill(camera); correction.applyEnabled();
//   correction.write(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_tab_fields.h"
#include "client/setup/camera/plavik_perspective_view.h"

#include <QObject>

#include <functional>
#include <memory>

class QFrame;
class TRyxMemoryStream;
class Ui_CameraCorrectionTabForm;
class Ui_SetupDevicesCamerasDetailView_;
struct CameraDetailValues;

namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraCorrectionTab : public QObject {
    Q_OBJECT

public:
    // Told the widget of each edit of the tab's fields (the shape's view for a move of its corners).
    using Edited = std::function<void(QObject* source)>;

    // The form is the page's; the tab's settings go below the preview of its correction page.
    explicit CameraCorrectionTab(Ui_SetupDevicesCamerasDetailView_& form);
    ~CameraCorrectionTab() override;
    CameraCorrectionTab(const CameraCorrectionTab&) = delete;
    CameraCorrectionTab& operator=(const CameraCorrectionTab&) = delete;

    void init(Edited edited);
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    // The sliders and frame size a page without a camera shows.
    void clear();
    // The perspective settings and the shape are enabled while the switch is on.
    void applyEnabled();
    // A JPEG picture of the camera under the shape; a picture that does not decode is ignored.
    void showPicture(const TRyxMemoryStream& encoded);
    void write(CameraDetailValues& values) const;

    PlavikPerspectiveView& perspectiveView() { return perspective_; }
    // The texts of the tab's own form again, after a change of language.
    void retranslate();
    // The tab's own form, the tests' window on its widgets.
    Ui_CameraCorrectionTabForm& form() { return *own_; }

private:
    CameraTabFields fields() const;

    std::unique_ptr<Ui_CameraCorrectionTabForm> own_;
    QFrame* frame_;  // Owned by the correction page's frame.
    PlavikPerspectiveView perspective_;
    Edited edited_;
};
