/*
 * Takes server signals, delivered on several threads, into a bounded list ordered by time, and
 * ties that list to the tab's view, video panel and layout callbacks. A signal is tested on its
 * own, copied into a pooled record and given its names and texts in prepareResult; only then does
 * addSignal take the results' write lock. The UI thread steers the delivering threads through
 * atomics: the two server list pointers, the milliseconds flag and the searched span. The span
 * must be set before results arrive, since signals outside it are dropped and the initial one
 * holds no time.
 */
#include "client/search/search_tab.h"

#include "client/search/search_basic_view.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/video/video_widget.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// One block cache serves the whole tab: addSignal and nameUnnamedResults both build their records'
// allocators from it.
CtrlSearchBasic::CtrlSearchBasic() : blocks_(std::make_shared<ryx::SharedBlockCache>())
{
}

CtrlSearchBasic::~CtrlSearchBasic() = default;

void CtrlSearchBasic::clear()
{
    clearResults();
}

void CtrlSearchBasic::deactivate()
{
    stopVideo();
}

void CtrlSearchBasic::detach()
{
    stopVideo();
    // With an empty sender send() returns false instead of calling into a layout that may be gone.
    setRequestSender(RequestSender());
}

void CtrlSearchBasic::loadOptions()
{
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    // Atomic because prepareResult reads it on the delivering threads. Records already listed keep
    // the flag they were prepared with.
    milliseconds_ = ClientEnvironment::instance().options.getBool(ClientOption::EventTimeInMilliSeconds);
}

kova::TDateTime CtrlSearchBasic::startDateTime()
{
    return view()->startDateTime();
}

kova::TDateTime CtrlSearchBasic::endDateTime()
{
    return view()->endDateTime();
}

void CtrlSearchBasic::setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    view()->setDateTimeRange(start, end);
}

void CtrlSearchBasic::setServers(const std::vector<Server*>& servers)
{
    view()->setServers(servers);
}

void CtrlSearchBasic::setServerList(ServerList* servers)
{
    // Stored before the refresh, because deviceList() reads it there. From here on namingServers
    // also prefers this list to the one of setServerNames.
    serverList_ = servers;
    refreshDevices();
}

void CtrlSearchBasic::setServerNames(ServerList* servers)
{
    serverNames_ = servers;
}

CtrlSearchBasic::ServerList* CtrlSearchBasic::namingServers() const
{
    // Loaded once into a local, so the pointer tested is the pointer returned even if the UI
    // thread stores another in between.
    ServerList* servers = serverList_.load();
    return servers != nullptr ? servers : serverNames_.load();
}

void CtrlSearchBasic::clearResults()
{
    kova::TWriteLocker writer(results_.rwLock);
    results_.value.clear();
    // Lets noteLimit log again for the next search. The peak count and the searched span stay as
    // they are, so signals of the old span are still taken until a new span is set.
    limitLogged_ = false;
}

CtrlSearchBasic::DeviceList* CtrlSearchBasic::deviceList()
{
    ServerList* servers = serverList_.load();
    return servers != nullptr ? servers->MergedDevices() : nullptr;
}

TfoViewerPanel* CtrlSearchBasic::panel()
{
    return view()->panel();
}

void CtrlSearchBasic::refreshPanel()
{
    auto* video = dynamic_cast<TfoViewerPanelVideo*>(panel());
    // A hidden video is left alone; without the visibility test the closing show() would bring it
    // up.
    if (video == nullptr || video->videoWidget() == nullptr || !video->videoWidget()->isVisible()) {
        return;
    }
    video->videoWidget()->hide();
    video->repaint();
    video->videoWidget()->show();
}

std::string CtrlSearchBasic::name()
{
    return view()->name;
}

bool CtrlSearchBasic::acceptsSignal(const Signal& /*signal*/)
{
    return false;
}

bool CtrlSearchBasic::matchesFilter(const Signal& /*signal*/)
{
    return true;
}

bool CtrlSearchBasic::hasUsableTime(const Signal& signal)
{
    // A NaN compares false with every time, so a search by time could not place it. An infinite
    // time would pass the unbounded span, whose ends are infinite too.
    return std::isfinite(signal.timestamp);
}

void CtrlSearchBasic::noteLimit()
{
    // exchange returns the previous value, so only the first call after clearResults logs.
    if (!limitLogged_.exchange(true)) {
        vms_common::logger::Logger::instance().warningf("%s: more than %zu results, the oldest are not kept",
                                                        name().c_str(), kMaxResults);
    }
}

void CtrlSearchBasic::addSignal(const Signal& signal)
{
    // The tests on the signal alone, and the record with its names and display texts (most of the work),
    // under no lock of the results, so that the delivering threads work in parallel; the write lock is held
    // only for the repeat test and the insertion, one search of the list. A repeat costs a record that goes
    // straight back to the pool.
    if (!acceptsSignal(signal)) {
        return;
    }
    // Tested after acceptsSignal, so the debug line appears only for signals this tab wants.
    if (!hasUsableTime(signal)) {
        vms_common::logger::Logger::instance().debugf("%s: signal '%s' without a usable time dropped", name().c_str(),
                                                      signal.text.c_str());
        return;
    }
    if (!inSearchedSpan(signal.timestamp) || !matchesFilter(signal)) {
        return;
    }
    ResultPool::Pointer taken = pool_.acquire();
    // The deleter takes the pool's link along; the released pointer's own deleter is never called.
    ryx::DefaultPoolDeleter<Signal> deleter = std::move(taken.get_deleter());
    // The shared pointer owns the record from here, and its deleter hands it back to the pool. It
    // is declared before the write lock, so on the early return below the lock is released first
    // and the record after it.
    SearchResult record(taken.release(), std::move(deleter), ryx::SharedBlockAllocator<Signal>(blocks_));
    // The signal's own part only: prepareResult writes the display part over the texts the pooled record
    // kept, so a warm pool takes results in without allocating.
    static_cast<vms_common::kova_core::TSignal&>(*record) = signal;
    // Needs the copied signal, whose server and device ids it looks up. It takes the server list's
    // lock, so it must stay ahead of the results' lock.
    prepareResult(*record);

    kova::TWriteLocker writer(results_.rwLock);
    SearchResultList& list = results_.value;
    // The size test comes first, so oldest() is not read from an empty list. With 100000 results
    // held and the oldest at 45000.5, a signal at 45000.25 stops here; one at 45000.5 goes on and,
    // unless its equal is held, is placed ahead of the oldest and pushes it out.
    if (list.size() >= kMaxResults && signal.timestamp < list.oldest()->timestamp) {
        // Older than everything kept: it would be the one to go.
        noteLimit();
        return;
    }
    if (!list.insertUnlessEqual(signal, std::move(record))) {
        return;
    }
    // The list grew by one at most, so one removal restores the limit. The peak is taken
    // afterwards and never exceeds kMaxResults.
    if (list.size() > kMaxResults) {
        list.removeOldest();
        noteLimit();
    }
    peakResults_ = std::max(peakResults_, list.size());
}

void CtrlSearchBasic::prepareResult(Signal& record)
{
    // Both branches write both names, since a pooled record may still carry those of its last use.
    // The "-" is also the mark by which nameUnnamedResults finds records to name again.
    ServerList* servers = namingServers();
    if (servers != nullptr) {
        kova::TReadLocker reader(*servers->lock);
        record.serverName = servers->GetDescriptionById(record.getServerId());
        record.deviceName = servers->GetDeviceNameById(record.getServerId(), record.getDeviceId());
    } else {
        record.serverName = "-";
        record.deviceName = "-";
    }
    record.timeWithMilliseconds = milliseconds_.load();
    record.displayTextCount = record.updateDisplayTexts();
}

void CtrlSearchBasic::onDeviceChanged()
{
    // Stopped first, so the old camera's video ends even when no device is selected and showDevice
    // returns early.
    stopVideo();
    showDevice(view()->selectedDevice());
}

void CtrlSearchBasic::showSelectedDevice()
{
    showDevice(view()->selectedDevice());
}

void CtrlSearchBasic::setDateTimeRangeCallback(RangeCallback callback)
{
    rangeCallback_ = std::move(callback);
}

void CtrlSearchBasic::setRequestSender(RequestSender sender)
{
    requestSender_ = std::move(sender);
}

void CtrlSearchBasic::setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService)
{
    if (auto* video = dynamic_cast<TfoViewerPanelVideo*>(panel())) {
        video->mediaService = std::move(mediaService);
    }
}

void CtrlSearchBasic::refreshDevices()
{
    view()->setDeviceList(deviceList());
    // The selection is asked for after the view has the new list, since changing the list may
    // change it.
    showDevice(view()->selectedDevice());
}

// Works in three steps so that the two locks are never nested: collect pointers under the shared
// lock, build renamed copies under no lock of the results, then swap them in under the write lock.
bool CtrlSearchBasic::nameUnnamedResults()
{
    std::vector<SearchResult> unnamed;
    {
        kova::TReadLocker reader(results_.rwLock);
        results_.value.forEach([&unnamed](const SearchResult& result) {
            if (result->serverName == "-" || result->deviceName == "-") {
                unnamed.push_back(result);
            }
        });
    }
    // Without a naming list every lookup would only give "-" again.
    if (unnamed.empty() || namingServers() == nullptr) {
        return false;
    }
    // The names are looked up under the server list's lock alone, as addSignal does, never inside the
    // results' lock.
    std::vector<std::pair<SearchResult, SearchResult>> renamed;
    for (const SearchResult& result : unnamed) {
        ResultPool::Pointer taken = pool_.acquire();
        ryx::DefaultPoolDeleter<Signal> deleter = std::move(taken.get_deleter());
        SearchResult record(taken.release(), std::move(deleter), ryx::SharedBlockAllocator<Signal>(blocks_));
        static_cast<vms_common::kova_core::TSignal&>(*record) = *result;
        prepareResult(*record);
        // A record whose lookup still gives the same names is dropped here and returns to the
        // pool.
        if (record->serverName != result->serverName || record->deviceName != result->deviceName) {
            renamed.emplace_back(result, std::move(record));
        }
    }
    if (renamed.empty()) {
        return false;
    }
    bool replaced = false;
    kova::TWriteLocker writer(results_.rwLock);
    for (auto& [held, record] : renamed) {
        // replace stands on the left of the || so that it runs for every pair; the other way round
        // it would be skipped after the first success. It returns false when addSignal pushed the
        // old result out between the two locks.
        replaced = results_.value.replace(held, std::move(record)) || replaced;
    }
    return replaced;
}

void CtrlSearchBasic::connectView()
{
    KovaSearchBasicView* form = view();
    form->onShown = [this] { onViewShown(); };
    form->onHidden = [this] { onViewHidden(); };
    form->onRangeEdited = [this] {
        // Tested at call time, because the view is connected before the layout installs its
        // callback.
        if (rangeCallback_) {
            rangeCallback_(startDateTime(), endDateTime());
        }
    };
    form->onDeviceChanged = [this] { onDeviceChanged(); };
    form->onDeviceShown = [this] { showSelectedDevice(); };
    form->resetDateTimeRange();
}

std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> CtrlSearchBasic::showDevice(Device* device)
{
    auto* video = dynamic_cast<TfoViewerPanelVideo*>(panel());
    if (video == nullptr || device == nullptr) {
        return nullptr;
    }
    video->setDeviceId(device->serverId, device->id->getInteger());
    refreshPanel();
    // Read after setDeviceId, so it is the viewer for the device just set. Without a device the
    // panel keeps what it shows.
    return video->viewer();
}

void CtrlSearchBasic::stopVideo()
{
    if (TfoViewerPanel* shown = panel()) {
        shown->deactivate();
    }
}

void CtrlSearchBasic::onViewShown()
{
    refreshDevices();
}

void CtrlSearchBasic::onViewHidden()
{
}

size_t CtrlSearchBasic::peakResultCount()
{
    kova::TReadLocker reader(results_.rwLock);
    return peakResults_;
}

void CtrlSearchBasic::collectMasterServers()
{
    pendingServers_.clear();
    ServerList* servers = serverList_.load();
    if (servers == nullptr) {
        return;
    }
    kova::TReadLocker reader(*servers->lock);
    for (const Server* server : *servers) {
        if (server != nullptr && server->isMaster.load()) {
            // Ids are kept rather than server pointers, since the list's lock ends with this
            // method.
            pendingServers_.push_back(server->ServerId());
        }
    }
}

void CtrlSearchBasic::setSearchedSpan(const kova::TDateTime& start, const kova::TDateTime& end)
{
    // Ends given as 45001 and 45000 are stored as 45000 to 45001; stored unsorted, they would
    // match no time.
    writeSpan(std::min(start.value(), end.value()), std::max(start.value(), end.value()));
}

void CtrlSearchBasic::setSearchedSpanUnbounded()
{
    writeSpan(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

// Meant for a single writing thread: the count goes from 2 to 3, the ends are stored, and it goes
// to 4. Two writers at once could make it even in the middle of a write. The release stores ensure
// that a reader who sees a new end also sees the odd count before it.
void CtrlSearchBasic::writeSpan(double from, double to)
{
    spanWrites_.fetch_add(1, std::memory_order_acq_rel);
    spanFrom_.store(from, std::memory_order_release);
    spanTo_.store(to, std::memory_order_release);
    spanWrites_.fetch_add(1, std::memory_order_acq_rel);
}

bool CtrlSearchBasic::inSearchedSpan(double time) const
{
    for (;;) {
        const uint32_t before = spanWrites_.load(std::memory_order_acquire);
        const double from = spanFrom_.load(std::memory_order_acquire);
        const double to = spanTo_.load(std::memory_order_acquire);
        // A count of 3 means a write is under way, and 2 followed by 4 means the ends may be
        // mixed; both read again. Before the first search the ends are 1 and 0, which no time
        // satisfies.
        if ((before & 1U) == 0 && spanWrites_.load(std::memory_order_acquire) == before) {
            return time >= from && time <= to;
        }
    }
}

void CtrlSearchBasic::warnNotSent(const char* text)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), QCoreApplication::translate("QObject", text),
                          QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.exec();
}

bool CtrlSearchBasic::send(uint64_t serverId, Packet* packet)
{
    return requestSender_ ? requestSender_(serverId, packet) : false;
}
