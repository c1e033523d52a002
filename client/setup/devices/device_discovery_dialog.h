// The "Find devices" dialog of the devices page: one row per device a network discovery found (address,
// MAC address, kind, brand, model, driver); the administrator ticks rows one by one or a whole kind at a
// time with the select-all boxes, and "Add" ends the dialog with the ticked addresses. Whether an address
// may be ticked is the page's answer (onCheckAddress); a row it refuses when added shows disabled.
//
//   TfoDeviceList dialog(page);
//   dialog.init();
//   dialog.onFind = [&] { startDiscovery(); dialog.clearRows(); dialog.setSearching(true); };
//   dialog.onCheckAddress = [&](const std::string& address, bool& ok, bool) { ok = !installed(address); };
//   if (dialog.execSearch()) add(dialog.selectedAddresses());
//   // meanwhile, per discovery reply: clearRows(), addDevice(...) for each, setSearching(false)
//
// The rows hold copies of the discovered texts, never a pointer to a description, so a reply that empties
// the server's list leaves the table intact. DeviceDiscoveryView puts the dialog behind the page
// controller's IDeviceDiscoveryDialog. UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/widgets/base/custom_dialog.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QTableWidgetItem;
class Ui_foDeviceList;

namespace kova {
class StringList;
}

class TfoDeviceList : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoDeviceList(QWidget* parent = nullptr);
    ~TfoDeviceList() override;
    TfoDeviceList(const TfoDeviceList&) = delete;
    TfoDeviceList& operator=(const TfoDeviceList&) = delete;

    // "Find" was pressed.
    std::function<void()> onFind;
    // (address, accepted, show message): may the address be ticked? The dialog sets the flag before the call
    // and never asks for a message; clearing the flag refuses. Unset: every address may.
    std::function<void(const std::string&, bool&, bool)> onCheckAddress;

    // Once, after construction: frameless, the size grip, the headers; "Add" and "Find" disabled.
    void init();
    // Removes the rows, shows the searching state and runs the dialog modally; true when "Add" ended it.
    bool execSearch();
    // Removes the rows; the table is not sorted again before the next setSearching.
    void clearRows();
    // Appends the device's row; disabled when its address is refused.
    void addDevice(const vms_common::kova_core::TDeviceDescription* device);
    // The result text, the select-all boxes, "Find" and the table's sorting.
    void setSearching(bool searching);
    // The addresses of the ticked rows, in table order.
    kova::StringList selectedAddresses() const;

    Ui_foDeviceList* form() const { return form_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btFind_clicked();
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_cxSelectAllCameras_clicked(bool checked);
    void on_cxSelectAllIntercoms_clicked(bool checked);
    void on_cxSelectAllIODevices_clicked(bool checked);
    void on_lvDeviceList_cellClicked(int row, int column);
    void on_lvDeviceList_itemChanged(QTableWidgetItem* item);

private:
    // The kinds with a select-all box: cameras, intercom servers, I/O modules.
    static constexpr int kBoxKinds = 3;
    struct KindCount {
        int rows = 0;
        int ticked = 0;
        // Rows whose check box may be used (their address was not refused when they were added).
        int enabled = 0;
    };
    struct Counts {
        std::array<KindCount, kBoxKinds> kinds;
        // Every kind, a decoder's or an unknown one's as well.
        int ticked = 0;
    };

    void setHeaders();
    void equalizeColumns();
    bool accepted(const std::string& address) const;
    // Ticks (through the address check) or unticks the row; false when the row has no address item.
    void setRowTicked(int row, bool ticked);
    void tickRow(int row);
    void selectAll(int32_t kind, bool checked);
    Counts countRows() const;
    // `clickedBox`: the box whose click ticked its rows (-1: none); it stays checked while any of them is.
    void updateSelectAllStates(const Counts& counts, int clickedBox = -1);
    QCheckBox* box(int index) const;

    std::unique_ptr<Ui_foDeviceList> form_;
};

// The dialog behind the page controller's interface; owns the dialog.
class DeviceDiscoveryView final : public IDeviceDiscoveryDialog {
public:
    explicit DeviceDiscoveryView(QWidget* parent = nullptr);
    ~DeviceDiscoveryView();
    DeviceDiscoveryView(const DeviceDiscoveryView&) = delete;
    DeviceDiscoveryView& operator=(const DeviceDiscoveryView&) = delete;

    TfoDeviceList& dialog() { return *dialog_; }

    void prepare() override;
    void setShown(bool shown) override;
    void setCallbacks(Callbacks callbacks) override;
    int exec() override;
    bool isOpen() const override;
    void closeRejected() override;
    void clearRows() override;
    void showSearching() override;
    void addRow(const vms_common::kova_core::TDeviceDescription& device) override;
    void finishSearching() override;
    std::vector<std::string> checkedAddresses() const override;

private:
    std::unique_ptr<TfoDeviceList> dialog_;
};
