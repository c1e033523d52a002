#include "common/media/bitmap/frame_slot.h"

#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace vms_common::graphics {

FrameSlot::FrameSlot()
    : back_(std::make_unique<RyxBitmap>()), ready_(std::make_unique<RyxBitmap>()), front_(std::make_unique<RyxBitmap>())
{
}

FrameSlot::~FrameSlot()
{
    ScaleContextDeleter()(stretchContext_);
}

void FrameSlot::setRepaintHook(RepaintHook hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = hook ? std::make_shared<RepaintHook>(std::move(hook)) : nullptr;
    repaintPending_ = false;
}

namespace {

bool frameSlotAccepts(const RyxBitmap& frame)
{
    return (frame.format() == BGR24 || frame.format() == RGB32) && frame.width() > 0 && frame.height() > 0 &&
           frame.plane(0);
}

void frameSlotCallHook(const std::shared_ptr<FrameSlot::RepaintHook>& hook)
{
    if (!hook) {
        return;
    }
    try {
        (*hook)();
    } catch (...) {
        vms_common::logger::logCaughtException("FrameSlot::publish");
    }
}

}  // namespace

std::shared_ptr<FrameSlot::RepaintHook> FrameSlot::markPublishedLocked()
{
    hasNew_ = true;
    ++published_;
    if (hook_ && !repaintPending_) {
        repaintPending_ = true;
        return hook_;
    }
    return nullptr;
}

bool FrameSlot::publish(const RyxBitmap& frame, FramePlacement placement)
{
    if (!frameSlotAccepts(frame)) {
        return false;
    }
    std::shared_ptr<RepaintHook> hook;
    {
        std::lock_guard<std::mutex> publishLock(publishMutex_);
        bool readyIsFree = false;
        RyxBitmap* target = nullptr;
        {
            // The buffer is chosen under the shared lock: the reader swaps ready_ under it.
            std::lock_guard<std::mutex> lock(mutex_);
            readyIsFree = !hasNew_;
            target = readyIsFree ? ready_.get() : back_.get();
        }
        // The copy is made outside the shared lock. Once the reader has taken the newest frame, ready_ holds
        // the one it painted before, which it only takes again after the next publish (only publishers,
        // serialised here, mark a frame new): copying into it keeps the frames going round two buffers, the
        // one painted and the one written, instead of three, which a frame's size in cache is worth. While
        // an unseen frame waits in ready_, the copy goes to back_, so the reader can still take that frame
        // whole until the new one is ready.
        if (!target->copyFrom(frame)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (readyIsFree) {
            readyPlacement_ = placement;
        } else {
            backPlacement_ = placement;
            std::swap(back_, ready_);
            std::swap(backPlacement_, readyPlacement_);
        }
        hook = markPublishedLocked();
    }
    frameSlotCallHook(hook);
    return true;
}

bool FrameSlot::handOver(RyxBitmap& frame, FramePlacement placement)
{
    if (!frameSlotAccepts(frame)) {
        return false;
    }
    if (!frame.ownsMemory()) {
        // The memory is someone else's and may go after this call: only a copy may stay here.
        return publish(frame, placement);
    }
    // The scaler context belongs to whoever renders into the bitmap, not to the pixels: it stays.
    SwsContext* callerContext = frame.takeScaleContext();
    std::shared_ptr<RepaintHook> hook;
    {
        // Not while publish copies into ready_.
        std::lock_guard<std::mutex> publishLock(publishMutex_);
        std::lock_guard<std::mutex> lock(mutex_);
        // ready_ is never the reader's buffer (the reader paints from front_), so it can go to the caller
        // whether it was painted already or dropped unseen.
        ready_->swap(frame);
        readyPlacement_ = placement;
        hook = markPublishedLocked();
    }
    // The buffer that came back carries no context: contexts never enter the slot.
    frame.setScaleContext(callerContext);
    frameSlotCallHook(hook);
    return true;
}

bool FrameSlot::read(const std::function<void(const RyxBitmap&)>& painter)
{
    if (!painter) {
        return readPlaced(nullptr);
    }
    return readPlaced([&painter](const RyxBitmap& frame, FramePlacement) { painter(frame); });
}

bool FrameSlot::readPlaced(const PlacedPainter& painter)
{
    std::lock_guard<std::mutex> readLock(readMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (hasNew_) {
            std::swap(ready_, front_);
            std::swap(readyPlacement_, frontPlacement_);
            hasNew_ = false;
        }
        repaintPending_ = false;
    }
    if (front_->width() <= 0 || front_->height() <= 0) {
        return false;
    }
    if (painter) {
        painter(*front_, frontPlacement_);
    }
    return true;
}

bool FrameSlot::copyTo(RyxBitmap& target)
{
    if (target.format() != BGR24 || target.width() <= 0 || target.height() <= 0 || !target.plane(0)) {
        return false;
    }
    bool copied = false;
    read([&](const RyxBitmap& frame) {
        if (frame.format() != BGR24) {
            return;
        }
        if (frame.width() == target.width() && frame.height() == target.height()) {
            const size_t bytes = static_cast<size_t>(frame.width()) * 3;
            for (int row = 0; row < frame.height(); ++row) {
                std::memcpy(target.plane(0) + int64_t(row) * target.stride(0),
                            frame.plane(0) + int64_t(row) * frame.stride(0), bytes);
            }
            copied = true;
            return;
        }
        // readMutex_ is held here: the stretch context is the reader's own.
        stretchContext_ =
            scaleBgr24(stretchContext_, frame.plane(0), frame.stride(0), 0, 0, frame.width(), frame.height(),
                       target.plane(0), target.stride(0), target.width(), target.height(), Nearest);
        copied = stretchContext_ != nullptr;
    });
    return copied;
}

void FrameSlot::clear()
{
    std::lock_guard<std::mutex> publishLock(publishMutex_);
    std::lock_guard<std::mutex> readLock(readMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    back_->resize(0, 0, false);
    ready_->resize(0, 0, false);
    front_->resize(0, 0, false);
    hasNew_ = false;
}

uint64_t FrameSlot::publishedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return published_;
}

}  // namespace vms_common::graphics
