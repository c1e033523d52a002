#include "client/setup/profiles/exposure_window_editor.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/system/logger/logger_check.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using vms_common::kova_core::TProcessSettings;

namespace {

// Black, mostly transparent, with a solid border and handle marks.
constexpr int32_t kExposureColour = 0;
constexpr int32_t kExposureTransparency = 85;
// A resize never makes the window this narrow or narrower, in pixels.
constexpr int32_t kExposureMinimumSpan = 20;

int32_t exposureRound(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

}  // namespace

TCtrlExposureWindow::TCtrlExposureWindow() : window_(std::make_unique<vms_common::graphics::TRyxBitmapRectangle>())
{
    window_->setFilled(true);
    window_->setSolidBorder(true);
    window_->setShowHandles(true);
    window_->setColor(kExposureColour);
    window_->setTransparency(kExposureTransparency);
    window_->setRect(0, 0, 64, 64);
}

TCtrlExposureWindow::~TCtrlExposureWindow()
{
    attachment_.setPanel(nullptr);
}

TfoViewerPanelVideo* TCtrlExposureWindow::panel() const
{
    return attachment_.panel();
}

void TCtrlExposureWindow::setPanel(TfoViewerPanelVideo* panel)
{
    attachment_.setPanel(panel);
}

void TCtrlExposureWindow::setOverlay(OverlayList* overlay)
{
    overlay_ = overlay;
    if (overlay_ != nullptr) {
        overlay_->Clear();
        overlay_->Add(window_.get());
    }
}

double TCtrlExposureWindow::pixelRatio() const
{
    return attachment_.pixelRatio();
}

int32_t TCtrlExposureWindow::frame() const
{
    // The panel's frame of one logical pixel on each side, as the mask grid leaves it.
    return exposureRound(pixelRatio());
}

void TCtrlExposureWindow::setPicture(int32_t width, int32_t height, int32_t rotation)
{
    if (width <= 0 || height <= 0) {
        active_ = false;
        waitingForPicture_ = true;
        return;
    }
    waitingForPicture_ = false;
    rotation_ = rotation;
    const TfoViewerPanelVideo* shown = panel();
    if (shown == nullptr) {
        return;
    }
    active_ = true;
    const double ratio = pixelRatio();
    const int32_t border = frame();
    const int32_t pw = std::max(exposureRound(shown->width() * ratio) - 2 * border, 0);
    const int32_t ph = std::max(exposureRound(shown->height() * ratio) - 2 * border, 0);
    if (ph > 0 &&
        static_cast<float>(width) / static_cast<float>(height) > static_cast<float>(pw) / static_cast<float>(ph)) {
        areaWidth_ = pw;
        areaHeight_ = static_cast<int32_t>(static_cast<int64_t>(height) * pw / width);
        areaLeft_ = 0;
        areaTop_ = (ph - areaHeight_) / 2;
    } else {
        areaWidth_ = static_cast<int32_t>(static_cast<int64_t>(width) * ph / height);
        areaHeight_ = ph;
        areaLeft_ = (pw - areaWidth_) / 2;
        areaTop_ = 0;
    }
    changeRectangle([this] {
        placeRectangle();
        if (overlay_ != nullptr) {
            overlay_->Clear();
            overlay_->Add(window_.get());
        }
    });
}

void TCtrlExposureWindow::setSettings(const TProcessSettings* settings)
{
    if (settings == nullptr) {
        return;
    }
    if (!processSettings_) {
        processSettings_ = std::make_unique<TProcessSettings>();
    }
    processSettings_->assign(*settings);
    left = processSettings_->settingCameraExposureWindowLeft()->getFloat();
    top = processSettings_->settingCameraExposureWindowTop()->getFloat();
    right = processSettings_->settingCameraExposureWindowRight()->getFloat();
    bottom = processSettings_->settingCameraExposureWindowBottom()->getFloat();
    changeRectangle([this] { placeRectangle(); });
}

void TCtrlExposureWindow::reset()
{
    const TProcessSettings defaults;
    left = defaults.settingCameraExposureWindowLeft()->getFloat();
    top = defaults.settingCameraExposureWindowTop()->getFloat();
    right = defaults.settingCameraExposureWindowRight()->getFloat();
    bottom = defaults.settingCameraExposureWindowBottom()->getFloat();
    changeRectangle([this] { placeRectangle(); });
    if (onChanged) {
        onChanged();
    }
}

void TCtrlExposureWindow::changeRectangle(const std::function<void()>& change)
{
    if (guardRectangle) {
        guardRectangle(change);
    } else {
        change();
    }
}

void TCtrlExposureWindow::placeRectangle()
{
    const double w = areaWidth_;
    const double h = areaHeight_;
    const double l = left;
    const double t = top;
    const double r = right;
    const double b = bottom;
    switch (rotation_) {
    case 90:
        window_->setRect(exposureRound(w * t), exposureRound(h * (1 - r)), exposureRound(w * b),
                         exposureRound(h * (1 - l)));
        break;
    case 180:
        window_->setRect(exposureRound(w * (1 - r)), exposureRound(h * (1 - b)), exposureRound(w * (1 - l)),
                         exposureRound(h * (1 - t)));
        break;
    case 270:
        window_->setRect(exposureRound(w * (1 - b)), exposureRound(h * l), exposureRound(w * (1 - t)),
                         exposureRound(h * r));
        break;
    default:
        window_->setRect(exposureRound(w * l), exposureRound(h * t), exposureRound(w * r), exposureRound(h * b));
        break;
    }
}

void TCtrlExposureWindow::mapPosition(const QMouseEvent& event, int32_t& x, int32_t& y) const
{
    const double ratio = pixelRatio();
    const int32_t border = frame();
    x = exposureRound(event.localPos().x() * ratio) - (areaLeft_ + border);
    y = exposureRound(event.localPos().y() * ratio) - (areaTop_ + border);
    x = std::clamp(x, 0, std::max(areaWidth_ - 1, 0));
    y = std::clamp(y, 0, std::max(areaHeight_ - 1, 0));
}

double TCtrlExposureWindow::panelX(int32_t x) const
{
    return (areaLeft_ + frame() + x) / pixelRatio();
}

double TCtrlExposureWindow::panelY(int32_t y) const
{
    return (areaTop_ + frame() + y) / pixelRatio();
}

void TCtrlExposureWindow::clearOverrideCursors()
{
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

void TCtrlExposureWindow::mousePressEvent(QMouseEvent* event)
{
    VEXOR_CHECK_OR_RETURN(event != nullptr, );
    if (!active_ || waitingForPicture_ || readOnly) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    mapPosition(*event, x, y);
    handle_ = window_->handleAt(x, y);
    if (handle_ != 0) {
        moving_ = false;
    } else if (window_->contains(x, y)) {
        moving_ = true;
    } else {
        return;
    }
    lastX_ = x;
    lastY_ = y;
    pressed_ = true;
}

void TCtrlExposureWindow::mouseMoveEvent(QMouseEvent* event)
{
    VEXOR_CHECK_OR_RETURN(event != nullptr, );
    if (waitingForPicture_) {
        // The picture size arrives with the panel's device: taken on the first move over it.
        TfoViewerPanelVideo* shown = panel();
        if (shown == nullptr || !shown->viewer()) {
            return;
        }
        setPicture(shown->viewer()->videoWidth(), shown->viewer()->videoHeight(), rotation_);
        if (!active_ || waitingForPicture_) {
            return;
        }
    } else if (!active_) {
        return;
    }
    if (readOnly) {
        return;
    }
    if (TfoViewerPanelVideo* shown = panel()) {
        shown->refreshViewer();
    }
    int32_t x = 0;
    int32_t y = 0;
    mapPosition(*event, x, y);
    if (!pressed_) {
        clearOverrideCursors();
    } else {
        Qt::CursorShape shape = Qt::ArrowCursor;
        bool shaped = true;
        switch (moving_ ? 9 : handle_) {
        case 1:
        case 8:
            shape = Qt::SizeFDiagCursor;
            break;
        case 2:
        case 7:
            shape = Qt::SizeVerCursor;
            break;
        case 3:
        case 6:
            shape = Qt::SizeBDiagCursor;
            break;
        case 4:
        case 5:
            shape = Qt::SizeHorCursor;
            break;
        case 9:
            shape = Qt::SizeAllCursor;
            break;
        default:
            shaped = false;
            break;
        }
        if (!shaped) {
            clearOverrideCursors();
        } else if (QApplication::overrideCursor() != nullptr) {
            QApplication::changeOverrideCursor(QCursor(shape));
        } else {
            QApplication::setOverrideCursor(QCursor(shape));
        }
    }
    if (!pressed_ && !moving_) {
        return;
    }
    int32_t dx = x - lastX_;
    int32_t dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    const int32_t maxX = areaWidth_ - 1;
    const int32_t maxY = areaHeight_ - 1;
    changeRectangle([&] {
        vms_common::graphics::TRyxBitmapRectangle& w = *window_;
        if (moving_) {
            dx = dx > 0 ? std::min(dx, maxX - w.right()) : std::max(dx, -w.left());
            dy = dy > 0 ? std::min(dy, maxY - w.bottom()) : std::max(dy, -w.top());
            w.setRect(w.left() + dx, w.top() + dy, w.right() + dx, w.bottom() + dy);
            return;
        }
        int32_t l = w.left();
        int32_t t = w.top();
        int32_t r = w.right();
        int32_t b = w.bottom();
        switch (handle_) {
        case 1:
            l += dx;
            t += dy;
            break;
        case 2:
            t += dy;
            break;
        case 3:
            r += dx;
            t += dy;
            break;
        case 4:
            l += dx;
            break;
        case 5:
            r += dx;
            break;
        case 6:
            l += dx;
            b += dy;
            break;
        case 7:
            b += dy;
            break;
        case 8:
            r += dx;
            b += dy;
            break;
        default:
            break;
        }
        l = std::clamp(l, 0, std::max(maxX, 0));
        r = std::clamp(r, 0, std::max(maxX, 0));
        t = std::clamp(t, 0, std::max(maxY, 0));
        b = std::clamp(b, 0, std::max(maxY, 0));
        // An axis that would become too narrow keeps its edges while the pointer moves on.
        if (r - l > kExposureMinimumSpan) {
            w.setLeft(l);
            w.setRight(r);
        }
        if (b - t > kExposureMinimumSpan) {
            w.setTop(t);
            w.setBottom(b);
        }
    });
}

void TCtrlExposureWindow::mouseReleaseEvent(QMouseEvent* event)
{
    VEXOR_CHECK_OR_RETURN(event != nullptr, );
    if (!active_ || waitingForPicture_ || readOnly) {
        return;
    }
    if (pressed_ || moving_) {
        const double w = areaWidth_ > 0 ? areaWidth_ : 1;
        const double h = areaHeight_ > 0 ? areaHeight_ : 1;
        const double l = window_->left() / w;
        const double t = window_->top() / h;
        const double r = window_->right() / w;
        const double b = window_->bottom() / h;
        switch (rotation_) {
        case 0:
            left = l;
            top = t;
            right = r;
            bottom = b;
            break;
        case 90:
            left = 1 - b;
            top = l;
            right = 1 - t;
            bottom = r;
            break;
        case 180:
            left = 1 - r;
            top = 1 - b;
            right = 1 - l;
            bottom = 1 - t;
            break;
        case 270:
            left = t;
            top = 1 - r;
            right = b;
            bottom = 1 - l;
            break;
        default:
            // Another rotation keeps the fractions as they are.
            break;
        }
        if (onChanged) {
            onChanged();
        }
        pressed_ = false;
        moving_ = false;
    }
    clearOverrideCursors();
}

void TCtrlExposureWindow::mouseDoubleClickEvent(QMouseEvent*)
{
}
