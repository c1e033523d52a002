#include "client/viewer/panels/viewer_panel_video.h"

#include "ui_viewer_panel_video.h"

#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/state_names.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/osd_style.h"
#include "common/media_service/media_service.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"
#include "common/translator/translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace {

namespace engine = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

constexpr int32_t kServerStatusList = status::kServerConnectionStatusType;
constexpr int32_t kDeviceStatusList = status::kDeviceStatusType;
constexpr int32_t kLatencyStatusList = status::kLatencyStatusType;
// Message the main dispatcher hears when a panel's shown status changes.
constexpr int kShownStatusMessage = 53;
// The brand whose cameras take an area selection in their visible frame's pixels.
constexpr int kFramePixelAreaBrand = 78;
// PTZ zoom codes: wheel forward, wheel back, no zoom (also: stop).
constexpr int kPtzZoomIn = 0;
constexpr int kPtzZoomOut = 2;
constexpr int kPtzZoomNone = 4;

const IDeviceConfigLookup* gDeviceConfigLookup = nullptr;

QPoint videoPanelRounded(const QPointF& point)
{
    return {static_cast<int>(std::floor(point.x() + 0.5)), static_cast<int>(std::floor(point.y() + 0.5))};
}

// Every exception of a Qt handler stays in it, logged.
template <typename Call>
void videoPanelGuarded(const char* operation, Call&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", operation, e.what());
    } catch (...) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", operation, "unknown");
    }
}

void restoreAllOverrideCursors()
{
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

std::string settingText(const vms_common::kova_core::TDeviceSettings* settings, const char* which)
{
    if (settings == nullptr) {
        return {};
    }
    if (std::string(which) == "address") {
        return settings->CameraAddress != nullptr ? settings->CameraAddress->getText() : std::string();
    }
    if (std::string(which) == "uid") {
        return settings->CameraUid != nullptr ? settings->CameraUid->getText() : std::string();
    }
    return settings->getDisplayName();
}

// Colour value 0x0000FF of the area selection's rubber band.
constexpr uint32_t kAreaRectangleColour = 0x0000FF;

}  // namespace

// ---- Drop text and stored server id

PanelDropText::PanelDropText(const QString& text)
{
    if (!text.isEmpty()) {
        fields = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    }
}

bool PanelDropText::acceptsEnter() const
{
    return isDevice() || isDeviceGroup();
}

bool PanelDropText::acceptsDrop() const
{
    return fields.size() > 2;
}

uint64_t parsePanelServerId(const std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    uint64_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec != std::errc()) {
        return 0;
    }
    return value;
}

// ---- The status output the viewer reports the device's state through

namespace {

class VideoWidgetStatusOutput : public vms_common::kova_core_types::IStatusOutput {
public:
    explicit VideoWidgetStatusOutput(TfoViewerPanelVideo* panel) : panel_(panel) {}
    void setStatusText(const char* text, int32_t length) override
    {
        if (panel_ != nullptr) {
            panel_->setDeviceStatus(std::string(text, static_cast<size_t>(std::max(length, 0))));
        }
    }
    bool isSame(const vms_common::kova_core_types::IStatusOutput& other) const override
    {
        const auto* same = dynamic_cast<const VideoWidgetStatusOutput*>(&other);
        return same != nullptr && same->panel_ == panel_;
    }

private:
    TfoViewerPanelVideo* panel_;
};

}  // namespace

// ---- Construction

TfoViewerPanelVideo::TfoViewerPanelVideo(QWidget* parent, std::weak_ptr<engine::IMediaService> service)
    : TfoViewerPanel(parent), mediaService(std::move(service)),
      osdStyle(std::make_unique<vms_common::kova_core_client::osd::Style>())
{
    buildPanel();
}

TfoViewerPanelVideo::TfoViewerPanelVideo(QWidget* parent)
    : TfoViewerPanel(parent), osdStyle(std::make_unique<vms_common::kova_core_client::osd::Style>())
{
    buildPanel();
}

void TfoViewerPanelVideo::buildPanel()
{
    serverStatus = kova::kServerConnectionLost;
    deviceStatus = kova::kConnectionLost;
    clock = [] { return kova::performanceTickMs(); };
    videoUi = new Ui_foViewerPanelVideo();
    videoUi->setupUi(this);
    setObjectName(QStringLiteral("foViewerPanelVideo"));
    // A click selects a video panel in the live mode too: the live menu's cameras, PTZ drags and the
    // keyboard act on the selected panel.
    alwaysSelectable = true;
    zoom = 1.0;
    videoUi->paVideo->installEventFilter(this);
    videoUi->paVideo->setRepaintCallback([this] { onVideoPaint(); });
    setMessageLook(*videoUi->laMessage);
    videoUi->laMessage->hide();
    videoUi->laMessage->installEventFilter(this);
    *osdStyle = vms_common::kova_core_client::osd::Style();
    areaRectangle.setSolidBorder(true);
    areaRectangle.setColor(kAreaRectangleColour);
    setAcceptDrops(true);
}

void TfoViewerPanelVideo::setMessageLook(QLabel& message)
{
    // Yellow 36-point Tahoma on black, given by palette and font rather than a style sheet of the label's own:
    // that sheet was parsed, and the label polished through the style-sheet style, for every panel a layout
    // builds, which cost the panel more than all its other widgets. The application's style sheet gives the
    // label the same look (TfoViewerPanelVideo QLabel#laMessage), since its rules win over a palette.
    QPalette palette = message.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    message.setPalette(palette);
    message.setAutoFillBackground(true);
    QFont font = message.font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(36);
    message.setFont(font);
}

TfoViewerPanelVideo::~TfoViewerPanelVideo()
{
    // The paint hook first: nothing may reach the panel while it goes.
    videoUi->paVideo->setRepaintCallback(nullptr);
    videoUi->paVideo->removeEventFilter(this);
    videoUi->laMessage->removeEventFilter(this);
    videoPanelGuarded("~TfoViewerPanelVideo", [&] {
        // A panel that goes reports nothing; its viewer loses this panel's context and status output while
        // paVideo still exists. The viewer itself goes with its last holder.
        if (deviceViewer) {
            detachFromViewer();
            if (const std::shared_ptr<engine::IMediaService> service = mediaService.lock()) {
                service->releaseDevice(deviceViewer->serverId, deviceViewer->deviceId(), deviceViewer->displayType());
            }
            deviceViewer.reset();
        }
    });
    unsubscribeAll();
    delete zoomStopTimer;
    zoomStopTimer = nullptr;
    delete videoUi;
}

void TfoViewerPanelVideo::setDeviceConfigLookup(const IDeviceConfigLookup* lookup)
{
    gDeviceConfigLookup = lookup;
}

const IDeviceConfigLookup* TfoViewerPanelVideo::deviceConfigLookup()
{
    return gDeviceConfigLookup;
}

VideoWidget* TfoViewerPanelVideo::videoWidget() const
{
    return videoUi->paVideo;
}

QLabel* TfoViewerPanelVideo::messageLabel() const
{
    return videoUi->laMessage;
}

bool TfoViewerPanelVideo::inPlayerMode() const
{
    return engine::ClientEnvironment::instance().clientMode == 0;
}

// ---- Virtual operations

void TfoViewerPanelVideo::deactivate()
{
    serverId = 0;
    deviceId = 0;
    clearDevice();
    currentStatus.clear();
}

void TfoViewerPanelVideo::loadTag(const kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadTag(ini, section, index);
    if (!engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::LoadViewerPanelFromStatus)) {
        return;
    }
    auto& panels = PanelStateCache::instance().videoPanels;
    const auto found = panels.find(tag);
    if (found == panels.end()) {
        return;
    }
    const PanelStateCache::VideoRecord& record = found->second;
    serverId = record.serverId;
    deviceId = record.deviceId;
    viewerId = record.viewSelector;
    streamDisplayType = record.streamNumber;
    panX = record.zoom[0];
    panY = record.zoom[1];
    zoom = record.zoom[2];
}

void TfoViewerPanelVideo::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    videoPanelGuarded("loadFromIni", [&] {
        serverId = parsePanelServerId(ini.readString(section, panelKey(index, "ServerId"), std::string()));
        deviceId = ini.readInteger(section, panelKey(index, "DeviceId"), 0);
        fitToWindow = ini.readInteger(section, panelKey(index, "FitToWindow"), 0);
        osdStyleId = ini.readInteger(section, panelKey(index, "osdstyleid"), 0);
        osmId = ini.readString(section, panelKey(index, "osmid"), std::string());
        panX = ini.readFloat(section, panelKey(index, "pan"), 0);
        panY = ini.readFloat(section, panelKey(index, "tilt"), 0);
        zoom = ini.readFloat(section, panelKey(index, "zoom"), 0);
        if (deviceId == -1) {
            deviceId = 0;
        }
        if (ini.readInteger(section, "Version", 0) == 0) {
            // A layout from before server ids: the stored number is the old 32-bit server number.
            serverId = serverIdFromLegacy ? serverIdFromLegacy(static_cast<int>(static_cast<uint32_t>(serverId))) : 0;
        }
        if (captionForDevice) {
            setDeviceCaption(captionForDevice(serverId, deviceId));
        }
    });
}

void TfoViewerPanelVideo::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    videoPanelGuarded("saveToIni", [&] {
        const int32_t device = deviceId == -1 ? 0 : deviceId;
        ini.writeString(section, panelKey(index, "ServerId"), std::to_string(serverId));
        ini.writeInteger(section, panelKey(index, "DeviceId"), device);
        ini.writeInteger(section, panelKey(index, "FitToWindow"), fitToWindow);
        ini.writeInteger(section, panelKey(index, "osdstyleid"), osdStyleId);
        ini.writeString(section, panelKey(index, "osmid"), osmId);
        ini.writeFloat(section, panelKey(index, "pan"), panX);
        ini.writeFloat(section, panelKey(index, "tilt"), panY);
        ini.writeFloat(section, panelKey(index, "zoom"), zoom);
    });
}

void TfoViewerPanelVideo::assignFrom(const TfoViewerPanel& other)
{
    TfoViewerPanel::assignFrom(other);
    if (const auto* video = dynamic_cast<const TfoViewerPanelVideo*>(&other)) {
        serverId = video->serverId;
        deviceId = video->deviceId;
        fitToWindow = video->fitToWindow;
    }
}

void TfoViewerPanelVideo::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    updateStatusView();
}

void TfoViewerPanelVideo::refreshViewer()
{
    if (deviceViewer && videoUi->laMessage->isHidden()) {
        deviceViewer->refresh();
    }
}

void TfoViewerPanelVideo::attachToWidget(QWidget* widget)
{
    if (widget != nullptr && widget->layout() != nullptr) {
        widget->layout()->addWidget(this);
    }
}

// ---- The camera and its viewer

void TfoViewerPanelVideo::setDeviceId(uint64_t server, int32_t device)
{
    const bool same = server == serverId && device == deviceId && deviceViewer &&
                      deviceViewer->displayType() == getStreamDisplayType() &&
                      deviceViewer->playbackGroup() == viewerId;
    if (same && !editMode) {
        return;
    }
    if (!same) {
        serverId = server;
        deviceId = device;
    }
    if (!editMode) {
        if (!same && isVisible()) {
            requestStream();
        }
    } else if (captionForDevice) {
        setDeviceCaption(captionForDevice(serverId, deviceId));
    }
    if (selectAfterAssignment) {
        setSelected(true);
        selectAfterAssignment = false;
    }
}

WinIdHandle* TfoViewerPanelVideo::getWinIdHandle()
{
    return videoUi->paVideo->winIdHandle();
}

int TfoViewerPanelVideo::outputWidth() const
{
    return static_cast<int>(std::lround(videoUi->paVideo->width() * videoUi->paVideo->devicePixelRatioF()));
}

int TfoViewerPanelVideo::outputHeight() const
{
    return static_cast<int>(std::lround(videoUi->paVideo->height() * videoUi->paVideo->devicePixelRatioF()));
}

void TfoViewerPanelVideo::requestStream()
{
    if (deviceId == 0) {
        return;
    }
    // The server's status, the viewer and its device status each decide the view: it is laid out once.
    const StatusViewHold hold(*this);
    subscribe(kServerStatusList, std::to_string(serverId));
    const std::shared_ptr<engine::IMediaService> service = mediaService.lock();
    if (!service) {
        return;
    }
    // One pass for the request and the attachment, so that the server hears of the camera once.
    const std::shared_ptr<engine::StreamRequestGuard> pass = service->streamRequestGuard();
    vms_common::kova_core::StreamRequest request;
    request.serverId = serverId;
    request.id = viewerId;
    request.deviceId = deviceId;
    request.width = outputWidth();
    request.height = outputHeight();
    request.displayType = getStreamDisplayType();
    if (request.displayType == 17) {
        request.playbackStreamType = 6;
    } else if (request.displayType == 2 || request.displayType == 6) {
        request.playbackStreamType = 1;
    } else {
        request.playbackStreamType = 0;
    }
    request.playback = false;
    request.transcoding = {};
    request.stream = -1;
    request.bitmapOutput = createWinGDIOutput(videoUi->paVideo);
    if (request.displayType == 1 || (request.displayType == 2 && inPlayerMode())) {
        request.statusOutput = std::make_unique<VideoWidgetStatusOutput>(this);
    }
    DeviceViewerPtr viewer = service->start(request);
    if (viewer) {
        setDeviceCaption(viewer->settings != nullptr ? viewer->settings->getDisplayName() : std::string());
        streamAccepted = true;
    } else {
        streamAccepted = service->loginFlag();
    }
    setDevice(viewer);
}

void TfoViewerPanelVideo::setNoViewerStatuses()
{
    currentStatus.clear();
    serverStatus = kova::kServerConnectionLost;
    deviceStatus = kova::kConnectionLost;
}

void TfoViewerPanelVideo::detachFromViewer()
{
    deviceViewer->removeOutput(getWinIdHandle());
    const VideoWidgetStatusOutput mine(this);
    while (true) {
        const size_t before = deviceViewer->statusOutputCount();
        deviceViewer->removeStatusOutput(mine);
        if (deviceViewer->statusOutputCount() == before) {
            break;
        }
    }
}

void TfoViewerPanelVideo::setDevice(const DeviceViewerPtr& viewer)
{
    const QSignalBlocker panelBlock(this);
    const QSignalBlocker messageBlock(videoUi->laMessage);
    const QSignalBlocker videoBlock(videoUi->paVideo);
    // Both branches below decide the status view again; it is laid out once, when this change is over.
    const StatusViewHold hold(*this);
    // Taken before anything can drop the caller's reference (a hook may clear the panel's own).
    const DeviceViewerPtr incoming = viewer;  // NOLINT(performance-unnecessary-copy-initialization)
    if (!incoming && onDeviceCleared) {
        onDeviceCleared();
    }
    bool changed = false;
    if (deviceViewer) {
        detachFromViewer();
        if (deviceViewer != incoming) {
            if (onViewerDetached) {
                onViewerDetached(deviceViewer);
            }
            if (const std::shared_ptr<engine::IMediaService> service = mediaService.lock()) {
                service->releaseDevice(deviceViewer->serverId, deviceViewer->deviceId(), deviceViewer->displayType());
            }
            setNoViewerStatuses();
            changed = true;
        }
    }
    deviceViewer = incoming;
    if (!editMode) {
        storePanelState();
    }
    if (deviceViewer) {
        // The media service may have given the viewer the request's output already.
        bool hasContext = false;
        {
            engine::TDisplayContextList& contexts = deviceViewer->displayContexts();
            kova::TReadLocker reader(*contexts.lock);
            hasContext = contexts.find(getWinIdHandle()) != nullptr;
        }
        if (!hasContext) {
            deviceViewer->addOutput(createWinGDIOutput(videoUi->paVideo), outputWidth(), outputHeight());
        }
        if (deviceViewer->displayType() == 1 || (deviceViewer->displayType() == 2 && inPlayerMode())) {
            deviceViewer->addStatusOutput(std::make_unique<VideoWidgetStatusOutput>(this));
        }
        applyViewerSettings();
        applyRegions();
        if (changed || engine::ClientEnvironment::instance().setupMode) {
            zoom = 1;
            panX = 0;
            panY = 0;
        }
        applyZoom();
        // The picture until the server's or the device's status says otherwise.
        setStatusView({StatusView::Kind::picture, {}});
        subscribeStatus();
        if (deviceViewer) {
            deviceViewer->refreshStatus();
        }
        if (onViewerAttached) {
            DeviceViewerPtr attached = deviceViewer;
            onViewerAttached(attached);
        }
    } else {
        unsubscribeAll();
        updateStatusView();
    }
}

// ---- Display settings

bool TfoViewerPanelVideo::withDisplayContext(const std::function<void(engine::TDisplayContextItem&)>& f)
{
    if (!deviceViewer) {
        return false;
    }
    const WinIdHandle* handle = getWinIdHandle();
    engine::TDisplayContextList& contexts = deviceViewer->displayContexts();
    kova::TReadLocker listReader(*contexts.lock);
    engine::TDisplayContextItem* item = contexts.find(handle);
    if (item == nullptr) {
        return false;
    }
    kova::TWriteLocker itemWriter(*item->lock);
    f(*item);
    return true;
}

bool TfoViewerPanelVideo::cameraIsDome() const
{
    return deviceViewer && deviceViewer->settings != nullptr && deviceViewer->settings->getDomeType() != 0;
}

bool TfoViewerPanelVideo::cameraDewarps() const
{
    return deviceViewer && deviceViewer->settings != nullptr && deviceViewer->settings->DewarpingEnabled != nullptr &&
           deviceViewer->settings->DewarpingEnabled->getValue();
}

const engine::osd::Style& TfoViewerPanelVideo::getOsdStyle() const
{
    return *osdStyle;
}

void TfoViewerPanelVideo::setOsdStyle(const engine::osd::Style& style)
{
    *osdStyle = style;
    osdStyleId = style.id;
    applyViewerSettings();
}

void TfoViewerPanelVideo::setOsmConfig(const std::optional<OSMModel>& config)
{
    osmConfig = config;
    osmId = config ? config->id : std::string();
    applyViewerSettings();
}

int TfoViewerPanelVideo::setViewerFlag(int bits, bool on)
{
    const int before = viewerFlags;
    viewerFlags = on ? (viewerFlags | bits) : (viewerFlags & ~bits);
    const int flags = viewerFlags;
    withDisplayContext([flags](engine::TDisplayContextItem& context) { context.viewerFlags = flags; });
    return before;
}

void TfoViewerPanelVideo::applyViewerSettings()
{
    const int panelType = getPanelType();
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        context.fitMode = fitToWindow;
        context.displayType = panelType;
        context.style = *osdStyle;
        context.setOsmConfig(osmConfig);
        context.viewerFlags = viewerFlags;
    });
}

void TfoViewerPanelVideo::applyRegions()
{
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        context.regions.clear();
        for (const int number : regionNumbers) {
            context.regions.push_back(static_cast<uint32_t>(number));
        }
    });
}

void TfoViewerPanelVideo::setZoom(const ZoomState& state)
{
    panX = state.panX;
    panY = state.panY;
    zoom = state.zoom;
    applyZoom();
}

void TfoViewerPanelVideo::resetZoom()
{
    panX = 0;
    panY = 0;
    zoom = 1.0;
    applyZoom();
}

void TfoViewerPanelVideo::applyZoom()
{
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        context.panX = panX;
        context.panY = panY;
        context.zoom = zoom;
    });
}

int TfoViewerPanelVideo::storePanelState()
{
    if (deviceViewer) {
        serverId = deviceViewer->serverId;
        deviceId = deviceViewer->deviceId();
        streamDisplayType = deviceViewer->displayType();
    }
    PanelStateCache::VideoRecord& record = PanelStateCache::instance().videoPanels[tag];
    record.serverId = serverId;
    record.deviceId = deviceId;
    record.viewSelector = viewerId;
    record.streamNumber = streamDisplayType;
    record.zoom = {panX, panY, zoom};
    return streamDisplayType;
}

void TfoViewerPanelVideo::sendTargetAction()
{
    if (!onTargetAction) {
        return;
    }
    TargetActionInfo info;
    info.panelType = getPanelType();
    info.serverId = serverId;
    info.deviceId = deviceId;
    info.streamDisplayType = getStreamDisplayType();
    info.osdStyleId = osdStyleId;
    info.osmId = osmId;
    info.panelId = id;
    info.fitMode = fitToWindow;
    onTargetAction(info);
}

void TfoViewerPanelVideo::repaintVideo()
{
    if (!videoUi->paVideo->isVisible()) {
        return;
    }
    videoUi->paVideo->hide();
    repaint();
    videoUi->paVideo->show();
}

void TfoViewerPanelVideo::paintBlank()
{
    if (!videoUi->paVideo->isVisible()) {
        return;
    }
    vms_common::graphics::RyxBitmap blank;
    if (blank.resize(8, 8, false)) {
        blank.clear();
        blank.drawToWindow(videoUi->paVideo->frameSlot());
    }
}

void TfoViewerPanelVideo::resizeVideo()
{
    if (!deviceViewer) {
        return;
    }
    deviceViewer->resizeOutput(getWinIdHandle(), outputWidth(), outputHeight());
    onVideoPaint();
}

void TfoViewerPanelVideo::onVideoPaint()
{
    if (!deviceViewer) {
        paintBlank();
        return;
    }
    if (currentStatus != kova::kCameraNormal && (getPanelType() == 2 || editMode)) {
        paintBlank();
    }
    refreshViewer();
}

// ---- Visibility and events

void TfoViewerPanelVideo::showEvent(QShowEvent* event)
{
    TfoViewerPanel::showEvent(event);
    videoPanelGuarded("TfoViewerPanelVideo::showEvent", [&] {
        // A view decided while the panel was off screen is laid out now, after the stream's own changes.
        const StatusViewHold hold(*this);
        if (!event->spontaneous() && !editMode) {
            requestStream();
        }
    });
}

void TfoViewerPanelVideo::hideEvent(QHideEvent* event)
{
    TfoViewerPanel::hideEvent(event);
    videoPanelGuarded("TfoViewerPanelVideo::hideEvent", [&] {
        if (!event->spontaneous()) {
            clearDevice();
        }
    });
}

void TfoViewerPanelVideo::setVisible(bool visible)
{
    if (visible) {
        videoPanelGuarded("TfoViewerPanelVideo::setVisible", [&] { onVideoPaint(); });
    }
    TfoViewerPanel::setVisible(visible);
}

void TfoViewerPanelVideo::changeEvent(QEvent* event)
{
    TfoViewerPanel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        videoUi->laMessage->setText(QCoreApplication::translate("foViewerPanelVideo", "Connection lost"));
    }
}

bool TfoViewerPanelVideo::eventFilter(QObject* watched, QEvent* event)
{
    const bool handled = TfoViewerPanel::eventFilter(watched, event);
    videoPanelGuarded("TfoViewerPanelVideo::eventFilter", [&] {
        if (videoUi == nullptr) {
            return;
        }
        if (watched == videoUi->paVideo && event->type() == QEvent::Resize) {
            resizeVideo();
            refreshViewer();
        } else if (watched == videoUi->laMessage && event->type() == QEvent::MouseButtonRelease) {
            TfoViewerPanel::mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        } else if (watched == videoUi->paVideo && event->type() == QEvent::Leave) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    });
    return handled;
}

// ---- Status display

void TfoViewerPanelVideo::onStatusChanged(const status::Status* changed)
{
    if (changed == nullptr || changed->type != kServerStatusList) {
        return;
    }
    serverStatus = changed->value;
    updateStatusView();
}

void TfoViewerPanelVideo::setDeviceStatus(const std::string& text)
{
    deviceStatus = text;
    updateStatusView();
}

void TfoViewerPanelVideo::setCurrentStatus(const std::string& text)
{
    if (text == currentStatus) {
        return;
    }
    // A show passes through the statuses of its steps (the server's, then the camera's once the viewer
    // reports it): under a hold only the last is reported, once, as the view shows it. Each report has the
    // main dispatcher build the layout status of every panel again.
    if (statusViewHolds_ > 0) {
        if (!shownStatusPending_) {
            shownStatusPending_ = true;
            statusBeforeHold_ = currentStatus;
        }
        currentStatus = text;
        return;
    }
    currentStatus = text;
    reportShownStatus();
}

void TfoViewerPanelVideo::reportShownStatus()
{
    postMessage(kShownStatusMessage, 0, 0);
    if (onShownStatusChanged) {
        onShownStatusChanged(currentStatus);
    }
}

TfoViewerPanelVideo::StatusViewHold::StatusViewHold(TfoViewerPanelVideo& panel) : panel_(panel)
{
    ++panel_.statusViewHolds_;
}

TfoViewerPanelVideo::StatusViewHold::~StatusViewHold()
{
    if (--panel_.statusViewHolds_ != 0) {
        return;
    }
    if (panel_.statusViewPending_ && panel_.isVisible()) {
        videoPanelGuarded("TfoViewerPanelVideo::StatusViewHold", [&] { panel_.layOutStatusView(); });
    }
    if (panel_.shownStatusPending_) {
        panel_.shownStatusPending_ = false;
        if (panel_.currentStatus != panel_.statusBeforeHold_) {
            videoPanelGuarded("TfoViewerPanelVideo::StatusViewHold", [&] { panel_.reportShownStatus(); });
        }
    }
}

void TfoViewerPanelVideo::setStatusView(StatusView view)
{
    statusView_ = std::move(view);
    statusViewPending_ = true;
    // Off screen nothing of it is seen: the show lays it out.
    if (statusViewHolds_ == 0 && isVisible()) {
        layOutStatusView();
    }
}

void TfoViewerPanelVideo::layOutStatusView()
{
    statusViewPending_ = false;
    ++statusViewLayouts_;
    switch (statusView_.kind) {
    case StatusView::Kind::none:
        videoUi->paVideo->hide();
        videoUi->laMessage->hide();
        break;
    case StatusView::Kind::picture:
        showVideo();
        break;
    case StatusView::Kind::text:
        showStatusText(statusView_.name);
        break;
    }
}

void TfoViewerPanelVideo::updateStatusView()
{
    if (editMode) {
        setStatusView({StatusView::Kind::none, {}});
        return;
    }
    const auto deviceView = [this] {
        return deviceStatus == kova::kCameraNormal ? StatusView{StatusView::Kind::picture, {}}
                                                   : StatusView{StatusView::Kind::text, deviceStatus};
    };
    if (inPlayerMode() && isVisible()) {
        setStatusView(deviceView());
        return;
    }
    // Only a live viewer reports its server's and its device's statuses (subscribeStatus); the pictures of
    // any other viewer (recorded video, a flashback) show, as no status tracks them.
    if (deviceViewer && deviceViewer->displayType() != 1) {
        setStatusView({StatusView::Kind::picture, {}});
        return;
    }
    const bool multicast = deviceViewer && deviceViewer->multicastActive();
    const bool serverOk = serverStatus == kova::kServerOk;
    enum class View { device, noAccess, server, blank };
    View view = View::device;
    if (multicast) {
        view = View::device;
    } else if (!streamAccepted) {
        view = View::noAccess;
    } else if (serverOk) {
        view = View::device;
    } else {
        view = serverId != 0 ? View::server : View::blank;
    }
    switch (view) {
    case View::device:
        setStatusView(deviceView());
        setCurrentStatus(deviceStatus);
        break;
    case View::noAccess:
        setStatusView({StatusView::Kind::text, kova::kNoAccess});
        // The reported text has a blank between the words; the shown one is the translation of the name.
        setCurrentStatus("No Access");
        break;
    case View::server: {
        const std::string shown = serverStatus;
        setStatusView({StatusView::Kind::text, shown});
        setCurrentStatus(shown);
        break;
    }
    case View::blank:
        setStatusView({StatusView::Kind::text, std::string()});
        break;
    }
}

int TfoViewerPanelVideo::statusFontSize(const std::string& text)
{
    QFont font = videoUi->laMessage->font();
    font.setFamily(QStringLiteral("Tahoma"));
    // The same few texts are measured for every panel of a layout and again at each status change of each:
    // the size for a text, font and panel size is kept (measuring shapes the text three times). UI thread.
    struct Measured {
        QString font;
        std::string text;
        int width = 0;
        int height = 0;
        bool operator==(const Measured& other) const
        {
            return width == other.width && height == other.height && text == other.text && font == other.font;
        }
    };
    struct MeasuredHash {
        size_t operator()(const Measured& key) const
        {
            return std::hash<std::string>()(key.text) ^ (static_cast<size_t>(qHash(key.font)) << 1U) ^
                   (static_cast<size_t>(key.width) << 20U) ^ static_cast<size_t>(key.height);
        }
    };
    static std::unordered_map<Measured, int, MeasuredHash> measured;
    Measured key{font.key(), text, width(), height()};
    const auto found = measured.find(key);
    if (found != measured.end()) {
        return found->second;
    }
    if (measured.size() >= 512) {
        measured.clear();
    }
    const int size = measureStatusFontSize(font, text);
    measured.emplace(std::move(key), size);
    return size;
}

int TfoViewerPanelVideo::measureStatusFontSize(QFont font, const std::string& text) const
{
    const QString shown = QString::fromStdString(text);
    const int w = QFontMetrics(font).horizontalAdvance(shown);
    // In 64 bits: a panel may be as large as a widget can be (a layout from outside), and the products of
    // its size and a font's height do not fit an int.
    const int64_t ws = w != 0 ? int64_t{width()} * QFontMetrics(font).height() / w : 0;
    const int64_t fitted = std::min<int64_t>(height(), ws);
    font.setPixelSize(static_cast<int>(std::max<int64_t>(fitted, 1)));
    const int h = QFontMetrics(font).height();
    if (h == 0) {
        return 10;
    }
    return static_cast<int>(std::clamp<int64_t>(fitted * font.pixelSize() / h, 10, 40));
}

void TfoViewerPanelVideo::showStatusText(const std::string& name)
{
    if (name.empty()) {
        showMessage(std::string());
        return;
    }
    const QString text = QString::fromStdString(ryx::Translator().translate("Status", name));
    const int size = static_cast<int>(statusFontSize(text.toStdString()) * 0.75);
    QString html = QStringLiteral("<span style='font-size:%1pt; font-family:Tahoma;'>%2</span>")
                       .arg(size)
                       .arg(text.toHtmlEscaped());
    if (deviceViewer) {
        struct Line {
            QString label;
            QString value;
        };
        const vms_common::kova_core::TDeviceSettings* settings = deviceViewer->settings;
        const std::vector<Line> candidates = {
            {QCoreApplication::translate("foViewerPanelVideo", "Server name"),
             QString::fromStdString(deviceViewer->serverName())},
            {QCoreApplication::translate("foViewerPanelVideo", "Device name"),
             QString::fromStdString(settingText(settings, "name"))},
            {QCoreApplication::translate("foViewerPanelVideo", "Address"),
             QString::fromStdString(settingText(settings, "address"))},
        };
        std::vector<Line> lines;
        int detail = static_cast<int>(size * 0.53);
        for (const Line& line : candidates) {
            if (line.value.isEmpty()) {
                continue;
            }
            lines.push_back(line);
            const std::string measured = (line.label + QStringLiteral(": ") + line.value).toStdString();
            detail = std::min(detail, static_cast<int>(statusFontSize(measured) * 0.75));
        }
        detail = std::max(detail, 8);
        html += QStringLiteral("<span style='font-size:%1pt; font-family:Tahoma;'>").arg(detail);
        for (const Line& line : lines) {
            // Names and addresses come from the servers and the operators: shown as text, never as markup.
            html += QStringLiteral("<br />%1: %2").arg(line.label.toHtmlEscaped(), line.value.toHtmlEscaped());
        }
        html += QStringLiteral("</span>");
    }
    showMessage(html.toStdString());
}

void TfoViewerPanelVideo::showVideo()
{
    // Shown by hand, or laid out: either way no view waits any more.
    statusViewPending_ = false;
    videoUi->laMessage->hide();
    const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins(1, 1, 1, 1);
    videoUi->paVideo->setGeometry(rect().marginsRemoved(margins));
    videoUi->paVideo->show();
}

void TfoViewerPanelVideo::showMessage(const std::string& html)
{
    statusViewPending_ = false;
    videoUi->paVideo->hide();
    if (html.empty()) {
        videoUi->laMessage->clear();
    } else {
        videoUi->laMessage->setText(QString::fromStdString(html));
    }
    videoUi->laMessage->show();
}

void TfoViewerPanelVideo::subscribeStatus()
{
    unsubscribeAll();
    if (!deviceViewer) {
        return;
    }
    const int32_t type = deviceViewer->displayType();
    if (type == 1) {
        subscribe(kServerStatusList, std::to_string(serverId));
    } else if (type == 2) {
        currentStatus = kova::kCameraNormal;
        if (inPlayerMode()) {
            subscribe(kDeviceStatusList, settingText(deviceViewer->settings, "uid"));
        }
    }
}

std::string TfoViewerPanelVideo::getStatus()
{
    if (osdStyle->indicator(engine::osd::BorderLatencyWarning) && deviceViewer) {
        const std::string uid = settingText(deviceViewer->settings, "uid");
        if (status::StatusList::get(kLatencyStatusList).value(uid) == kova::kLatencyDelayed) {
            return kova::kLatencyDelayed;
        }
    }
    return currentStatus;
}

// ---- Mouse, wheel, drag and drop

void TfoViewerPanelVideo::mousePressEvent(QMouseEvent* event)
{
    TfoViewerPanel::mousePressEvent(event);
    videoPanelGuarded("TfoViewerPanelVideo::mousePressEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (event->button() == Qt::LeftButton && mouseEnabled && (!editMode || mouseInEditMode) && deviceViewer) {
            if (areaSelectMode) {
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    areaStart = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
                    areaRectangle.setRect(areaStart[0], areaStart[1], areaStart[0], areaStart[1]);
                    kova::TWriteLocker overlays(*context.overlayObjects.lock);
                    context.overlayObjects.Add(&areaRectangle);
                });
            } else if (selected && (getPanelType() == 1 || getPanelType() == 4) &&
                       (cameraIsDome() || cameraDewarps())) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
                ptzDragActive = true;
                pressPoint = point;
            } else {
                const bool dewarp = cameraDewarps() && (getPanelType() == 2 || getPanelType() == 6);
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    if (!(context.visibleWidth > 0 && context.visibleHeight > 0)) {
                        return;
                    }
                    if (dewarp) {
                        dewarpPanActive = true;
                        QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
                    } else {
                        digitalPanActive = true;
                    }
                    pressPoint = point;
                    panX = context.panX;
                    panY = context.panY;
                    zoom = context.zoom;
                    pressPan = {context.panX, context.panY};
                });
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseDown(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mousePressEvent(event);
        }
    });
}

QPoint TfoViewerPanelVideo::sourcePointAt(const engine::TDisplayContextItem& context, int x, int y, int videoWidth,
                                          int videoHeight)
{
    float s = 0;
    if (context.pictureLeft != 0) {
        s = videoHeight > 0 ? static_cast<float>(context.sourceHeight) / static_cast<float>(context.zoom) /
                                  static_cast<float>(videoHeight)
                            : 0.0F;
    } else {
        s = videoWidth > 0 ? static_cast<float>(context.sourceWidth) / static_cast<float>(context.zoom) /
                                 static_cast<float>(videoWidth)
                           : 0.0F;
    }
    return {static_cast<int>(static_cast<float>(x - context.pictureLeft) * s + context.panX),
            static_cast<int>(static_cast<float>(y - context.pictureTop) * s + context.panY)};
}

void TfoViewerPanelVideo::panDigital(int x, int y)
{
    const int videoWidth = videoUi->paVideo->width();
    const int videoHeight = videoUi->paVideo->height();
    bool moved = false;
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        const QPoint hover = sourcePointAt(context, x, y, videoWidth, videoHeight);
        context.hoverX = hover.x();
        context.hoverY = hover.y();
        if (mouseEnabled && digitalPanActive && context.outputScale > 0) {
            context.panX = pressPan[0] - (x - pressPoint.x()) / context.outputScale;
            context.panY = pressPan[1] - (y - pressPoint.y()) / context.outputScale;
            panX = context.panX;
            panY = context.panY;
            moved = true;
        }
    });
    if (moved) {
        refreshViewer();
        storePanelState();
        if (onZoomChanged) {
            onZoomChanged();
        }
    }
}

void TfoViewerPanelVideo::panDewarp(int x, int y)
{
    const bool moved = withDisplayContext([&](engine::TDisplayContextItem& context) {
        // Whole pixels of drag, halved as the dewarper's worked pan steps expect.
        const int stepX = (x - pressPoint.x()) / 2;
        const int stepY = (y - pressPoint.y()) / 2;
        panX = pressPan[0] + stepX;
        panY = pressPan[1] + stepY;
        context.panX = panX;
        context.panY = panY;
    });
    if (moved) {
        refreshViewer();
    }
}

void TfoViewerPanelVideo::movePtz(int x, int y)
{
    if (zoomStopTimer != nullptr) {
        zoomStopTimer->stop();
    }
    if (!onPtzMove) {
        return;
    }
    const int videoWidth = std::max(videoUi->paVideo->width(), 1);
    const int videoHeight = std::max(videoUi->paVideo->height(), 1);
    const int pan = std::clamp((x - pressPoint.x()) * 254 / videoWidth, -127, 127);
    const int tilt = std::clamp((y - pressPoint.y()) * 254 / videoHeight, -127, 127);
    onPtzMove(pan, tilt, kPtzZoomNone);
}

void TfoViewerPanelVideo::mouseMoveEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseMoveEvent(event);
    videoPanelGuarded("TfoViewerPanelVideo::mouseMoveEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (deviceViewer) {
            if (areaSelectMode) {
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    const int cx = std::max(x - context.pictureLeft, 0);
                    const int cy = std::max(y - context.pictureTop, 0);
                    areaRectangle.setRect(std::min(areaStart[0], cx), std::min(areaStart[1], cy),
                                          std::max(areaStart[0], cx), std::max(areaStart[1], cy));
                });
            } else if (digitalPanActive) {
                panDigital(x, y);
            } else if (dewarpPanActive) {
                panDewarp(x, y);
            } else if (ptzDragActive) {
                movePtz(x, y);
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseMove(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mouseMoveEvent(event);
        }
    });
}

void TfoViewerPanelVideo::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseReleaseEvent(event);
    videoPanelGuarded("TfoViewerPanelVideo::mouseReleaseEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (event->button() == Qt::LeftButton && mouseEnabled) {
            if (areaSelectMode) {
                int w = 0;
                int h = 0;
                double visibleWidth = 0;
                double visibleHeight = 0;
                const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
                    areaEnd = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
                    {
                        kova::TWriteLocker overlays(*context.overlayObjects.lock);
                        context.overlayObjects.Remove(&areaRectangle);
                    }
                    w = context.pictureRight - context.pictureLeft;
                    h = context.pictureBottom - context.pictureTop;
                    visibleWidth = context.visibleWidth;
                    visibleHeight = context.visibleHeight;
                });
                if (found && onAreaSelected) {
                    const std::string type =
                        deviceViewer->settings != nullptr && deviceViewer->settings->CameraType != nullptr
                            ? deviceViewer->settings->CameraType->getText()
                            : std::string();
                    if (vms_common::kova_core::getCameraBrandId(type) == kFramePixelAreaBrand) {
                        auto mapped = [](int c, int extent, double visible) {
                            if (extent <= 0) {
                                return 0;
                            }
                            return static_cast<int>(std::clamp(c, 0, extent) * visible / extent);
                        };
                        onAreaSelected(mapped(areaStart[0], w, visibleWidth), mapped(areaStart[1], h, visibleHeight),
                                       mapped(areaEnd[0], w, visibleWidth), mapped(areaEnd[1], h, visibleHeight),
                                       static_cast<int>(visibleWidth), static_cast<int>(visibleHeight));
                    } else {
                        onAreaSelected(areaStart[0], areaStart[1], areaEnd[0], areaEnd[1], w, h);
                    }
                }
            } else {
                digitalPanActive = false;
                if (dewarpPanActive || ptzDragActive) {
                    restoreAllOverrideCursors();
                    dewarpPanActive = false;
                    if (ptzDragActive && onPtzMove) {
                        onPtzMove(0, 0, kPtzZoomNone);
                    }
                    ptzDragActive = false;
                }
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseUp(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mouseReleaseEvent(event);
        }
    });
}

void TfoViewerPanelVideo::mouseDoubleClickEvent(QMouseEvent* event)
{
    videoPanelGuarded("TfoViewerPanelVideo::mouseDoubleClickEvent", [&] {
        if (!editMode) {
            sendTargetAction();
        }
    });
    TfoViewerPanel::mouseDoubleClickEvent(event);
}

void TfoViewerPanelVideo::wheelEvent(QWheelEvent* event)
{
    videoPanelGuarded("TfoViewerPanelVideo::wheelEvent", [&] {
        const int delta = event->angleDelta().y();
        const QPoint point = videoPanelRounded(event->position());
        const int x = point.x();
        const int y = point.y();
        if (!mouseEnabled || x < 0 || x > videoUi->paVideo->width() || y < 0 || y > videoUi->paVideo->height() ||
            !deviceViewer) {
            return;
        }
        if (cameraDewarps()) {
            if (getPanelType() == 2 || getPanelType() == 6) {
                zoomDewarp(delta);
            } else {
                zoomPtz(delta);
            }
        } else if (!cameraIsDome() || digitalZoomOnDomes) {
            zoomDigital(delta, x, y);
        } else {
            zoomPtz(delta);
        }
        refreshViewer();
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayWheel(name, delta, static_cast<int>(event->position().x()),
                                         static_cast<int>(event->position().y()));
        }
    });
    event->accept();
}

void TfoViewerPanelVideo::zoomDigital(int delta, int x, int y)
{
    const double step = static_cast<double>(1.1F);
    const double videoWidth = std::max(videoUi->paVideo->width(), 1);
    const double videoHeight = std::max(videoUi->paVideo->height(), 1);
    double fill = 1.0;
    double next = 1.0;
    const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
        const double z = context.zoom;
        next = delta >= 0 ? z * step : z / step;
        next = std::clamp(next, 1.0, 25.0);
        fill = context.fillZoom;
        next = std::max(next, fill);
        const double r = z / next;
        if (delta >= 0) {
            context.panX += x / videoWidth * (1 - r) * context.visibleWidth;
            context.panY += y / videoHeight * (1 - r) * context.visibleHeight;
        } else {
            context.panX -= x / videoWidth * (r - 1) * context.visibleWidth;
            context.panY -= y / videoHeight * (r - 1) * context.visibleHeight;
        }
        context.zoom = next;
        panX = context.panX;
        panY = context.panY;
        zoom = next;
    });
    if (!found) {
        return;
    }
    storePanelState();
    if (onZoomChanged) {
        onZoomChanged();
    }
    if (next > fill) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        restoreAllOverrideCursors();
    }
}

void TfoViewerPanelVideo::zoomDewarp(int delta)
{
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        const int step = delta / 10;  // whole zoom steps of the wheel
        context.zoom = std::clamp(context.zoom + step, 0.0, 100.0);
        zoom = context.zoom;
    });
}

void TfoViewerPanelVideo::zoomPtz(int delta)
{
    if (!onPtzMove) {
        return;
    }
    onPtzMove(0, 0, delta <= 0 ? kPtzZoomOut : kPtzZoomIn);
    if (zoomStopTimer == nullptr) {
        zoomStopTimer = new QTimer(this);
        zoomStopTimer->setSingleShot(true);
        connect(zoomStopTimer, &QTimer::timeout, this, &TfoViewerPanelVideo::zoomStopTimerEvent);
    } else {
        zoomStopTimer->stop();
    }
    const int64_t now = clock();
    if (now >= zoomStopDeadline) {
        zoomStopDeadline = now + 500;
    } else {
        zoomStopDeadline = std::min(zoomStopDeadline + 250, now + 1000);
    }
    zoomStopTimer->start(static_cast<int>(zoomStopDeadline - now));
}

void TfoViewerPanelVideo::zoomStopTimerEvent()
{
    videoPanelGuarded("TfoViewerPanelVideo::zoomStopTimerEvent", [&] {
        if (onPtzMove) {
            onPtzMove(0, 0, kPtzZoomNone);
        }
    });
}

void TfoViewerPanelVideo::setZoomRegion(int left, int top, int right, int bottom)
{
    double fill = 1.0;
    int frameWidth = 0;
    int frameHeight = 0;
    const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
        fill = context.fillZoom;
        frameWidth = context.sourceWidth;
        frameHeight = context.sourceHeight;
    });
    if (!found) {
        return;
    }
    left = std::clamp(left, 0, 1000);
    top = std::clamp(top, 0, 1000);
    right = std::clamp(right, 0, 1000);
    bottom = std::clamp(bottom, 0, 1000);
    const int x0 = std::min(left, right);
    const int y0 = std::min(top, bottom);
    int size = std::max(std::abs(right - left), std::abs(bottom - top));
    if (x0 + size > 1000) {
        size = 1000 - x0;
    }
    if (y0 + size > 1000) {
        size = 1000 - y0;
    }
    zoom = size != 0 ? 1000.0 / size : 1.0;
    // The region is in thousandths of the frame; the pan lands on a whole source pixel.
    const int panLeft = frameWidth * x0 / 1000;
    const int panTop = frameHeight * y0 / 1000;
    panX = panLeft;
    panY = panTop;
    storePanelState();
    applyZoom();
    if (zoom > fill) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        restoreAllOverrideCursors();
    }
    if (onZoomChanged) {
        onZoomChanged();
    }
    refreshViewer();
}

// The drag handlers emit the base's signals themselves, after the panel has decided on the event.
void TfoViewerPanelVideo::dragEnterEvent(QDragEnterEvent* event)
{
    const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
    if (text.acceptsEnter()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    emit dragEnter(event);
}

void TfoViewerPanelVideo::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMove(event);
}

void TfoViewerPanelVideo::dragLeaveEvent(QDragLeaveEvent* event)
{
    emit dragLeave(event);
}

void TfoViewerPanelVideo::dropEvent(QDropEvent* event)
{
    emit drop(event);
    videoPanelGuarded("TfoViewerPanelVideo::dropEvent", [&] {
        const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
        if (!text.acceptsDrop()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (text.isDevice()) {
            uint64_t server = 0;
            int32_t device = 0;
            if (gDeviceConfigLookup != nullptr &&
                gDeviceConfigLookup->findDevice(text.fields[1].toStdString(), server, device) && onDeviceDropped) {
                onDeviceDropped(layoutId, id, server, device);
            }
        } else if (text.isDeviceGroup() && onDeviceGroupDropped) {
            onDeviceGroupDropped(layoutId, id, text.fields[2]);
        }
    });
}
