/*
 * Turns mouse events on a picture into drags of the shapes in one list and reports the result to
 * the owner. Each button or move handler goes the same way: accept filters the event and maps its
 * position to a picture pixel, then the object concerned reacts under the write lock. What the
 * owner must hear is copied out and sent after the lock is released: a press can change the
 * selection, and a release sends changed points. The size and the editable and enabled flags are
 * also copied to the objects already listed, so an object appended later must bring its own.
 */
#include "client/widgets/drawing/ctrl_bitmap_drawing.h"

#include "common/base/threads/thread_locks.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <string>

namespace vca = vms_common::graphics::vca;

namespace {

// What a press found, noted under the lock and acted on after it.
struct DrawingPressOutcome {
    // Stays empty on a miss, as index stays -1; press reads either as a click on no shape.
    std::string kind;
    int32_t index = -1;
    bool wasSelected = false;
};

}  // namespace

CtrlBitmapDrawing::CtrlBitmapDrawing() : lock_(std::make_unique<kova::TReadWriteLock>())
{
}

CtrlBitmapDrawing::~CtrlBitmapDrawing()
{
    // The override cursor belongs to the UI thread; a drawing released elsewhere never installed one there.
    if (cursorPushed_ && QCoreApplication::instance() != nullptr &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        restoreCursor();
    }
}

CtrlBitmapDrawing::ExclusiveSection::ExclusiveSection(CtrlBitmapDrawing& drawing) : drawing_(drawing)
{
    drawing_.lock_->lockWrite();
}

CtrlBitmapDrawing::ExclusiveSection::~ExclusiveSection()
{
    drawing_.lock_->unlockWrite();
}

void CtrlBitmapDrawing::setSize(int width, int height, double scale)
{
    kova::TWriteLocker writer(*lock_);
    for (const auto& object : objects_) {
        if (object) {
            object->bitmapWidth = width;
            object->bitmapHeight = height;
        }
    }
    width_ = width;
    height_ = height;
    // A ratio outside the range, NaN included, leaves the last accepted one in use while the new
    // width and height still apply.
    if (scale > 0.0 && scale <= 4.0) {
        scale_ = scale;
    }
}

void CtrlBitmapDrawing::draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter)
{
    // Exclusive although it only draws: an object changes its shape's selected mark and
    // transparencies while drawing, and under a shared lock other readers could see the temporary
    // values.
    kova::TWriteLocker writer(*lock_);
    if (!visible_) {
        return;
    }
    for (const auto& object : objects_) {
        if (object) {
            object->draw(bitmap, painter);
        }
    }
}

void CtrlBitmapDrawing::setObjects(IVcaObjects* owner)
{
    owner_ = owner;
}

void CtrlBitmapDrawing::setEditable(bool editable)
{
    kova::TWriteLocker writer(*lock_);
    for (const auto& object : objects_) {
        if (object) {
            object->editable = editable;
        }
    }
    editable_ = editable;
}

void CtrlBitmapDrawing::setEnabled(bool enabled)
{
    kova::TWriteLocker writer(*lock_);
    for (const auto& object : objects_) {
        if (object) {
            object->enabled = enabled;
        }
    }
    enabled_ = enabled;
}

void CtrlBitmapDrawing::setVisible(bool visible)
{
    kova::TWriteLocker writer(*lock_);
    visible_ = visible;
}

void CtrlBitmapDrawing::setOrigin(int left, int top)
{
    originX_ = left;
    originY_ = top;
}

bool CtrlBitmapDrawing::hasSize() const
{
    kova::TReadLocker reader(*lock_);
    return width_ != 0 && height_ != 0;
}

void CtrlBitmapDrawing::clearObjects()
{
    kova::TWriteLocker writer(*lock_);
    objects_.clear();
}

// The scale comes before the origin, which is in device pixels: at scale 1.5 and origin 20, widget
// x 100 becomes 150 and then 130. Positions outside the picture land on its border pixels, so a
// drag that leaves the picture goes on along the edge; with no width the result is 0.
void CtrlBitmapDrawing::mapToBitmap(int& x, int& y) const
{
    const int64_t px = int64_t(std::trunc(double(x) * scale_)) - originX_;
    const int64_t py = int64_t(std::trunc(double(y) * scale_)) - originY_;
    x = static_cast<int>(std::clamp<int64_t>(px, 0, std::max(width_ - 1, 0)));
    y = static_cast<int>(std::clamp<int64_t>(py, 0, std::max(height_ - 1, 0)));
}

// Rounds to the nearest pixel and does not limit the result: at width 1920, 3333 gives 639.936 and
// so 640, while 10000 gives 1920, one past the last column.
std::vector<vca::IntPoint> CtrlBitmapDrawing::toBitmapPoints(const vms_common::kova_core::VcaPoints& points) const
{
    std::vector<vca::IntPoint> result;
    result.reserve(points.size());
    for (const auto& p : points) {
        result.emplace_back(static_cast<int32_t>(std::floor(double(p.x) * width_ / 10000.0 + 0.5)),
                            static_cast<int32_t>(std::floor(double(p.y) * height_ / 10000.0 + 0.5)));
    }
    return result;
}

vms_common::kova_core::VcaPoints CtrlBitmapDrawing::toModelPoints(const std::vector<vca::IntPoint>& points) const
{
    vms_common::kova_core::VcaPoints result;
    result.reserve(points.size());
    for (const auto& p : points) {
        vms_common::kova_core::VcaPoint model;
        if (width_ != 0 && height_ != 0) {
            // Pixel 640 at width 1920 gives 3333.33 and so 3333, which toBitmapPoints turns back
            // into 640.
            model.x = static_cast<int32_t>(std::floor(double(p.x) * 10000.0 / width_ + 0.5));
            model.y = static_cast<int32_t>(std::floor(double(p.y) * 10000.0 / height_ + 0.5));
        }
        result.push_back(model);
    }
    return result;
}

CtrlBitmapDrawObject* CtrlBitmapDrawing::selectedObject() const
{
    for (const auto& object : objects_) {
        if (object && object->selected) {
            return object.get();
        }
    }
    return nullptr;
}

CtrlBitmapDrawObject* CtrlBitmapDrawing::pressedObject() const
{
    for (const auto& object : objects_) {
        if (object && object->pressed) {
            return object.get();
        }
    }
    return nullptr;
}

CtrlBitmapDrawObject* CtrlBitmapDrawing::activeObject() const
{
    // The pressed object first: where several objects are selected (every message box outside setup mode),
    // a drag moves the one the button went down on, not the first selected one.
    CtrlBitmapDrawObject* pressed = pressedObject();
    return pressed != nullptr ? pressed : selectedObject();
}

CtrlBitmapDrawObject* CtrlBitmapDrawing::objectAt(int x, int y) const
{
    // The selected object is asked first, so where shapes overlap it keeps the press; among the
    // others the first hit in list order wins.
    CtrlBitmapDrawObject* selected = selectedObject();
    if (selected != nullptr && selected->hitTest(x, y)) {
        return selected;
    }
    for (const auto& object : objects_) {
        if (object && object->hitTest(x, y)) {
            return object.get();
        }
    }
    return nullptr;
}

bool CtrlBitmapDrawing::accept(QMouseEvent* event, bool needsLeftButton, int& x, int& y) const
{
    if (event == nullptr) {
        return false;
    }
    {
        // The shared lock ends with this block, since the callers take the exclusive one next and
        // the lock is not recursive.
        kova::TReadLocker reader(*lock_);
        if (width_ == 0 || height_ == 0 || !editable_ || !enabled_) {
            return false;
        }
    }
    // For a move event button() is Qt::NoButton even during a drag, so mouseMoveEvent passes false
    // for needsLeftButton.
    if (needsLeftButton && event->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = event->localPos().toPoint();
    x = at.x();
    y = at.y();
    mapToBitmap(x, y);
    return true;
}

void CtrlBitmapDrawing::press(QMouseEvent* event, PressKind how)
{
    int x = 0;
    int y = 0;
    if (!accept(event, true, x, y)) {
        return;
    }
    DrawingPressOutcome outcome;
    {
        kova::TWriteLocker writer(*lock_);
        CtrlBitmapDrawObject* hit = objectAt(x, y);
        vca::VcaRyxBitmapObject* hitShape = hit != nullptr ? hit->shape() : nullptr;
        // A hit on a hidden shape leaves the outcome empty and so clears the selection, like a
        // press on nothing.
        if (hitShape != nullptr && hitShape->visible) {
            if (how == PressKind::Press) {
                hit->mousePress(x, y);
            } else {
                hit->mouseDoubleClick(x, y);
            }
            // Copied because the owner's reaction may rebuild the list and destroy the object that
            // was hit.
            outcome.kind = hit->kind;
            outcome.index = hit->index;
            outcome.wasSelected = hit->selected;
        }
    }
    if (owner_ == nullptr) {
        return;
    }
    if (outcome.kind.empty() || outcome.index == -1) {
        owner_->clearSelection();
    } else if (!outcome.wasSelected) {
        owner_->selectObject(outcome.kind, outcome.index);
    }
}

void CtrlBitmapDrawing::mousePressEvent(QMouseEvent* event)
{
    press(event, PressKind::Press);
}

void CtrlBitmapDrawing::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, PressKind::DoubleClick);
}

void CtrlBitmapDrawing::mouseMoveEvent(QMouseEvent* event)
{
    int x = 0;
    int y = 0;
    if (!accept(event, false, x, y)) {
        return;
    }
    int32_t shape = cursorShape_;
    {
        kova::TWriteLocker writer(*lock_);
        // Only a pressed or selected object reacts; passing over another shape changes neither
        // that shape nor the cursor.
        CtrlBitmapDrawObject* active = activeObject();
        vca::VcaRyxBitmapObject* activeShape = active != nullptr ? active->shape() : nullptr;
        if (activeShape != nullptr && activeShape->visible) {
            active->mouseMove(x, y);
            shape = active->cursorShape;
        }
    }
    if (shape != cursorShape_) {
        installCursor(shape);
    }
}

void CtrlBitmapDrawing::mouseReleaseEvent(QMouseEvent* event)
{
    int x = 0;
    int y = 0;
    if (!accept(event, true, x, y)) {
        return;
    }
    std::string kind;
    int32_t index = -1;
    vms_common::kova_core::VcaPoints points;
    {
        kova::TWriteLocker writer(*lock_);
        CtrlBitmapDrawObject* active = activeObject();
        vca::VcaRyxBitmapObject* activeShape = active != nullptr ? active->shape() : nullptr;
        if (activeShape != nullptr && activeShape->visible) {
            active->mouseRelease(x, y);
            if (active->changed) {
                kind = active->kind;
                index = active->index;
                // Converted while the lock is held: the conversion reads the size it guards, and
                // the object may be gone once the owner has been called.
                points = toModelPoints(activeShape->points);
            }
        }
    }
    // The drag is over: the pointer shows the host's own cursor again until it moves over a shape.
    restoreCursor();
    if (owner_ != nullptr && !kind.empty() && index != -1 && !points.empty()) {
        owner_->setObjectPoints(kind, index, points);
    }
}

void CtrlBitmapDrawing::mouseLeaveEvent()
{
    restoreCursor();
}

void CtrlBitmapDrawing::installCursor(int32_t shape)
{
    cursorShape_ = shape;
    const QCursor cursor(static_cast<Qt::CursorShape>(shape));
    // Qt keeps override cursors on a stack for the whole application. Replacing the top one
    // instead of pushing again keeps this drawing to one entry, which a single restore takes off.
    if (cursorPushed_) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        cursorPushed_ = true;
    }
}

void CtrlBitmapDrawing::restoreCursor()
{
    if (cursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed_ = false;
    }
    // 0 is Qt's arrow, so a later move that yields an arrow finds no difference and installs
    // nothing.
    cursorShape_ = 0;
}
