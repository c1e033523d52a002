// The one screen of the edge-recording layout: the server picker above the camera list on the left, the
// recording grid on the right. Pure composition: what a choice means (which server and device, which
// pictures to fetch, what a double-click opens) is decided by the layout controller through three callbacks
// and three accessors.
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

#include "client/widgets/views/resource_delegate.h"

#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class ClientListView;
class Ui_EdgeRecordingView;

namespace edge_recording {

class EdgeRecordingListViewWidget;
class EdgeRecordingsServerPicker;

class EdgeRecordingView : public QWidget {
    Q_OBJECT

public:
    using ItemDoubleClickedCallback =
        std::function<void(uint64_t serverId, int deviceId, int recordingId, const std::string& startdatetime)>;
    using CameraImageRequestCallback = std::function<void(const QModelIndex& index, const QSize& size)>;
    using CurrentCameraCallback = std::function<void(const QString& uid)>;

    explicit EdgeRecordingView(QWidget* parent = nullptr);
    ~EdgeRecordingView() override;

    // Completes the camera list: bound to the device controller (kind 3), sorted by "Name", filtered on
    // "LocationName", painted by the camera delegate. Once, after the callbacks are installed.
    void init();
    EdgeRecordingsServerPicker* serverPicker() const;
    ClientListView* cameraList() const;
    EdgeRecordingListViewWidget* recordingList() const;
    // Clears the camera list's selection and current uid (reported), then hides the view.
    void clearAndHide();

    void setItemDoubleClickedCallback(ItemDoubleClickedCallback callback)
    {
        itemDoubleClickedCallback = std::move(callback);
    }
    void setCameraImageRequestCallback(CameraImageRequestCallback callback)
    {
        cameraImageRequestCallback = std::move(callback);
    }
    void setCurrentCameraCallback(CurrentCameraCallback callback) { currentCameraCallback = std::move(callback); }

    Ui_EdgeRecordingView* form() const { return ui; }

    ItemDoubleClickedCallback itemDoubleClickedCallback;
    CameraImageRequestCallback cameraImageRequestCallback;
    CurrentCameraCallback currentCameraCallback;
    ryx::view::ResourceDelegate cameraDelegate;

protected slots:
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui_EdgeRecordingView* ui;  // Owned.
};

}  // namespace edge_recording
