#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/panel_video_zoom.h"

#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media/overlay/overlay_point2d.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

namespace engine = vms_common::kova_core_client;

constexpr int32_t kFlashbackDisplayType = 12;
constexpr size_t kRegionTexts = 50;

// A region text's numbers: items split at ",", blanks around them ignored, an item that is no number 0.
std::vector<double> regionNumbersOf(const std::string& text)
{
    std::vector<double> numbers;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        size_t first = begin;
        while (first < end && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        double value = 0;
        if (first < end) {
            const std::from_chars_result parsed = std::from_chars(text.data() + first, text.data() + end, value);
            if (parsed.ec != std::errc()) {
                value = 0;
            }
            numbers.push_back(value);
        } else if (end < text.size() || begin < text.size()) {
            numbers.push_back(0);
        }
        begin = end + 1;
    }
    return numbers;
}

}  // namespace

// ---- Flashback

void TfoViewerPanelFlashback::startFlashback(int32_t& counter)
{
    PanelVideoZoom& zoom = digitalZoom();
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        zoom.keep({context.panX, context.panY, context.zoom});
    });
    const std::shared_ptr<engine::IMediaService> service = mediaService.lock();
    if (!service || !deviceViewer) {
        return;
    }
    const kova::TDateTime start(deviceViewer->lastImageTime());
    vms_common::kova_core::StreamRequest request;
    request.serverId = serverId;
    request.id = ++counter;
    request.deviceId = deviceId;
    request.width = outputWidth();
    request.height = outputHeight();
    request.displayType = kFlashbackDisplayType;
    request.playbackStreamType = 1;
    request.stream = -1;
    request.bitmapOutput = createWinGDIOutput(videoWidget());
    DeviceViewerPtr flashback = service->start(request);
    if (!flashback) {
        return;
    }
    setDevice(flashback);
    // The engine calls back on its own thread: it reaches no panel, only the UI thread's dispatcher, which
    // finds the panel by its tag (the panel may be gone by then).
    const QString tagText = getTagText();
    flashback->startFlashback(start, [tagText](const std::shared_ptr<engine::ViewerItem>&) {
        postObject(kFlashbackFinishedMessage, std::make_shared<QString>(tagText));
    });
}

void TfoViewerPanelFlashback::setDevice(const DeviceViewerPtr& viewer)
{
    TfoViewerPanelVideo::setDevice(viewer);
    updateFlashbackMark();
}

void TfoViewerPanelFlashback::updateFlashbackMark()
{
    const bool replaying = deviceViewer && deviceViewer->displayType() == kFlashbackDisplayType;
    if (!replaying) {
        if (flashbackMark_ != nullptr) {
            flashbackMark_->hide();
        }
        return;
    }
    if (flashbackMark_ == nullptr) {
        // On the video widget, so that it lies over the picture the engine draws there.
        flashbackMark_ = new QLabel(videoWidget());
        flashbackMark_->setObjectName(QStringLiteral("laFlashbackMark"));
        flashbackMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        flashbackMark_->setStyleSheet(QStringLiteral(
            "#laFlashbackMark { background-color: #C2CD23; color: #000000; font-family: Tahoma; font-size: 12pt; "
            "font-weight: bold; padding: 3px 8px; border: 1px solid #000000; }"));
    }
    flashbackMark_->setText(QCoreApplication::translate("foViewerPanelVideo", "Flashback"));
    flashbackMark_->adjustSize();
    placeFlashbackMark();
    flashbackMark_->show();
    flashbackMark_->raise();
}

void TfoViewerPanelFlashback::placeFlashbackMark()
{
    // Top right: cameras burn their clock and name in at the top left.
    if (flashbackMark_ != nullptr) {
        flashbackMark_->move(std::max(0, videoWidget()->width() - flashbackMark_->width() - 6), 6);
    }
}

bool TfoViewerPanelFlashback::eventFilter(QObject* watched, QEvent* event)
{
    const bool handled = TfoViewerPanelVideo::eventFilter(watched, event);
    // The video widget is placed after the panel: the mark follows the widget's own size.
    if (flashbackMark_ != nullptr && watched == videoWidget() && event->type() == QEvent::Resize) {
        placeFlashbackMark();
    }
    return handled;
}

void TfoViewerPanelFlashback::changeEvent(QEvent* event)
{
    TfoViewerPanelVideo::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && flashbackMark_ != nullptr && flashbackMark_->isVisible()) {
        updateFlashbackMark();
    }
}

// ---- Live

int32_t TfoViewerPanelLive::flashbackCounter = 0;

TfoViewerPanelLive::TfoViewerPanelLive(QWidget* parent, std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelFlashback(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelLive::TfoViewerPanelLive(QWidget* parent) : TfoViewerPanelFlashback(parent)
{
    setUp();
}

void TfoViewerPanelLive::setUp()
{
    streamDisplayType = 1;
    setIcon("camera.png");
    allowsMultiple = true;
    setAcceptDrops(true);
}

void TfoViewerPanelLive::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseReleaseEvent(event);
    pressed = false;
    resizing = false;
    if (!deviceViewer || editMode) {
        return;
    }
    const QPointF local = event->localPos();
    const int x = static_cast<int>(std::floor(local.x() + 0.5));
    const int y = static_cast<int>(std::floor(local.y() + 0.5));
    if (event->button() == Qt::LeftButton) {
        const int videoWidth = videoWidget()->width();
        const int videoHeight = videoWidget()->height();
        bool inside = false;
        int pointX = 0;
        int pointY = 0;
        int frameWidth = 0;
        int frameHeight = 0;
        withDisplayContext([&](engine::TDisplayContextItem& context) {
            if (!(context.pictureLeft < x && x < context.pictureRight && context.pictureTop < y &&
                  y < context.pictureBottom)) {
                return;
            }
            const QPoint point = sourcePointAt(context, x, y, videoWidth, videoHeight);
            pointX = point.x();
            pointY = point.y();
            frameWidth = context.sourceWidth;
            frameHeight = context.sourceHeight;
            inside = true;
        });
        if (inside) {
            testRegions(pointX, pointY, frameWidth, frameHeight);
        }
    } else if (event->button() == Qt::RightButton && flashbackEnabled) {
        startFlashback(flashbackCounter);
    }
}

void TfoViewerPanelLive::testRegions(int x, int y, int frameWidth, int frameHeight)
{
    const vms_common::kova_core::TDeviceSettings* settings = deviceViewer->settings;
    if (settings == nullptr || settings->RegionCount == nullptr) {
        return;
    }
    const int count = settings->RegionCount->getValue();
    for (int i = 1; i <= count && static_cast<size_t>(i) <= kRegionTexts; ++i) {
        const vms_common::param::TKVParamText* text = settings->Region[static_cast<size_t>(i - 1)];
        if (text == nullptr) {
            continue;
        }
        const std::vector<double> numbers = regionNumbersOf(text->getText());
        vms_common::graphics::TRyxBitmapPolygon polygon;
        for (size_t k = 0; k + 1 < numbers.size(); k += 2) {
            polygon.points().Add(new vms_common::math::Point2D<int>(static_cast<int>(numbers[k] * frameWidth),
                                                                    static_cast<int>(numbers[k + 1] * frameHeight)));
        }
        const bool highlighted = std::find(regionNumbers.begin(), regionNumbers.end(), i) != regionNumbers.end();
        if (regionClickHandler && highlighted && polygon.contains(x, y)) {
            regionClickHandler(name + "." + std::to_string(i));
        }
    }
}

// ---- Playback

TfoViewerPanelPlayback::TfoViewerPanelPlayback(QWidget* parent, std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelPlayback::TfoViewerPanelPlayback(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

void TfoViewerPanelPlayback::setUp()
{
    streamDisplayType = 2;
    setIcon("play.png");
    allowsMultiple = true;
    digitalZoom().digitalZoomOnDomes = true;
    setAcceptDrops(true);
}

// ---- Event live

int32_t TfoViewerPanelEventLive::flashbackCounter = 0;

TfoViewerPanelEventLive::TfoViewerPanelEventLive(QWidget* parent, std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelFlashback(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelEventLive::TfoViewerPanelEventLive(QWidget* parent) : TfoViewerPanelFlashback(parent)
{
    setUp();
}

void TfoViewerPanelEventLive::setUp()
{
    streamDisplayType = 1;
    setIcon("eventlive.png");
    setAcceptDrops(false);
}

void TfoViewerPanelEventLive::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseReleaseEvent(event);
    pressed = false;
    resizing = false;
    if (deviceViewer && flashbackEnabled && event->button() == Qt::RightButton) {
        startFlashback(flashbackCounter);
    }
}

// ---- Event playback and event found

TfoViewerPanelEventPlayback::TfoViewerPanelEventPlayback(QWidget* parent,
                                                         std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelEventPlayback::TfoViewerPanelEventPlayback(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

void TfoViewerPanelEventPlayback::setUp()
{
    streamDisplayType = 2;
    setIcon("eventplayback.png");
    setAcceptDrops(true);
}

TfoViewerPanelEventFound::TfoViewerPanelEventFound(QWidget* parent, std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelEventFound::TfoViewerPanelEventFound(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

void TfoViewerPanelEventFound::setUp()
{
    streamDisplayType = 17;
    setIcon("play.png");
    setAcceptDrops(false);
}
