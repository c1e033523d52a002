// The "Device Table" tab of the edge servers page: the devices the selected edge server serves, each
// switched on or off, synchronised automatically or not, and linked to a camera of the site through a combo
// box of every camera of every connected recording server ("Name (Location)"). Every change of a row is
// sent at once as one PATCH of that device.
//
//   EdgeDevicesEditView devices;
//   devices.setDeviceListSource([&] { return &cameraNames; });
//   resourceView.addEditView(&devices);          // follows the edge server list's current row
//   devices.init();                              // after the list has its model
//
// A server's devices load while the list's row changes (one GET); the camera list is read only under its shared lock. UI thread only.
#pragma once

#include "client/views/generic/combo_box_delegate.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/views/rest/rest_data_service.h"
#include "client/views/rest/rest_record_forms.h"

#include <QMetaObject>

#include <functional>
#include <memory>

class Ui_EdgeDevicesEditView;

namespace kova {
template <typename T>
class TSharedSafeTypedList;
}
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}

namespace edge_recording {

using EdgeCameraList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;
// Gives the site's camera list; may give null.
using EdgeCameraListSource = std::function<EdgeCameraList*()>;

// The editor of a device's camera link: "Select Device" (unlinks) and every camera of the list.
class DeviceLocationComboBoxDelegate : public ComboBoxDelegate {
    Q_OBJECT
public:
    explicit DeviceLocationComboBoxDelegate(QObject* parent = nullptr);

    void setSource(EdgeCameraListSource source) { source_ = std::move(source); }
    // Marks the column editable on the model, then paints as the base.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Makes current the entry of the row's linked camera (by its ids, else by the cell's text; "Select
    // Device" for an unlinked row) and opens the list once the editor shows.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A choice of another entry writes "cloudDevice", "cloudDeviceId" and "cloudServerId" between the two
    // signals; the same entry, or a text that is no entry, writes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // "Name (Location)", or the name alone without a location.
    static QString cameraText(const vms_common::kova_core_types::TDeviceNameLookup& camera);

signals:
    void choiceStarted();
    void choiceWritten(const QModelIndex& index);

protected:
    void populateEditor(const QModelIndex& index) override;

private:
    // The entry of the row's stored link, or -1 when the list has none.
    static int entryOf(const QComboBox& combo, const QModelIndex& index);

    EdgeCameraListSource source_;
};

class EdgeDevicesEditView : public EditView {
    Q_OBJECT
public:
    explicit EdgeDevicesEditView(QWidget* parent = nullptr);
    ~EdgeDevicesEditView() override;

    void setDeviceListSource(EdgeCameraListSource source);
    void init();
    void deinit();
    // Read-only: the table stays disabled.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // Sends the index's row as an update of that device.
    void edit(const QModelIndex& index);
    // Fills the empty camera texts of linked devices from the camera list.
    void fillCameraNames();

    // EditView: the list's current row changed or its selection went.
    void clearInputs() override;
    // Loads the devices of the list's new current server.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void setupMapping() override {}
    void setupTabOrder() override {}
    void setupInputs() override {}
    void focusFirstInput() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideColumns();
    void orderColumns();
    void sizeColumns();

    std::unique_ptr<Ui_EdgeDevicesEditView> ui;
    DataService service;
    DeviceLocationComboBoxDelegate* locationDelegate = nullptr;
    QMetaObject::Connection dataChangedConnection;
    EdgeCameraListSource source;
    ClientSortFilterProxyModel proxy;
    bool readOnly_ = false;
    // While a choice writes its three cells, names are filled in or an update's answer comes back, no
    // change is sent.
    bool quiet_ = false;
};

}  // namespace edge_recording
