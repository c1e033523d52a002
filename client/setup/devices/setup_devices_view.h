// The frame of the setup "Devices" page ("foDevices"): four tab buttons (cameras, intercoms, I/O modules,
// ONVIF audio), the search and sort bar above the list panel, and the detail panel at the right. The page
// shows no device data: the devices page controller places every tab's list and detail views into the two
// panels, keeps the current tab in its SetupDevicesModel (which this page observes) and is told of the
// operator's tab choice, search text, sort choice, Delete key and presses in the search box.
//
//   TSetupDevicesView_ page(parent);
//   SetupDevicesCtrl devices(views);   // views.page = &page; its init calls prepare and sets the callbacks
//   page.getListPanel()->layout()->addWidget(intercomList);
//
// The sort box's items carry their sort key as user data (0 name, 1 IP address, 2 brand/driver/type, 3 id).
// UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/widgets/base/custom_widget.h"

#include <QMouseEvent>

#include <functional>
#include <memory>
#include <string>

class QString;
class Ui_SetupDevicesView_;

namespace vms_common::kova_core {
class OptionsInterface;
}

class TSetupDevicesView_ : public QCustomWidget, public ISetupDevicesPageView {
    Q_OBJECT

public:
    // `options` answers whether the ONVIF audio tab is offered; null: the client environment's options.
    explicit TSetupDevicesView_(QWidget* parent = nullptr, vms_common::kova_core::OptionsInterface* options = nullptr);
    ~TSetupDevicesView_() override;
    TSetupDevicesView_(const TSetupDevicesView_&) = delete;
    TSetupDevicesView_& operator=(const TSetupDevicesView_&) = delete;

    // Unsaved edits of the shown device settled before a search: the save prompt's button code, -1 when
    // nothing was pending.
    std::function<int()> onCheckChanges;
    std::function<void(SetupDevicesModel::Kind tab)> onTabSelected;
    std::function<void()> onDeleteKey;
    std::function<void()> onSearchTextChanged;
    std::function<void()> onSortChanged;

    // The initial sort items; the ONVIF audio button only while "EnableCommendSpeaker" is on.
    void init();
    std::string getSearchText() const;
    // The current sort item's key; 0 when there is none.
    int getSortKey() const;
    QWidget* getListPanel() const;
    QWidget* getDetailPanel() const;

    // ---- GenericView: follows the model's current tab.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // ---- ISetupDevicesPageView
    void prepare() override { init(); }
    void setShown(bool shown) override { setVisible(shown); }
    void setPageEnabled(bool enabled) override { setEnabled(enabled); }
    void setReadOnly(bool value) override;
    std::string searchText() const override { return getSearchText(); }
    int sortKey() const override { return getSortKey(); }
    void setCallbacks(Callbacks callbacks) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

protected slots:
    void on_pbCameras_clicked();
    void on_pbDevicesIO_clicked();
    void on_pbIntercom_clicked();
    void on_pbOnvifAudio_clicked();

private slots:
    void on_edSearchBox_textChanged(const QString& text);
    void on_edSearchBox_pressed(QMouseEvent* event);
    void on_cbSort_activated(const QString& text);

private:
    enum class SortItems { initial, camerasAndOnvif, ioAndIntercoms };
    void fillSort(SortItems items);
    void selectTab(SetupDevicesModel::Kind tab);

    std::unique_ptr<Ui_SetupDevicesView_> form_;
    vms_common::kova_core::OptionsInterface* options_;  // Not owned; null: the environment's.
};
