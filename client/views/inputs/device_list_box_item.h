// One row of a device list: a list-row form showing a device's name in the device list's style (zebra
// rows, a selected row with green borders, a darker row under the mouse). It refers to the device's
// settings, which the list's drag reads.
//
//   auto* row = new TfrDeviceListBoxItem;
//   row->deviceSettings = device;           // not owned
//   row->setDeviceName(device->getDisplayName());
//   list->addItemWidget(row);
//
// UI thread only.
#pragma once

#include "client/widgets/lists/custom_list_widget.h"

#include <string>

namespace Ui {
class ufrDeviceListBoxItem;
}

namespace vms_common::kova_core {
class TDeviceSettings;
}

class TfrDeviceListBoxItem : public QCustomListWidgetItem {
    Q_OBJECT

public:
    // Builds the form; the object name is "ufrDeviceListBoxItem", which the row style's selectors name.
    explicit TfrDeviceListBoxItem(QWidget* parent = nullptr);
    ~TfrDeviceListBoxItem() override;

    // Shows the name (UTF-8).
    void setDeviceName(const std::string& name);
    QString deviceName() const;

    // The device the row shows; may be null. Not owned.
    vms_common::kova_core::TDeviceSettings* deviceSettings = nullptr;

private:
    Ui::ufrDeviceListBoxItem* ui_;  // Owned.
};
