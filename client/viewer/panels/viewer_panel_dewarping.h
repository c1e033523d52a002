// The dewarping panel (type 25): a live panel for fisheye cameras that shows the camera's whole picture as
// an overview, the circular fisheye image ("Fisheye") or a panorama strip ("Panorama"), while the other live
// panels of the camera show the dewarped view. With visualization on, a left press or drag on the overview
// steers the dewarped view: the position becomes pan and tilt angles (tenths of a degree) handed to
// onAbsolutePosition, with the zoom left as it is (2147483647).
//
//   auto* overview = new TfoViewerPanelDewarping(layoutWidget, mediaService);
//   overview->dewarpType = "Panorama";
//   overview->dewarpVisualization = true;      // reaches the engine when the panel next gets its viewer
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <string>

class TfoViewerPanelDewarping : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    // The zoom value that leaves the zoom as it is.
    static constexpr int kZoomUnchanged = 2147483647;

    TfoViewerPanelDewarping(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelDewarping(QWidget* parent = nullptr);

    int getPanelType() const override { return 25; }
    int getStreamDisplayType() const override { return 1; }
    // The video keys, then "dewarptype" (default "Fisheye") and "dewarpvisualization" (default false).
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    void assignFrom(const TfoViewerPanel& other) override;
    // The video panel's, then the overview mode and visualization flag into the panel's display context.
    void setDevice(const DeviceViewerPtr& viewer) override;

    // Steering from a point of the video widget; nothing without a viewer or for another mounting.
    void steerFisheye(int x, int y);
    void steerPanorama(int x, int y);

    std::string dewarpType = "Fisheye";
    bool dewarpVisualization = false;
    bool dragging = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
    void steer(int x, int y);
    std::string mounting() const;
};
