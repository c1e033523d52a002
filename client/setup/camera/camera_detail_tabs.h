// The tab row of the camera detail page: which pages it shows (the streaming page while the device type
// streams, the optional pages while the camera offers them), the code each page is known by to the camera
// setup controller, the tab changes reported to it, and the frames of the pages the controller's own views
// are placed into. Pages are told apart by widget, never by index: the row changes at run time.
//
//   CameraDetailTabs tabs(form, call);    // after form.setupUi(page)
//   tabs.showDewarp(camera.DewarpingEnabled->getBool());
//   handler.tabChanged(tabs.currentCode());
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"

#include <QObject>

class QWidget;
class Ui_SetupDevicesCamerasDetailView_;

class CameraDetailTabs : public QObject {
    Q_OBJECT

public:
    // The page of the distortion correction, as its code.
    static constexpr int kCorrectionCode = 7;

    // The form is the page's and outlives the tabs. Each change of the current tab is reported as its code.
    CameraDetailTabs(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call);

    // 0 General, 1 Advanced, 2 Streaming, 3 PTZ, 4 Live, 5 VCA, 6 Dewarping, 7 Correction, 9 Dorsk,
    // 10 Onvif Edge, 11 Privacy Mask; 0 for any other widget.
    int codeOf(const QWidget* page) const;
    int currentCode() const;
    // The streaming page follows the general pages; when it goes while current, the page after it becomes
    // current and is reported.
    void showStreaming(bool offered);
    // The optional pages, added at the end of the row.
    void showDewarp(bool show);
    void showOnvifEdge(bool show);
    void showPrivacyMask(bool show);
    void showDorsk(bool show);
    // The pages of the camera's own settings; the Onvif Edge and Privacy Mask pages keep their state.
    void setPagesEnabled(bool enabled);

    // The frames and panels the controller's views go into.
    QWidget* vcaFrame() const;
    QWidget* dorskFrame() const;
    QWidget* privacyMaskFrame() const;
    QWidget* largePreviewPanel() const;
    QWidget* dewarpPreviewPanel() const;
    QWidget* distortionPreviewPanel() const;

private:
    bool isShown(QWidget* page) const;
    void showOptional(QWidget* page, const char* label, bool show);

    Ui_SetupDevicesCamerasDetailView_& form_;
    CameraDetailCall call_;
};
