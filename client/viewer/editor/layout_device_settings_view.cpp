/*
 * Fills the location, device, OSD style and on-screen message lists of the layout manager's form
 * and translates between their rows and ids. Devices come from a list that this class does not
 * own: a location row selects which names are shown, and a device row has meaning only together
 * with that location. The getters therefore pass both rows back to the list. Styles and messages
 * carry their ids as item data and are found by id, not by row. User choices are passed on through
 * layoutManagerFire.
 */
#include "client/viewer/editor/layout_device_settings_view.h"

#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"

#include "ui_layout_manager.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <algorithm>

LayoutDeviceSettingsView::LayoutDeviceSettingsView(Ui_foLayoutManager& form) : LayoutPanelSettingsView(form)
{
    connect(form_.cbLocations, qOverload<int>(&QComboBox::activated), this, [this] { locationActivated(); });
    connect(form_.cbDevices, qOverload<int>(&QComboBox::activated), this,
            [this] { layoutManagerFire(onDeviceChanged); });
    connect(form_.btOsdStyles, &QAbstractButton::clicked, this, [this] { layoutManagerFire(onEditOsdStyles); });
    connect(form_.cbOsdStyle, qOverload<int>(&QComboBox::activated), this,
            [this] { layoutManagerFire(onOsdStyleChanged); });
    connect(form_.btOSM, &QAbstractButton::clicked, this, [this] { layoutManagerFire(onEditOsm); });
    connect(form_.cbOSM, qOverload<int>(&QComboBox::activated), this, [this] { layoutManagerFire(onOsmChanged); });
}

QWidget& LayoutDeviceSettingsView::frame() const
{
    return *form_.paDeviceControls;
}

bool LayoutDeviceSettingsView::servesKind(int code) const
{
    // Code 25 is also served by LayoutDewarpSettingsView, so a panel of that kind has both frames.
    return code == 1 || code == 2 || code == 21 || code == 22 || code == 25;
}

void LayoutDeviceSettingsView::clear()
{
    // Locations come first, since fillDevices reads the chosen location. The device row is emptied
    // last because fillDevices selects row 0; with no row, getServerId and getDeviceId return 0.
    fillLocations();
    fillDevices();
    form_.cbDevices->setCurrentIndex(-1);
    form_.cbLocations->setCurrentIndex(0);
}

void LayoutDeviceSettingsView::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    // The pointer is kept, so the list has to outlive its use here or be replaced by another call.
    // With null, the getters for server and device return 0.
    devices_ = devices;
    fillLocations();
    fillDevices();
}

void LayoutDeviceSettingsView::fillLocations()
{
    form_.cbLocations->clear();
    if (devices_ != nullptr) {
        for (const std::string& name : devices_->getLocations().lines) {
            // The list's fixed English name is recognised and translated for display. Rows stay in
            // the list's order, because the row number is what getFilteredNames and filteredItem
            // receive as the location.
            form_.cbLocations->addItem(name == "All locations"
                                           ? QCoreApplication::translate("TfoLayoutManager", "All locations")
                                           : layoutManagerText(name));
        }
    }
    form_.cbLocations->setCurrentIndex(0);
}

void LayoutDeviceSettingsView::fillDevices()
{
    if (devices_ == nullptr) {
        return;
    }
    // An empty location list has the current index -1, which is raised to 0. The getters do the
    // same and pass the same last argument, so that a row leads back to the device whose name it
    // shows.
    const int location = std::max(0, form_.cbLocations->currentIndex());
    form_.cbDevices->clear();
    for (const std::string& name : devices_->getFilteredNames(location, 0).lines) {
        form_.cbDevices->addItem(layoutManagerText(name));
    }
    form_.cbDevices->setCurrentIndex(0);
}

void LayoutDeviceSettingsView::locationActivated()
{
    // Devices are refilled before the callback, so a handler that asks for the device gets the
    // first one of the new location.
    fillDevices();
    layoutManagerFire(onDeviceChanged);
}

void LayoutDeviceSettingsView::setDevice(uint64_t serverId, int deviceId)
{
    fillLocations();
    if (devices_ == nullptr) {
        return;
    }
    for (int32_t index = 0; index < devices_->count(); ++index) {
        const vms_common::kova_core::TDeviceSettings* device = devices_->get(index);
        // Server and device id both have to match, and the first match ends the search. Setting
        // the row emits no activated signal, so onDeviceChanged does not fire.
        if (device != nullptr && device->serverId == serverId && device->id->getValue() == deviceId) {
            form_.cbDevices->setCurrentIndex(index);
            return;
        }
    }
}

uint64_t LayoutDeviceSettingsView::getServerId() const
{
    if (devices_ == nullptr || form_.cbDevices->currentIndex() < 0) {
        return 0;
    }
    const auto* device =
        devices_->filteredItem(form_.cbDevices->currentIndex(), std::max(0, form_.cbLocations->currentIndex()), 0);
    return device != nullptr ? device->serverId : 0;
}

int LayoutDeviceSettingsView::getDeviceId() const
{
    if (devices_ == nullptr || form_.cbDevices->currentIndex() < 0) {
        return 0;
    }
    const auto* device =
        devices_->filteredItem(form_.cbDevices->currentIndex(), std::max(0, form_.cbLocations->currentIndex()), 0);
    return device != nullptr ? device->id->getValue() : 0;
}

void LayoutDeviceSettingsView::setOsdStyle(int id)
{
    const int row = form_.cbOsdStyle->findData(id);
    if (row >= 0) {
        form_.cbOsdStyle->setCurrentIndex(row);
    }
}

int LayoutDeviceSettingsView::getOsdStyle() const
{
    // Without a current row the data is an invalid variant, which toInt turns into 0.
    return form_.cbOsdStyle->currentData().toInt();
}

void LayoutDeviceSettingsView::setOsm(const std::string& id)
{
    // findData gives -1 for an unknown id, and setting -1 clears the selection; setOsdStyle checks
    // for that and keeps its row instead.
    form_.cbOSM->setCurrentIndex(form_.cbOSM->findData(layoutManagerText(id)));
}

std::string LayoutDeviceSettingsView::getOsm() const
{
    // No row and the "-" row both read as an empty id.
    return form_.cbOSM->currentIndex() < 0 ? std::string() : layoutManagerUtf8(form_.cbOSM->currentData().toString());
}

void LayoutDeviceSettingsView::setOsdControlsVisible(bool visible)
{
    form_.laOsdStyle->setVisible(visible);
    form_.cbOsdStyle->setVisible(visible);
    form_.btOsdStyles->setVisible(visible);
}

void LayoutDeviceSettingsView::showOsdStyles(const ryx::mvc::Model<vms_common::kova_core_client::osd::Style>& styles)
{
    // Clearing and refilling move the current index; the blocker keeps those steps from being
    // signalled.
    const QSignalBlocker blocker(form_.cbOsdStyle);
    form_.cbOsdStyle->clear();
    for (const auto& style : styles.items) {
        form_.cbOsdStyle->addItem(layoutManagerText(style.name), static_cast<int>(style.id));
    }
    // current is a position in items: with three styles, 0 to 2 are accepted, while -1 or 3 leaves
    // the first row that filling selected.
    if (styles.current >= 0 && styles.current < static_cast<int>(styles.items.size())) {
        setOsdStyle(styles.items[static_cast<size_t>(styles.current)].id);
    }
}

void LayoutDeviceSettingsView::showOsms(const ryx::mvc::Model<OSMModel>& osms)
{
    const QSignalBlocker blocker(form_.cbOSM);
    form_.cbOSM->clear();
    // This row shifts the messages by one, so items[0] sits on row 1; selecting by id avoids that
    // offset. It also stays selected when the model has no valid current message.
    form_.cbOSM->addItem("-", QString());
    for (const OSMModel& style : osms.items) {
        form_.cbOSM->addItem(layoutManagerText(style.name), layoutManagerText(style.id));
    }
    if (osms.current >= 0 && osms.current < static_cast<int>(osms.items.size())) {
        setOsm(osms.items[static_cast<size_t>(osms.current)].id);
    }
}
