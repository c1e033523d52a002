#include "client/viewer/controllers/edge_layout_controllers.h"

#include "client/config/layout_records.h"
#include "client/viewer/controllers/edge_preview_image.h"
#include "client/viewer/controllers/storage_export.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_master_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/server/server_info_list.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_check.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QByteArray>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <utility>

namespace kcc = vms_common::kova_core_client;
namespace kco = vms_common::kova_core;

namespace edge_layout_details {

// What the edge-image step's callback works with on the engine's threads: the scaler (one picture at a time,
// the step calls back in queue order) and the cache the pictures are handed to. Shared with the controller,
// so a callback that is still running when the controller goes finds both alive.
struct EdgeImageSink {
    std::mutex mutex;
    // Guarded by mutex.
    EdgePreviewScaler scaler;
    std::shared_ptr<edge_recording::IPreviewImageCache> queue;
};

}  // namespace edge_layout_details

namespace {

// The layout settings of a screen built in code: version 2, target mode, its panels never read from the
// layouts ini, its tag (and, when asked, its id) made from its name.
void edgeSetUpBuiltInLayout(TLayout& layout, const std::string& name, bool idFromTag)
{
    layout.version = 2;
    layout.hasTargetMode = true;
    layout.panelsLoaded = true;
    layout.reloadOnShow = false;
    layout.sectionName = name;
    const std::string tagText = layoutNameTag(name);
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(tagText));
    if (bytes.size() == static_cast<int>(layout.tag.size())) {
        TLayout::Tag tag{};
        std::copy(bytes.begin(), bytes.end(), tag.begin());
        layout.tag = tag;
    }
    if (idFromTag) {
        layout.id = tagText;
    }
}

// A server's summary as the server lists of the screens show it.
kco::KovaServerInfo* edgeServerInfo(const kcc::TKovaServer& server)
{
    auto* info = new kco::KovaServerInfo;
    info->id = server.UniqueId();
    info->uniqueId = kova::strToUInt64Def(info->id, 0);
    info->host = server.Host();
    info->description = server.GetDescription();
    info->version = server.Lists().GetServerVersion();
    info->managementAddress = server.GetManagementServerAddress();
    info->connected = server.Connection().IsConnected();
    info->authenticated = server.Connection().IsLoggedIn();
    info->ioDeviceCount = server.Lists().GetIoDeviceCount();
    info->intercomCount = server.Lists().GetIntercomCount();
    info->cameraCount = server.Lists().GetCameraCount();
    info->port = static_cast<uint16_t>(server.CommandPort());
    const kcc::TKovaServer::LoginAs loginAs = server.GetLoginAs();
    info->loginAs = loginAs.active;
    info->userId = loginAs.userId;
    info->userName = loginAs.username;
    info->entryName = server.GetDescription();
    return info;
}

// Description in natural order, equal descriptions by unique id in the same order; sessions not made yet
// (null) last.
bool edgeServerBefore(const kcc::TKovaServer* a, const kcc::TKovaServer* b)
{
    if (a == nullptr || b == nullptr) {
        return a != nullptr && b == nullptr;
    }
    const int byDescription = kova::naturalCompare(a->GetDescription(), b->GetDescription());
    if (byDescription != 0) {
        return byDescription < 0;
    }
    return kova::naturalLess(a->UniqueId(), b->UniqueId());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CtrlEdgeRequest

CtrlEdgeRequest::CtrlEdgeRequest(std::array<TCtrlPlayback, 2>& playbacks, std::unique_ptr<EdgeRequestView> view,
                                 LayoutControllerContext context)
    : TCtrlLayout(playbacks, std::move(context)), view_(std::move(view))
{
    VEXOR_CHECK(view_ != nullptr);
}

CtrlEdgeRequest::~CtrlEdgeRequest()
{
    layout_.callbacks().onShown = nullptr;
    layout_.callbacks().onHidden = nullptr;
    view_.reset();
}

void CtrlEdgeRequest::setDeviceNames(kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* names)
{
    deviceNames_ = names;
    if (view_) {
        view_->setDeviceNameLookup(names);
    }
}

void CtrlEdgeRequest::init()
{
    edgeSetUpBuiltInLayout(layout_, kLayoutName, false);
    if (hooks().onLayoutCreated) {
        hooks().onLayoutCreated(&layout_);
    }
    if (!view_) {
        return;
    }
    layout_.callbacks().onShown = [this] {
        vms_common::logger::guardedCall("CtrlEdgeRequest shown", [this] { view_->init(); });
    };
    layout_.callbacks().onHidden = [this] {
        vms_common::logger::guardedCall("CtrlEdgeRequest hidden", [this] { view_->deactivate(); });
    };
    layout_.setContentWidget(view_->widget());
}

// ---------------------------------------------------------------------------------------------------------
// CtrlEdgeRecording

CtrlEdgeRecording::CtrlEdgeRecording(std::array<TCtrlPlayback, 2>& playbacks, IStorageExport* storageExport,
                                     std::unique_ptr<edge_recording::IEdgeRecordingView> view,
                                     std::unique_ptr<edge_recording::IPreviewImageCache> imageQueue,
                                     LayoutControllerContext context)
    : TCtrlLayout(playbacks, std::move(context)), view_(std::move(view)),
      serverInfos_(std::make_unique<kco::TKovaServerInfoList>(1)), storageExport_(storageExport),
      recordingDateTime_(0.0), imageQueue_(std::move(imageQueue)),
      imageSink_(std::make_shared<edge_layout_details::EdgeImageSink>()), alive_(std::make_shared<char>(0))
{
    VEXOR_CHECK(view_ != nullptr && imageQueue_ != nullptr);
    imageSink_->queue = imageQueue_;
    installViewCallbacks();
}

CtrlEdgeRecording::~CtrlEdgeRecording()
{
    alive_.reset();
    if (synchronizer_) {
        synchronizer_->setEdgeImageReady(nullptr);
    }
    if (std::shared_ptr<edge_recording::IPreviewImageRequester> requester = previewRequester_.lock()) {
        requester->setImageCallback(nullptr);
    }
    layout_.callbacks().onShown = nullptr;
    layout_.callbacks().onHidden = nullptr;
    if (view_ != nullptr) {
        view_->setServerChosenCallback(nullptr);
        if (view_->serverPicker() != nullptr) {
            serverInfos_->removeView(view_->serverPicker());
        }
    }
    serverInfos_.reset();
}

void CtrlEdgeRecording::installViewCallbacks()
{
    if (view_ == nullptr || imageQueue_ == nullptr) {
        return;
    }
    view_->setCurrentCameraCallback([this](const QString& uid) {
        vms_common::logger::guardedCall("CtrlEdgeRecording camera", [&] { chooseDevice(uid); });
    });
    view_->setItemDoubleClickedCallback([this](uint64_t, int deviceId, int, const std::string& startDateTime) {
        vms_common::logger::guardedCall("CtrlEdgeRecording recording",
                                        [&] { chooseRecording(deviceId, startDateTime); });
    });
    view_->setPreviewRequestCallback([this](uint64_t serverId, int deviceId, const std::string& dateTime, int) {
        if (streamHandle_ != 0) {
            imageQueue_->request(serverId, deviceId, kova::TDateTime(dateTime));
        }
    });
    view_->setCameraImageRequestCallback([this](const QModelIndex& index, const QSize& size) {
        if (std::shared_ptr<kcc::ImageRequester> requester = thumbnailRequester.lock()) {
            requester->requestImage(index, size);
        }
    });
    imageQueue_->setRequestCallback([this](const kova::TDateTime& time, int, int) {
        if (synchronizer_) {
            synchronizer_->queueEdgeImage(this, 0, time);
        }
    });
    imageQueue_->setReadyCallback(
        [this](const kova::TDateTime& time, const QPixmap& pixmap) { view_->setRecordingPreview(time, pixmap); });
}

void CtrlEdgeRecording::setSynchronizer(std::shared_ptr<kcc::EdgeRecordingImageSynchronizer> synchronizer)
{
    if (synchronizer_ && synchronizer_ != synchronizer) {
        synchronizer_->setEdgeImageReady(nullptr);
    }
    synchronizer_ = std::move(synchronizer);
    if (!synchronizer_) {
        return;
    }
    synchronizer_->setImageSize(kPreviewWidth, kPreviewHeight);
    // The engine's threads, after the step let go of its locks: only the sink is touched.
    synchronizer_->setEdgeImageReady([sink = imageSink_](void* item, const kova::TDateTime& requested) {
        vms_common::logger::guardedCall("CtrlEdgeRecording edge image", [&] {
            auto* picture = static_cast<kcc::TProcessItemViewer*>(item);
            if (picture == nullptr || picture->frameStream()->size() == 0) {
                return;
            }
            vms_common::logger::Logger::instance().debugf("Image for deviceID: %d",
                                                          static_cast<int>(picture->deviceId()));
            if (picture->decodeResult() != 0 || !picture->hasBitmap()) {
                return;
            }
            const kova::TDateTime time(requested.value());
            QImage image;
            {
                std::lock_guard<std::mutex> lock(sink->mutex);
                image = sink->scaler.scale(*picture->bitmap(), QSize(kPreviewWidth, kPreviewHeight));
            }
            if (image.isNull()) {
                return;
            }
            // Filed under the camera it shows: a picture of the camera chosen before finds no tile of the
            // new one.
            sink->queue->queueCameraImage(time, image, picture->serverId(), static_cast<int>(picture->deviceId()));
            postMessage(kPreviewReadyMessage, 0, 0);
        });
    });
}

void CtrlEdgeRecording::setEdgeRecordingPreviewImageRequester(
    std::weak_ptr<edge_recording::IPreviewImageRequester> requester)
{
    previewRequester_ = std::move(requester);
    if (std::shared_ptr<edge_recording::IPreviewImageRequester> alive = previewRequester_.lock()) {
        alive->setImageCallback(
            [this, token = std::weak_ptr<char>(alive_)](uint64_t serverId, int deviceId, const QByteArray& jpeg) {
                // A late answer for the camera chosen before would replace the chosen camera's picture.
                if (token.expired() || serverId != serverId_ || deviceId != deviceId_) {
                    return;
                }
                vms_common::logger::guardedCall("CtrlEdgeRecording camera picture", [&] { showCameraPreview(jpeg); });
            });
    }
}

void CtrlEdgeRecording::showCameraPreview(const QByteArray& jpeg)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(jpeg)) {
        return;
    }
    view_->setCameraPreview(pixmap.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void CtrlEdgeRecording::init()
{
    if (view_ == nullptr) {
        return;
    }
    view_->setServerChosenCallback([this](int index) {
        vms_common::logger::guardedCall("CtrlEdgeRecording server", [&] { chooseServer(index); });
    });
    if (view_->serverPicker() != nullptr) {
        serverInfos_->addView(view_->serverPicker());
    }
    edgeSetUpBuiltInLayout(layout_, kLayoutName, true);
    // The screen is started and stopped by the shown and hidden callbacks alone; hiding keeps the layout.
    layout_.unloadWhenHidden = false;
    if (hooks().onLayoutCreated) {
        hooks().onLayoutCreated(&layout_);
    }
    layout_.setContentWidget(view_->widget());
    osdStyleId_ = kNoOsdStyle;
    layout_.callbacks().onShown = [this] {
        vms_common::logger::guardedCall("CtrlEdgeRecording shown", [this] { activate(); });
    };
    layout_.callbacks().onHidden = [this] {
        vms_common::logger::guardedCall("CtrlEdgeRecording hidden", [this] { deactivate(); });
    };
    view_->init();
}

void CtrlEdgeRecording::activate()
{
    reloadServers();
    if (synchronizer_) {
        synchronizer_->clearEdgeImages();
    }
    imageQueue_->clearQueue();
    view_->widget()->show();
    if (!selectedDeviceUid_.isEmpty() && view_->cameraList() != nullptr) {
        view_->cameraList()->setCurrentUid(selectedDeviceUid_);
    }
}

void CtrlEdgeRecording::deactivate()
{
    // The chosen camera stays chosen for the next showing (the cleared current uid names no device).
    view_->clearAndHide();
    // The step's entry goes before the viewer it points into.
    if (synchronizer_) {
        synchronizer_->removeEdgeDevice();
        synchronizer_->clearEdgeImages();
    }
    if (storageExport_ != nullptr) {
        storageExport_->stopStreams(kEdgeDisplayType);
    }
    streamHandle_ = 0;
    imageQueue_->clearQueue();
}

void CtrlEdgeRecording::reloadServers()
{
    serverInfos_->clear();
    if (hooks().servers != nullptr) {
        // Sorted in place, as every holder of the list sees it; nobody keeps positions into it.
        kova::TWriteLocker writer(*hooks().servers->lock);
        std::stable_sort(hooks().servers->begin(), hooks().servers->end(), edgeServerBefore);
        for (kcc::TKovaServer* server : *hooks().servers) {
            if (server != nullptr) {
                serverInfos_->items->Add(edgeServerInfo(*server));
            }
        }
    }
    if (selectedServerUid_.empty() && serverInfos_->items->Count() > 0) {
        chooseServer(0);
    }
    if (selectedServerUid_.empty()) {
        return;
    }
    int position = -1;
    for (int i = 0; i < serverInfos_->items->Count(); ++i) {
        if ((*serverInfos_->items)[static_cast<size_t>(i)]->id == selectedServerUid_) {
            position = i;
            break;
        }
    }
    if (position < 0) {
        return;
    }
    serverInfos_->notificationsBlocked = true;
    serverInfos_->current = (*serverInfos_->items)[static_cast<size_t>(position)];
    serverInfos_->notificationsBlocked = false;
    serverInfos_->notifyViews(kco::TKovaServerInfoList::kSelectionChanged);
}

void CtrlEdgeRecording::chooseServer(int index)
{
    const int count = serverInfos_->items->Count();
    if (index < 0 || index >= count) {
        selectedServerUid_.clear();
    } else {
        const kco::KovaServerInfo* info = (*serverInfos_->items)[static_cast<size_t>(index)];
        if (info == nullptr) {
            selectedServerUid_.clear();
        } else if (info->id == selectedServerUid_) {
            return;
        } else {
            selectedServerUid_ = info->id;
        }
    }
    serverId_ = 0;
    if (!selectedServerUid_.empty() && hooks().servers != nullptr) {
        // The look-up takes the list's shared lock itself.
        if (kcc::TKovaServer* server = hooks().servers->FindByUniqueId(selectedServerUid_)) {
            serverId_ = server->ServerId();
        }
    }
    if (serverId_ == 0) {
        // No server: no camera of another server stays on, and nothing streams.
        if (synchronizer_) {
            synchronizer_->removeEdgeDevice();
            synchronizer_->clearEdgeImages();
        }
        if (storageExport_ != nullptr) {
            storageExport_->stopStreams(kEdgeDisplayType);
        }
        streamHandle_ = 0;
        deviceId_ = 0;
    }
    view_->setServerId(serverId_);
    ClientMasterView* cameras = view_->cameraList();
    if (cameras == nullptr) {
        return;
    }
    // The whole id: the cameras of server 4 are not those of server 42.
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(cameras->model())) {
        proxy->setExactTextFilter(columnIndex(proxy->sourceModel(), QStringLiteral("ServerId")),
                                  QString::number(serverId_));
    }
    cameras->setCurrentUid(cameras->firstUid());
    cameras->refreshFilter();
}

void CtrlEdgeRecording::chooseDevice(const QString& uid)
{
    ClientMasterView* cameras = view_->cameraList();
    if (cameras == nullptr) {
        return;
    }
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(cameras->model());
    const auto* model = proxy != nullptr ? qobject_cast<const AbstractBaseModel*>(proxy->sourceModel()) : nullptr;
    if (model == nullptr) {
        return;
    }
    const std::shared_ptr<vms_common::config::DeviceConfig> device =
        std::dynamic_pointer_cast<vms_common::config::DeviceConfig>(model->find(uid));
    if (!device) {
        return;
    }
    deviceId_ = device->deviceId.value;
    if (std::shared_ptr<edge_recording::IPreviewImageRequester> requester = previewRequester_.lock()) {
        requester->requestImage(uid.toStdString(), serverId_, deviceId_, QSize(kPreviewWidth, kPreviewHeight));
    }
    // The step's entry goes before the viewer it points into; the new viewer then makes its own.
    if (synchronizer_) {
        synchronizer_->removeEdgeDevice();
        synchronizer_->clearEdgeImages();
    }
    if (storageExport_ != nullptr) {
        storageExport_->stopStreams(kEdgeDisplayType);
        streamHandle_ = storageExport_->startStream(serverId_, deviceId_, kEdgeDisplayType);
    }
    view_->setDeviceId(deviceId_);
    selectedDeviceUid_ = uid;
}

void CtrlEdgeRecording::chooseRecording(int deviceId, const std::string& startDateTime)
{
    recordingDateTime_ = kova::TDateTime(startDateTime);
    TLayout::TargetActionInfo info;
    info.panelType = 2;
    info.serverId = serverId_;
    info.deviceId = deviceId;
    info.streamDisplayType = 2;
    info.osdStyleId = kNoOsdStyle;
    info.osmId.clear();
    info.panelId = 1;
    info.fitMode = 0;
    info.layoutTag.fill(0);
    handleTargetAction(info);
}

void CtrlEdgeRecording::handleTargetAction(TLayout::TargetActionInfo& info)
{
    if (TCtrlPlayback* playback = playbackButtons().getPlayback(0)) {
        playback->selectDateTime(recordingDateTime_);
    }
    postObject(kTargetActionMessage, std::make_shared<TLayout::TargetActionInfo>(info));
}

void CtrlEdgeRecording::showQueuedImage()
{
    imageQueue_->takeQueuedImage(serverId_, deviceId_);
}

// ---------------------------------------------------------------------------------------------------------
// EdgeServersPage

EdgeServersPage::EdgeServersPage(std::unique_ptr<EdgeServersView> view) : view_(std::move(view))
{
    VEXOR_CHECK(view_ != nullptr);
    if (view_) {
        view_->widget()->hide();
    }
}

EdgeServersPage::~EdgeServersPage() = default;

void EdgeServersPage::setActive(bool active)
{
    if (!view_) {
        return;
    }
    if (active) {
        view_->init();
        view_->widget()->show();
        return;
    }
    view_->widget()->hide();
    view_->disconnectModel();
}

void EdgeServersPage::setReadOnly(bool readOnly)
{
    if (view_) {
        view_->setReadOnly(readOnly);
    }
}

void EdgeServersPage::setEnabled(bool enabled)
{
    if (view_) {
        view_->widget()->setEnabled(enabled);
    }
}
