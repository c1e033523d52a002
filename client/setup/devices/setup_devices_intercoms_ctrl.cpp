#include "client/setup/devices/setup_devices_intercoms_ctrl.h"

#include "client/setup/devices/details/device_setup_commands.h"
#include "client/setup/devices/details/device_setup_tab.h"
#include "common/model/functions/model_functions.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <array>
#include <charconv>
#include <vector>

using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;
using vms_common::kova_core::IntercomStation;
using vms_common::kova_core::IntercomStationList;

namespace {

// A port is a whole decimal number of the TCP range; no sign, no blanks.
bool intercomPortValid(const std::string& text)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value <= 65535;
}

// Exactly two characters (UTF-8 sequences count once).
bool intercomBlockNumberValid(const std::string& text)
{
    int characters = 0;
    for (const char c : text) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters == 2;
}

}  // namespace

SetupDevicesIntercomsCtrl::SetupDevicesIntercomsCtrl(IDeviceSetupListView& list, IIntercomDetailView& detail)
    : listView_(list), detailView_(detail), intercoms_(std::make_unique<IntercomSettingsList>(true, false))
{
}

SetupDevicesIntercomsCtrl::~SetupDevicesIntercomsCtrl()
{
    details::detachDeviceSetupViews(*intercoms_, listView_, detailView_);
}

void SetupDevicesIntercomsCtrl::init()
{
    details::initDeviceSetupViews(
        listView_, detailView_, [this] { onListSelection(); }, [this] { validateDetail(); },
        [this] { fillIntercomTypes(detailView_); });
}

void SetupDevicesIntercomsCtrl::show(bool visible)
{
    details::showDeviceSetupTab(*intercoms_, listView_, detailView_, visible);
    active_ = visible;
}

void SetupDevicesIntercomsCtrl::setList(const IntercomSettingsList* list)
{
    addSent_.clear();
    details::assignDeviceSetupList(*intercoms_, list, listView_, detailView_);
    setModified(false);
}

void SetupDevicesIntercomsCtrl::filter(const std::string& text)
{
    details::filterDeviceSetupList(*intercoms_, text, [](const IntercomSettings& record) {
        return std::array<std::string, 3>{record.deviceName, record.ipAddress, record.deviceType};
    });
}

void SetupDevicesIntercomsCtrl::sort(int key)
{
    details::sortDeviceSetupList(*intercoms_, key);
}

void SetupDevicesIntercomsCtrl::addDevice()
{
    auto* record = new IntercomSettings();
    record->deviceName = "New device";
    record->ipAddress = "0.0.0.0";
    record->port = 17600;
    record->blockNumber = "00";
    record->isNew = true;
    details::addDeviceSetupRecord(*intercoms_, record);
    validateDetail();
}

void SetupDevicesIntercomsCtrl::copyDevice()
{
    const IntercomSettings* source = intercoms_->current;
    if (source == nullptr) {
        return;
    }
    auto* copy = new IntercomSettings(*source);
    copy->isNew = true;
    copy->id.clear();
    copy->clearStations();
    intercoms_->items->Add(copy);
    intercoms_->current = copy;
    notify(kDeviceViewsListChanged);
}

void SetupDevicesIntercomsCtrl::deleteDevice()
{
    IntercomSettings* record = intercoms_->current;
    if (record == nullptr) {
        return;
    }
    if (record->isNew) {
        addSent_.erase(record);
        intercoms_->remove(record);
        notify(kDeviceViewsListChanged);
        setModified(false);
        return;
    }
    if (details::askDeviceSetupQuestion(kDeleteQuestion) != details::kDeviceSetupYes) {
        return;
    }
    const int32_t id = details::deviceSetupNumber(record->id);
    intercoms_->remove(record);
    notify(kDeviceViewsListChanged);
    setModified(false);
    vms_common::network::TNVPacket packet(details::kDeviceSetupDeleteDevice);
    details::addDeviceSetupInt(packet, details::kDeviceSetupIdField, id);
    details::addDeviceSetupInt(packet, details::kDeviceSetupKindField, kDeviceKind);
    if (details::sendDeviceSetupPacket(sendPacket, packet, "SetupDevicesIntercomsCtrl::deleteDevice")) {
        vms_common::logger::Logger::instance().userf("%s;DeleteIntercomDevice;Operator;Setup:deviceId=%d",
                                                     details::deviceSetupOperator().c_str(), id);
    }
}

bool SetupDevicesIntercomsCtrl::save()
{
    IntercomSettings* record = intercoms_->current;
    if (record == nullptr) {
        return false;
    }
    if (addSent_.count(record) != 0) {
        vms_common::logger::Logger::instance().infof(
            "SetupDevicesIntercomsCtrl: the new intercom \"%s\" was sent already; saving again waits for the "
            "server's list",
            record->deviceName.c_str());
        setModified(false);
        return false;
    }
    record->deviceName = detailView_.name();
    record->deviceType = detailView_.deviceType();
    record->ipAddress = detailView_.address();
    record->adminPassword = detailView_.password();
    record->port = details::deviceSetupNumber(detailView_.port());
    record->blockNumber = detailView_.blockNumber();
    const std::vector<std::unique_ptr<IntercomStation>> stations = detailView_.stations();
    IntercomStationList shown(false);
    for (const std::unique_ptr<IntercomStation>& station : stations) {
        shown.Add(station.get());
    }
    record->setStations(shown);

    const std::string text = record->toIniText();
    if (text.empty()) {
        vms_common::logger::Logger::instance().errorf(
            "SetupDevicesIntercomsCtrl: no site key; the intercom \"%s\" is not sent", record->deviceName.c_str());
        return false;
    }
    const bool add = record->isNew;
    vms_common::network::TNVPacket packet(add ? details::kDeviceSetupAddDevice : details::kDeviceSetupUpdateDevice);
    details::fillDeviceSetupText(packet, add, details::deviceSetupNumber(record->id), text, kDeviceKind);
    if (!details::sendDeviceSetupPacket(sendPacket, packet, "SetupDevicesIntercomsCtrl::save")) {
        return false;
    }
    if (add) {
        addSent_.insert(record);
        // The device reaches the server only now, so this is where its creation is logged.
        audit("%s;AddIntercomDevice;Operator;Setup:deviceId=%s", record->id);
    }
    detailView_.setUserEdited(false);
    setModified(false);
    return true;
}

int SetupDevicesIntercomsCtrl::askSave()
{
    return details::askDeviceSetupSave(
        modified_, kSaveQuestion, [this] { save(); }, [this] { setModified(false); });
}

void SetupDevicesIntercomsCtrl::onListSelection()
{
    askSave();
    intercoms_->current = details::shownDeviceSetupRecord(*intercoms_, listView_.currentRow());
    notify(kDeviceViewsCurrentChanged);
}

void SetupDevicesIntercomsCtrl::validateDetail()
{
    const bool portValid = intercomPortValid(detailView_.port());
    detailView_.setPortValid(portValid);

    const std::string address = detailView_.address();
    bool addressAcceptable = vms_common::kova_core::isValidIpAddress(address, false);
    if (addressAcceptable) {
        for (const IntercomSettings* record : *intercoms_->items) {
            if (record != intercoms_->current && record->ipAddress == address) {
                addressAcceptable = false;
                break;
            }
        }
    }
    detailView_.setAddressWarningVisible(!addressAcceptable);

    const bool blockValid = intercomBlockNumberValid(detailView_.blockNumber());
    detailView_.setBlockNumberValid(blockValid);

    // A new device already sent waits for the server's list before it can be changed again.
    const bool waiting = intercoms_->current != nullptr && addSent_.count(intercoms_->current) != 0;
    setModified(portValid && addressAcceptable && blockValid && !waiting && detailView_.isUserEdited());
}

void SetupDevicesIntercomsCtrl::setModified(bool modified)
{
    modified_ = modified;
    if (onChanged) {
        vms_common::logger::guardedCall("SetupDevicesIntercomsCtrl::onChanged",
                                        [this, modified] { onChanged(modified); });
    }
}

void SetupDevicesIntercomsCtrl::discardChanges()
{
    notify(kDeviceViewsCurrentChanged);
    detailView_.setUserEdited(false);
    setModified(false);
}

void SetupDevicesIntercomsCtrl::notify(int code)
{
    intercoms_->notifyViews(code);
}

void SetupDevicesIntercomsCtrl::audit(const char* format, const std::string& id) const
{
    vms_common::logger::Logger::instance().userf(format, details::deviceSetupOperator().c_str(), id.c_str());
}
