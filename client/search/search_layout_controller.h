// TCtrlLayoutKovaSearch: the controller of the built-in layout "Vexor Search". It holds the host form with the
// six search tabs (motion, licence plates, events, POS, intercom, VCA), a live and an event panel, and the
// search time-out. It runs a search when the operator presses Search, sends the tabs' requests through the
// sender the live-mode controller installs, follows the servers' progress messages and signals, shows the
// results, and plays a chosen result in its two panels and through the first playback controller; a double
// click shows the result full screen on the monitor that shows the layout.
//
//   TCtrlLayoutKovaSearch search(playbacks);
//   search.requestSender = [&](uint64_t server, TNVPacket* packet) { return route(server, packet); };
//   search.onLayoutCreated = [&](TLayout* layout) { layouts.addExternalLayout(layout); };
//   search.setServer(&servers);
//   search.init();                         // the layout, known to the monitors; the tabs wait for its first use
//   ...a server's message thread:          search.handleSignal(signal);
//   ...posted progress (code 25), UI thread: search.handleSearchStatus(serverId, status);
//
// A search ends when every server the current tab waits for reported status 1, at the first status 1 when
// the tab waits for none, or when no status came within the time-out (6000 ms; tests give a shorter one; a
// status 1 that leaves servers pending starts it again, as a status 0 does):
// then only the spinner stops, and the results show when the tab is shown again. A status carries no search
// identity: it counts for whichever tab is current.
//
// The tabs, their forms and the two panels (hundreds of widgets, a large part of the start before the login
// window) are made when the layout is first placed on a monitor or shown, or by makeForm: nobody searches before,
// so the signals that come before are no result and are let go; the tabs' range is the ten minutes before init.
//
// Threads: the UI thread runs everything except handleSignal, which runs on the threads that deliver the
// servers' messages (it reads a copy of the current tab's name, kept under a mutex), and the time-out, whose
// timer thread only posts (object code 112) a function back to the UI thread. That function does nothing
// once the controller is gone.
#pragma once

#include "client/search/search_tab.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/events/event_types.h"
#include "common/system/asio/ryx_timer.h"

#include <QModelIndex>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TfoKovaSearch;
class TfoViewerPanelEventFound;
class TfoViewerPanelLive;

namespace vms_common::network {
class HttpRequestPayload;
class TNVPacket;
}  // namespace vms_common::network

// The image id of a result's value text: the value of the first "imageId" among its comma-separated
// name=value pairs; "" when there is none.
std::string searchResultImageId(const std::string& value);

// What a chosen result plays: the moment (a POS result's "imagetimestamp" when it holds a usable day count,
// else the event time), the image id of its value text and its "eventoverlay" ("" when missing). The texts
// come from a server: a moment that is no finite day count after 1899-12-30 and up to 9999-12-31 is not
// used (an image time that is no number reads as 0).
struct SearchResultPlayback {
    kova::TDateTime time;
    std::string imageId;
    std::string overlay;
};
SearchResultPlayback searchResultPlayback(const vms_common::kova_core_client::SignalViewer& record);

class TCtrlLayoutKovaSearch : public TCtrlLayout {
public:
    static constexpr const char* kLayoutName = "Vexor Search";
    static constexpr int32_t kSearchTimeoutMs = 6000;
    // Tab positions, equal to the form's page indexes.
    enum TabIndex { kMotionTab = 0, kPlavikTab, kEventsTab, kPosTab, kIntercomTab, kVcaTab, kTabCount };
    // The bit of a panel's viewer flags that hides what privacy masks cover.
    static constexpr int kPrivacyMaskFlag = 32;

    using Signal = vms_common::kova_core_client::SignalViewer;
    using ServerObjects = std::vector<vms_common::kova_core_client::TKovaServer*>;
    using RequestSender = std::function<bool(uint64_t serverId, vms_common::network::TNVPacket* packet)>;
    using VcaOverlayCallback =
        std::function<void(uint64_t serverId, int deviceId, const kova::TDateTime& time, std::string overlay)>;

    // The form is made here; no tab exists before init. timeoutMs: the search time-out (the program's is
    // kSearchTimeoutMs).
    explicit TCtrlLayoutKovaSearch(std::array<TCtrlPlayback, 2>& playbacks, int32_t timeoutMs = kSearchTimeoutMs,
                                   LayoutControllerContext context = {});
    // The table lets its results go, then the tabs, the time-out, and the layout with its panels and the form.
    ~TCtrlLayoutKovaSearch() override;

    // The layout set up, with the form as its content, and handed to onLayoutCreated. The tabs and panels
    // follow when the layout is first placed on a monitor or shown (makeForm).
    void init() override;
    // After init, once (not after detach): the tabs as pages of the form, wired; the two panels; the form's
    // callbacks; every tab given the ten minutes before now (the search's first opening, not the client's
    // start); the devices refreshed when a refresh was asked for before.
    void makeForm();
    bool isFormMade() const { return !tabs_.empty(); }
    // The current UTC time as a day count (TDateTime::nowUtc when empty).
    std::function<double()> nowUtc;
    // A panel's target action: the camera on the monitor's full-screen layout, or back to the search layout.
    void handleTargetAction(TLayout::TargetActionInfo& info) override;
    // Stores the list (not owned) for the tabs, which get it when the layout is shown.
    void setServer(vms_common::kova_core_client::TKovaServerList* list) override;
    // The server objects for the tabs' server boxes; given when the layout is shown.
    void setServerObjects(const ServerObjects& servers);

    // ---- Driven by the live-mode controller
    // The devices of a server changed (or a server came): the tabs' device lists, and the names of results
    // that came before their server was known, in the table too when it shows them.
    void refreshDevices();
    // A server signal (any delivering thread): to the VCA tab alone while it is current, else to every
    // other tab, each taking it when it lies in the span of its last search; let go before the tabs are made.
    void handleSignal(const Signal& signal);
    // A server's search progress (UI thread): 0 running, 1 finished.
    void handleSearchStatus(uint64_t serverId, int32_t status);
    // A server's HTTP reply for the VCA tab's editor; false without a VCA tab or when it was not its camera's.
    bool handleVcaReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply);
    // The form's callbacks cleared, then every tab detached.
    void detach();
    // Every tab's results and the table cleared.
    void clearAll();

    // ---- The form's callbacks (public for the tests)
    // false without a request sender.
    bool sendRequest(uint64_t serverId, vms_common::network::TNVPacket* packet);
    void setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end);
    void search();
    void clearSearch();
    void showCurrentResults();
    void selectResult(const QModelIndex& index, bool activate);
    void onLayoutShown();
    void onLayoutHidden();
    // The time-out's effect on the UI thread: the spinner stops and the time-out is off.
    void timedOut();

    // The first tab with a view of that name; null when none.
    CtrlSearchBasic* findTab(const std::string& name) const;
    CtrlSearchBasic* currentTab() const;
    CtrlSearchBasic* tab(TabIndex index) const;
    // Null once the layout's widgets are gone.
    TfoKovaSearch* form() const;
    TLayout& searchLayout() { return layout_; }
    TfoViewerPanelLive* livePanel() const { return livePanel_; }
    TfoViewerPanelEventFound* eventPanel() const { return eventPanel_; }
    bool timeOutRunning() const { return timer_.isEnabled(); }
    bool isActive() const { return active_; }
    // The monitor that showed the layout when it was last shown; null when none.
    ILayoutMonitorView* layoutSlot() const { return slot_; }

    RequestSender requestSender;
    VcaOverlayCallback onVcaOverlay;

private:
    void wireTab(CtrlSearchBasic* tab, bool withVideo);
    void setViewCallbacks();
    void initLayoutCallbacks();
    // Bit 32 of a video panel's flags: set unless the operator may lift privacy masks.
    void applyPrivacyFlag(TfoViewerPanel* panel);
    void applyPanelFlags();
    void rememberCurrentTabName();
    void setTimeOut(bool on);
    // The full-screen layout of the slot shows a single result: the display settings, or back.
    void showFullScreen(const PanelDisplaySettings& display);
    ILayoutMonitorView* findSlot() const;
    // The tab's results into the table, named first where they could not be when they came.
    void showResults(CtrlSearchBasic* tab);
    void clearResultDisplay();
    // To the tabs (made), by the current tab's name.
    void deliverSignal(const Signal& signal);

    // A Qt child of the layout's background once init ran; owned until then.
    QPointer<TfoKovaSearch> form_;
    TLayout layout_;
    ILayoutMonitorView* slot_ = nullptr;  // Not owned.
    TfoViewerPanelLive* livePanel_ = nullptr;  // Owned by the layout.
    TfoViewerPanelEventFound* eventPanel_ = nullptr;  // Owned by the layout.
    // In page order; deleted by the destructor.
    std::vector<CtrlSearchBasic*> tabs_;
    kova::TDateTime savedStart_;
    kova::TDateTime savedEnd_;
    kova::TRyxTimer timer_;
    int selectedRow_ = -1;
    // The tab whose results the table shows; null while it shows none (a search runs, or it was cleared).
    CtrlSearchBasic* shownResults_ = nullptr;
    int savedTabIndex_ = 0;
    std::vector<EventTypeInfo> ioEventTypes_;
    bool active_ = false;
    ServerObjects serverObjects_;
    bool hasServerObjects_ = false;
    // The current tab's name for the delivering threads; written on the UI thread.
    mutable std::mutex tabNameMutex_;
    std::string currentTabName_;  // Guarded by tabNameMutex_.
    bool initialised_ = false;
    bool detached_ = false;
    // A device refresh asked for before the tabs were made: they refresh once made.
    bool refreshWanted_ = false;
    // Whether the tabs are made: set once on the UI thread after tabs_ is complete, read by the delivering
    // threads; the held signals go to the tabs under it, so that a signal that comes meanwhile follows them.
    mutable std::mutex handOverMutex_;
    bool formMade_ = false;  // Guarded by handOverMutex_.
    // Posted time-outs hold it weakly: they do nothing once the controller is gone.
    std::shared_ptr<TCtrlLayoutKovaSearch*> alive_;
};
