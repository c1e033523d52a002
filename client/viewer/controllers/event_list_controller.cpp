/*
 * Moves live events through two lists, pending_ and then shown_, and gives the list panel a row
 * for each one filterAccepts lets through. Lists, rows and event panels share one object per
 * event, so a flag set in one place is seen in the others. setLayout finds the panels and hooks
 * their callbacks, which lead back into refreshList, clearEventList and onEventSelected; these
 * hooks capture this and must be emptied before the controller lets go of a panel. The drained_
 * flag makes onTimer alternate between emptying the queue and auto-selecting a row. A selected
 * event either asks the closing question or steers the playback and live panels and then waits for
 * its history picture.
 */
#include "client/viewer/controllers/event_list_controller.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/events/event_types.h"
#include "common/base/pools/shared_block_allocator.h"
#include "common/base/strings/delimited_fields.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using vms_common::kova_core::TSignal;

// Kept as std::string because eventListParameter takes one: comparing an event with a full queue
// builds no temporary keys.
const std::string kEventListServerIdKey = "serverid";
const std::string kEventListDeviceIdKey = "deviceid";
const std::string kEventListValueKey = "value";

// The parameter's text without a copy; null when the signal has none.
const std::string* eventListParameter(const TSignal& signal, const std::string& key)
{
    // The pointer reaches into the signal's own map, so it is good only while the signal lives and
    // keeps that parameter.
    const auto found = signal.parameters.find(key);
    return found == signal.parameters.end() ? nullptr : &found->second.value;
}

// Two signals that both lack the parameter agree; a missing parameter and one present with an
// empty text do not.
bool eventListSameParameter(const TSignal& a, const TSignal& b, const std::string& key)
{
    const std::string* first = eventListParameter(a, key);
    const std::string* second = eventListParameter(b, key);
    if (!first || !second) {
        // At least one pointer is null here, so they are equal only when both are.
        return first == second;
    }
    return *first == *second;
}

// The event b, seen at the time `time`, is the event a: same time, server, device, name and value.
bool eventListSameEvent(const TSignal& a, const TSignal& b, double time)
{
    // The times are compared exactly, without a tolerance: an original time that parses to a
    // slightly different double matches nothing.
    return b.timestamp == time && a.text == b.text && eventListSameParameter(a, b, kEventListServerIdKey) &&
           eventListSameParameter(a, b, kEventListDeviceIdKey) && eventListSameParameter(a, b, kEventListValueKey);
}

char eventListFold(char c)
{
    // Only A to Z change. Bytes of multi-byte UTF-8 letters pass untouched, so the result does not
    // depend on the locale and the text keeps its length.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string eventListLower(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), eventListFold);
    return lower;
}

// Whether the lower-cased needle occurs in the text, its ASCII letters compared without regard to case.
bool eventListContainsFolded(std::string_view text, std::string_view lowerNeedle)
{
    if (lowerNeedle.empty()) {
        return true;
    }
    // Also keeps the unsigned subtraction below from wrapping round to a huge value.
    if (lowerNeedle.size() > text.size()) {
        return false;
    }
    // The last start at which the needle still fits. Text "Motion" and needle "tio" give 6 - 3 =
    // 3; the match is found at start 2.
    const size_t last = text.size() - lowerNeedle.size();
    for (size_t start = 0; start <= last; ++start) {
        size_t i = 0;
        while (i < lowerNeedle.size() && eventListFold(text[start + i]) == lowerNeedle[i]) {
            ++i;
        }
        if (i == lowerNeedle.size()) {
            return true;
        }
    }
    return false;
}

// The fixed context lets this free function find texts translated under the controller's name.
QString eventListTr(const char* text)
{
    return QCoreApplication::translate("TCtrlEventList", text);
}

}  // namespace

// Walks the value piece by piece without copying. For "a=1,imageId=42" the first piece ends at 3
// and its name is "a"; the second runs from 4 to the end and yields "42". The name must match
// exactly, case and spaces included, and only the first "=" separates, so "imageId=x=y" yields
// "x=y".
std::string eventImageId(const std::string& value)
{
    static constexpr std::string_view kName = "imageId";
    size_t start = 0;
    // start may equal the size after a trailing comma or for an empty value: one empty piece is
    // looked at, then end + 1 passes the size and the loop ends.
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::string_view line(value.data() + start, end - start);
        const size_t separator = line.find('=');
        if (separator != std::string_view::npos && line.substr(0, separator) == kName) {
            return std::string(line.substr(separator + 1));
        }
        start = end + 1;
    }
    return std::string();
}

TCtrlEventList::TCtrlEventList()
    : nowUtc([] { return kova::TDateTime::nowUtc().value(); }), pool_(kInitialPoolSize),
      blocks_(std::make_shared<ryx::SharedBlockCache>())
{
    // One more than the cap: an event is appended before the oldest goes.
    pending_.reserve(kMaxEvents + 1);
    shown_.reserve(kMaxEvents + 1);
}

// The layout and the list panel are not owned, yet hold lambdas that capture this. They are
// emptied here, so both must still exist at this point or have been detached before.
TCtrlEventList::~TCtrlEventList()
{
    if (layout_) {
        layout_->callbacks().onHidden = nullptr;
    }
    clearListPanelCallbacks();
    historyPanels_.clear();
    historyImages_.clear();
}

// ---- Layout and panels

void TCtrlEventList::setLayout(TLayout* layout)
{
    // The layout left behind must not call back into this controller when it is hidden later.
    if (layout_) {
        layout_->callbacks().onHidden = nullptr;
    }
    layout_ = layout;
    if (!layout) {
        clearViewerPanels();
        return;
    }
    layout->callbacks().onHidden = [this, layout] {
        // A layout that is no longer the attached one must not take down the panels of its
        // successor.
        if (layout == layout_) {
            clearViewerPanels();
        }
    };
    setViewerPanels();
    // Makes the next timer step a draining one rather than an auto-selecting one.
    drained_ = false;
}

// Looks the three panels up afresh; a panel that is absent or of another class gives null, and the
// rest of the controller checks for that. The playback and live panels are taken even when the
// layout has no event list.
void TCtrlEventList::setViewerPanels()
{
    if (!layout_) {
        return;
    }
    listPanel_ =
        dynamic_cast<TfoViewerPanelEventList*>(layout_->panels.findByType(vms_common::kova_core_types::EventList));
    playbackPanel_ = dynamic_cast<TfoViewerPanelEventPlayback*>(
        layout_->panels.findByType(vms_common::kova_core_types::EventPlayback));
    livePanel_ =
        dynamic_cast<TfoViewerPanelEventLive*>(layout_->panels.findByType(vms_common::kova_core_types::EventLive));
    if (!listPanel_) {
        return;
    }
    TfoViewerPanelEventList* panel = listPanel_;
    panel->onClearEvents = [this] { clearEventList(); };
    // Switching auto-select on takes effect at once instead of at the next selecting step.
    panel->onAutoSelectChanged = [panel] {
        if (panel->isAutoSelectEvent()) {
            panel->selectFirstVisibleRow();
        }
    };
    panel->onEnabledEventsChanged = [this, panel] {
        {
            // The inner block frees the mutex before the audit line is written.
            std::lock_guard<std::mutex> lock(filterMutex_);
            enabledEvents_ = panel->enabledEvents;
        }
        vms_common::logger::Logger::instance().userf("%s;EnabledEventsChanged;Operator;Live",
                                                     kova::auditField(userName).c_str());
    };
    panel->onFilterChanged = [this] {
        copyFilterFromPanel();
        refreshList();
    };
    panel->onSelectionChanged = [this](int row) { onEventSelected(row); };
    panel->onReload = [this] { refreshList(); };
    panel->setSettingsVisible(hasRight(&vms_common::kova_core_client::OperatorRights::eventListControl));
    panel->setPanelEnabled(true);
    // Must come before refreshList, whose filterAccepts calls read the copied filter and enabled
    // events.
    copyFilterFromPanel();
    refreshList();
}

// Counterpart of the hooks set in setViewerPanels: a callback added there has to be emptied here
// too, or the panel would keep calling a controller that has let it go.
void TCtrlEventList::clearListPanelCallbacks()
{
    if (!listPanel_) {
        return;
    }
    listPanel_->onClearEvents = nullptr;
    listPanel_->onAutoSelectChanged = nullptr;
    listPanel_->onEnabledEventsChanged = nullptr;
    listPanel_->onFilterChanged = nullptr;
    listPanel_->onSelectionChanged = nullptr;
    listPanel_->onReload = nullptr;
}

// Takes the panel's settings over under the mutex and releases it on return. Callers rebuild the
// rows only afterwards, since filterAccepts locks the same non-recursive mutex.
void TCtrlEventList::copyFilterFromPanel()
{
    if (!listPanel_) {
        return;
    }
    std::lock_guard<std::mutex> lock(filterMutex_);
    filterEnabled_ = listPanel_->isFilterEnabled();
    for (EventListColumn column : kEventListColumnOrder) {
        // Lower-cased once here, so that a comparison has to fold only the event's text.
        filters_[static_cast<size_t>(eventListIndex(column))] = eventListLower(listPanel_->filterText(column));
    }
    enabledEvents_ = listPanel_->enabledEvents;
}

// Lets go of the panels but keeps both event lists and layout_, so a list panel attached later is
// filled again by refreshList.
void TCtrlEventList::clearViewerPanels()
{
    if (livePanel_) {
        livePanel_->deactivate();
    }
    const bool hadPlayback = playbackPanel_ != nullptr;
    if (playbackPanel_) {
        playbackPanel_->deactivate();
    }
    // Called while the panel pointers are still set, so the owner can still reach the panels from
    // its callback.
    if (hadPlayback && eventPanelsChanged) {
        eventPanelsChanged();
    }
    // A detached list panel must not clear or reselect this controller's events any more.
    clearListPanelCallbacks();
    listPanel_ = nullptr;
    playbackPanel_ = nullptr;
    livePanel_ = nullptr;
    historyAwaited_.reset();
    {
        std::lock_guard<std::mutex> lock(filterMutex_);
        // The texts have to go with the panel: with filtering on and no list panel, filterAccepts
        // turns every event down as soon as one text is not empty.
        for (std::string& filter : filters_) {
            filter.clear();
        }
        enabledEvents_.lines.clear();
    }
    clearEventHistoryPanels();
}

// Unlike clearViewerPanels, this neither deactivates the event panels nor calls
// eventPanelsChanged; it only empties the callbacks and drops the pointers.
void TCtrlEventList::reset()
{
    if (layout_) {
        layout_->callbacks().onHidden = nullptr;
    }
    clearListPanelCallbacks();
    layout_ = nullptr;
    listPanel_ = nullptr;
    playbackPanel_ = nullptr;
    livePanel_ = nullptr;
    historyPanels_.clear();
    historyAwaited_.reset();
}

// The playback and live panels stay attached. Without a list panel nothing drains the queue, so
// new events collect there up to the cap.
void TCtrlEventList::clearEventListPanel()
{
    clearListPanelCallbacks();
    listPanel_ = nullptr;
}

void TCtrlEventList::setAutoSelectEvent(bool on)
{
    if (listPanel_) {
        listPanel_->setAutoSelectEvent(on);
    }
}

bool TCtrlEventList::hasRight(bool vms_common::kova_core_client::OperatorRights::*flag) const
{
    return userSettings && (*userSettings).*flag;
}

// ---- Events

TCtrlEventList::Event TCtrlEventList::makeEvent(const SignalViewer& signal)
{
    SignalPool::Pointer object = pool_.acquire();
    *object = signal;
    // Moved out before the object is released, so the shared handle can take the object back to
    // the pool when its last holder lets go.
    ryx::DefaultPoolDeleter<SignalViewer> deleter = std::move(object.get_deleter());
    // The handle's control block comes from the cache: no allocation once events have come and gone.
    return Event(object.release(), std::move(deleter), ryx::SharedBlockAllocator<SignalViewer>(blocks_));
}

TCtrlEventList::Event TCtrlEventList::shownEvent(const std::shared_ptr<vms_common::kova_core::TSignal>& entry)
{
    // Only events of this controller, SignalViewer objects, enter the shown list.
    return std::static_pointer_cast<SignalViewer>(entry);
}

// A signal that reports a closing is never queued itself; it only marks the event it refers to.
// Any other signal is copied into a pooled object at the end of the queue unless an equal one
// already waits there.
void TCtrlEventList::addEvent(const SignalViewer& signal)
{
    if (signal.handled) {
        // A server reports an event closed: the event of the original time becomes closed here too.
        const auto original = signal.parameters.find("orgtimestamp");
        double time = 0;
        // Without a readable original time there is nothing to match, and the report is dropped.
        if (original == signal.parameters.end() || original->second.value.empty() ||
            !signal.getDouble("orgtimestamp", time)) {
            return;
        }
        // The original may still wait or may already be shown, so both lists are searched, the
        // first match in each being marked. Rows share the object, so onEventSelected sees the
        // mark without a rebuild.
        for (const Event& pending : pending_) {
            if (eventListSameEvent(signal, *pending, time)) {
                pending->handled = true;
                break;
            }
        }
        for (const std::shared_ptr<TSignal>& entry : shown_) {
            if (eventListSameEvent(signal, *entry, time)) {
                entry->handled = true;
                break;
            }
        }
        return;
    }
    for (const Event& pending : pending_) {
        if (eventListSameEvent(signal, *pending, signal.timestamp)) {
            return;
        }
    }
    pending_.push_back(makeEvent(signal));
    if (pending_.size() > kMaxEvents) {
        // The oldest arrivals stand at the front: at 1001 entries, 1001 - 1000 = 1 is dropped.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_.size() - kMaxEvents));
    }
    // Only an event that will get a row makes the next step a draining one. A filtered event
    // leaves the flag alone and goes along with a later drain.
    if (filterAccepts(signal)) {
        drained_ = false;
    }
}

// Steps alternate: one drains and sets drained_, the next clears it and may auto-select, the one
// after drains again. An accepted event arriving in between clears the flag, so its drain comes
// before the selection.
void TCtrlEventList::onTimer()
{
    // Runs before the early returns, so the history goes on looking for its picture while the list
    // waits.
    updateEventHistory();
    if (!drained_) {
        // New rows go in on top and push the others down: while the operator aims at a row they wait (in the
        // bounded pending queue), so the click meant for that row meets it.
        if (listPanel_ && listPanel_->aimingAtRows()) {
            return;
        }
        drained_ = true;
        handlePendingEvents();
        return;
    }
    drained_ = false;
    if (listPanel_ && listPanel_->isAutoSelectEvent()) {
        listPanel_->selectFirstVisibleRow();
    }
}

// Sets the time option before the display texts are built. Trimming is left to the caller, which
// does it once per batch.
void TCtrlEventList::insertShown(const Event& event)
{
    event->timeWithMilliseconds = eventTimeInMilliseconds;
    event->updateDisplayTexts();
    shown_.insertSorted(event);
}

void TCtrlEventList::trimShown()
{
    shown_.trim();
}

// Does nothing without a list panel: the events stay queued until refreshList or a later step
// takes them.
void TCtrlEventList::handlePendingEvents()
{
    if (!listPanel_) {
        return;
    }
    size_t handled = 0;
    try {
        while (handled < pending_.size()) {
            // A handle of its own rather than a reference into pending_, which would dangle if the
            // queue were reallocated during the calls below.
            const Event event = pending_[handled];
            // Counted before the work, so an event that throws is not tried again at every step.
            // If the third of five fails, handled is 3 and two remain queued.
            ++handled;
            // Every event is kept, also one the filter hides now: the filter only chooses what the rows show,
            // and an event the operator has not seen comes back when it is cleared (refreshList).
            insertShown(event);
            if (filterAccepts(*event)) {
                listPanel_->addEvent(event);
                listPanel_->limitRows();
            }
        }
    } catch (...) {
        // The event that failed is gone with those before it; the rest waits for the next pass.
        vms_common::logger::logCaughtException("handlePendingEvents", vms_common::logger::ExceptionLogLevel::Critical);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(handled));
    trimShown();
}

// Rebuilds the rows from everything kept. Queued events are moved over first, so the rebuilt list
// leaves none of them out.
void TCtrlEventList::refreshList()
{
    if (!listPanel_) {
        return;
    }
    listPanel_->clearRows();
    for (const Event& event : pending_) {
        insertShown(event);
    }
    pending_.clear();
    // Trimmed before the rows are made, so no row is built for an event the cap removes.
    trimShown();
    // Counts down with an unsigned index: the test comes before the decrement, so size 3 visits 2,
    // 1, 0 and size 0 visits nothing.
    for (size_t i = shown_.size(); i-- > 0;) {
        const Event event = shownEvent(shown_[i]);
        if (filterAccepts(*event)) {
            listPanel_->addEvent(event);
        }
    }
    listPanel_->limitRows();
}

namespace {

// Whether the event's row would leave the server's name, or the name of the device it is about, empty.
bool eventListLacksNames(const TCtrlEventList::SignalViewer& event)
{
    // A name counts as present when either the field or the parameter has it. The device part
    // applies only to ids above 0, so an event about no device is not taken as incomplete.
    return (event.serverName.empty() && event.getString("ServerName").empty()) ||
           (event.getDeviceId() > 0 && event.deviceName.empty() && event.getString("DeviceName").empty());
}

}  // namespace

void TCtrlEventList::completeMissingNames()
{
    if (!completeNames) {
        return;
    }
    // Queued events need no new display texts here: insertShown builds them later.
    for (const Event& event : pending_) {
        if (eventListLacksNames(*event)) {
            completeNames(*event);
        }
    }
    bool shownChanged = false;
    for (size_t i = 0; i < shown_.size(); ++i) {
        const Event event = shownEvent(shown_[i]);
        if (!eventListLacksNames(*event)) {
            continue;
        }
        // Copies, because completeNames changes the event in place. Comparing them, rather than
        // using the returned bool, tells whether the texts must be rebuilt.
        const std::string server = event->serverName;
        const std::string device = event->deviceName;
        completeNames(*event);
        if (event->serverName != server || event->deviceName != device) {
            event->updateDisplayTexts();
            shownChanged = true;
        }
    }
    // Done once after the loop: refreshList moves queued events into shown_ and trims it, which
    // would upset the index above.
    if (shownChanged) {
        refreshList();
    }
}

// Applies the enabled events first, then the column texts. The mutex is held throughout, so a
// caller must not hold it already.
bool TCtrlEventList::filterAccepts(const SignalViewer& event)
{
    std::lock_guard<std::mutex> lock(filterMutex_);
    if (listPanel_) {
        // A signal named otherwise than its type (a point-of-sale "POS.FillingStarted") passes by either
        // name: the enabled-events dialog lists and writes the types, a stored list may name the signal.
        const std::vector<std::string>& names = enabledEvents_.lines;
        const auto enabled = [&names](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // With a list panel attached this check applies even when the filter is off, and an empty
        // list of enabled events lets nothing through.
        if (!enabled(event.text)) {
            const EventTypeInfo* type = findSignalEventType(event.text);
            if (type == nullptr || !enabled(type->name)) {
                return false;
            }
        }
    }
    if (!filterEnabled_) {
        return true;
    }
    // Without a list panel there are no filter texts (the panel gives what each column compares).
    std::string storage;
    // Every column with a text must match: "cam" in one and "motion" in another accept only events
    // that contain both. Empty texts are skipped.
    for (EventListColumn column : kEventListColumnOrder) {
        const std::string& filter = filters_[static_cast<size_t>(eventListIndex(column))];
        if (!filter.empty() &&
            (!listPanel_ || !eventListContainsFolded(listPanel_->filteredText(column, event, storage), filter))) {
            return false;
        }
    }
    return true;
}

// Queued events are not touched and arrive with the next drain.
void TCtrlEventList::clearEventList()
{
    shown_.clear();
    vms_common::logger::Logger::instance().userf("%s;ClearEventList;Operator;Live", kova::auditField(userName).c_str());
}

void TCtrlEventList::clearPendingEvents()
{
    pending_.clear();
}

// Compares addresses, not contents: an equal event held in another object does not count.
bool TCtrlEventList::shownContains(const SignalViewer* event) const
{
    return std::any_of(shown_.begin(), shown_.end(),
                       [event](const std::shared_ptr<TSignal>& entry) { return entry.get() == event; });
}

void TCtrlEventList::onEventSelected(int row)
{
    if (row < 0 || !listPanel_) {
        return;
    }
    const Event event = listPanel_->signalAt(row);
    // A row can still hold an event that has left the shown list, by the cap or by clearEventList;
    // selecting it does nothing.
    if (!event || !shownContains(event.get())) {
        return;
    }
    if (!findServer) {
        return;
    }
    vms_common::kova_core_client::TKovaServer* server = findServer(event->getServerId());
    if (!server) {
        return;
    }
    // An event already closed skips the question and is treated like any other selection.
    if (!event->handled) {
        const std::string* value = eventListParameter(*event, kEventListValueKey);
        const bool storage =
            event->text == "Storage" && value && (*value == "Storage path does not exist!" || *value == "NoRecording");
        if (event->text == "VexorNotClosedGracefully" || storage) {
            askCloseSystemEvent(*server, *event);
            return;
        }
    }
    // Events of an "IO" device pass -1 instead of their id to the panels, the owner's callback and
    // the history alike.
    const int deviceId = event->getDeviceType() == "IO" ? -1 : event->getDeviceId();
    const uint64_t serverId = server->ServerId();
    if (playbackPanel_) {
        playbackPanel_->setDeviceId(serverId, deviceId);
        playbackPanel_->currentEvent = event;
    }
    if (livePanel_) {
        livePanel_->setDeviceId(serverId, deviceId);
        livePanel_->currentEvent = event;
    }
    if (eventDeviceSelected) {
        eventDeviceSelected(serverId, deviceId);
    }
    if (showEventTime) {
        showEventTime(kova::TDateTime(event->timestamp), eventImageId(event->getValue()));
    }
    if (eventPanelsChanged) {
        eventPanelsChanged();
    }
    // Its picture is taken when the panels show its moment: what they show now is still the event before.
    historyAwaited_ = event;
    historyAwaitedServer_ = serverId;
    historyAwaitedDevice_ = deviceId;
    // Each selection gets a full wait of its own: 50 steps of 200 ms are 10 seconds.
    historyAwaitedSteps_ = 0;
    updateEventHistory();
}

// Recognises events by the same literal texts as onEventSelected, so a change to one must be made
// in both. An empty result means no question is asked.
std::string TCtrlEventList::closeQuestionText(const std::string& serverDescription, const SignalViewer& event) const
{
    const std::string value = event.getValue();
    const auto part = [](const char* text) { return eventListTr(text).toStdString(); };
    if (event.text == "VexorNotClosedGracefully") {
        return part("Vexor was not closed gracefully") + " \n\n" + part("Server name") + ": \t" + serverDescription +
               " \n" + part("Date and time") + ": \t" + value + " \n\n" + part("Do you wish to close this event?") +
               " ";
    }
    if (event.text == "Storage" && value == "NoRecording") {
        // Hours since the event itself: the value names no time.
        const double days = std::fabs((nowUtc ? nowUtc() : kova::TDateTime::nowUtc().value()) - event.timestamp);
        // Timestamps are day counts, and the fraction of an hour is cut off: 1.5 days give 36
        // hours, 0.0625 days (1.5 hours) give 1. The absolute value keeps the count positive when
        // the event's time lies ahead of this clock.
        const long long hours = static_cast<long long>(days * 24.0);
        return part("Server has not recorded") + " \n\n" + part("Server name") + ": \t" + serverDescription + " \n" +
               part("No recording") + ": \t" + std::to_string(hours) + " " + part("hours") + " \n\n" +
               part("Do you wish to close this event?") + " ";
    }
    if (event.text == "Storage" && value == "Storage path does not exist!") {
        return part("Storage path does not exist!") + "\n\n" +
               part("The server is unable to record any data and requires immediate maintenance!") + "\n\n" +
               part("Server name") + ": " + serverDescription + "\n\n" + part("Do you wish to close this event?");
    }
    return std::string();
}

// exec runs a nested event loop, so timers and incoming events go on while the question is open.
// The event must outlive it: onEventSelected holds a handle for the whole call, even if the lists
// drop the event meanwhile.
void TCtrlEventList::askCloseSystemEvent(vms_common::kova_core_client::TKovaServer& server, const SignalViewer& event)
{
    const std::string text = closeQuestionText(server.GetDescription(), event);
    if (text.empty()) {
        return;
    }
    // Affects only the icon of the box, not what an answer does.
    const bool critical = event.text == "Storage" && event.getValue() == "Storage path does not exist!";
    QCustomMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Warning, QString(),
                          QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, nullptr,
                          Qt::FramelessWindowHint);
    // The server's description is outside text: shown as it is, never as rich text.
    box.messageBox()->setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    // The server found now: it may have gone while the question was open.
    vms_common::kova_core_client::TKovaServer* target = findServer ? findServer(event.getServerId()) : nullptr;
    if (!target) {
        return;
    }
    // Copies just the TSignal part; the viewer's own fields stay behind and the shared event is
    // left unchanged.
    TSignal copy(event);
    target->Commands().SendSignal(copy);
}
