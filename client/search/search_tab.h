// A tab of the search layout: ICtrlSearchTab is what the layout controller sees, CtrlSearchBasic the work
// every tab shares. A tab keeps the results that recording servers send back (server signals, newest first,
// without duplicates) in pooled records, fills its view's device list, shows the chosen camera in the view's
// panel, reads and writes the view's time range, and holds the request sender and the range callback the
// layout installs. Each tab supplies its view, its request (buildAndSendSearch) and its signal test.
//
//   auto* tab = new CtrlSearchEvents;                  // the constructor ends with connectView()
//   tab->setRequestSender([&](uint64_t server, TNVPacket* packet) { return route(server, packet); });
//   tab->setServerList(&servers);
//   tab->clear();
//   bool sent = tab->buildAndSendSearch();
//   ...on a server's message thread:
//   tab->addSignal(signal);
//   ...on the UI thread:
//   kova::TReadLocker reader(tab->results()->rwLock);
//   form.setResults(&tab->results()->value);
//
// Threads: addSignal runs on the threads that deliver the servers' messages, several at once; everything else
// on the UI thread. acceptsSignal, matchesFilter and prepareResult run there under no lock of the results, so
// they must be safe to call from several threads (they read the signal, the state the UI thread set before
// the search, and the server list under its shared lock); the repeat test and the insertion run under the
// results' write lock. Readers take the results' lock shared while they copy the pointers. A result record goes
// back to the pool when the tab's list and every copy (the results table's) have let it go; one that
// outlives its tab's pool is deleted.
//
// Servers deliver their live events to every tab as well as the results of a search: a tab takes only the
// signals of the span its last search asked for (setSearchedSpan, as each tab sends its request), none
// before its first search, so a live event of the time since is never listed as a result.
//
// A tab keeps at most kMaxResults; beyond that the oldest goes and one line per search is logged.
#pragma once

#include "client/search/search_result_list.h"
#include "common/base/guarded/guarded_object.h"
#include "common/base/pools/object_pool.h"
#include "common/base/pools/shared_block_allocator.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/system/datetime/date_time.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KovaSearchBasicView;
class TfoViewerPanel;

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class IMediaService;
class TDeviceSettingsList;
class TDeviceViewer;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

using SearchResults = ProtectedSharedObject<SearchResultList>;

class ICtrlSearchTab {
public:
    using Signal = vms_common::kova_core_client::SignalViewer;
    using Server = vms_common::kova_core_client::TKovaServer;
    using ServerList = vms_common::kova_core_client::TKovaServerList;
    using DeviceList = vms_common::kova_core_client::TDeviceSettingsList;
    using Device = vms_common::kova_core::TDeviceSettings;
    using Packet = vms_common::network::TNVPacket;
    // Sends a request to one server (0: every server); whether it was sent.
    using RequestSender = std::function<bool(uint64_t serverId, Packet* packet)>;
    using RangeCallback = std::function<void(const kova::TDateTime& start, const kova::TDateTime& end)>;

    virtual ~ICtrlSearchTab() = default;

    virtual void clear() = 0;
    virtual void deactivate() = 0;
    virtual void detach() = 0;
    virtual void loadOptions() = 0;
    // Builds the tab's request from its view, notes the servers it waits for and sends it; true when
    // replies are awaited, false when nothing was sent.
    virtual bool buildAndSendSearch() = 0;
    virtual kova::TDateTime startDateTime() = 0;
    virtual kova::TDateTime endDateTime() = 0;
    virtual void setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end) = 0;
    virtual void setServers(const std::vector<Server*>& servers) = 0;
    virtual void setServerList(ServerList* servers) = 0;
    virtual void clearResults() = 0;
    virtual SearchResults* results() = 0;
    virtual DeviceList* deviceList() = 0;
    virtual TfoViewerPanel* panel() = 0;
    virtual int typeMask() = 0;
    virtual void refreshPanel() = 0;
    virtual std::string name() = 0;
    virtual KovaSearchBasicView* view() = 0;
    virtual bool acceptsSignal(const Signal& signal) = 0;
    virtual bool matchesFilter(const Signal& signal) = 0;
    virtual void addSignal(const Signal& signal) = 0;
    virtual void prepareResult(Signal& record) = 0;
    virtual void onDeviceChanged() = 0;
    virtual void showSelectedDevice() = 0;
    virtual void setDateTimeRangeCallback(RangeCallback callback) = 0;
    virtual void setRequestSender(RequestSender sender) = 0;
    virtual void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService) = 0;
    virtual void refreshDevices() = 0;
    virtual void connectView() = 0;
    virtual std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> showDevice(Device* device) = 0;
    virtual void stopVideo() = 0;
    virtual void onViewShown() = 0;
    virtual void onViewHidden() = 0;
};

class CtrlSearchBasic : public ICtrlSearchTab {
public:
    static constexpr size_t kMaxResults = 100000;

    // A returned result is not cleared: the next one taken is written over whole (addSignal), reusing the
    // parameter map's nodes and the texts' buffers.
    using ResultPool = ryx::Pool<Signal, ryx::DefaultInitPolicy<Signal>, ryx::DefaultPoolDeleter<Signal>,
                                 ryx::NoOpResetPolicy<Signal>, ryx::MutexLockPolicy>;

    CtrlSearchBasic();
    ~CtrlSearchBasic() override;
    CtrlSearchBasic(const CtrlSearchBasic&) = delete;
    CtrlSearchBasic& operator=(const CtrlSearchBasic&) = delete;

    void clear() override;
    void deactivate() override;
    // Stops the video and drops the request sender.
    void detach() override;
    // Option 13, "EventTimeInMilliSeconds", into the results' time texts.
    void loadOptions() override;
    kova::TDateTime startDateTime() override;
    kova::TDateTime endDateTime() override;
    void setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end) override;
    void setServers(const std::vector<Server*>& servers) override;
    // Stores the list (not owned), then refreshDevices.
    void setServerList(ServerList* servers) override;
    // The list (not owned) the results take their server's and device's names from until setServerList gives
    // the tab its list: signals come in from the login on, before the layout was first shown.
    void setServerNames(ServerList* servers);
    void clearResults() override;
    SearchResults* results() override { return &results_; }
    // The server list's merged device list; null without a server list.
    DeviceList* deviceList() override;
    TfoViewerPanel* panel() override;
    int typeMask() override { return 63; }
    // Hides and shows the panel's video again, so it repaints.
    void refreshPanel() override;
    std::string name() override;
    // False: every tab says which signals it takes.
    bool acceptsSignal(const Signal& signal) override;
    bool matchesFilter(const Signal& signal) override;
    // On a delivering thread: see the class comment.
    void addSignal(const Signal& signal) override;
    // Server and device names ("-" when the server is unknown), the milliseconds flag, the display texts.
    void prepareResult(Signal& record) override;
    void onDeviceChanged() override;
    void showSelectedDevice() override;
    void setDateTimeRangeCallback(RangeCallback callback) override;
    void setRequestSender(RequestSender sender) override;
    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService) override;
    void refreshDevices() override;
    // Results that took "-" for their server and camera (their signal came before the server was in the
    // list) are named again from the list; true when one of them now has a name. The view reads a listed
    // record without the results' lock, so a record is never changed: a renamed result is a new record in
    // the old one's place. UI thread.
    bool nameUnnamedResults();
    // The view's callbacks, then the range of the last ten minutes.
    void connectView() override;
    // Shows the device in the panel; the panel's viewer (may be empty).
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> showDevice(Device* device) override;
    void stopVideo() override;
    void onViewShown() override;
    void onViewHidden() override;

    // The ids of the servers whose search still runs.
    std::vector<uint64_t>& pendingServers() { return pendingServers_; }
    // Empties the pending list, then adds every master server of the server list, in list order.
    void collectMasterServers();

    // The span the tab's search asks for (the two ends in either order), which its results lie in: from
    // now on the tab takes the signals of that span only. UI thread.
    void setSearchedSpan(const kova::TDateTime& start, const kova::TDateTime& end);
    // A search over every time: every signal the tab accepts is one of its results.
    void setSearchedSpanUnbounded();
    // Whether a signal of that time lies in the span of the last search; false before the first one.
    bool inSearchedSpan(double time) const;

    // Result records this tab's pool has made; it makes one only when none is free.
    size_t createdRecordCount() { return pool_.createdCount(); }
    // Result records waiting in the pool.
    size_t freeRecordCount() { return pool_.freeCount(); }
    // The most results the tab has held at once.
    size_t peakResultCount();

protected:
    // Calls the request sender; false without one.
    bool send(uint64_t serverId, Packet* packet);
    // Tells the operator why a search was not sent: a framed warning box with one OK button, the text
    // translated in the context "QObject". Runs modally.
    static void warnNotSent(const char* text);
    ServerList* serverList() const { return serverList_.load(); }
    // The list a result's names come from: the tab's own, else the one of setServerNames; null without either.
    ServerList* namingServers() const;
    bool timeWithMilliseconds() const { return milliseconds_.load(); }
    // Whether the signal's time can be placed in time order (a finite day count).
    static bool hasUsableTime(const Signal& signal);
    // Logs once per search that results were let go.
    void noteLimit();

private:
    std::atomic<ServerList*> serverList_{nullptr};  // Not owned; set on the UI thread, read on delivering threads.
    std::atomic<ServerList*> serverNames_{nullptr};  // Not owned; as serverList_.
    std::atomic<bool> milliseconds_{false};
    std::vector<uint64_t> pendingServers_;
    RangeCallback rangeCallback_;
    RequestSender requestSender_;
    ResultPool pool_;
    // The control blocks of the shared result pointers, reused as the records are.
    std::shared_ptr<ryx::SharedBlockCache> blocks_;
    SearchResults results_;
    // The span of the last search (days, both ends included); empty before the first one. Written on the
    // UI thread, read by every delivering thread: an odd count marks a write under way, and a reader that
    // saw one, or saw the count change, reads again (writes are rare, a read is a few loads).
    void writeSpan(double from, double to);
    std::atomic<uint32_t> spanWrites_{0};
    std::atomic<double> spanFrom_{1};
    std::atomic<double> spanTo_{0};
    // Whether this search has logged that it passed kMaxResults.
    std::atomic<bool> limitLogged_{false};
    size_t peakResults_ = 0;  // Guarded by results_.rwLock.
};
