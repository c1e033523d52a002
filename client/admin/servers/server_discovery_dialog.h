// The "Find servers" dialog of the servers page: while a LAN discovery runs it lists the recording servers
// that answered (name, address, type, version); the administrator checks the ones to add and confirms with
// "Add". Servers already listed, or of a version this client does not work with, cannot be checked.
//
//   TfoServerList dialog;
//   dialog.init();
//   dialog.isAddressAcceptable = [&](const std::string& address) {
//       return controller.actions().checkAddress(address) == 0;
//   };
//   dialog.onOk = [&] { controller.actions().addDiscoveredServers(dialog.selectedAddresses()); };
//   startDiscovery();
//   dialog.execSearch();                 // results arrive through addServer, then setSearching(false)
//
// UI thread only. The dialog copies what it shows of each result; it keeps no pointer to it.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTableWidgetItem;
class QVBoxLayout;

namespace Ui {
class foServerList;
}
namespace vms_common::kova_core {
class TDeviceDescription;
}

class TfoServerList : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoServerList(QWidget* parent = nullptr);
    ~TfoServerList() override;
    TfoServerList(const TfoServerList&) = delete;
    TfoServerList& operator=(const TfoServerList&) = delete;

    // Once, after construction.
    void init();
    // Clears the results, shows the searching state and runs the dialog modally; true when confirmed.
    bool execSearch();
    // The results cleared and the searching state shown, as execSearch does before it runs the dialog.
    void startSearch();
    void addServer(const vms_common::kova_core::TDeviceDescription& description);
    void setSearching(bool searching);
    // The "IP address" of every checked row, in row order.
    std::vector<std::string> selectedAddresses() const;
    int checkedCount() const;

    Ui::foServerList* form() const { return form_.get(); }

    std::function<void()> onOk;
    std::function<void()> onFind;
    // May the address be added? Every address may while it is not installed.
    std::function<bool(const std::string& address)> isAddressAcceptable;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btFind_clicked();
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_cxSelectAll_clicked(bool checked);
    void on_lvServerList_itemChanged(QTableWidgetItem* item);
    void on_lvServerList_cellClicked(int row, int column);

private:
    void setupHeader();
    void clearResults();
    void equalizeColumns();
    void setRowChecked(int row, bool checked);
    void updateRow(int row);
    bool acceptable(const std::string& address) const;

    std::unique_ptr<Ui::foServerList> form_;
    QVBoxLayout* gripLayout_ = nullptr;
};
