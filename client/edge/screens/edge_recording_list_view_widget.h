// The recording grid of the edge-recording screen: the tiles of the recordings one camera keeps on its own
// storage, the connection status of the edge-recording service, and the operator's two commands, SEARCH
// (ask the camera for its recordings in a period) and SYNC (copy the selected recordings to the server).
// It owns the connection handler and the model service, and is the connection handler's owner: the REST
// client's threads reach the UI thread through its post.
//
//   EdgeRecordingListViewWidget grid;
//   grid.imageRequestCallback = [&](uint64_t s, int d, const std::string& time, int id) { ... };
//   grid.setServer(7);
//   grid.setDevice(5);          // loads the camera's recordings
//   grid.setCameraPreview(p);   // the greyed placeholder of tiles without a picture
//
// Shown, the service is subscribed; hidden, it is unsubscribed (polling stops, the rows go). The period
// picked in local time is sent as UTC texts. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/translator/translator.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DateTimePickerDialog;
class Ui_EdgeRecordingListViewWidget;

namespace kova {
class TDateTime;
}

namespace edge_recording {

class ConnectionHandler;
class ModelService;

class EdgeRecordingListViewWidget : public FunctionEventReceiver<QWidget>,
                                    public vms_common::rest_collection::IConnectionHandler {
    Q_OBJECT

public:
    using ImageRequestCallback =
        std::function<void(uint64_t serverId, int deviceId, const std::string& eventdatetime, int recordingId)>;

    explicit EdgeRecordingListViewWidget(QWidget* parent = nullptr);
    // The connection (poller, worker) goes before the service, so no request thread holds the service last.
    ~EdgeRecordingListViewWidget() override;

    // Stops polling, empties the grid and loads the recordings of the new camera when one is chosen.
    void setServer(uint64_t serverId);
    void setDevice(int deviceId);
    // The camera's current picture, shown greyed on tiles without a picture of their own.
    void setCameraPreview(const QPixmap& pixmap);
    // The picture of the recording whose event time is the time.
    void setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap);
    void setImageRequestCallback(ImageRequestCallback callback) { imageRequestCallback = std::move(callback); }

    // IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    // Only logged: level 1 error, 0 information, 2 debug.
    void onError(int level, int source, const std::string& message) override;

    Ui_EdgeRecordingListViewWidget* form() const { return ui; }
    ModelService& modelService() const { return *modelService_; }
    ConnectionHandler& connection() const { return *connectionHandler_; }
    DateTimePickerDialog* dateTimePicker() const { return dateTimePicker_; }
    uint64_t serverId() const { return serverId_; }
    int deviceId() const { return deviceId_; }

    ImageRequestCallback imageRequestCallback;

signals:
    void itemDoubleClicked(uint64_t serverId, int deviceId, int recordingId, std::string startdatetime);

public slots:
    void onImageRequest(uint64_t serverId, int deviceId, std::string eventdatetime, int recordingId);

protected:
    // Ends the poller and the worker. A subclass that answers the owner's calls itself calls this first in
    // its destructor: those threads call the owner until they end, and must not meet a half-destroyed one.
    void closeConnection();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onSearchClicked();
    void onSearchAccepted();
    void onSyncClicked(bool checked);
    void onSortChanged(int state);
    void reload();
    void updateSelectionInfo();

    Ui_EdgeRecordingListViewWidget* ui;  // Owned; the widgets are children of this one.
    ryx::Translator translator;
    std::unique_ptr<ConnectionHandler> connectionHandler_;
    std::shared_ptr<ModelService> modelService_;
    DateTimePickerDialog* dateTimePicker_ = nullptr;  // A child.
    int deviceId_ = -1;
    uint64_t serverId_ = 0;
};

}  // namespace edge_recording
