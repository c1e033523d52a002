// LiveModeWiring: the live mode's start-up wiring. Its contexts are what the layout controllers are made with
// (the live mode's callbacks, which reach the viewer when they are raised). Run once by TCtrlMainViewer::init,
// it names the steps
// whose controller is missing, then binds, in a fixed order, the callbacks of the layout controller, the
// sister layouts, the person list, the monitors, the viewer macros, the live controls, the event list, the
// playbacks, the export, the built-in layouts, the video wall and the system events to the live mode and to
// each other. It also holds what only those callbacks do (the decoder at a monitor, a named layout on a
// monitor, the monitor at the primary window's place, the SVG overlay, the event's export).
//
//   wiring = std::make_unique<LiveModeWiring>(viewer);
//   wiring->run();
//
// The callbacks it gives reach it: it lives as long as the live-mode controller. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_controller_context.h"

#include <cstdint>
#include <string>

class ILayoutMonitorView;
class TCtrlMainViewer;

namespace kova {
class TDateTime;
}

class LiveModeWiring {
public:
    // `viewer` outlives this object.
    explicit LiveModeWiring(TCtrlMainViewer& viewer) : viewer_(viewer) {}
    LiveModeWiring(const LiveModeWiring&) = delete;
    LiveModeWiring& operator=(const LiveModeWiring&) = delete;

    // The contexts the viewer's layout controllers are made with: the operator's layouts; the person database
    // and match layouts; the search layout; the built-in edge layouts.
    static LayoutControllerContext layoutContext(TCtrlMainViewer& viewer);
    static LayoutControllerContext personLayoutContext(TCtrlMainViewer& viewer);
    static LayoutControllerContext searchLayoutContext(TCtrlMainViewer& viewer);
    static LayoutControllerContext edgeLayoutContext(TCtrlMainViewer& viewer);

    // The skipped steps logged once, then the seventeen wiring steps in their order.
    void run();

    // The engine's SVG overlay step takes the text for the device and time: 0, or -1 without an engine.
    int renderSvgOverlay(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time, const std::string& text);
    // Nothing in setup mode: the decoder control moves to the primary monitor's window and shows the decoder
    // named as the monitor.
    void showDecoderForMonitor(ILayoutMonitorView* monitor);
    void showLayoutOnMonitorByName(ILayoutMonitorView* monitor, const std::string& layoutName);
    // The video wall's monitor at the primary monitor's window, the primary monitor itself without a window;
    // null without a primary monitor.
    ILayoutMonitorView* monitorAtPrimaryPosition();
    // Stops playback 0 when it plays; an event with a clip makes the event playback panel's viewer the
    // export's selection.
    void stopPlaybackAndExportEvent();
    // A bookmark in the export.
    void addBookmark();

private:
    // A layout controller reset its layouts: the decoder hidden, playback 0 stopped, the event list emptied.
    static void resetLiveViews(TCtrlMainViewer& viewer);
    // The media service alone, for the sister layouts.
    LayoutServices mediaServiceOnly() const;
    // The wiring steps whose controller is missing, named once.
    void logSkippedSteps() const;
    void initializeCtrlLayout();
    void initializeMultiLayoutCtrl();
    void initializeCtrlLayoutDatabase();
    void initializeCtrlLayoutMatch();
    void initializeCtrlLayoutKovaSearch();
    void initializePersonList();
    void initializeMonitorsCtrl();
    void initializeViewerMacrosConfigCtrl();
    void initializeCtrlLiveControls();
    void initializeCtrlEventList();
    void initializeCtrlPlayback();
    void initializeCtrlExport();
    void initializeCtrlEdgeRequest();
    void initializeCtrlVideoTagLayout();
    void initializeCtrlEdgeRecord();
    void initializeVideoWallCtrl();
    void initializeSystemWarnings();

    TCtrlMainViewer& viewer_;
};
