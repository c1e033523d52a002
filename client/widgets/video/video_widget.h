// The widget every video panel shows its frames on, and the output the media engine draws through.
//
//   auto* video = new VideoWidget(panel);            // UI thread
//   video->setRepaintCallback([panel] { panel->redraw(); });
//   auto output = createWinGDIOutput(video);         // UI thread; handed to the engine with the request,
//   request.width = video->pixelSize().width();      // which asks for frames of the widget's pixel size
//   output->handOver(frame);                         // an engine thread, frame after frame (or draw)
//
// Engine threads never paint: handOver swaps the frame's buffer with one of the widget's frame slot under
// the slot's short lock (draw copies the frame there instead) and queues one repaint on the UI thread,
// where the widget paints the newest frame 1:1 in device pixels from its top-left corner: on a screen with
// a device-pixel ratio of 2, a 640 x 480 widget shows 1280 x 960 frame pixels, each on its own screen pixel.
// A frame smaller than the widget leaves the widget's other pixels as they were; a larger one is cut at
// the widget's right and bottom edges (copied, not swapped). BGR24 and RGB32 frames are shown: an RGB32
// frame, the format of Qt's backing stores, goes to the painter as it is (its rows copied), a BGR24 one is
// converted at the paint. The frames themselves never travel through the event queue, and a fast stream
// queues at most one repaint.
//
// The repaint callback runs for the paints Qt asks for (expose, resize, update) and not for frame repaints:
// the panel's callback asks its viewer to render again, which would otherwise loop.
//
// Lifetime: outputs share a small record with their widget. When the widget is destroyed first, its outputs
// drop their frames; handle() stays valid as long as the output lives.
#pragma once

#include "common/link_records/outputs/media_outputs.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class IMouseEvents;
class QPainter;
class QRegion;
class QWindow;
class WinGDIOutput;

namespace vms_common::graphics {
class FrameSlot;
class RyxBitmap;
}  // namespace vms_common::graphics

namespace video_details {
class LentFrame;
struct VideoTarget;
}  // namespace video_details

// Names an output of a video widget, or one that draws nothing: a name of its own, never a native window.
class WinIdHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    explicit WinIdHandle(WId window) : window_(window) {}
    // True for another WinIdHandle of the same window; false for any other kind of handle and for null.
    bool equals(const vms_common::kova_core_types::IBitmapOutputHandle* other) const override;
    WId window() const { return window_; }

private:
    WId window_;
};

class VideoWidget : public QWidget {
    Q_OBJECT

public:
    explicit VideoWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VideoWidget() override;

    // Not owned; null clears. While set, the four mouse events go to it and nothing else happens. A handler
    // that is replaced is told that the pointer left, so it puts back a cursor it changed.
    void setMouseHandler(IMouseEvents* handler);
    IMouseEvents* mouseHandler() const { return mouseHandler_; }
    // Runs on the UI thread for every paint Qt asks for; an empty callback is skipped.
    void setRepaintCallback(std::function<void()> callback);

    // The widget's output handle: made on the first call with a name no other widget has (UI thread only),
    // the same object afterwards, owned by the widget.
    WinIdHandle* winIdHandle();

    // Where frames are left for this widget; RyxBitmap::drawToWindow publishes here too (stretched).
    vms_common::graphics::FrameSlot& frameSlot();

    // Frame repaints painted so far, puts onto the window included (tests and diagnostics).
    int framePaintCount() const { return framePaints_; }
    // Puts onto the window the X server has not finished yet (tests and diagnostics; any thread).
    int outstandingPuts() const;
    // The type of the event a widget sends itself after a frame was put onto its window by the X server:
    // such a frame shows without a paint event, and watchers of the paints (the start-up's picture times)
    // watch these too.
    static QEvent::Type framePutEventType();

    // The widget's size in device pixels (its size times devicePixelRatioF(), rounded): the frame size it
    // shows 1:1, and so the size a stream request asks for.
    QSize pixelSize() const;

    // Watches the exposes of the window frames are put onto past Qt's backing store.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend std::unique_ptr<WinGDIOutput> createWinGDIOutput(QWidget* widget);
    // Queues paintNewFrame for lent frames.
    friend class WinGDIOutput;

    // Queued from the frame slot: paints the newest frame's area.
    void paintNewFrame();
    // Tells the outputs the size frames are cut at (UI thread: at each resize and paint, which also follow a
    // move to a screen of another device-pixel ratio).
    void publishPixelSize();
    // Draws the part of a BGR24 frame inside bounds (device pixels) 1:1 from the top-left corner, on a painter
    // that paints in device pixels, converted band by band into the format Qt's backing stores copy without
    // converting (RGB32); false, nothing drawn, when memory for a band is refused.
    bool drawInBands(QPainter& painter, const vms_common::graphics::RyxBitmap& frame, const QRect& bounds);
    // Converts the exposed part of a BGR24 frame (device pixels of the widget) straight into the window's backing
    // store; false, nothing drawn, when the painter does not paint into an RGB32 store 1:1.
    bool drawIntoStore(QPainter& painter, const vms_common::graphics::RyxBitmap& frame, const QRegion& exposed);
    std::shared_ptr<video_details::VideoTarget> target() const { return target_; }
    // Shows a frame rendered into the widget's shared memory (UI thread): the X server puts it onto the
    // window where nothing of Qt's covers the widget, else Qt paints it like any other frame. Either way it
    // stays the frame shown (painted again at exposes and grabs) until the next one.
    void showLentFrame(std::unique_ptr<video_details::LentFrame> frame);
    // Whether a frame's area (widget coordinates) can be put straight onto the window: a native window (host:
    // the widget's own when it is a window, else its nearest native ancestor's) at a device-pixel ratio of 1 and no widget drawn over this one; clip is the visible part of the
    // area in the host's pixels, origin the widget's place there.
    bool nativeClip(const QRect& area, QWidget*& host, QPoint& origin, std::vector<QRect>& clip) const;
    // Follows the exposes of the host's window: a frame the X server put there is not in Qt's backing store,
    // which is all Qt copies back when something that covered the window goes away.
    void watchExposes(QWidget* host);

    IMouseEvents* mouseHandler_ = nullptr;  // Not owned.
    std::function<void()> repaintCallback_;
    std::shared_ptr<video_details::VideoTarget> target_;  // Shared with the outputs; holds the handle.
    // Set only while paintNewFrame repaints: the area the frame covers, in the widget's coordinates.
    QRect framePaintArea_;
    bool framePainting_ = false;
    int framePaints_ = 0;
    // A frame was put onto the window since Qt last painted the whole widget: Qt's backing store holds an
    // older picture (black at first) where the widget is, and an expose must paint the kept frame again.
    bool storeStale_ = false;
    // The window whose exposes are watched (the host of the last put); null when none.
    QPointer<QWindow> exposeWatched_;
    // Rows of the frame being painted, converted; used on the UI thread only.
    QImage band_;
};

// The media engine's output onto a video widget.
class WinGDIOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    ~WinGDIOutput() override;
    // Any thread; one caller at a time per output. Frames of another format, empty frames and frames for a
    // destroyed widget are dropped (the first of each kind is logged). The caller's frame is not changed.
    void draw(const vms_common::graphics::RyxBitmap& frame) override;
    // As draw, without a copy when frame owns its memory and fits the widget: frame then gets back an
    // owning buffer the widget no longer paints from (0 x 0 or an earlier frame, unspecified content).
    // A view, a frame larger than the widget (cut, so copied) and a frame that is dropped are left as
    // they were.
    void handOver(vms_common::graphics::RyxBitmap& frame) override;
    // On X with MIT-SHM: a segment of the widget's shared memory, free of the X server's reads, for the next
    // frame; null otherwise (no such memory, all of it busy, or the widget gone). Any thread.
    std::unique_ptr<vms_common::kova_core_types::ILentFrame> lendFrame(int32_t width, int32_t height) override;
    // Shows a lent frame: queued to the UI thread as frames are, which has the X server put it (a frame not
    // shown before the next one arrives is dropped). A frame another output lent is drawn (copied).
    void presentLent(std::unique_ptr<vms_common::kova_core_types::ILentFrame> frame) override;
    // The widget's handle; owned by the widget's shared record, valid while this output lives.
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override;

private:
    friend std::unique_ptr<WinGDIOutput> createWinGDIOutput(QWidget* widget);
    WinGDIOutput(std::shared_ptr<video_details::VideoTarget> target, std::unique_ptr<WinIdHandle> ownHandle);

    // False, the first of each kind logged, when the frame cannot be shown or the widget is gone.
    bool acceptable(const vms_common::graphics::RyxBitmap& frame);
    // Numbers a frame about to go into the slot, so that a repaint tells it from lent frames.
    void markSlotFrame();

    std::shared_ptr<video_details::VideoTarget> target_;  // Null when made for a widget that is no VideoWidget.
    std::unique_ptr<WinIdHandle> ownHandle_;  // Only without a target.
    bool loggedFormat_ = false;
    bool loggedGone_ = false;
    bool loggedShared_ = false;
};

// UI thread. An output for a VideoWidget; for any other widget (or null) an output that draws nothing.
std::unique_ptr<WinGDIOutput> createWinGDIOutput(QWidget* widget);
