// A camera tab's fields as its table declares them (camera_form_fields.h): filled from the camera, read
// into the form's values and their edits reported, each row's widget found by its name under the widget
// given (the tab's page, or the frame of the tab's own form). A row whose widget is not there is skipped
// (the table's test names every widget).
//
//   CameraTabFields fields(*tabFrame, camera_advanced_fields::kTable);
//   fields.connectEdits(edits);   // once
//   fields.fill(camera);
//   fields.read(values);
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

#include <functional>

class QLineEdit;
class QObject;
class QWidget;

// Where the edits of a tab's fields go, by their rows' report.
struct CameraFieldEdits {
    std::function<void(QObject* source)> edited;  // each change of an edited row
    std::function<void(QLineEdit* edit)> typed;  // each key typed into a typed row
    std::function<void(QLineEdit* edit)> finished;  // the end of an edit of a typed row
};

class CameraTabFields {
public:
    // The page outlives the fields; the table is a constant.
    CameraTabFields(QWidget& page, const CameraFieldTable& table) : page_(page), table_(table) {}

    void connectEdits(const CameraFieldEdits& edits);
    void fill(const vms_common::kova_core::TDeviceSettings& camera);
    void read(CameraDetailValues& values) const;
    // The row's widget on the page, or null.
    QWidget* widget(const char* name) const;

private:
    QWidget& page_;
    const CameraFieldTable& table_;
};
