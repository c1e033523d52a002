// TCtrlExposureWindow: the camera's exposure window (the part of the picture the camera measures exposure
// on, the "Backlight window"), one rectangle the operator moves and resizes by its edges and corners over
// the camera's picture in a video panel. The window is kept as four fractions (0 to 1) of the camera's own,
// unrotated picture; the rectangle is in device pixels of the picture's place in the panel, laid out as the
// mask grid lays out its cells (TCtrlBitmapMask), so both line up over one picture.
//
//   TCtrlExposureWindow window;
//   window.onChanged = [&] { model.exposureWindow = {window.left, window.top, window.right, window.bottom}; };
//   window.setPanel(panel);                            // the panel's mouse events come here
//   window.setSettings(&settings);                     // the four fractions from the settings
//   window.setPicture(viewer->videoWidth(), viewer->videoHeight(), angle);
//   window.setOverlay(&context->overlayObjects);       // under the list's write lock
//
// The editor draws nothing itself: the overlay list it was handed shows its rectangle. UI thread only; the
// rectangle is read by the engine threads that draw that list, so every change of it runs inside
// guardRectangle, which the owner sets to hold the list's lock.
#pragma once

#include "client/viewer/panels/panel_mouse_attachment.h"
#include "client/widgets/drawing/mouse_events.h"
#include "common/base/lists/typed_list.h"
#include "common/media/overlay/overlay_objects.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class TfoViewerPanelVideo;

namespace vms_common::kova_core {
class TProcessSettings;
}

class TCtrlExposureWindow : public IMouseEvents {
public:
    using OverlayList = kova::TypedList<vms_common::graphics::TRyxBitmapObject*>;
    // Runs `change` (which writes the rectangle); see the class comment.
    using RectangleGuard = std::function<void(const std::function<void()>& change)>;

    TCtrlExposureWindow();
    // Stops being the panel's mouse-event handler.
    ~TCtrlExposureWindow() override;
    TCtrlExposureWindow(const TCtrlExposureWindow&) = delete;
    TCtrlExposureWindow& operator=(const TCtrlExposureWindow&) = delete;

    // The previous panel no longer sends its mouse events here (unless another handler took them over); the
    // new one (null: none) does.
    void setPanel(TfoViewerPanelVideo* panel);
    TfoViewerPanelVideo* panel() const;
    // Stores the list (null: none); a list is emptied (deleting its items when it owns them) and then shows
    // the rectangle. The caller holds the list's lock.
    void setOverlay(OverlayList* overlay);
    OverlayList* overlay() const { return overlay_; }
    // The camera picture's size and rotation (0, 90, 180 or 270). A zero size waits for the picture;
    // otherwise, with a panel, the rectangle is placed over the picture and the overlay list filled again.
    void setPicture(int32_t width, int32_t height, int32_t rotation);
    // Null: nothing. Otherwise a copy of the settings, whose four exposure-window values become the window.
    void setSettings(const vms_common::kova_core::TProcessSettings* settings);
    // The window of new settings, then onChanged.
    void reset();

    const vms_common::graphics::TRyxBitmapRectangle& rectangle() const { return *window_; }
    bool active() const { return active_; }
    bool waitingForPicture() const { return waitingForPicture_; }
    int32_t areaLeft() const { return areaLeft_; }
    int32_t areaTop() const { return areaTop_; }
    int32_t areaWidth() const { return areaWidth_; }
    int32_t areaHeight() const { return areaHeight_; }
    int32_t rotation() const { return rotation_; }
    // The panel position (logical pixels) of a point of the rectangle (device pixels of the picture area).
    double panelX(int32_t x) const;
    double panelY(int32_t y) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The window as fractions of the unrotated camera picture.
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool readOnly = false;
    // After every edit (a release) and after reset.
    std::function<void()> onChanged;
    // Empty: the change runs as it is.
    RectangleGuard guardRectangle;

private:
    void changeRectangle(const std::function<void()>& change);
    void placeRectangle();
    // The pointer position in device pixels of the picture area, limited to it.
    void mapPosition(const QMouseEvent& event, int32_t& x, int32_t& y) const;
    double pixelRatio() const;
    int32_t frame() const;
    static void clearOverrideCursors();

    std::unique_ptr<vms_common::graphics::TRyxBitmapRectangle> window_;
    // The panel the editor paints on, whose mouse events reach it.
    VideoPanelAttachment attachment_{*this};
    OverlayList* overlay_ = nullptr;  // Not owned.
    std::unique_ptr<vms_common::kova_core::TProcessSettings> processSettings_;
    bool active_ = false;
    bool moving_ = false;
    bool pressed_ = false;
    bool waitingForPicture_ = true;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    int32_t areaWidth_ = 0;
    int32_t areaHeight_ = 0;
    int32_t areaLeft_ = 0;
    int32_t areaTop_ = 0;
    int32_t handle_ = 0;
    int32_t rotation_ = 0;
};
