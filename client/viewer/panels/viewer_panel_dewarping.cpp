#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/panel_ini_guard.h"
#include "client/viewer/panels/panel_ptz_steering.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/ini/ini_file.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"

#include <QMouseEvent>

#include <cctype>
#include <cmath>
#include <exception>

namespace {

// Halves away from zero, as the steering takes the pointer.
int dewarpRounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// The stored flag: empty gives the default; "0" and "false" (any case, blanks around) are false, any other
// text true.
bool dewarpFlag(const std::string& text, bool fallback)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return fallback;
    }
    const size_t last = text.find_last_not_of(" \t");
    std::string value = text.substr(first, last - first + 1);
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return !(value == "0" || value == "false");
}

}  // namespace

TfoViewerPanelDewarping::TfoViewerPanelDewarping(
    QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelDewarping::TfoViewerPanelDewarping(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

void TfoViewerPanelDewarping::setUp()
{
    streamDisplayType = 1;
    setIcon("dewarp.png");
    allowsMultiple = true;
    setAcceptDrops(true);
}

void TfoViewerPanelDewarping::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanelVideo::loadFromIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Error, "loadFromIni", [&] {
        dewarpType = ini.readString(section, panelKey(index, "dewarptype"), std::string("Fisheye"));
        dewarpVisualization =
            dewarpFlag(ini.readString(section, panelKey(index, "dewarpvisualization"), std::string()), false);
    });
}

void TfoViewerPanelDewarping::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanelVideo::saveToIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Error, "saveToIni", [&] {
        ini.writeString(section, panelKey(index, "dewarptype"), dewarpType);
        ini.writeString(section, panelKey(index, "dewarpvisualization"), dewarpVisualization ? "1" : "0");
    });
}

void TfoViewerPanelDewarping::assignFrom(const TfoViewerPanel& other)
{
    TfoViewerPanelVideo::assignFrom(other);
    if (const auto* dewarping = dynamic_cast<const TfoViewerPanelDewarping*>(&other)) {
        dewarpType = dewarping->dewarpType;
        dewarpVisualization = dewarping->dewarpVisualization;
    }
}

void TfoViewerPanelDewarping::setDevice(const DeviceViewerPtr& viewer)
{
    TfoViewerPanelVideo::setDevice(viewer);
    withDisplayContext([&](vms_common::kova_core_client::TDisplayContextItem& context) {
        context.dewarpType = dewarpType;
        context.dewarpVisualization = dewarpVisualization;
    });
}

std::string TfoViewerPanelDewarping::mounting() const
{
    const vms_common::kova_core::TDeviceSettings* settings = deviceViewer ? deviceViewer->settings : nullptr;
    return settings != nullptr && settings->DewarpingLocation != nullptr ? settings->DewarpingLocation->getText()
                                                                         : std::string();
}

void TfoViewerPanelDewarping::steerFisheye(int x, int y)
{
    const int w = videoWidget()->width();
    const int h = videoWidget()->height();
    const int cx = x - w / 2;
    const int cy = (h - 1 - y) - h / 2;
    const float r = std::sqrt(static_cast<float>(cx * cx + cy * cy));
    const int halfHeight = h / 2;  // whole pixels, as the centre above
    const double radius = 0.8 * halfHeight;
    if (r > radius || !deviceViewer) {
        return;
    }
    const std::string mount = mounting();
    const double twoPi = 2 * M_PI;
    const double a = std::fmod(std::atan2(static_cast<double>(cy), static_cast<double>(cx)) + twoPi, twoPi);
    double pan = 0;
    double tilt = 0;
    if (mount == "Ceiling") {
        pan = (twoPi - a) * 360 / twoPi;
        tilt = 90 - r * 90 / radius;
    } else if (mount == "Floor") {
        pan = a * 360 / twoPi;
        tilt = r * 90 / radius;
    } else if (mount == "Wall") {
        // Single precision, as the angles have always been computed: (400, 100) on 640 x 480 is -52.5 degrees
        // of tilt, not a hair above it.
        const float hw = static_cast<float>(w) / 2.0F;
        const float hh = static_cast<float>(h) / 2.0F;
        pan = (static_cast<float>(x) / hw - 1.0F) * 90.0F;
        tilt = (static_cast<float>(y) / hh - 1.0F) * 90.0F;
    } else {
        return;
    }
    if (ptz().onAbsolutePosition) {
        int panTenths = static_cast<int>(pan * 10);
        int tiltTenths = static_cast<int>(tilt * 10);
        int zoomValue = kZoomUnchanged;
        ptz().onAbsolutePosition(panTenths, tiltTenths, zoomValue);
    }
}

void TfoViewerPanelDewarping::steerPanorama(int x, int y)
{
    if (!ptz().onAbsolutePosition || !deviceViewer) {
        return;
    }
    const int w = std::max(videoWidget()->width(), 1);
    const int h = std::max(videoWidget()->height(), 1);
    const std::string mount = mounting();
    int pan = 0;
    int tilt = 0;
    if (mount == "Ceiling") {
        pan = (x * 3600 / w + 900) % 3600;
        tilt = y * 720 / h;
    } else if (mount == "Floor") {
        pan = (x * 3600 / w + 2700) % 3600;
        tilt = y * 720 / h + 180;
    } else if (mount == "Wall") {
        if (!(0 < x && x < w && 0 < y && y < h)) {
            return;
        }
        pan = x * 1800 / w - 900;
        tilt = y * 900 / h - 450;
    } else {
        return;
    }
    int zoomValue = kZoomUnchanged;
    ptz().onAbsolutePosition(pan, tilt, zoomValue);
}

void TfoViewerPanelDewarping::steer(int x, int y)
{
    if (!dewarpVisualization) {
        return;
    }
    if (dewarpType == "Fisheye") {
        steerFisheye(x, y);
    } else if (dewarpType == "Panorama") {
        steerPanorama(x, y);
    }
}

void TfoViewerPanelDewarping::mousePressEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        steer(dewarpRounded(event->localPos().x()), dewarpRounded(event->localPos().y()));
    }
}

void TfoViewerPanelDewarping::mouseMoveEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseMoveEvent(event);
    if (dragging) {
        steer(dewarpRounded(event->localPos().x()), dewarpRounded(event->localPos().y()));
    }
}

void TfoViewerPanelDewarping::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        dragging = false;
    }
}
