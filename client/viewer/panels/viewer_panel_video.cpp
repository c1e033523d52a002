/*
 * Shows one camera's video in a panel and joins the media service that starts streams, the viewer
 * it returns and the helpers for zoom, steering, area selection and status. A new camera id makes
 * the panel request a stream, and the viewer that comes back goes to setDevice, which takes this
 * panel's outputs off the old viewer, puts them on the new one and pushes the display settings
 * into it. Those settings live in a display context found by the video widget's window handle and
 * written under its lock. A hidden panel keeps its ids without requesting anything; the next show
 * event makes the request. Outside edit mode the camera, stream and zoom also go into a cache
 * under the panel's tag, from which loadTag can restore them.
 */
#include "client/viewer/panels/viewer_panel_video.h"

#include "client/viewer/panels/panel_types.h"
#include "ui_viewer_panel_video.h"

#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/panel_video_zoom.h"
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
#include "common/model/devices/device_settings.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace {

namespace engine = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

// The status list that requestStream subscribes to, with the server id as decimal text for the
// key.
constexpr int32_t kServerStatusList = status::kServerConnectionStatusType;

// One lookup shared by all video panels and not owned, so whoever sets it must keep it alive or
// set null before it goes.
const IDeviceConfigLookup* gDeviceConfigLookup = nullptr;

}  // namespace

// ---- Drop text and stored server id

PanelDropText::PanelDropText(const QString& text)
{
    // Splitting an empty string would give one empty field, so empty text leaves the list empty.
    // Empty parts are kept to hold the positions fixed: "a;;b" gives three fields, the middle one
    // empty.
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
    // Only the number of fields counts here, not their kind: "a;b" is refused and "a;b;c"
    // accepted.
    return fields.size() > 2;
}

// Never throws: text without a leading number, with a minus sign or too large for 64 bits gives 0.
// Characters after the digits are ignored, so " 42abc" gives 42.
uint64_t parsePanelServerId(const std::string& text)
{
    // std::from_chars does not skip white space itself, so leading spaces and tabs are passed over
    // here.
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

// Carries the device's status text from the viewer to the panel's status display. It holds a plain
// pointer to the panel, so it must be off the viewer before the panel goes; detachFromViewer sees
// to that.
class VideoWidgetStatusOutput : public vms_common::kova_core_types::IStatusOutput {
public:
    explicit VideoWidgetStatusOutput(TfoViewerPanelVideo* panel) : panel_(panel) {}
    void setStatusText(const char* text, int32_t length) override
    {
        // The text is taken by its length and needs no terminating zero; a negative length counts
        // as 0 and gives an empty text.
        if (panel_ != nullptr) {
            panel_->statusDisplay().setDeviceStatus(std::string(text, static_cast<size_t>(std::max(length, 0))));
        }
    }
    // Two outputs are the same when they serve the same panel, which lets a temporary object pick
    // out the registered one for removal.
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
      osdStyle(std::make_unique<vms_common::kova_core_client::osd::Style>()),
      zoom_(std::make_unique<PanelVideoZoom>(*this)), ptz_(std::make_unique<PanelPtzSteering>(*this)),
      areaSelection_(std::make_unique<PanelAreaSelection>(*this)), status_(std::make_unique<PanelStatusDisplay>(*this))
{
    // The helpers were created with a reference to the panel before any widget existed; the form
    // is there only from this call on.
    buildPanel();
}

// Leaves mediaService empty: until one is set, requestStream ends without a viewer, and a picture
// comes only from a viewer handed to setDevice.
TfoViewerPanelVideo::TfoViewerPanelVideo(QWidget* parent)
    : TfoViewerPanel(parent), osdStyle(std::make_unique<vms_common::kova_core_client::osd::Style>()),
      zoom_(std::make_unique<PanelVideoZoom>(*this)), ptz_(std::make_unique<PanelPtzSteering>(*this)),
      areaSelection_(std::make_unique<PanelAreaSelection>(*this)), status_(std::make_unique<PanelStatusDisplay>(*this))
{
    buildPanel();
}

void TfoViewerPanelVideo::buildPanel()
{
    videoUi = new Ui_foViewerPanelVideo();
    videoUi->setupUi(this);
    setObjectName(QStringLiteral("foViewerPanelVideo"));
    // A click selects a video panel in the live mode too: the live menu's cameras, PTZ drags and the
    // keyboard act on the selected panel.
    alwaysSelectable = true;
    // The filter brings the video widget's resize and leave events to eventFilter; the one on the
    // message label below brings its mouse releases.
    videoUi->paVideo->installEventFilter(this);
    // The callback captures the bare panel pointer, which is why the destructor clears it first.
    videoUi->paVideo->setRepaintCallback([this] { onVideoPaint(); });
    PanelStatusDisplay::setMessageLook(*videoUi->laMessage);
    videoUi->laMessage->hide();
    videoUi->laMessage->installEventFilter(this);
    setAcceptDrops(true);
}

TfoViewerPanelVideo::~TfoViewerPanelVideo()
{
    // The paint hook first: nothing may reach the panel while it goes.
    videoUi->paVideo->setRepaintCallback(nullptr);
    videoUi->paVideo->removeEventFilter(this);
    videoUi->laMessage->removeEventFilter(this);
    vms_common::logger::guardedCall("~TfoViewerPanelVideo", [&] {
        // A panel that goes reports nothing; its viewer loses this panel's context and status output while
        // paVideo still exists. The viewer itself goes with its last holder.
        if (deviceViewer) {
            // Needs the video widget's window handle, so it runs before the form goes and before
            // the viewer reference is dropped.
            detachFromViewer();
            // The service is held weakly: if it has already gone, only the panel's own reference
            // to the viewer is dropped.
            if (const std::shared_ptr<engine::IMediaService> service = mediaService.lock()) {
                service->releaseDevice(deviceViewer->serverId, deviceViewer->deviceId(), deviceViewer->displayType());
            }
            deviceViewer.reset();
        }
    });
    status_->unsubscribeAll();
    // Frees only the generated struct of pointers. The widgets it created are children of the
    // panel and go with the QWidget base.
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

bool TfoViewerPanelVideo::inPlayerMode()
{
    // Decides whether playback streams report their status to the panel; requestStream and
    // setDevice must both ask it so that they agree.
    return engine::ClientEnvironment::instance().clientMode == 0;
}

// ---- Virtual operations

void TfoViewerPanelVideo::deactivate()
{
    // With the device id at 0, a later show event requests no stream.
    serverId = 0;
    deviceId = 0;
    clearDevice();
    status_->forgetCurrentStatus();
}

// Runs the base's loading first, then, if the option is on, lays the cached record for this tag
// over it. Without a record the fields stay as they are.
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
    // The zoom is only remembered here; setDevice applies it once a viewer with a display context
    // is attached.
    zoom_->keep({record.zoom[0], record.zoom[1], record.zoom[2]});
}

// Reads the keys that saveToIni writes; a missing key gives 0 or an empty text. No stream is
// requested here.
void TfoViewerPanelVideo::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    vms_common::logger::guardedCall("loadFromIni", [&] {
        serverId = parsePanelServerId(ini.readString(section, panelKey(index, "ServerId"), std::string()));
        deviceId = ini.readInteger(section, panelKey(index, "DeviceId"), 0);
        fitToWindow = ini.readInteger(section, panelKey(index, "FitToWindow"), 0);
        osdStyleId = ini.readInteger(section, panelKey(index, "osdstyleid"), 0);
        osmId = ini.readString(section, panelKey(index, "osmid"), std::string());
        PanelZoomState zoom;
        zoom.panX = ini.readFloat(section, panelKey(index, "pan"), 0);
        zoom.panY = ini.readFloat(section, panelKey(index, "tilt"), 0);
        zoom.zoom = ini.readFloat(section, panelKey(index, "zoom"), 0);
        zoom_->keep(zoom);
        // Both -1 and 0 mean no camera; from here on only 0 is used, which is what requestStream
        // tests for.
        if (deviceId == -1) {
            deviceId = 0;
        }
        if (ini.readInteger(section, "Version", 0) == 0) {
            // A layout from before server ids: the stored number is the old 32-bit server number.
            serverId = serverIdFromLegacy ? serverIdFromLegacy(static_cast<int>(static_cast<uint32_t>(serverId))) : 0;
        }
        // Taken after the conversion above. Later camera changes move serverId and deviceId but
        // leave this pair at what the layout held.
        storedServerId = serverId;
        storedDeviceId = deviceId;
        if (captionForDevice) {
            setDeviceCaption(captionForDevice(serverId, deviceId));
        }
    });
}

// Writes the camera the panel has now, not the stored pair from loading. The keys "pan" and "tilt"
// hold the zoom's horizontal and vertical offsets.
void TfoViewerPanelVideo::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    vms_common::logger::guardedCall("saveToIni", [&] {
        const int32_t device = deviceId == -1 ? 0 : deviceId;
        ini.writeString(section, panelKey(index, "ServerId"), std::to_string(serverId));
        ini.writeInteger(section, panelKey(index, "DeviceId"), device);
        ini.writeInteger(section, panelKey(index, "FitToWindow"), fitToWindow);
        ini.writeInteger(section, panelKey(index, "osdstyleid"), osdStyleId);
        ini.writeString(section, panelKey(index, "osmid"), osmId);
        const PanelZoomState zoom = zoom_->state();
        ini.writeFloat(section, panelKey(index, "pan"), zoom.panX);
        ini.writeFloat(section, panelKey(index, "tilt"), zoom.panY);
        ini.writeFloat(section, panelKey(index, "zoom"), zoom.zoom);
    });
}

void TfoViewerPanelVideo::assignFrom(const TfoViewerPanel& other)
{
    TfoViewerPanel::assignFrom(other);
    // The stored ids are copied along with the current ones. The viewer, zoom and overlay style
    // are not taken over here, and a panel of another kind adds nothing beyond the base's part.
    if (const auto* video = dynamic_cast<const TfoViewerPanelVideo*>(&other)) {
        serverId = video->serverId;
        deviceId = video->deviceId;
        storedServerId = video->storedServerId;
        storedDeviceId = video->storedDeviceId;
        fitToWindow = video->fitToWindow;
    }
}

void TfoViewerPanelVideo::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    status_->update();
}

void TfoViewerPanelVideo::refreshViewer()
{
    // isHidden tells whether the label itself was hidden, whatever its parents do. While the
    // message is up, the viewer is not asked to draw.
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
    // Stream type and playback group count as well as the ids: if the panel moves from group 0 to
    // group 1, the same camera is requested again. Without a viewer nothing is the same, so a
    // failed request can be repeated with the same ids.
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
        // A hidden panel only takes the ids; showEvent makes the request later.
        if (!same && isVisible()) {
            requestStream();
        }
    } else if (captionForDevice) {
        setDeviceCaption(captionForDevice(serverId, deviceId));
    }
    // Works once: the flag is cleared after the selection.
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
    // Qt's widget sizes are in logical pixels while streams and contexts use device pixels: a
    // width of 641 at a ratio of 1.25 is 801.25, rounded to 801.
    return static_cast<int>(std::lround(videoUi->paVideo->width() * videoUi->paVideo->devicePixelRatioF()));
}

int TfoViewerPanelVideo::outputHeight() const
{
    return static_cast<int>(std::lround(videoUi->paVideo->height() * videoUi->paVideo->devicePixelRatioF()));
}

// Turns the panel's ids, size and stream type into a request and hands the result to setDevice.
// Device id 0 returns at once and leaves any present viewer alone.
void TfoViewerPanelVideo::requestStream()
{
    if (deviceId == 0) {
        return;
    }
    // The server's status, the viewer and its device status each decide the view: it is laid out once.
    const PanelStatusDisplay::Hold hold(*status_);
    status_->subscribe(kServerStatusList, std::to_string(serverId));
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
    // The service may put this output on the viewer by itself, so setDevice looks for the context
    // before adding another.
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
    // Called for a null viewer too, so that a refused request still releases the previous camera.
    setDevice(viewer);
}

// Needs a viewer. Takes off the output for this panel's window and each status output that serves
// this panel, leaving those of other panels.
void TfoViewerPanelVideo::detachFromViewer()
{
    deviceViewer->removeOutput(getWinIdHandle());
    const VideoWidgetStatusOutput mine(this);
    // Both the request and setDevice can register a status output for this panel, so removal
    // repeats until the count stops falling.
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
    const PanelStatusDisplay::Hold hold(*status_);
    // Taken before anything can drop the caller's reference (a hook may clear the panel's own).
    const DeviceViewerPtr incoming = viewer;  // NOLINT(performance-unnecessary-copy-initialization)
    // Runs while the old viewer is still attached, so the hook can look at it. The hook may also
    // clear it, hence the fresh test of deviceViewer below.
    if (!incoming && onDeviceCleared) {
        onDeviceCleared();
    }
    bool changed = false;
    if (deviceViewer) {
        detachFromViewer();
        // The same viewer handed in again is detached and attached anew, but it is not released,
        // the detach hook stays silent and the zoom survives.
        if (deviceViewer != incoming) {
            if (onViewerDetached) {
                onViewerDetached(deviceViewer);
            }
            if (const std::shared_ptr<engine::IMediaService> service = mediaService.lock()) {
                service->releaseDevice(deviceViewer->serverId, deviceViewer->deviceId(), deviceViewer->displayType());
            }
            status_->resetStatuses();
            changed = true;
        }
    }
    deviceViewer = incoming;
    // With a viewer, this replaces the panel's ids and stream type by the viewer's; without one,
    // the cache gets the fields as they stand.
    if (!editMode) {
        storePanelState();
    }
    if (deviceViewer) {
        // The media service may have given the viewer the request's output already.
        bool hasContext = false;
        {
            // The block ends the read lock before addOutput is called, so that call never runs
            // with the list locked by this thread.
            engine::TDisplayContextList& contexts = deviceViewer->displayContexts();
            kova::TReadLocker reader(*contexts.lock);
            hasContext = contexts.find(getWinIdHandle()) != nullptr;
        }
        if (!hasContext) {
            deviceViewer->addOutput(createWinGDIOutput(videoUi->paVideo), outputWidth(), outputHeight());
        }
        if (deviceViewer->displayType() == vms_common::kova_core_types::Live ||
            (deviceViewer->displayType() == vms_common::kova_core_types::Playback && inPlayerMode())) {
            deviceViewer->addStatusOutput(std::make_unique<VideoWidgetStatusOutput>(this));
        }
        // The settings go into the display context, so they can be applied only after the output
        // exists; without a context they would be skipped silently.
        applyViewerSettings();
        applyRegions();
        // The first viewer of a panel leaves changed false, so a zoom loaded from the layout or
        // cache survives. Going from one viewer straight to another resets it, as does setup mode.
        if (changed || engine::ClientEnvironment::instance().setupMode) {
            zoom_->keep(PanelZoomState{});
        }
        zoom_->apply();
        // The picture until the server's or the device's status says otherwise.
        status_->showPictureView();
        status_->subscribeViewer();
        if (deviceViewer) {
            deviceViewer->refreshStatus();
        }
        if (onViewerAttached) {
            // The copy keeps the viewer alive through the hook, even if the hook clears the
            // panel's own reference.
            DeviceViewerPtr attached = deviceViewer;
            onViewerAttached(attached);
        }
    } else {
        status_->unsubscribeAll();
        status_->update();
    }
}

// ---- Display settings

bool TfoViewerPanelVideo::withDisplayContext(const std::function<void(engine::TDisplayContextItem&)>& f)
{
    // Returns false without calling f when there is no viewer or no context for this window.
    // Otherwise f runs with the list read-locked and the context write-locked, in that order. It
    // should be short and must not call withDisplayContext again, since rendering needs the same
    // context lock.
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

// Turns a point in the video widget into a pixel of the source picture, taking off the borders,
// scaling, then adding the pan. Fractions are cut off, and the context's zoom must not be 0.
QPoint TfoViewerPanelVideo::sourcePointAt(const engine::TDisplayContextItem& context, int x, int y, int videoWidth,
                                          int videoHeight)
{
    float s = 0;
    // A left border means the picture fills the widget's height, so the scale comes from the
    // heights; otherwise it fills the width. A size of 0 gives scale 0 and so the pan position
    // itself.
    if (context.pictureLeft != 0) {
        s = videoHeight > 0 ? static_cast<float>(context.sourceHeight) / static_cast<float>(context.zoom) /
                                  static_cast<float>(videoHeight)
                            : 0.0F;
    } else {
        // For a 1920 x 1080 source at zoom 1 in a 960 x 640 widget, the picture is 540 high with
        // its top at 50 and s is 2. The widget's centre (480, 320) maps to (960, 540) with no pan.
        // At zoom 2, s is 1.
        s = videoWidth > 0 ? static_cast<float>(context.sourceWidth) / static_cast<float>(context.zoom) /
                                 static_cast<float>(videoWidth)
                           : 0.0F;
    }
    return {static_cast<int>(static_cast<float>(x - context.pictureLeft) * s + context.panX),
            static_cast<int>(static_cast<float>(y - context.pictureTop) * s + context.panY)};
}

bool TfoViewerPanelVideo::cameraIsDome() const
{
    return deviceViewer && deviceViewer->settings != nullptr && deviceViewer->settings->getDomeType() != 0;
}

// The setting itself can be absent, which counts as no dewarping.
bool TfoViewerPanelVideo::cameraDewarps() const
{
    return deviceViewer && deviceViewer->settings != nullptr && deviceViewer->settings->DewarpingEnabled != nullptr &&
           deviceViewer->settings->DewarpingEnabled->getValue();
}

const engine::osd::Style& TfoViewerPanelVideo::getOsdStyle() const
{
    return *osdStyle;
}

// Assigns into the style object the panel already owns, so references from getOsdStyle stay valid
// and show the new values.
void TfoViewerPanelVideo::setOsdStyle(const engine::osd::Style& style)
{
    *osdStyle = style;
    osdStyleId = style.id;
    applyViewerSettings();
}

void TfoViewerPanelVideo::setOsmConfig(const std::optional<OSMModel>& config)
{
    osmConfig = config;
    // saveToIni and sendTargetAction pass on only this id, not the configuration, so the two must
    // change together.
    osmId = config ? config->id : std::string();
    applyViewerSettings();
}

// Returns the flags from before the change: with 5 set, turning off 4 leaves 1 and returns 5.
// Without a context the new value waits in viewerFlags until applyViewerSettings.
int TfoViewerPanelVideo::setViewerFlag(int bits, bool on)
{
    const int before = viewerFlags;
    viewerFlags = on ? (viewerFlags | bits) : (viewerFlags & ~bits);
    const int flags = viewerFlags;
    withDisplayContext([flags](engine::TDisplayContextItem& context) { context.viewerFlags = flags; });
    return before;
}

// Writes all panel-side settings at once. A new context knows none of them, so setDevice calls
// this on each attachment.
void TfoViewerPanelVideo::applyViewerSettings()
{
    const int panelType = getPanelType();
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        context.fitMode = fitToWindow;
        context.displayType = panelType;
        context.setStyle(*osdStyle);
        context.setOsmConfig(osmConfig);
        context.viewerFlags = viewerFlags;
    });
}

void TfoViewerPanelVideo::applyRegions()
{
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        // Cleared first so that applying the same regions twice does not list them twice.
        context.regions.clear();
        for (const int number : regionNumbers) {
            context.regions.push_back(static_cast<uint32_t>(number));
        }
    });
}

// An attached viewer's camera and stream type win over the panel's fields. The record is created
// on first use, and panels with the same tag share it.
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
    const PanelZoomState zoom = zoom_->state();
    // The order pan x, pan y, zoom must match the one loadTag reads.
    record.zoom = {zoom.panX, zoom.panY, zoom.zoom};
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
    // Hiding the widget and repainting at once makes the panel draw its own background where the
    // video was; update() would only queue the paint, and the widget would be back before it ran.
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
    // If the bitmap cannot be allocated, nothing is drawn.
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
    // With an abnormal status only playback panels and panels in edit mode are blanked. The
    // refresh below still runs, but does nothing while the message label is up.
    if (status_->currentStatus() != kova::kCameraNormal &&
        (getPanelType() == vms_common::kova_core_types::Playback || editMode)) {
        paintBlank();
    }
    refreshViewer();
}

// ---- Visibility and events

void TfoViewerPanelVideo::showEvent(QShowEvent* event)
{
    TfoViewerPanel::showEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::showEvent", [&] {
        // A view decided while the panel was off screen is laid out now, after the stream's own changes.
        const PanelStatusDisplay::Hold hold(*status_);
        // A spontaneous show comes from the window system, such as a minimised window being
        // restored. hideEvent kept the stream for the matching hide, so there is nothing to
        // request.
        if (!event->spontaneous() && !editMode) {
            requestStream();
        }
    });
}

void TfoViewerPanelVideo::hideEvent(QHideEvent* event)
{
    TfoViewerPanel::hideEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::hideEvent", [&] {
        if (!event->spontaneous()) {
            clearDevice();
        }
    });
}

void TfoViewerPanelVideo::setVisible(bool visible)
{
    if (visible) {
        vms_common::logger::guardedCall("TfoViewerPanelVideo::setVisible", [&] { onVideoPaint(); });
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
    // The base's answer is what gets returned; the handling below never consumes an event or
    // changes that answer.
    const bool handled = TfoViewerPanel::eventFilter(watched, event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::eventFilter", [&] {
        if (videoUi == nullptr) {
            return;
        }
        if (watched == videoUi->paVideo && event->type() == QEvent::Resize) {
            resizeVideo();
            refreshViewer();
        } else if (watched == videoUi->laMessage && event->type() == QEvent::MouseButtonRelease) {
            // A click on the message counts as a click on the panel, because the label covers the
            // picture just when the message is shown. The event keeps the label's coordinates.
            TfoViewerPanel::mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        } else if (watched == videoUi->paVideo && event->type() == QEvent::Leave) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    });
    return handled;
}
