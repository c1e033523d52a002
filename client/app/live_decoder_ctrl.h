// The control of the hardware decoders as the live mode sees it, for LiveModeParts::decoderMain:
//
//   parts.live.decoderMain = [] { return std::make_unique<LiveDecoderCtrl>(); };
//
// UI thread only.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/monitors/decoders/decoder_control.h"

class LiveDecoderCtrl : public PelmarDecoderMainCtrl {
public:
    void init() override { control_.init(); }
    // Nothing runs in the background.
    void stop() override {}
    // The monitor window (a BasicLayoutPanelView); anything else hides the control.
    void showInMonitorWindow(QWidget* window) override;
    void selectDecoderByName(const std::string& name) override { control_.selectDecoder(name); }
    void selectDecoderOf(ILayoutMonitorView* monitor) override;
    void setMonitors(MonitorsCtrl* monitors) override;
    void setDeviceNames(const DeviceNameList& names) override { control_.setDevices(names); }

    PelmarDecoderControl& control() { return control_; }

private:
    PelmarDecoderControl control_;
};
