// The device list panel of a layout (display type 24): every camera and device of the connected recording
// servers in one list, with a search box and a menu of the devices' locations. A click on a row shows the
// device in the selected panel of the layout, a double click asks the layout for a target action (display
// type 1, live), and a row can be dragged onto a video panel. Each time the panel comes into view outside
// edit mode it refills its list and starts unfiltered, with an empty search box. No keys of its own.
//
//   auto* devices = new TfoViewerPanelDeviceList(layoutWidget);
//   devices->onFillDeviceList = [&](TDeviceSettingsList* list) { list->copyFrom(allServersDevices); };
//   devices->onDeviceSelected = [&](uint64_t server, int device) { controller.showInSelected(server, device); };
//   devices->onDeviceActivated = [&](TargetActionInfo& action) { layout.panelAction(action); };
//
// Search and location texts fold ASCII letters only, so "ENT" finds "Entrance" whatever the locale.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_video.h"

#include <cstdint>
#include <functional>

class DeviceListPanelModel;
class QAction;
class QMenu;
class QModelIndex;
class TfrDeviceListBox;
class Ui_foViewerPanelDeviceList;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class TfoViewerPanelDeviceList : public TfoViewerPanel {
    Q_OBJECT

public:
    using TargetActionInfo = TfoViewerPanelVideo::TargetActionInfo;

    explicit TfoViewerPanelDeviceList(QWidget* parent = nullptr);
    ~TfoViewerPanelDeviceList() override;

    int getPanelType() const override { return 24; }
    // The base's edit frame; the list with its header is hidden while editing.
    void setEditMode(bool on) override;

    // Fills the panel's list (replacing what it holds) when the panel comes into view outside edit mode.
    std::function<void(vms_common::kova_core_client::TDeviceSettingsList*)> onFillDeviceList;
    // A row was clicked: the device's server id and its "id".
    std::function<void(uint64_t, int)> onDeviceSelected;
    // A row was double-clicked: the panel's type, the device and display type 1, every other field zero.
    std::function<void(TargetActionInfo&)> onDeviceActivated;

    DeviceListPanelModel& model() const { return *devices; }
    TfrDeviceListBox& listBox() const { return *box; }
    Ui_foViewerPanelDeviceList* form() const { return ui; }

    // The location menu the pin button opens: one action per location of the listed devices, without "All
    // locations", each triggering onSelectLocation. A child of the panel; the caller deletes it.
    QMenu* buildLocationMenu();

public slots:
    // Writes the location into the search box (without an edit signal) and filters the list by it.
    void onSelectLocation(QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // Connected by name: an edit drops the location filter and searches the typed text.
    void on_edSearchBox_textEdited(const QString& text);
    // Connected by name: the location menu at the mouse cursor, until it closes.
    void on_imDropDown_clicked();

private:
    void itemClicked(const QModelIndex& index);
    void itemDoubleClicked(const QModelIndex& index);
    void refill();

    DeviceListPanelModel* devices = nullptr;  // Owned.
    TfrDeviceListBox* box = nullptr;  // Owned by the panel's "paList" frame.
    Ui_foViewerPanelDeviceList* ui = nullptr;  // Owned.
};
