// vms_common::graphics::FrameSlot: where an engine thread leaves the finished frame of a panel's video
// window and the window's UI thread picks it up to paint. Qt widgets are painted on the UI thread only, so
// the engine never draws; it publishes:
//
//   // engine thread, once per frame (RyxBitmap::drawToWindow)
//   frame.drawToWindow(slot);
//   // UI thread, in the widget's paint handler
//   slot.read([&](const RyxBitmap& frame) { paint frame 1:1 or stretched });
//
// Three buffers: the publisher fills its own, then swaps it with the ready one under a short lock; the
// reader swaps the ready one with the one it paints from, under the same lock. Neither side copies under
// the lock or waits for the other's copy, and a frame is never seen half written. Once the reader has
// taken the newest frame, the publisher fills the ready buffer itself (the reader has let go of it), so a
// window that paints every frame keeps two buffers going round, not three. A publisher that is done
// with its frame hands it over instead: its buffer is swapped with the ready one, nothing is copied, and
// it gets back a buffer the reader no longer paints from.
//
// Repaints: the repaint hook (set by the widget: it queues one repaint on the UI thread) is called by the
// publisher only when no repaint is pending; read() clears the pending mark. So a fast stream queues at
// most one repaint at a time and the window always paints the newest frame.
//
// Placement: each frame carries how its window shows it when the sizes differ: stretched over the window
// (the default, the panel's own window drawing) or 1:1 from the top-left corner, clipped, with the window's
// other pixels left as they were (the video output, whose frames follow the window size with a delay).
//
// Thread rules: publish and handOver from one or more engine threads (serialised inside), read and copyTo
// from one reading thread at a time (serialised inside), setRepaintHook and clear from any thread. The hook
// runs on the publishing thread, outside the slot's locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct SwsContext;

namespace vms_common::graphics {

class RyxBitmap;

// How a window shows a frame whose size is not its own.
enum class FramePlacement {
    Stretched,
    TopLeft,
};

class FrameSlot {
public:
    using RepaintHook = std::function<void()>;
    using PlacedPainter = std::function<void(const RyxBitmap&, FramePlacement)>;

    FrameSlot();
    ~FrameSlot();
    FrameSlot(const FrameSlot&) = delete;
    FrameSlot& operator=(const FrameSlot&) = delete;

    // An empty hook stops repaint requests.
    void setRepaintHook(RepaintHook hook);

    // Copies a BGR24 or RGB32 frame into the slot. False (nothing published) for another format or an empty
    // frame.
    bool publish(const RyxBitmap& frame, FramePlacement placement = FramePlacement::Stretched);
    // Publishes like publish, but takes the frame's pixel memory instead of copying it when frame owns its
    // memory. Afterwards frame, when taken, holds a buffer the slot is done with: an owning bitmap of
    // unspecified size, alignment and content (0 x 0, or an earlier frame), never memory a reader may still
    // paint from; its scaler context stays its own. A view is copied and left as it was, and so is a
    // frame that is refused (false, as for publish).
    bool handOver(RyxBitmap& frame, FramePlacement placement = FramePlacement::Stretched);

    // Runs painter on the newest frame (top-down BGR24 or RGB32, valid during the call only). False, painter not
    // run, while no frame has been published since construction or clear().
    bool read(const std::function<void(const RyxBitmap&)>& painter);
    // The same, telling the painter how the frame was published. An empty painter only takes the newest
    // frame and clears the pending repaint.
    bool readPlaced(const PlacedPainter& painter);
    // Copies the newest frame into a BGR24 target (owning or view): 1:1 when the sizes agree, otherwise
    // the whole frame stretched over the target. False when there is no frame, the frame is not BGR24 or the
    // target cannot take it.
    bool copyTo(RyxBitmap& target);

    // Drops the frames held (the window then shows nothing new until the next publish).
    void clear();

    // Frames published since construction.
    uint64_t publishedCount() const;

private:
    // With mutex_ held: marks a new frame ready; the hook to call after the lock, if any.
    std::shared_ptr<RepaintHook> markPublishedLocked();

    std::mutex publishMutex_;  // One publisher at a time; guards back_, and ready_'s pixels while no frame is new.
    std::mutex readMutex_;  // One reader at a time; guards front_ and stretchContext_.
    mutable std::mutex mutex_;  // Guards ready_, hasNew_, repaintPending_, hook_, published_.
    std::unique_ptr<RyxBitmap> back_;
    std::unique_ptr<RyxBitmap> ready_;
    std::unique_ptr<RyxBitmap> front_;
    // Each travels with the buffer of the same name.
    FramePlacement backPlacement_ = FramePlacement::Stretched;
    FramePlacement readyPlacement_ = FramePlacement::Stretched;
    FramePlacement frontPlacement_ = FramePlacement::Stretched;
    bool hasNew_ = false;
    bool repaintPending_ = false;
    std::shared_ptr<RepaintHook> hook_;
    uint64_t published_ = 0;
    SwsContext* stretchContext_ = nullptr;  // Owned.
};

}  // namespace vms_common::graphics
