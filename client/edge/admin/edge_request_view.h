// The edge request screen: the requests to copy recordings from the cameras' own storage, listed from the
// REST collection "edge-requests" and reloaded 3 s after each answer while the layout is shown. The operator
// filters them by location, device name, type and status, and syncs, aborts or removes one request (the
// action column) or all filtered ones (the three buttons). The screen never changes a status itself: it
// sends the command and shows what the next reload brings.
//
//   auto view = std::make_unique<edge_recording::EdgeRequestView>(nullptr);
//   view->setDeviceNameLookup(names);        // before the first showing
//   view->init();                            // each time the layout is shown
//   view->deactivate();                      // each time it is hidden
//
// Every request runs on the repository's worker thread; answers come back on the UI thread. UI thread only.
#pragma once

#include "client/edge/admin/edge_request_service.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class EdgeRequestActionDelegate;
class Ui_EdgeRequestView;

namespace vms_common::data_dict::resources {
class EdgeRequest;
}

namespace edge_recording {

class EdgeRequestView : public QWidget, public ::EdgeRequestView {
    Q_OBJECT
public:
    using DeviceNames = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;
    // Device name and location by (server id, device id), built once per reload from the lookup list.
    struct DeviceKeyHash {
        size_t operator()(const std::pair<uint64_t, int64_t>& key) const
        {
            return std::hash<uint64_t>()(key.first) ^ (std::hash<int64_t>()(key.second) * 0x9E3779B97F4A7C15ULL);
        }
    };
    using DeviceLookup =
        std::unordered_map<std::pair<uint64_t, int64_t>, std::pair<std::string, std::string>, DeviceKeyHash>;

    explicit EdgeRequestView(QWidget* parent = nullptr);
    ~EdgeRequestView() override;

    QWidget* widget() override { return this; }
    void init() override;
    void deactivate() override;
    void setDeviceNameLookup(DeviceNames* names) override { deviceNameLookup = names; }

    // Starts the next reload; its answer converts the rows and starts the 3 s timer.
    void reload();
    // Rewrites device names, locations and times of every loaded request.
    void convertData();
    // One request: name and location from the lookup (empty without a match), start and end from UTC text
    // to local "yyyy-mm-dd hh:nn:ss.zzz".
    static void convertRecord(vms_common::data_dict::resources::EdgeRequest& record, const DeviceLookup& lookup);
    // {"ids":[...]} of the filtered rows whose status is one of the words, in the table's row order; an id
    // of decimal digits goes as a number, any other as a string.
    std::string buildIdsBody(const QStringList& statuses) const;
    // The same for a list of ids.
    static std::string idsBody(const QStringList& ids);

    ClientSortFilterProxyModel& proxyModel() { return proxy; }

public slots:
    void on_pbClearFilter_clicked();
    void on_leDeviceName_textChanged(const QString& value);
    void on_leLocation_textChanged(const QString& value);
    void on_cbStatus_currentIndexChanged(int value);
    void on_cbType_currentIndexChanged(int value);
    void on_pbAbortAll_clicked();
    void on_pbRemoveAll_clicked();
    void on_pbSyncAll_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyFilters();
    void fillFilterLists();
    void hideColumns();
    void orderColumns();
    void setColumnWidths();
    void placeFilterWidgets();
    DeviceLookup lookupDevices() const;
    void postBulk(const char* logLine, const QStringList& statuses, const char* suffix);
    void setBulkButtonsEnabled(bool enabled);

    std::unique_ptr<Ui_EdgeRequestView> ui;
    ClientSortFilterProxyModel proxy;
    QTimer* reloadTimer;
    EdgeRequestService service;
    DeviceNames* deviceNameLookup = nullptr;
    int savedScrollValue = 0;
    // Made once; the view's only delegate of the "action" column.
    EdgeRequestActionDelegate* actions = nullptr;
    // Shown between init and deactivate; an answer of an earlier showing does nothing.
    bool active = false;
    uint64_t showing = 0;
    // Bulk commands sent and not answered yet: the buttons stay disabled meanwhile.
    int bulkInFlight = 0;
};

}  // namespace edge_recording
