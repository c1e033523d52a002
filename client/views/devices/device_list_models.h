// The searchable, draggable device lists: the device list viewer panel shows every device of the
// operator's servers and lets them be dragged onto video panels; the export dialog moves devices between
// two such lists.
//
//   DeviceListPanelModel devices;              // owns its ViewerPanelDeviceListModel
//   devices.listModel().addDevice(std::make_unique<TDeviceSettings>(camera));
//   devices.setSearchText("cam");              // "Door" at address "cam-gw" shows as "Door (cam-gw)"
//
// While filtering, the proxy writes into each shown device the text that matched (its search hint), and the
// list shows it in brackets behind the name so the operator sees why the device was found.
//
// A dragged device travels as the plain text "Device;<CameraUid>;<display name>;0"; several devices are
// joined by the four characters "/n/r", which every drop reader splits on.
//
// UI thread only.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/model/devices/device_settings_list.h"

class ViewerPanelDeviceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ViewerPanelDeviceListModel(QObject* parent = nullptr);
    ~ViewerPanelDeviceListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the display name, followed by " (<search hint>)" when the device has one. Size hint: rows are
    // 34 pixels high.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends the device as the last row, unless the list holds one with the same server id and "id"
    // already: then false, and the refused device is freed. A set of the keys answers that, so a site of
    // thousands of devices fills the list in linear time.
    bool addDevice(std::unique_ptr<vms_common::kova_core::TDeviceSettings> device);
    // Removes (and frees) the list's device with the same server id and "id" as the given one; false when
    // there is none. The given device may be the list's own, which is then gone.
    bool removeDevice(const vms_common::kova_core::TDeviceSettings& device);

    // Hands the list to the filler (which may replace its contents), then tells views and proxies that every
    // row may have changed.
    void refill(const std::function<void(vms_common::kova_core_client::TDeviceSettingsList&)>& fill);
    // "All locations", then the listed devices' distinct non-empty locations, sorted.
    kova::StringList locations();

    // The list's devices (owning, with a lock); row r is item r. Rows change only through addDevice and
    // removeDevice (or all at once through refill), and a listed device keeps its server id and "id".
    const vms_common::kova_core_client::TDeviceSettingsList& devices() const { return devices_; }

private:
    vms_common::kova_core_client::TDeviceSettingsList devices_;
    // The server id and "id" of every listed device: one hash look-up a device added, where an ordered set
    // walked a dozen nodes.
    struct DeviceKeyHash {
        size_t operator()(const std::pair<uint64_t, int32_t>& key) const
        {
            return std::hash<uint64_t>()(key.first * 1000003U ^ static_cast<uint32_t>(key.second));
        }
    };
    std::unordered_set<std::pair<uint64_t, int32_t>, DeviceKeyHash> keys_;
};

class DeviceListPanelModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DeviceListPanelModel(QObject* parent = nullptr);
    ~DeviceListPanelModel() override;

    ViewerPanelDeviceListModel& listModel() { return list_; }

    // Stores the form with ASCII letters lower-cased (other bytes, as UTF-8, unchanged) and filters again
    // when it changed; the devices' texts are compared the same way. The panel sets one of the two at a time: a location
    // filter, while set, decides alone.
    void setSearchText(const std::string& text);
    void setLocationFilter(const std::string& text);

    // The device of the proxy index's row; null when there is none.
    vms_common::kova_core::TDeviceSettings* deviceAt(const QModelIndex& index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ViewerPanelDeviceListModel list_;
    std::string searchText_;
    std::string locationFilter_;
};
