// CtrlBitmapDrawing: the shape-drawing layer over a picture. It owns a list of drawing objects
// (ctrl_bitmap_objects.h), draws them into each frame through a painter, turns the host's mouse events into
// picture pixels, lets the object under the pointer react, and tells its owner (an IVcaObjects controller)
// what happened: a shape was chosen, the selection was cleared, or a shape's points changed (in the 0..10000
// model space). The owner changes the model; the model change comes back through a subclass that observes it
// (the analytics drawing, the on-screen-message drawing) and rebuilds the list. The drawing never changes the
// model and keeps no selection of its own: selected is what the last rebuild marked.
//
//   CtrlBitmapPelmarVca drawing;                     // a subclass
//   drawing.setObjects(&controller);                 // the owner
//   drawing.setSize(1920, 1080, 1.0);
//   videoWidget->setMouseHandler(&drawing);
//   drawing.draw(frame, painter);                    // engine thread, every frame
//
// Threads: draw runs on the thread that renders the frames, everything else on the UI thread. One
// non-recursive reader/writer lock guards the list, the flags and the size: exclusive for draw, the setters,
// the rebuilds and the hit-and-react step of each mouse handler, shared for the size test that starts each
// handler. The owner is always called after the lock was released, since its reaction rebuilds the list
// under the same lock. The origin is the UI thread's alone.
//
// Cursor: the drawing pushes at most one override cursor of its own, changes it while the pointer moves over
// a selected or pressed shape, and takes it back on release, when the pointer leaves the host and when the
// drawing goes.
#pragma once

#include "client/widgets/drawing/bitmap_drawing.h"
#include "client/widgets/drawing/ctrl_bitmap_objects.h"
#include "common/model/analytics/vca/vca_point.h"

#include <cstdint>
#include <memory>
#include <vector>

class QMouseEvent;

namespace kova {
class TReadWriteLock;
}

class CtrlBitmapDrawing : public IBitmapDrawing {
public:
    CtrlBitmapDrawing();
    ~CtrlBitmapDrawing() override;
    CtrlBitmapDrawing(const CtrlBitmapDrawing&) = delete;
    CtrlBitmapDrawing& operator=(const CtrlBitmapDrawing&) = delete;

    // Press, double click and release act for the left button only, move for any; nothing while the
    // drawing has no size or is not editable and enabled.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseLeaveEvent() override;

    // Every object takes the size; the scale only when 0 < scale <= 4.
    void setSize(int width, int height, double scale) override;
    // Every object in list order, while visible.
    void draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter) override;
    // The owner; not owned.
    void setObjects(IVcaObjects* owner) override;
    void setEditable(bool editable) override;
    void setOrigin(int left, int top) override;
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    bool hasSize() const;

    IVcaObjects* owner() const { return owner_; }
    // Deletes every object of the list.
    void clearObjects();

    // Widget point (already rounded to whole widget points) to picture pixel: scaled, moved by the origin,
    // limited to the picture.
    void mapToBitmap(int& x, int& y) const;
    // x = floor(x * width / 10000 + 0.5), y likewise with the height (double precision).
    std::vector<vms_common::graphics::vca::IntPoint>
    toBitmapPoints(const vms_common::kova_core::VcaPoints& points) const;
    // x = floor(x * 10000 / width + 0.5), y likewise; zeros for a drawing without size.
    vms_common::kova_core::VcaPoints
    toModelPoints(const std::vector<vms_common::graphics::vca::IntPoint>& points) const;

    // For tests and the subclasses' readers: runs the call with the exclusive lock held and the list.
    template <typename Call>
    void withObjects(Call&& call)
    {
        ExclusiveSection section(*this);
        call(static_cast<const std::vector<std::unique_ptr<CtrlBitmapDrawObject>>&>(objects_));
    }

    // The values the drawing was last given (UI thread).
    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    bool editable() const { return editable_; }
    bool enabled() const { return enabled_; }
    bool visible() const { return visible_; }
    int originX() const { return originX_; }
    int originY() const { return originY_; }
    // The cursor shape of the drawing's override cursor, and whether one is installed.
    int cursorShape() const { return cursorShape_; }
    bool cursorInstalled() const { return cursorPushed_; }

    // Defaults given to new shapes by the subclasses (colours red in the low byte; transparency in percent).
    int32_t lineThickness = 2;
    int32_t lineColor = 0x00FFFF;
    int32_t lineTransparency = 25;
    int32_t fillColor = 0x00FFFF;
    int32_t fillTransparency = 75;

protected:
    // The four finders, called with the lock held. activeObject: the pressed object, else the selected one.
    CtrlBitmapDrawObject* selectedObject() const;
    CtrlBitmapDrawObject* pressedObject() const;
    CtrlBitmapDrawObject* activeObject() const;
    CtrlBitmapDrawObject* objectAt(int x, int y) const;

    // The drawing's lock, for the subclasses' rebuilds (kova::TWriteLocker).
    kova::TReadWriteLock& drawingLock() { return *lock_; }
    // Holds the lock exclusively for its lifetime.
    class ExclusiveSection {
    public:
        explicit ExclusiveSection(CtrlBitmapDrawing& drawing);
        ~ExclusiveSection();
        ExclusiveSection(const ExclusiveSection&) = delete;
        ExclusiveSection& operator=(const ExclusiveSection&) = delete;

    private:
        CtrlBitmapDrawing& drawing_;
    };
    // Appends with the lock held; the list owns it.
    void appendObject(std::unique_ptr<CtrlBitmapDrawObject> object) { objects_.push_back(std::move(object)); }
    // The list itself, with the lock held.
    std::vector<std::unique_ptr<CtrlBitmapDrawObject>>& objectList() { return objects_; }
    // The size with the lock held.
    int lockedWidth() const { return width_; }
    int lockedHeight() const { return height_; }
    bool lockedEditable() const { return editable_; }

private:
    enum class PressKind { Press, DoubleClick };
    void press(QMouseEvent* event, PressKind how);
    // Steps 1 to 4 of every handler: false when the event is to be ignored; else the picture pixel.
    bool accept(QMouseEvent* event, bool needsLeftButton, int& x, int& y) const;
    void installCursor(int32_t shape);
    void restoreCursor();

    IVcaObjects* owner_ = nullptr;  // Not owned.
    std::unique_ptr<kova::TReadWriteLock> lock_;
    // Guarded by lock_, as are the flags and the size below.
    std::vector<std::unique_ptr<CtrlBitmapDrawObject>> objects_;
    bool visible_ = true;
    bool editable_ = true;
    bool enabled_ = true;
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    // UI thread only.
    int originX_ = 0;
    int originY_ = 0;
    int32_t cursorShape_ = 0;
    bool cursorPushed_ = false;
};
