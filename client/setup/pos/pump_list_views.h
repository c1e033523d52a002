// The first two columns of the "Add POS settings" dialog: the configured pumps with the numbers still free,
// and the domes linked to the selected pump with the devices still free. Both only show their model and
// report what the operator did; the pump controllers decide.
//
//   PumpListView list;
//   list.onAddPump = [&] { ctrl.addPump(list.getSelectedPumpNumber()); };
//   pumps.addView(&list);
//   pumps.notifyViews();          // rebuilt whole; never raises onCurrentRowChanged
//
// UI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "common/base/models/generic_model.h"

class QListWidgetItem;
class Ui_PumpListView;
class Ui_PumpDeviceListView;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class PumpListView : public QWidget, public GenericView {
    Q_OBJECT

public:
    static constexpr int kMaxPumps = 64;

    explicit PumpListView(QWidget* parent = nullptr);
    ~PumpListView() override;
    PumpListView(const PumpListView&) = delete;
    PumpListView& operator=(const PumpListView&) = delete;

    // Full refresh from a PumpsModel; other models are ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // The free number chosen in "cbPump"; 0 when none is left.
    int getSelectedPumpNumber() const;

    std::function<void()> onAddPump;
    std::function<void()> onDeletePump;
    // The operator made another row current (-1: none).
    std::function<void(int)> onCurrentRowChanged;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btAddPump_clicked();
    void on_btDeletePump_clicked();
    void on_lwPumpList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void retranslate();

    std::unique_ptr<Ui_PumpListView> form_;
};

class PumpDeviceListView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit PumpDeviceListView(QWidget* parent = nullptr);
    ~PumpDeviceListView() override;
    PumpDeviceListView(const PumpDeviceListView&) = delete;
    PumpDeviceListView& operator=(const PumpDeviceListView&) = delete;

    // The devices offered for linking; not owned, read under its shared lock at each refresh; may be null.
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);

    // Full refresh from a PumpDevicesModel; other models are ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // The device chosen in "cbDeviceNames"; 0 when none is offered.
    int getSelectedDeviceId() const;
    // Empties the linked list (no notification) and disables both buttons; the offered devices stay.
    void clear();

    std::function<void()> onAddDevice;
    std::function<void()> onDeleteDevice;
    std::function<void(int)> onCurrentRowChanged;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btAddDevice_clicked();
    void on_btDeleteDevice_clicked();
    void on_lwPumpDeviceList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void retranslate();

    std::unique_ptr<Ui_PumpDeviceListView> form_;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
};
