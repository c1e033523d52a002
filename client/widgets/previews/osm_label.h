// QOSMLabel: the on-screen-message editor's picture. It shows the message boxes being edited over a sample
// picture, repainted every 40 ms while shown, and hands the mouse to the drawing so the boxes can be moved
// and sized on it. The owning view sets the drawing right after building the label. UI thread only.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"

#include <QLabel>
#include <QSize>

class IBitmapDrawing;
class IMouseEvents;
class IVcaObjects;
class QTimer;

class QOSMLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int kRefreshMilliseconds = 40;

    explicit QOSMLabel(QWidget* parent = nullptr);
    ~QOSMLabel() override;

    // Not owned. Must be set before the label is first painted or clicked to show boxes.
    void setDrawing(IBitmapDrawing* drawing) { drawing_ = drawing; }
    IBitmapDrawing* drawing() const { return drawing_; }
    // Sizes the drawing to the label in device pixels (with its screen's pixel ratio, so mouse positions map
    // onto the picture), gives it the controller as its owner and makes it the mouse handler; returns it (null,
    // nothing done, without a drawing).
    IBitmapDrawing* setController(IVcaObjects* controller);
    void setMouseHandler(IMouseEvents* handler) { mouseHandler_ = handler; }

    // The repaint timer (runs only while shown), the sample picture at the label's size in device pixels and
    // how often it was loaded, for tests.
    QTimer* refreshTimer() const { return refreshTimer_; }
    const vms_common::graphics::RyxBitmap& background() const { return background_; }
    int backgroundLoads() const { return backgroundLoads_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The sample picture at the label's size in device pixels, ignoring its aspect ratio; a picture that
    // cannot be taken leaves the background as it was.
    void loadBackground();
    double pixelRatio() const;
    QSize pixelSize() const;

    QTimer* refreshTimer_;  // Child of the label.
    IMouseEvents* mouseHandler_ = nullptr;  // Not owned.
    IBitmapDrawing* drawing_ = nullptr;  // Not owned.
    vms_common::graphics::RyxBitmap background_;
    vms_common::graphics::RyxBitmap frame_;
    int backgroundLoads_ = 0;
};
