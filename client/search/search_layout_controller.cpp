#include "client/search/search_layout_controller.h"

#include "client/search/search_events_tab.h"
#include "client/search/search_form.h"
#include "client/search/search_intercom_tab.h"
#include "client/search/search_motion_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_pos_tab.h"
#include "client/search/search_vca_tab.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QGridLayout>
#include <QLayout>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The function object the main controller runs on the UI thread (object code 112).
constexpr int kSearchUiFunctionCode = 112;
// I/O modules raise their events as this kind of source.
constexpr int kSearchIoSourceKind = 12;

bool searchNameHasPos(const std::string& name)
{
    return name.find("POS") != std::string::npos;
}

}  // namespace

std::string searchResultImageId(const std::string& value)
{
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::string pair = value.substr(start, end - start);
        const size_t separator = pair.find('=');
        if (separator != std::string::npos && pair.compare(0, separator, "imageId") == 0) {
            return pair.substr(separator + 1);
        }
        start = end + 1;
    }
    return std::string();
}

namespace {

// 9999-12-31 as a day count: later moments are no dates the clock and the playback can show.
constexpr double kSearchLastDay = 2958465.0;

// Day 0 (1899-12-30) is also what a text that is no number reads as: no recording is from then.
bool searchUsableDay(double value)
{
    return std::isfinite(value) && value > 0 && value <= kSearchLastDay;
}

}  // namespace

SearchResultPlayback searchResultPlayback(const vms_common::kova_core_client::SignalViewer& record)
{
    SearchResultPlayback playback;
    playback.time = kova::TDateTime(searchUsableDay(record.timestamp) ? record.timestamp : 0.0);
    if (searchNameHasPos(record.text)) {
        std::string stamp;
        double value = 0;
        if (record.getValue("imagetimestamp", stamp) && !stamp.empty() && record.getDouble("imagetimestamp", value) &&
            searchUsableDay(value)) {
            playback.time = kova::TDateTime(value);
        }
    }
    playback.imageId = searchResultImageId(record.getValue());
    record.getValue("eventoverlay", playback.overlay);
    return playback;
}

TCtrlLayoutKovaSearch::TCtrlLayoutKovaSearch(std::array<TCtrlPlayback, 2>& playbacks, int32_t timeoutMs,
                                             LayoutControllerContext context)
    : TCtrlLayout(playbacks, std::move(context)), form_(new TfoKovaSearch),
      alive_(std::make_shared<TCtrlLayoutKovaSearch*>(this))
{
    ioEventTypes_ = eventTypesForSourceKind(kSearchIoSourceKind);
    timer_.setInterval(timeoutMs);
    std::weak_ptr<TCtrlLayoutKovaSearch*> alive = alive_;
    timer_.setHandler([alive] {
        // The timer thread only posts: everything the time-out changes lives on the UI thread.
        auto work = std::make_shared<std::function<void()>>([alive] {
            if (const std::shared_ptr<TCtrlLayoutKovaSearch*> controller = alive.lock()) {
                (*controller)->timedOut();
            }
        });
        postObject(kSearchUiFunctionCode, work);
    });
}

TCtrlLayoutKovaSearch::~TCtrlLayoutKovaSearch()
{
    alive_.reset();
    timer_.setEnabled(false);
    // The table's rows hold result records of the tabs: they go back before the tabs and their pools go.
    if (form_ != nullptr) {
        form_->clearResultDisplay();
        form_->onSearch = nullptr;
        form_->onClear = nullptr;
        form_->onCurrentTab = nullptr;
        form_->onResultSelected = nullptr;
        form_->onResultActivated = nullptr;
    }
    for (CtrlSearchBasic* each : tabs_) {
        delete each;
    }
    tabs_.clear();
    layout_.callbacks().onBeforePlaced = nullptr;
    layout_.callbacks().onShown = nullptr;
    layout_.callbacks().onHidden = nullptr;
    // Before init the form belongs to no widget.
    if (form_ != nullptr && form_->parent() == nullptr) {
        delete form_.data();
    }
    form_ = nullptr;
}

void TCtrlLayoutKovaSearch::init()
{
    if (initialised_) {
        return;
    }
    initialised_ = true;
    layout_.version = 2;
    layout_.hasTargetMode = true;
    layout_.panelsLoaded = true;
    layout_.reloadOnShow = false;
    layout_.unloadWhenHidden = false;
    layout_.sectionName = kLayoutName;
    const QByteArray tag = QByteArray::fromBase64(QByteArray::fromStdString(layoutNameTag(kLayoutName)));
    if (tag.size() == static_cast<int>(layout_.tag.size())) {
        TLayout::Tag bytes{};
        std::copy(tag.begin(), tag.end(), bytes.begin());
        layout_.tag = bytes;
    }
    initLayoutCallbacks();
    // Known here too: a result shown full screen returns to it.
    addExternalLayout(&layout_);
    if (hooks().onLayoutCreated) {
        hooks().onLayoutCreated(&layout_);
    }
    layout_.setContentWidget(form_);
}

void TCtrlLayoutKovaSearch::makeForm()
{
    if (!initialised_ || detached_ || !tabs_.empty()) {
        return;
    }
    tabs_ = {new CtrlSearchMotion, new CtrlSearchPlavik,   new CtrlSearchEvents,
             new CtrlSearchPOS,    new CtrlSearchIntercom, new CtrlSearchVca};
    for (CtrlSearchBasic* each : tabs_) {
        form_->addTab(each->view());
        each->setServerNames(hooks().servers);
    }
    for (const char* name : {kSearchViewMotion, kSearchViewVca, kSearchViewPlavik}) {
        wireTab(findTab(name), true);
    }
    for (const char* name : {kSearchViewEvents, kSearchViewPos, kSearchViewIntercom}) {
        wireTab(findTab(name), false);
    }

    livePanel_ = new TfoViewerPanelLive(nullptr, hooks().mediaService);
    livePanel_->selectOnChildClick = false;
    layout_.setFormProperties(livePanel_, TLayout::DisplayType(1));
    layout_.addPanel(livePanel_);
    form_->livePanelArea()->layout()->addWidget(livePanel_);

    eventPanel_ = new TfoViewerPanelEventFound(nullptr, hooks().mediaService);
    eventPanel_->selectOnChildClick = false;
    layout_.setFormProperties(eventPanel_, TLayout::DisplayType(17));
    layout_.addPanel(eventPanel_);
    form_->eventPanelArea()->layout()->addWidget(eventPanel_);

    setViewCallbacks();
    rememberCurrentTabName();
    // The span the operator most likely wants is the one just before the search opened.
    const double now = nowUtc ? nowUtc() : kova::TDateTime::nowUtc().value();
    setDateTimeRange(kova::TDateTime(now - 10.0 / (24.0 * 60.0)), kova::TDateTime(now));
    if (refreshWanted_) {
        refreshWanted_ = false;
        refreshDevices();
    }
    // From here on the delivering threads hand their signals to the tabs, which are complete.
    std::lock_guard<std::mutex> guard(handOverMutex_);
    formMade_ = true;
}

void TCtrlLayoutKovaSearch::wireTab(CtrlSearchBasic* tab, bool withVideo)
{
    if (tab == nullptr) {
        return;
    }
    tab->setRequestSender(
        [this](uint64_t serverId, vms_common::network::TNVPacket* packet) { return sendRequest(serverId, packet); });
    tab->setDateTimeRangeCallback(
        [this](const kova::TDateTime& start, const kova::TDateTime& end) { setDateTimeRange(start, end); });
    tab->loadOptions();
    if (!withVideo) {
        return;
    }
    tab->setMediaService(hooks().mediaService);
    // The preview stays in its form: the layout only knows it (edit mode, privacy flag, its list of panels).
    // The VCA tab's preview is the form's own, not the editor's, which the editor's dialog owns and deletes.
    if (TfoViewerPanel* preview = tab->panel()) {
        QWidget* parent = preview->parentWidget();
        layout_.setFormProperties(preview, TLayout::DisplayType(1));
        layout_.addPanel(preview);
        if (parent != nullptr && parent->layout() != nullptr) {
            parent->layout()->addWidget(preview);
        }
    }
}

void TCtrlLayoutKovaSearch::setViewCallbacks()
{
    form_->onSearch = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::search", [this] { search(); });
    };
    form_->onClear = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::clearSearch", [this] { clearSearch(); });
    };
    form_->onCurrentTab = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::showCurrentResults", [this] { showCurrentResults(); });
    };
    form_->onResultSelected = [this](const QModelIndex& index) {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::selectResult", [&] { selectResult(index, false); });
    };
    form_->onResultActivated = [this](const QModelIndex& index) {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::selectResult", [&] { selectResult(index, true); });
    };
}

void TCtrlLayoutKovaSearch::initLayoutCallbacks()
{
    layout_.callbacks().onShown = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::onLayoutShown", [this] { onLayoutShown(); });
    };
    layout_.callbacks().onHidden = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::onLayoutHidden", [this] { onLayoutHidden(); });
    };
    layout_.callbacks().onTargetAction = [this](TLayout::TargetActionInfo& info) { handleTargetAction(info); };
    // The tabs are in the form before the monitor's screen lays it out (its splitter takes their sizes then).
    layout_.callbacks().onBeforePlaced = [this] {
        vms_common::logger::guardedCall("TCtrlLayoutKovaSearch::makeForm", [this] { makeForm(); });
    };
}

void TCtrlLayoutKovaSearch::setServer(vms_common::kova_core_client::TKovaServerList* list)
{
    keepServerList(list);
    for (CtrlSearchBasic* each : tabs_) {
        each->setServerNames(list);
    }
}

void TCtrlLayoutKovaSearch::setServerObjects(const ServerObjects& objects)
{
    serverObjects_ = objects;
    hasServerObjects_ = true;
}

// ---- Tabs

CtrlSearchBasic* TCtrlLayoutKovaSearch::findTab(const std::string& name) const
{
    for (CtrlSearchBasic* each : tabs_) {
        if (each != nullptr && each->view() != nullptr && each->name() == name) {
            return each;
        }
    }
    return nullptr;
}

TfoKovaSearch* TCtrlLayoutKovaSearch::form() const
{
    return form_;
}

CtrlSearchBasic* TCtrlLayoutKovaSearch::currentTab() const
{
    return form_ != nullptr ? findTab(form_->currentTabName()) : nullptr;
}

CtrlSearchBasic* TCtrlLayoutKovaSearch::tab(TabIndex index) const
{
    const auto at = static_cast<size_t>(index);
    return at < tabs_.size() ? tabs_[at] : nullptr;
}

void TCtrlLayoutKovaSearch::rememberCurrentTabName()
{
    const std::string name = form_ != nullptr ? form_->currentTabName() : std::string();
    std::lock_guard<std::mutex> guard(tabNameMutex_);
    currentTabName_ = name;
}

void TCtrlLayoutKovaSearch::setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    for (CtrlSearchBasic* each : tabs_) {
        each->setDateTimeRange(start, end);
    }
}

void TCtrlLayoutKovaSearch::refreshDevices()
{
    if (tabs_.empty()) {
        refreshWanted_ = true;
        return;
    }
    for (CtrlSearchBasic* each : tabs_) {
        each->refreshDevices();
        if (each->nameUnnamedResults() && each == shownResults_) {
            showResults(each);
        }
    }
}

void TCtrlLayoutKovaSearch::showResults(CtrlSearchBasic* tab)
{
    tab->nameUnnamedResults();
    kova::TReadLocker reader(tab->results()->rwLock);
    form_->setResults(&tab->results()->value);
    shownResults_ = tab;
}

void TCtrlLayoutKovaSearch::clearResultDisplay()
{
    shownResults_ = nullptr;
    form_->clearResultDisplay();
}

bool TCtrlLayoutKovaSearch::sendRequest(uint64_t serverId, vms_common::network::TNVPacket* packet)
{
    return requestSender ? requestSender(serverId, packet) : false;
}

void TCtrlLayoutKovaSearch::setTimeOut(bool on)
{
    timer_.setEnabled(on);
}

// ---- Searching

void TCtrlLayoutKovaSearch::search()
{
    clearResultDisplay();
    CtrlSearchBasic* current = currentTab();
    if (current == nullptr) {
        // Nothing can run: the spinner the form started stops again.
        form_->stopRunning();
        return;
    }
    current->clear();
    const bool sent = current->buildAndSendSearch();
    setTimeOut(sent);
    if (!sent) {
        form_->stopRunning();
    }
    form_->setSearchEnabled(!sent);
}

void TCtrlLayoutKovaSearch::clearSearch()
{
    clearResultDisplay();
    if (CtrlSearchBasic* current = currentTab()) {
        current->clearResults();
    }
}

void TCtrlLayoutKovaSearch::handleSearchStatus(uint64_t serverId, int32_t status)
{
    setTimeOut(false);
    CtrlSearchBasic* current = currentTab();
    if (current == nullptr) {
        return;
    }
    if (status == 1) {
        std::vector<uint64_t>& pending = current->pendingServers();
        const bool wasEmpty = pending.empty();
        pending.erase(std::remove(pending.begin(), pending.end(), serverId), pending.end());
        if (wasEmpty || pending.empty()) {
            showResults(current);
            form_->stopRunning();
        } else {
            // Others still search: a server that goes silent now (its link lost) must not keep the spinner
            // running and Search disabled for good.
            setTimeOut(true);
        }
    } else if (status == 0) {
        setTimeOut(true);
    }
}

void TCtrlLayoutKovaSearch::handleSignal(const Signal& signal)
{
    {
        // Without tabs nobody has searched: the signal is nobody's result.
        std::lock_guard<std::mutex> guard(handOverMutex_);
        if (!formMade_) {
            return;
        }
    }
    deliverSignal(signal);
}

void TCtrlLayoutKovaSearch::deliverSignal(const Signal& signal)
{
    std::string current;
    {
        std::lock_guard<std::mutex> guard(tabNameMutex_);
        current = currentTabName_;
    }
    CtrlSearchBasic* vca = tab(kVcaTab);
    if (current == kSearchViewVca) {
        if (vca != nullptr) {
            vca->addSignal(signal);
        }
        return;
    }
    for (CtrlSearchBasic* each : tabs_) {
        if (each != vca) {
            each->addSignal(signal);
        }
    }
}

void TCtrlLayoutKovaSearch::timedOut()
{
    if (form_ != nullptr) {
        form_->stopRunning();
    }
    setTimeOut(false);
}

bool TCtrlLayoutKovaSearch::handleVcaReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply)
{
    auto* vca = dynamic_cast<CtrlSearchVca*>(tab(kVcaTab));
    return vca != nullptr ? vca->handleReply(serverId, reply) : false;
}

void TCtrlLayoutKovaSearch::detach()
{
    detached_ = true;
    if (form_ != nullptr) {
        form_->onSearch = nullptr;
        form_->onClear = nullptr;
        form_->onCurrentTab = nullptr;
    }
    for (CtrlSearchBasic* each : tabs_) {
        each->detach();
    }
}

void TCtrlLayoutKovaSearch::clearAll()
{
    for (CtrlSearchBasic* each : tabs_) {
        each->clear();
    }
    form_->clearResults();
    clearResultDisplay();
}

// ---- Showing results

void TCtrlLayoutKovaSearch::showCurrentResults()
{
    rememberCurrentTabName();
    CtrlSearchBasic* current = currentTab();
    if (current == nullptr) {
        return;
    }
    showResults(current);
    current->refreshPanel();
    applyPrivacyFlag(current->panel());
}

void TCtrlLayoutKovaSearch::applyPrivacyFlag(TfoViewerPanel* panel)
{
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video == nullptr) {
        return;
    }
    const bool lift = hooks().settings != nullptr && hooks().settings->liftPrivacyMask;
    video->setViewerFlag(kPrivacyMaskFlag, !lift);
}

void TCtrlLayoutKovaSearch::applyPanelFlags()
{
    applyPrivacyFlag(livePanel_);
    applyPrivacyFlag(eventPanel_);
    for (TabIndex index : {kMotionTab, kVcaTab, kPlavikTab}) {
        if (CtrlSearchBasic* each = tab(index)) {
            applyPrivacyFlag(each->panel());
        }
    }
}

void TCtrlLayoutKovaSearch::selectResult(const QModelIndex& index, bool activate)
{
    const SearchResult record = form_->currentResult();
    const bool ioEvent = record && std::any_of(ioEventTypes_.begin(), ioEventTypes_.end(),
                                               [&](const EventTypeInfo& type) { return type.name == record->text; });
    if (!record || ioEvent) {
        livePanel_->deactivate();
        eventPanel_->deactivate();
        if (record) {
            if (TCtrlPlayback* playback = playbackButtons().getPlayback(0)) {
                playback->setPlaybackDateTime(kova::TDateTime(record->timestamp), std::string());
            }
        }
        return;
    }
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
        return;
    }
    const uint64_t serverId = record->getServerId();
    const int32_t deviceId = record->getDeviceId();
    if (hooks().servers == nullptr) {
        return;
    }
    {
        kova::TReadLocker reader(*hooks().servers->lock);
        if (hooks().servers->FindById(serverId) == nullptr) {
            return;
        }
    }
    selectedRow_ = index.row();
    const SearchResultPlayback chosen = searchResultPlayback(*record);
    const kova::TDateTime time = chosen.time;
    if (activate) {
        PanelDisplaySettings display;
        display.displayType = 2;
        display.deviceId = deviceId;
        display.serverId = serverId;
        display.playbackTime = time;
        display.extraValue = 1;
        showFullScreen(display);
    }
    if (currentTab() == tab(kVcaTab) && onVcaOverlay) {
        onVcaOverlay(serverId, deviceId, time, chosen.overlay);
    }
    livePanel_->setDeviceId(serverId, deviceId);
    eventPanel_->setDeviceId(serverId, deviceId);
    if (TCtrlPlayback* playback = playbackButtons().getPlayback(0)) {
        playback->setPlaybackDateTime(time, chosen.imageId);
        // The event panel shows a still picture: positioning moves the group's playback viewers only, so its
        // picture at that moment, with the image id, is asked for on its own.
        playback->gotoDateTime(time, chosen.imageId);
    }
}

ILayoutMonitorView* TCtrlLayoutKovaSearch::findSlot() const
{
    for (ILayoutMonitorView* monitor : hooks().monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr && monitor->layout()->sectionName == kLayoutName) {
            return monitor;
        }
    }
    // Shown full screen: the layout is behind the monitor's full-screen layout.
    return slot_;
}

void TCtrlLayoutKovaSearch::showFullScreen(const PanelDisplaySettings& display)
{
    ILayoutMonitorView* monitor = slot_ != nullptr ? slot_ : findSlot();
    if (monitor == nullptr || monitor->fullScreenLayout() == nullptr) {
        return;
    }
    CtrlSearchBasic* current = currentTab();
    const bool returning = targetPanels().showsFullScreen(monitor);
    if (!returning && current != nullptr) {
        savedStart_ = current->startDateTime();
        savedEnd_ = current->endDateTime();
    }
    savedTabIndex_ = form_->currentIndex();
    toggleFullScreen(display, monitor);
    if (returning) {
        if (current != nullptr) {
            current->setDateTimeRange(savedStart_, savedEnd_);
        }
        form_->setCurrentIndex(savedTabIndex_);
        form_->selectRow(selectedRow_);
    }
    targetPanels().showControlsTab(display.displayType, display.playbackIndex);
    if (display.playbackTime.value() != 0) {
        if (TCtrlPlayback* playback = playbackButtons().getPlayback(display.playbackIndex)) {
            playback->setPlaybackDateTime(display.playbackTime, std::string());
        }
    }
}

void TCtrlLayoutKovaSearch::handleTargetAction(TLayout::TargetActionInfo& info)
{
    PanelDisplaySettings display;
    display.displayType = info.streamDisplayType;
    display.deviceId = info.deviceId;
    display.serverId = info.serverId;
    display.panelId = info.panelId;
    if (display.displayType == 17) {
        if (const SearchResult record = form_->currentResult()) {
            display.playbackTime = kova::TDateTime(record->timestamp);
        }
        display.displayType = 2;
    }
    display.playbackIndex = 0;
    showFullScreen(display);
}

// ---- Shown and hidden

void TCtrlLayoutKovaSearch::onLayoutShown()
{
    makeForm();
    if (active_) {
        return;
    }
    active_ = true;
    applyPanelFlags();
    slot_ = findSlot();
    for (CtrlSearchBasic* each : tabs_) {
        if (hooks().servers != nullptr) {
            each->setServerList(hooks().servers);
        }
        if (hasServerObjects_) {
            each->setServers(serverObjects_);
        }
    }
    form_->setCurrentIndex(-1);
    form_->show();
}

void TCtrlLayoutKovaSearch::onLayoutHidden()
{
    for (CtrlSearchBasic* each : tabs_) {
        each->deactivate();
    }
    // Panels exist once the tabs are made.
    if (livePanel_ != nullptr) {
        livePanel_->deactivate();
    }
    if (eventPanel_ != nullptr) {
        eventPanel_->deactivate();
    }
    active_ = false;
}
