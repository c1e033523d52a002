#include "client/widgets/video/video_widget.h"

#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/video/x_shm_presenter.h"
#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/packed_rgb32.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace video_details {

// The widget's way past Qt's backing store on X: pictures scaled by the engine straight into shared memory
// of its presenter, which puts them onto the window. The presenter is opened at the first lend, on the
// lending thread.
struct LentPool {
    std::mutex mutex;
    // Guarded by mutex.
    bool opened = false;
    std::unique_ptr<XShmPresenter> presenter;
    // The X display Qt connected to; fixed at construction.
    std::string display;
};

// One lent segment with the view the engine renders into; gives the segment back when destroyed.
class LentFrame : public vms_common::kova_core_types::ILentFrame {
public:
    LentFrame(std::shared_ptr<LentPool> pool, XShmPresenter::Buffer* buffer)
        : pool_(std::move(pool)), buffer_(buffer),
          bitmap_(buffer->pixels, buffer->width, buffer->height, buffer->stride, vms_common::graphics::RGB32)
    {
    }
    ~LentFrame() override
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        pool_->presenter->release(buffer_);
    }
    LentFrame(const LentFrame&) = delete;
    LentFrame& operator=(const LentFrame&) = delete;

    vms_common::graphics::RyxBitmap& bitmap() override { return bitmap_; }
    XShmPresenter::Buffer* buffer() const { return buffer_; }
    const LentPool* pool() const { return pool_.get(); }

    // Its place among the frames presented to the widget (LentPool's mutex).
    uint64_t serial = 0;

private:
    std::shared_ptr<LentPool> pool_;
    XShmPresenter::Buffer* buffer_;  // Owned by the presenter.
    vms_common::graphics::RyxBitmap bitmap_;
};

// What a widget shares with its outputs. The record outlives whichever of them goes last.
struct VideoTarget {
    vms_common::graphics::FrameSlot slot;
    // The widget's size in device pixels, written on the UI thread at each resize and paint, read by draw
    // to clip frames.
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<bool> alive{true};
    // Guarded by mutex: cleared by the widget's destructor, so a repaint is never queued to a dead widget.
    std::mutex mutex;
    VideoWidget* widget = nullptr;
    // Created on the UI thread before the first output is made; read-only afterwards.
    std::unique_ptr<WinIdHandle> handle;

    // Null when the widget draws through Qt only; set at construction, read-only afterwards. Declared before
    // the lent frames, which lock it as they go.
    std::shared_ptr<LentPool> lentPool;
    // Guarded by lentPool->mutex: the lent frame presented last and not yet shown, and the places of the
    // newest frames; each frame presented (into the slot or lent) takes the next number.
    std::unique_ptr<LentFrame> pendingLent;
    uint64_t serial = 0;
    uint64_t slotSerial = 0;
    // Set while a repaint for a lent frame is queued.
    std::atomic<bool> lentRepaintQueued{false};
    // UI thread only: the lent frame shown last, kept until the next one so that paints and grabs read it,
    // and whether it is newer than the slot's frame.
    std::unique_ptr<LentFrame> shownLent;
    bool shownLentNewest = false;
};

}  // namespace video_details

namespace {

using vms_common::graphics::BGR24;
using vms_common::graphics::FramePlacement;
using vms_common::graphics::RGB32;
using vms_common::graphics::RyxBitmap;

// The frame as an image over its own memory (no copy); rows by the bitmap's stride.
QImage videoFrameImage(const RyxBitmap& frame)
{
    return QImage(static_cast<const uchar*>(frame.plane(0)), frame.width(), frame.height(), frame.stride(0),
                  frame.format() == RGB32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
}

// Rows converted at a time: a band of about 256 KiB stays in the processor's cache from its conversion to
// Qt's copy of it, where a whole converted 1080p frame (8 MB) would go out to memory and back.
constexpr int kVideoBandBytes = 256 * 1024;

// The device pixels of an area of the widget, and the smallest area of the widget that covers device pixels
// (at a fractional device-pixel ratio, pixels at the edges are shared).
QRect videoToDevice(const QRect& area, qreal ratio)
{
    return QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio).toAlignedRect();
}

QRect videoToWidget(const QRect& area, qreal ratio)
{
    return QRectF(area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio).toAlignedRect();
}

// A name for a video widget's output that no other widget of the process ever has, and that no native
// window id takes (the top bit set): the handle only tells the engine's outputs apart.
WId videoWidgetWindowName()
{
    static std::atomic<uint64_t> next{1};
    return static_cast<WId>((uint64_t{1} << 63) | next.fetch_add(1));
}

}  // namespace

bool WinIdHandle::equals(const vms_common::kova_core_types::IBitmapOutputHandle* other) const
{
    const auto* same = dynamic_cast<const WinIdHandle*>(other);
    return same && same->window_ == window_;
}

VideoWidget::VideoWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), target_(std::make_shared<video_details::VideoTarget>())
{
    setMouseTracking(true);
    // No native window: frames are painted by Qt like any other widget, and a native child would make its
    // parents and siblings native too (each panel of a layout a window of its own, made again at every
    // layout switch). Qt::MSWindowsOwnDC is left out for that reason: Qt makes a widget with that flag
    // native.
    // Frame repaints cover only the frame: what lies beyond it keeps what it showed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    target_->widget = this;
    // On X with MIT-SHM, frames the engine renders for this widget go into shared memory that the X server
    // puts onto the window as it is (VEXOR_VIDEO_XSHM=0 keeps Qt's drawing); Qt's other platforms draw.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && qgetenv("VEXOR_VIDEO_XSHM") != "0") {
        target_->lentPool = std::make_shared<video_details::LentPool>();
        target_->lentPool->display = qgetenv("DISPLAY").toStdString();
    }
    publishPixelSize();
    std::weak_ptr<video_details::VideoTarget> weak = target_;
    // Runs on the publishing thread. The lock keeps the widget from being destroyed while the call is
    // posted; ~QObject removes a posted call that has not run yet.
    target_->slot.setRepaintHook([weak] {
        const auto target = weak.lock();
        if (!target) {
            return;
        }
        std::lock_guard<std::mutex> lock(target->mutex);
        if (VideoWidget* widget = target->widget) {
            // A member function, not a capturing lambda: the queued call carries no data of its own.
            QMetaObject::invokeMethod(widget, &VideoWidget::paintNewFrame, Qt::QueuedConnection);
        }
    });
}

VideoWidget::~VideoWidget()
{
    {
        std::lock_guard<std::mutex> lock(target_->mutex);
        target_->widget = nullptr;
        target_->alive = false;
    }
    target_->slot.setRepaintHook(nullptr);
    // The lent frames go back now (the record may outlive the widget with its outputs); each locks the pool.
    if (target_->lentPool) {
        std::unique_ptr<video_details::LentFrame> pending;
        {
            std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
            pending = std::move(target_->pendingLent);
        }
        pending.reset();
        target_->shownLent.reset();
    }
}

void VideoWidget::setRepaintCallback(std::function<void()> callback)
{
    repaintCallback_ = std::move(callback);
}

WinIdHandle* VideoWidget::winIdHandle()
{
    if (!target_->handle) {
        target_->handle = std::make_unique<WinIdHandle>(videoWidgetWindowName());
    }
    return target_->handle.get();
}

vms_common::graphics::FrameSlot& VideoWidget::frameSlot()
{
    return target_->slot;
}

QEvent::Type VideoWidget::framePutEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

int VideoWidget::outstandingPuts() const
{
    if (!target_->lentPool) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
    return target_->lentPool->presenter ? target_->lentPool->presenter->outstanding() : 0;
}

QSize VideoWidget::pixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void VideoWidget::publishPixelSize()
{
    const QSize pixels = pixelSize();
    target_->width = pixels.width();
    target_->height = pixels.height();
}

void VideoWidget::paintNewFrame()
{
    if (target_->lentPool) {
        // Cleared first: a frame presented from here on queues its own repaint.
        target_->lentRepaintQueued = false;
        std::unique_ptr<video_details::LentFrame> lent;
        uint64_t slotSerial = 0;
        {
            std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
            lent = std::move(target_->pendingLent);
            slotSerial = target_->slotSerial;
        }
        if (lent && lent->serial > slotSerial) {
            // The slot's frame, if any came, is older: taken so that its repaint is not pending any more.
            target_->slot.readPlaced({});
            showLentFrame(std::move(lent));
            return;
        }
    }
    QRect area;
    const qreal ratio = devicePixelRatioF();
    const bool hasFrame = target_->slot.readPlaced([&](const RyxBitmap& frame, FramePlacement placement) {
        area = placement == FramePlacement::TopLeft
                   ? videoToWidget(QRect(0, 0, frame.width(), frame.height()), ratio) & rect()
                   : rect();
    });
    // The read above cleared the pending mark even when nothing is painted now, so the next frame queues
    // its own repaint; a hidden widget paints the newest frame when it is shown.
    if (hasFrame) {
        target_->shownLentNewest = false;
        target_->shownLent.reset();
    }
    if (!hasFrame || area.isEmpty() || !isVisible() || !updatesEnabled()) {
        return;
    }
    framePaintArea_ = area;
    framePainting_ = true;
    repaint(area);
    framePainting_ = false;
    framePaintArea_ = QRect();
}

bool VideoWidget::nativeClip(const QRect& area, QWidget*& host, QPoint& origin, std::vector<QRect>& clip) const
{
    // A video widget that is a window of its own is its own host.
    host = isWindow() ? const_cast<VideoWidget*>(this) : nativeParentWidget();
    if (!host || host->internalWinId() == 0 || !qFuzzyCompare(devicePixelRatioF(), 1.0)) {
        return false;
    }
    // Widgets drawn over the picture (the widget's own children, siblings above it or above an ancestor) are
    // Qt's: with any of them there, the frame is painted through Qt, which draws them on top.
    for (QObject* child : children()) {
        const auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisible()) {
            return false;
        }
    }
    for (const QWidget* level = this; level != host; level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        if (!parent) {
            return false;
        }
        const QObjectList& siblings = parent->children();
        for (int i = siblings.indexOf(const_cast<QWidget*>(level)) + 1; i < siblings.size(); ++i) {
            const auto* widget = qobject_cast<QWidget*>(siblings[i]);
            if (widget && !widget->isWindow() && widget->isVisible() &&
                widget->geometry().intersects(level->geometry())) {
                return false;
            }
        }
    }
    origin = mapTo(host, QPoint(0, 0));
    for (const QRect& part : visibleRegion() & area) {
        clip.push_back(part.translated(origin));
    }
    return !clip.empty();
}

void VideoWidget::showLentFrame(std::unique_ptr<video_details::LentFrame> frame)
{
    const RyxBitmap& picture = frame->bitmap();
    const QRect area = videoToWidget(QRect(0, 0, picture.width(), picture.height()), devicePixelRatioF()) & rect();
    // Kept as the shown frame whatever happens now: a later paint or grab draws it.
    std::unique_ptr<video_details::LentFrame> previous = std::move(target_->shownLent);
    target_->shownLent = std::move(frame);
    target_->shownLentNewest = true;
    if (area.isEmpty() || !isVisible() || !updatesEnabled()) {
        return;
    }
    QWidget* host = nullptr;
    QPoint origin;
    std::vector<QRect> clip;
    bool put = false;
    if (nativeClip(area, host, origin, clip)) {
        std::vector<XShmPresenter::Rect> rectangles;
        rectangles.reserve(clip.size());
        for (const QRect& part : clip) {
            rectangles.push_back({part.x(), part.y(), part.width(), part.height()});
        }
        std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
        put = target_->lentPool->presenter->put(target_->shownLent->buffer(),
                                                static_cast<uint32_t>(host->internalWinId()), origin.x(), origin.y(),
                                                area.width(), area.height(), &rectangles);
    }
    if (put) {
        ++framePaints_;
        storeStale_ = true;
        watchExposes(host);
        QEvent shown(framePutEventType());
        QCoreApplication::sendEvent(this, &shown);
    } else {
        framePaintArea_ = area;
        framePainting_ = true;
        repaint(area);
        framePainting_ = false;
        framePaintArea_ = QRect();
    }
    // The previous frame goes back only now; the presenter lends it again once the server has read it.
    previous.reset();
}

void VideoWidget::watchExposes(QWidget* host)
{
    QWindow* window = host->windowHandle();
    if (window == exposeWatched_) {
        return;
    }
    if (exposeWatched_) {
        exposeWatched_->removeEventFilter(this);
    }
    exposeWatched_ = window;
    if (window) {
        window->installEventFilter(this);
    }
}

bool VideoWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Qt answers an expose by copying its backing store onto the window, without a paint of the widget: a
    // picture that stands still (paused, stopped) would stay covered by what the store held. The kept frame
    // is painted into the store after Qt's copy; a playing stream's next put would come anyway.
    if (watched == exposeWatched_ && event->type() == QEvent::Expose && storeStale_ && isVisible()) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

bool VideoWidget::drawInBands(QPainter& painter, const RyxBitmap& frame, const QRect& bounds)
{
    // Qt draws a 24-bit image by converting it span by span at every paint (1080p: about 1.3 ms, more than
    // five times the row copy it makes of an RGB32 image); converting first and then having Qt copy the
    // rows takes less than half of that.
    const QRect area = bounds & QRect(0, 0, frame.width(), frame.height());
    if (area.isEmpty()) {
        return true;
    }
    const int bandRows = std::clamp(kVideoBandBytes / (frame.width() * 4), 1, frame.height());
    if (band_.width() != frame.width() || band_.height() != bandRows) {
        band_ = QImage(frame.width(), bandRows, QImage::Format_RGB32);
    }
    if (band_.isNull()) {
        // Memory for the band was refused: the frame is drawn as it is.
        return false;
    }
    const int64_t stride = frame.stride(0);
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const int rows = std::min(bandRows, area.bottom() + 1 - top);
        vms_common::graphics::bgr24ToRgb32(frame.plane(0) + top * stride + int64_t(area.left()) * 3, frame.stride(0),
                                           area.width(), rows, band_.bits(), band_.bytesPerLine());
        painter.drawImage(QPoint(area.left(), top), band_, QRect(0, 0, area.width(), rows));
    }
    return true;
}

bool VideoWidget::drawIntoStore(QPainter& painter, const RyxBitmap& frame, const QRegion& exposed)
{
    // Qt paints a widget of a window into the window's backing store, an RGB32 image on the raster engine.
    // The frame is converted straight into it: a band converted first would then be copied by Qt, the
    // whole picture written twice per paint. Any other target (a grab into a pixmap, a printer, another
    // engine, a transformed or clipped painter) takes the band path.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() < 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) {
        return false;
    }
    auto* store = static_cast<QImage*>(device);
    const QImage::Format format = store->format();
    // bits() copies an image that shares its pixels, and the painter would go on painting the old ones.
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) || !store->isDetached()) {
        return false;
    }
    const QTransform& transform = painter.deviceTransform();
    const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
    if (transform.type() > QTransform::TxTranslate || !qFuzzyIsNull(transform.dx() - offset.x()) ||
        !qFuzzyIsNull(transform.dy() - offset.y())) {
        return false;
    }
    // Only the exposed part of the frame, inside the store and inside what Qt lets this paint touch (the
    // system clip: the widget's dirty and unobscured part, in the store's pixels; empty when unclipped).
    QRegion area = (exposed & QRect(0, 0, frame.width(), frame.height())).translated(offset);
    area &= store->rect();
    const QRegion allowed = engine->systemClip();
    if (!allowed.isEmpty()) {
        area &= allowed;
    }
    uchar* pixels = store->bits();
    const qsizetype storeStride = store->bytesPerLine();
    const int64_t stride = frame.stride(0);
    for (const QRect& part : area) {
        const uint8_t* from =
            frame.plane(0) + int64_t(part.top() - offset.y()) * stride + int64_t(part.left() - offset.x()) * 3;
        uint8_t* to = pixels + int64_t(part.top()) * storeStride + int64_t(part.left()) * 4;
        vms_common::graphics::bgr24ToRgb32(from, frame.stride(0), part.width(), part.height(), to,
                                           static_cast<int>(storeStride));
    }
    return true;
}

void VideoWidget::paintEvent(QPaintEvent* event)
{
    publishPixelSize();
    // A frame repaint paints only the frame's area; anything more was asked for by Qt as well.
    const bool frameOnly = framePainting_ && event->region().subtracted(framePaintArea_).isEmpty();
    QPainter painter(this);
    // Device pixels from here on: the painter's own scale to the screen's pixels is undone, so each frame
    // pixel lands on one screen pixel (the backing store's copy of an unscaled image is a plain copy).
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    QRegion exposed;
    for (const QRect& part : event->region()) {
        exposed += videoToDevice(part, ratio);
    }
    const QSize pixels = pixelSize();
    QRegion uncovered = exposed;
    const auto paintFrame = [&](const RyxBitmap& frame, FramePlacement placement) {
        if (placement == FramePlacement::Stretched && QSize(frame.width(), frame.height()) != pixels) {
            painter.drawImage(QRect(QPoint(0, 0), pixels), videoFrameImage(frame));
            uncovered = QRegion();
            return;
        }
        if (frame.format() == RGB32) {
            // Already in the format of Qt's backing store: painted as it is, which is a copy of its rows.
            const QImage image = videoFrameImage(frame);
            for (const QRect& part : exposed) {
                const QRect shown = part & image.rect();
                if (!shown.isEmpty()) {
                    painter.drawImage(shown.topLeft(), image, shown);
                }
            }
            uncovered -= image.rect();
            return;
        }
        if (drawIntoStore(painter, frame, exposed)) {
            uncovered -= QRect(0, 0, frame.width(), frame.height());
            return;
        }
        // Part by part, so an expose converts only what it shows.
        for (const QRect& part : exposed) {
            if (!drawInBands(painter, frame, part)) {
                painter.drawImage(QPoint(0, 0), videoFrameImage(frame));
                break;
            }
        }
        uncovered -= QRect(0, 0, frame.width(), frame.height());
    };
    if (target_->shownLent && target_->shownLentNewest) {
        paintFrame(target_->shownLent->bitmap(), FramePlacement::TopLeft);
    } else {
        target_->slot.readPlaced(paintFrame);
    }
    if (framePainting_) {
        ++framePaints_;
    }
    if (frameOnly) {
        return;
    }
    if (event->region().contains(rect())) {
        storeStale_ = false;
    }
    // Qt's backing store holds nothing known there (first show, grown size): black until the callback has
    // the viewer render again.
    for (const QRect& part : uncovered) {
        painter.fillRect(part, Qt::black);
    }
    painter.end();
    if (repaintCallback_) {
        widgets::details::guardedCall("VideoWidget::paintEvent", repaintCallback_);
    }
}

bool VideoWidget::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A style sheet's polish takes the opaque mark from every widget one of its rules draws a transparent
    // background or a box for; the widget still paints every pixel of what it is asked to, and without the
    // mark Qt paints each frame from the window down, every widget under the picture filling its background.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return handled;
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    publishPixelSize();
    QWidget::resizeEvent(event);
}

void VideoWidget::setMouseHandler(IMouseEvents* handler)
{
    IMouseEvents* previous = mouseHandler_;
    mouseHandler_ = handler;
    if (previous != nullptr && previous != handler) {
        previous->mouseLeaveEvent();
    }
}

void VideoWidget::mousePressEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mousePressEvent(event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void VideoWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseMoveEvent(event);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void VideoWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseReleaseEvent(event);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseDoubleClickEvent(event);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void VideoWidget::leaveEvent(QEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseLeaveEvent();
    }
    QWidget::leaveEvent(event);
}

WinGDIOutput::WinGDIOutput(std::shared_ptr<video_details::VideoTarget> target, std::unique_ptr<WinIdHandle> ownHandle)
    : target_(std::move(target)), ownHandle_(std::move(ownHandle))
{
}

WinGDIOutput::~WinGDIOutput() = default;

bool WinGDIOutput::acceptable(const RyxBitmap& frame)
{
    auto& log = vms_common::logger::Logger::instance();
    if (!target_ || !target_->alive.load()) {
        if (!loggedGone_) {
            loggedGone_ = true;
            log.warningf("%s", "WinGDIOutput::draw: the video widget is gone, frames are dropped");
        }
        return false;
    }
    if ((frame.format() != BGR24 && frame.format() != RGB32) || frame.width() <= 0 || frame.height() <= 0 ||
        !frame.plane(0)) {
        if (!loggedFormat_) {
            loggedFormat_ = true;
            log.warningf("WinGDIOutput::draw: frame of format %d, %d x %d not shown (BGR24 and RGB32 only)",
                         frame.format(), frame.width(), frame.height());
        }
        return false;
    }
    return true;
}

void WinGDIOutput::markSlotFrame()
{
    // Numbered before it is published: a repaint that sees the frame also sees that it is newer than any
    // lent frame presented before.
    if (target_->lentPool) {
        std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
        target_->slotSerial = ++target_->serial;
    }
}

std::unique_ptr<vms_common::kova_core_types::ILentFrame> WinGDIOutput::lendFrame(int32_t width, int32_t height)
{
    if (!target_ || !target_->lentPool || !target_->alive.load()) {
        return nullptr;
    }
    video_details::LentPool& pool = *target_->lentPool;
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto& log = vms_common::logger::Logger::instance();
    if (!pool.opened) {
        pool.opened = true;
        std::string why;
        pool.presenter = XShmPresenter::open(pool.display.empty() ? nullptr : pool.display.c_str(), &why);
        if (!pool.presenter) {
            log.infof("VideoWidget: frames are drawn through Qt (%s)", why.c_str());
        }
    }
    if (!pool.presenter) {
        return nullptr;
    }
    XShmPresenter::Buffer* buffer = pool.presenter->acquire(width, height);
    if (!buffer) {
        if (!pool.presenter->failed().empty() && !loggedShared_) {
            loggedShared_ = true;
            log.infof("VideoWidget: frames are drawn through Qt (%s)", pool.presenter->failed().c_str());
        }
        return nullptr;
    }
    return std::make_unique<video_details::LentFrame>(target_->lentPool, buffer);
}

void WinGDIOutput::presentLent(std::unique_ptr<vms_common::kova_core_types::ILentFrame> frame)
{
    auto* lent = dynamic_cast<video_details::LentFrame*>(frame.get());
    if (!lent || !target_ || lent->pool() != target_->lentPool.get()) {
        if (frame) {
            draw(frame->bitmap());
        }
        return;
    }
    if (!target_->alive.load()) {
        return;
    }
    std::unique_ptr<video_details::LentFrame> replaced;
    {
        std::lock_guard<std::mutex> lock(target_->lentPool->mutex);
        replaced = std::move(target_->pendingLent);
        // lent is frame's object: ownership moves over with the same pointer.
        target_->pendingLent.reset(static_cast<video_details::LentFrame*>(frame.release()));
        lent->serial = ++target_->serial;
    }
    // A frame not shown yet is overtaken: it goes back (outside the lock, which its destructor takes).
    replaced.reset();
    if (!target_->lentRepaintQueued.exchange(true)) {
        std::lock_guard<std::mutex> lock(target_->mutex);
        if (VideoWidget* widget = target_->widget) {
            QMetaObject::invokeMethod(widget, &VideoWidget::paintNewFrame, Qt::QueuedConnection);
        }
    }
}

void WinGDIOutput::draw(const RyxBitmap& frame)
{
    if (!acceptable(frame)) {
        return;
    }
    markSlotFrame();
    // Only what the widget can show is copied: the frame is cut at its right and bottom edges.
    const int width = std::min(frame.width(), target_->width.load());
    const int height = std::min(frame.height(), target_->height.load());
    if (width <= 0 || height <= 0) {
        return;
    }
    if (width == frame.width() && height == frame.height()) {
        target_->slot.publish(frame, FramePlacement::TopLeft);
        return;
    }
    const RyxBitmap clipped(frame.plane(0), width, height, frame.stride(0), frame.format());
    target_->slot.publish(clipped, FramePlacement::TopLeft);
}

void WinGDIOutput::handOver(RyxBitmap& frame)
{
    if (!acceptable(frame)) {
        return;
    }
    // A frame larger than the widget (until the engine renders at a new size) is cut, which takes a copy.
    if (!frame.ownsMemory() || frame.width() > target_->width.load() || frame.height() > target_->height.load()) {
        draw(frame);
        return;
    }
    markSlotFrame();
    target_->slot.handOver(frame, FramePlacement::TopLeft);
}

const vms_common::kova_core_types::IBitmapOutputHandle* WinGDIOutput::handle() const
{
    return target_ ? target_->handle.get() : ownHandle_.get();
}

std::unique_ptr<WinGDIOutput> createWinGDIOutput(QWidget* widget)
{
    auto* video = qobject_cast<VideoWidget*>(widget);
    if (!video) {
        vms_common::logger::Logger::instance().warningf("%s",
                                                        "createWinGDIOutput: not a video widget, nothing is drawn");
        // A name of its own rather than the widget's window id: asking for that id would make the widget,
        // and with it its parents and siblings, native windows.
        return std::unique_ptr<WinGDIOutput>(
            new WinGDIOutput(nullptr, std::make_unique<WinIdHandle>(videoWidgetWindowName())));
    }
    video->winIdHandle();
    return std::unique_ptr<WinGDIOutput>(new WinGDIOutput(video->target(), nullptr));
}
