// What the edge-recording layout controllers need of the edge-recording screens: the list of transfer
// requests, the recordings screen with its server picker, camera list and recordings grid, the requester of
// a camera's current picture, the cache of the recordings' preview pictures and the edge servers page. The
// edge-recording screens implement them; the controllers only drive them.
//
//   view.setCurrentCameraCallback([&](const QString& uid) { chooseDevice(uid); });
//   view.init();                                   // once, after the callbacks are in place
//   cache.queueCameraImage(time, image, 7, 5);     // any thread: the hand-over to the UI thread
//   cache.takeQueuedImage(serverId, deviceId);     // UI thread, once per posted message 67
//
// UI thread only, except IPreviewImageCache::queueImage and queueCameraImage.
#pragma once

#include "common/system/datetime/date_time.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class ClientMasterView;
class GenericView;
class QByteArray;
class QModelIndex;
class QSize;
class QWidget;

namespace kova {
template <typename T>
class TSharedSafeTypedList;
}
namespace vms_common::kova_core {
class TDatabaseImage;
}
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}

// The list of edge-recording transfer requests.
class EdgeRequestView {
public:
    virtual ~EdgeRequestView() = default;
    // The screen the layout shows as its only content; owned by the view.
    virtual QWidget* widget() = 0;
    // Connects the request model, its table and action buttons (the layout was shown).
    virtual void init() = 0;
    // Stops the refresh timer and detaches the model (the layout was hidden).
    virtual void deactivate() = 0;
    // The names of servers and devices; not owned, may be null.
    virtual void
    setDeviceNameLookup(kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* names) = 0;
};

// The edge servers page of the setup (a REST resource view with a read-only switch).
class EdgeServersView {
public:
    virtual ~EdgeServersView() = default;
    virtual QWidget* widget() = 0;
    // Connects the collection model and the edit views.
    virtual void init() = 0;
    virtual void disconnectModel() = 0;
    // Read-only lists; add and remove buttons disabled.
    virtual void setReadOnly(bool readOnly) = 0;
};

namespace edge_recording {

// The recordings screen: the server picker, the camera list (filtered by the column "ServerId"), the
// recordings grid with its previews.
class IEdgeRecordingView {
public:
    using ServerChosen = std::function<void(int index)>;
    using CurrentCamera = std::function<void(const QString& uid)>;
    using RecordingChosen =
        std::function<void(uint64_t serverId, int deviceId, int recordingId, const std::string& startDateTime)>;
    using PreviewWanted =
        std::function<void(uint64_t serverId, int deviceId, const std::string& dateTime, int recordingId)>;
    using CameraImageWanted = std::function<void(const QModelIndex& index, const QSize& size)>;

    virtual ~IEdgeRecordingView() = default;
    virtual QWidget* widget() = 0;
    // Completes the camera list; once, after the callbacks are installed.
    virtual void init() = 0;
    // The server picker: its choice callback, and the picker as a view of the server summaries.
    virtual void setServerChosenCallback(ServerChosen callback) = 0;
    virtual GenericView* serverPicker() = 0;
    // The camera list, over the device configuration model; owned by the view.
    virtual ClientMasterView* cameraList() = 0;
    // The recordings grid.
    virtual void setServerId(uint64_t serverId) = 0;
    virtual void setDeviceId(int deviceId) = 0;
    // The chosen camera's current picture, the placeholder of tiles without a picture of their own.
    virtual void setCameraPreview(const QPixmap& pixmap) = 0;
    // The picture of the recording at that time.
    virtual void setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap) = 0;
    // Clears the camera list's selection and current uid, then hides the screen.
    virtual void clearAndHide() = 0;
    virtual void setCurrentCameraCallback(CurrentCamera callback) = 0;
    virtual void setItemDoubleClickedCallback(RecordingChosen callback) = 0;
    virtual void setPreviewRequestCallback(PreviewWanted callback) = 0;
    virtual void setCameraImageRequestCallback(CameraImageWanted callback) = 0;
};

// A camera's current picture from its recording server, for the chosen camera. The main controller makes
// the one requester and hands it every device image a recording server sends.
class IPreviewImageRequester {
public:
    virtual ~IPreviewImageRequester() = default;
    // The picture comes later through the image callback; an equal request under way is not sent again.
    virtual void requestImage(const std::string& uid, uint64_t serverId, int deviceId, const QSize& size) = 0;
    // The JPEG bytes of a matching reply with the server and device it was asked for, on the UI thread.
    using ImageCallback = std::function<void(uint64_t serverId, int deviceId, const QByteArray& jpeg)>;
    virtual void setImageCallback(ImageCallback callback) = 0;
    // A device image of that server (UI thread); one that answers no request under way is dropped.
    virtual void onImageReceived(uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image) = 0;
};

// The recordings' preview pictures by (server, device, time): asked for once, kept when they arrive. Pictures
// come from the media engine's threads through queueCameraImage; the UI thread files them with takeQueuedImage.
class IPreviewImageCache {
public:
    using Fetch = std::function<void(const kova::TDateTime& time, int, int)>;
    using Ready = std::function<void(const kova::TDateTime& time, const QPixmap& pixmap)>;

    virtual ~IPreviewImageCache() = default;
    // A picture not asked for yet is fetched; a loaded one is ready at once.
    virtual void request(uint64_t serverId, int deviceId, const kova::TDateTime& time) = 0;
    // Any thread, under the cache's own lock. A picture without its camera is filed under the camera chosen
    // when it is taken.
    virtual void queueImage(const kova::TDateTime& time, const QImage& image) = 0;
    // The same for a picture of that camera, filed under it whichever camera is chosen when it is taken (a
    // picture of the camera chosen before is then dropped, not shown in the tile of the same time of the new
    // one). By default filed as queueImage files it.
    virtual void queueCameraImage(const kova::TDateTime& time, const QImage& image, uint64_t serverId, int deviceId)
    {
        (void)serverId;
        (void)deviceId;
        queueImage(time, image);
    }
    // The oldest queued picture, filed under the camera; nothing when none is queued.
    virtual void takeQueuedImage(uint64_t serverId, int deviceId) = 0;
    virtual void clearQueue() = 0;
    virtual void setRequestCallback(Fetch callback) = 0;
    virtual void setReadyCallback(Ready callback) = 0;
};

}  // namespace edge_recording
