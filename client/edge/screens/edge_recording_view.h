// The one screen of the edge-recording layout: the server picker above the camera list on the left, the
// recording grid on the right. Pure composition: what a choice means (which server and device, which
// pictures to fetch, what a double-click opens) is decided by the layout controller through three callbacks
// and three accessors. It is the screen the edge recordings' layout controller drives
// (edge_recording::IEdgeRecordingView): the controller's server, camera and picture calls go to the picker
// and the recording grid.
//
//   EdgeRecordingView view;
//   view.setCurrentCameraCallback([&](const QString& uid) { chooseDevice(uid); });
//   view.serverPicker()->setServerChosenCallback([&](int index) { chooseServer(index); });
//   view.init();                       // once, after the callbacks are in place
//   view.recordingList()->setServer(7);
//   view.clearAndHide();               // the layout was left
//
// A signal whose callback is empty is ignored. UI thread only.
#pragma once

#include "client/edge/screens/edge_recordings_server_picker.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/views/resource_delegate.h"

#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class Ui_EdgeRecordingView;

namespace edge_recording {

class EdgeRecordingListViewWidget;

class EdgeRecordingView : public QWidget, public IEdgeRecordingView {
    Q_OBJECT

public:
    using ItemDoubleClickedCallback = RecordingChosen;
    using CameraImageRequestCallback = CameraImageWanted;
    using CurrentCameraCallback = CurrentCamera;

    explicit EdgeRecordingView(QWidget* parent = nullptr);
    ~EdgeRecordingView() override;

    QWidget* widget() override { return this; }
    // Completes the camera list, painted by the camera delegate. Once, after the callbacks are installed.
    void init() override;
    EdgeRecordingsServerPicker* serverPicker() override;
    // The camera list, bound to the device controller (kind 3), sorted by "Name" and filtered on
    // "LocationName" from the first call or the view's first show on.
    ClientListView* cameraList() override;
    EdgeRecordingListViewWidget* recordingList() const;
    // Clears the camera list's selection and current uid (reported), then hides the view.
    void clearAndHide() override;

    // The controller's calls, handed to the picker and the recording grid.
    void setServerChosenCallback(ServerChosen callback) override;
    void setServerId(uint64_t serverId) override;
    void setDeviceId(int deviceId) override;
    void setCameraPreview(const QPixmap& pixmap) override;
    void setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap) override;
    void setPreviewRequestCallback(PreviewWanted callback) override;

    void setItemDoubleClickedCallback(ItemDoubleClickedCallback callback) override
    {
        itemDoubleClickedCallback = std::move(callback);
    }
    void setCameraImageRequestCallback(CameraImageRequestCallback callback) override
    {
        cameraImageRequestCallback = std::move(callback);
    }
    void setCurrentCameraCallback(CurrentCameraCallback callback) override
    {
        currentCameraCallback = std::move(callback);
    }

    Ui_EdgeRecordingView* form() const { return ui; }

    ItemDoubleClickedCallback itemDoubleClickedCallback;
    CameraImageRequestCallback cameraImageRequestCallback;
    CurrentCameraCallback currentCameraCallback;
    ryx::view::ResourceDelegate cameraDelegate;

protected slots:
    void resizeEvent(QResizeEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bindCameras();

    Ui_EdgeRecordingView* ui;  // Owned.
    bool camerasBound_ = false;
};

}  // namespace edge_recording
