// The lists at the left of the devices page's intercom and I/O module tabs: one row widget per record of
// the tab controller's list that the search does not hide, in list order, titled with the device's name
// over "<address> - <type>". The lists only show: the controller sorts and filters its list, picks the
// current record and notifies (code 1: only the current record changed, the rows stay).
//
//   TSetupDevicesIntercomsListView_ list;
//   list.setSelectionCallback([&] { ctrl.pick(list.currentRow()); });
//   intercoms.addView(&list);
//
// UI thread only.
#pragma once

#include "client/setup/devices/devices_setup_views.h"
#include "client/widgets/base/custom_widget.h"

#include <functional>
#include <memory>

class QListWidgetItem;
class SetupIODevicesListItem;
class SetupIntercomDevicesListItem;
class Ui_SetupDevicesIODevicesListView_;
class Ui_SetupDevicesIntercomsListView_;

namespace vms_common::kova_core {
class AdamIOSettings;
class IntercomSettings;
}  // namespace vms_common::kova_core

class TSetupDevicesIntercomsListView_ : public QCustomWidget, public IDeviceSetupListView {
    Q_OBJECT

public:
    explicit TSetupDevicesIntercomsListView_(QWidget* parent = nullptr);
    ~TSetupDevicesIntercomsListView_() override;
    TSetupDevicesIntercomsListView_(const TSetupDevicesIntercomsListView_&) = delete;
    TSetupDevicesIntercomsListView_& operator=(const TSetupDevicesIntercomsListView_&) = delete;

    // The operator picked another row (never while the rows are rebuilt).
    std::function<void()> onCurrentItemChanged;

    // The first row whose id is the record's id (0 when it is no number) and whose title is its name.
    SetupIntercomDevicesListItem* findItem(const vms_common::kova_core::IntercomSettings* record) const;

    // ---- GenericView: only the coded notification does anything.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // ---- IDeviceSetupListView
    void setShown(bool shown) override { setVisible(shown); }
    int currentRow() const override;
    void setSelectionCallback(std::function<void()> callback) override { onCurrentItemChanged = std::move(callback); }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    std::unique_ptr<Ui_SetupDevicesIntercomsListView_> form_;
};

class TSetupDevicesIODevicesListView_ : public QCustomWidget, public IDeviceSetupListView {
    Q_OBJECT

public:
    explicit TSetupDevicesIODevicesListView_(QWidget* parent = nullptr);
    ~TSetupDevicesIODevicesListView_() override;
    TSetupDevicesIODevicesListView_(const TSetupDevicesIODevicesListView_&) = delete;
    TSetupDevicesIODevicesListView_& operator=(const TSetupDevicesIODevicesListView_&) = delete;

    std::function<void()> onCurrentItemChanged;

    // The first row whose id is the module's id and whose title is its name.
    SetupIODevicesListItem* findItem(const vms_common::kova_core::AdamIOSettings* module) const;

    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    void setShown(bool shown) override { setVisible(shown); }
    int currentRow() const override;
    void setSelectionCallback(std::function<void()> callback) override { onCurrentItemChanged = std::move(callback); }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    std::unique_ptr<Ui_SetupDevicesIODevicesListView_> form_;
};
