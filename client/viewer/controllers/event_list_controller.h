// TCtrlEventList: the live event list. Every event the client hears of (the signals the recording servers
// push, the client's own "UserLoggedIn") comes in through addEvent and waits in a queue until the 200 ms
// step hands it to the event list panel of the attached layout, newest first. The controller drops repeats
// that arrive before the step, closes events when a server reports them closed, applies the panel's enabled
// events and filters (to the rows only: the events they hide are kept, up to the cap, and shown again when
// they let them through), selects incoming events when the panel asks for it, turns the selection of an event
// into a playback position and a camera on the event panels, asks whether to close two kinds of server
// system events, and hands the pictures of events looked at down the chains of event-history panels.
//
//   TCtrlEventList events;
//   events.findServer = [&](uint64_t id) { return servers.find(id); };
//   events.showEventTime = [&](const kova::TDateTime& t, const std::string& imageId) { ... };
//   events.setLayout(layout);          // its first event list, event live and event playback panels
//   events.addEvent(signal);           // from the dispatcher
//   events.onTimer();                  // every 200 ms
//
// Both queues hold at most 1000 events, the oldest going first. Event objects come from a pool and return
// to it when the last holder (the lists, a panel row, an event panel) lets them go; their shared handles
// come from a block cache, so an event costs no allocation of its own once the pool is warm (copying the
// signal's parameters into the pooled object is the signal's own cost).
//
// UI thread only: the pool does not lock, and pooled events must be let go on the UI thread.
#pragma once

#include "client/viewer/panels/event_list_columns.h"
#include "common/base/pools/object_pool.h"
#include "common/base/strings/string_list.h"
#include "common/macros/signals/signal_gui_list.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TDatabaseImageViewer;
class TLayout;
class TfoViewerPanelEventHistory;
class TfoViewerPanelEventList;
class TfoViewerPanelEventLive;
class TfoViewerPanelEventPlayback;

namespace ryx {
class SharedBlockCache;
}

namespace vms_common::kova_core_client {
class OperatorRights;
class TDeviceViewer;
class TKovaServer;
}  // namespace vms_common::kova_core_client

// The image id an event's "value" names: the value split at "," into name=value lines, the value of the
// first line named exactly "imageId"; empty when there is none.
std::string eventImageId(const std::string& value);

class TCtrlEventList {
public:
    using SignalViewer = vms_common::kova_core_client::SignalViewer;
    using Event = std::shared_ptr<SignalViewer>;
    // A returned event is not cleared: every event taken from the pool is overwritten whole by assignment
    // (makeEvent), which reuses the parameter map's nodes and the texts' buffers of the event it held
    // before, so a warm pool takes events in without allocating.
    using SignalPool =
        ryx::Pool<SignalViewer, ryx::DefaultInitPolicy<SignalViewer>, ryx::DefaultPoolDeleter<SignalViewer>,
                  ryx::NoOpResetPolicy<SignalViewer>, ryx::NoLockPolicy>;

    static constexpr size_t kMaxEvents = 1000;
    static constexpr size_t kInitialPoolSize = 10;
    static constexpr int kTimerIntervalMs = 200;
    // A history picture is the event's own when the frame's moment lies this close to the event's: a seek
    // may start at the key frame before the moment, and a running playback shows it a little later.
    static constexpr double kHistoryPictureEarlySeconds = 1.0;
    static constexpr double kHistoryPictureLateSeconds = 2.0;
    // Steps (200 ms each) the history waits for the moment of the selected event to be shown.
    static constexpr int kHistoryAwaitSteps = 50;

    // An event-history panel shown on a local monitor and the tag text of the layout that holds it.
    struct HistoryPanel {
        TfoViewerPanelEventHistory* panel = nullptr;  // Not owned.
        std::string layoutTag;
    };

    TCtrlEventList();
    virtual ~TCtrlEventList();
    TCtrlEventList(const TCtrlEventList&) = delete;
    TCtrlEventList& operator=(const TCtrlEventList&) = delete;

    // ---- Layout and panels (not owned)
    // Attaches to the layout (null detaches): its event panels, and clearViewerPanels when it is hidden.
    void setLayout(TLayout* layout);
    void setViewerPanels();
    void clearViewerPanels();
    // Forgets layout, panels and history panels (before the settings bar saves).
    void reset();
    void clearEventListPanel();
    void setAutoSelectEvent(bool on);

    // ---- Events
    void addEvent(const SignalViewer& signal);
    // The 200 ms step: drains the queue, or, when it drained last time, lets the panel auto-select. While the
    // operator aims at a row of the list the queue waits, so the rows stay where they are.
    void onTimer();
    void handlePendingEvents();
    void refreshList();
    // Events that came before their server's or device's name was known (the device list arrives after the
    // first events of a login) take the names now; the rows are rebuilt when a shown one changed.
    void completeMissingNames();
    bool filterAccepts(const SignalViewer& event);
    // Drops every shown event; audit line "ClearEventList".
    void clearEventList();
    void clearPendingEvents();
    void onEventSelected(int row);
    // The question whether to close the event; Yes sends a copy back to the server, closed.
    void askCloseSystemEvent(vms_common::kova_core_client::TKovaServer& server, const SignalViewer& event);
    // The text of that question for the event ("" for an event that asks none).
    std::string closeQuestionText(const std::string& serverDescription, const SignalViewer& event) const;

    // ---- Event history
    // Appends every event-history panel of the layout (shown on a local monitor) with the layout's tag.
    void addEventHistoryPanels(TLayout& layout);
    void addEventHistoryPanel(TfoViewerPanelEventHistory* panel, const std::string& layoutTag);
    void restoreEventHistoryImages();
    void clearEventHistoryPanels();
    // True: every picture goes (entering setup mode, a logout). False: nothing.
    void dropEventHistoryImages(bool drop);
    // The event selected last waits for its own picture: once the event panel's camera (the playback
    // panel's, else the live panel's) shows a frame of the event's moment, that frame goes to the head
    // panels that take the event and their previous pictures move down the chains. Run at the selection
    // and by every step; an event whose moment does not come within kHistoryAwaitSteps steps is dropped.
    void updateEventHistory();
    void shiftEventHistory(int historyId, const std::shared_ptr<TDatabaseImageViewer>& incoming,
                           const std::string& eventName, uint64_t serverId, int deviceId);
    // The selected event whose picture the history still waits for; null when none.
    const SignalViewer* eventAwaitingPicture() const { return historyAwaited_.get(); }

    // ---- State (read by the owner and the tests)
    const vms_common::kova_core::TKovaSignalGUIList& shownEvents() const { return shown_; }
    const std::vector<Event>& pendingEvents() const { return pending_; }
    // The shown event behind a list entry.
    static Event shownEvent(const std::shared_ptr<vms_common::kova_core::TSignal>& entry);
    bool isDrained() const { return drained_; }
    SignalPool& pool() { return pool_; }
    TLayout* layout() const { return layout_; }
    TfoViewerPanelEventList* eventListPanel() const { return listPanel_; }
    TfoViewerPanelEventPlayback* eventPlaybackPanel() const { return playbackPanel_; }
    TfoViewerPanelEventLive* eventLivePanel() const { return livePanel_; }
    const std::vector<HistoryPanel>& historyPanels() const { return historyPanels_; }
    const std::map<std::pair<std::string, int>, std::shared_ptr<TDatabaseImageViewer>>& historyImages() const
    {
        return historyImages_;
    }

    // ---- Set by the owner
    std::function<vms_common::kova_core_client::TKovaServer*(unsigned long long serverId)> findServer;
    std::function<void(const kova::TDateTime& time, const std::string& imageId)> showEventTime;
    std::function<void(unsigned long long serverId, int deviceId)> eventDeviceSelected;
    std::function<void()> eventPanelsChanged;
    // Fills the server's and device's names an event lacks from its server's lists; false when its server
    // is not listed.
    std::function<bool(SignalViewer& event)> completeNames;
    // The client option "EventTimeInMilliSeconds".
    bool eventTimeInMilliseconds = false;
    // The operator's settings and rights; null: no right.
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings;
    std::string userName;
    // The current UTC time as a day count (TDateTime::nowUtc unless replaced).
    std::function<double()> nowUtc;

private:
    // A pooled object holding a copy of the signal.
    Event makeEvent(const SignalViewer& signal);
    // Into the shown events by time, with its display texts; the panel is not told.
    void insertShown(const Event& event);
    void trimShown();
    bool shownContains(const SignalViewer* event) const;
    void copyFilterFromPanel();
    void clearListPanelCallbacks();
    bool hasRight(bool vms_common::kova_core_client::OperatorRights::*flag) const;
    // The picture becomes that of every head panel taking the event, theirs moving down their chains.
    void archiveEventHistory(const SignalViewer& event, const TDatabaseImageViewer& shot);

    SignalPool pool_;
    std::shared_ptr<ryx::SharedBlockCache> blocks_;
    vms_common::kova_core::TKovaSignalGUIList shown_;
    std::vector<Event> pending_;
    TLayout* layout_ = nullptr;
    TfoViewerPanelEventList* listPanel_ = nullptr;
    TfoViewerPanelEventPlayback* playbackPanel_ = nullptr;
    TfoViewerPanelEventLive* livePanel_ = nullptr;
    std::map<std::pair<std::string, int>, std::shared_ptr<TDatabaseImageViewer>> historyImages_;
    std::vector<HistoryPanel> historyPanels_;

    std::mutex filterMutex_;
    // Guarded by filterMutex_.
    kova::StringList enabledEvents_;
    bool filterEnabled_ = false;
    EventListTexts filters_;  // lower-cased, by EventListColumn

    bool drained_ = false;
    std::vector<int> visitedIds_;
    Event historyAwaited_;
    uint64_t historyAwaitedServer_ = 0;
    int historyAwaitedDevice_ = 0;
    int historyAwaitedSteps_ = 0;
};
