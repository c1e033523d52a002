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

class QCustomListWidget;
class QListWidgetItem;
class SetupIODevicesListItem;
class SetupIntercomDevicesListItem;
class Ui_SetupDevicesIODevicesListView_;
class Ui_SetupDevicesIntercomsListView_;

namespace vms_common::kova_core {
class AdamIOSettings;
class IntercomSettings;
}  // namespace vms_common::kova_core

// What both lists share: the selection callback, the shown state, the current row and the language change.
// A list derives from it, sets up its form and hands over its list widget.
class DeviceModuleListView : public QCustomWidget, public IDeviceSetupListView {
public:
    ~DeviceModuleListView() override;
    DeviceModuleListView(const DeviceModuleListView&) = delete;
    DeviceModuleListView& operator=(const DeviceModuleListView&) = delete;

    // The operator picked another row (never while the rows are rebuilt).
    std::function<void()> onCurrentItemChanged;

    // ---- GenericView: only the coded notification does anything.
    void update(const GenericModel* model) override;

    // ---- IDeviceSetupListView
    void setShown(bool shown) override { setVisible(shown); }
    int currentRow() const override;
    void setSelectionCallback(std::function<void()> callback) override { onCurrentItemChanged = std::move(callback); }

protected:
    explicit DeviceModuleListView(QWidget* parent);

    void setList(QCustomListWidget* list) { list_ = list; }
    // What the form's slot for a new current row does.
    void currentItemChanged();
    void changeEvent(QEvent* event) override;

private:
    QCustomListWidget* list_ = nullptr;
};

class TSetupDevicesIntercomsListView_ : public DeviceModuleListView {
    Q_OBJECT

public:
    explicit TSetupDevicesIntercomsListView_(QWidget* parent = nullptr);
    ~TSetupDevicesIntercomsListView_() override;
    TSetupDevicesIntercomsListView_(const TSetupDevicesIntercomsListView_&) = delete;
    TSetupDevicesIntercomsListView_& operator=(const TSetupDevicesIntercomsListView_&) = delete;

    // The first row whose id is the record's id (0 when it is no number) and whose title is its name.
    SetupIntercomDevicesListItem* findItem(const vms_common::kova_core::IntercomSettings* record) const;

    using DeviceModuleListView::update;
    void update(const GenericModel* model, int code) override;

private slots:
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    std::unique_ptr<Ui_SetupDevicesIntercomsListView_> form_;
};

class TSetupDevicesIODevicesListView_ : public DeviceModuleListView {
    Q_OBJECT

public:
    explicit TSetupDevicesIODevicesListView_(QWidget* parent = nullptr);
    ~TSetupDevicesIODevicesListView_() override;
    TSetupDevicesIODevicesListView_(const TSetupDevicesIODevicesListView_&) = delete;
    TSetupDevicesIODevicesListView_& operator=(const TSetupDevicesIODevicesListView_&) = delete;

    // The first row whose id is the module's id and whose title is its name.
    SetupIODevicesListItem* findItem(const vms_common::kova_core::AdamIOSettings* module) const;

    using DeviceModuleListView::update;
    void update(const GenericModel* model, int code) override;

private slots:
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    std::unique_ptr<Ui_SetupDevicesIODevicesListView_> form_;
};
