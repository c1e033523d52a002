#include "client/setup/devices/setup_devices_intercoms_ctrl.h"

#include "client/setup/devices/details/device_setup_list_ctrl_impl.h"
#include "common/model/functions/model_functions.h"
#include "common/model/intercom/intercom_settings.h"

#include <QCoreApplication>

#include <charconv>
#include <vector>

using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;
using vms_common::kova_core::IntercomStation;
using vms_common::kova_core::IntercomStationList;

template class SetupDevicesListCtrl<SetupDevicesIntercomsCtrl, IntercomSettings, IntercomSettingsList,
                                    IIntercomDetailView>;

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

std::array<std::string, 3> intercomShownFields(const IntercomSettings& record)
{
    return {record.deviceName, record.ipAddress, record.deviceType};
}

IntercomSettings* newIntercom()
{
    auto* record = new IntercomSettings();
    record->deviceName = "New device";
    record->ipAddress = "0.0.0.0";
    record->port = 17600;
    record->blockNumber = "00";
    return record;
}

void prepareIntercomCopy(IntercomSettings& copy)
{
    copy.id.clear();
    copy.clearStations();
}

int32_t intercomId(const IntercomSettings& record)
{
    return details::deviceSetupNumber(record.id);
}

std::string intercomName(const IntercomSettings& record)
{
    return record.deviceName;
}

void auditIntercomAdd(const IntercomSettings& record)
{
    vms_common::logger::Logger::instance().userf("%s;AddIntercomDevice;Operator;Setup:deviceId=%s",
                                                 details::deviceSetupOperator().c_str(), record.id.c_str());
}

void auditIntercomDelete(int32_t id)
{
    vms_common::logger::Logger::instance().userf("%s;DeleteIntercomDevice;Operator;Setup:deviceId=%d",
                                                 details::deviceSetupOperator().c_str(), id);
}

constexpr DeviceSetupKind<IntercomSettings> kIntercomKind{SetupDevicesIntercomsCtrl::kDeviceKind,
                                                          "SetupDevicesIntercomsCtrl",
                                                          "intercom",
                                                          intercomShownFields,
                                                          newIntercom,
                                                          prepareIntercomCopy,
                                                          intercomId,
                                                          intercomName,
                                                          auditIntercomAdd,
                                                          auditIntercomDelete};

}  // namespace

SetupDevicesIntercomsCtrl::SetupDevicesIntercomsCtrl(IDeviceSetupListView& list, IIntercomDetailView& detail)
    : SetupDevicesListCtrl(kIntercomKind, list, detail)
{
}

SetupDevicesIntercomsCtrl::~SetupDevicesIntercomsCtrl() = default;

void SetupDevicesIntercomsCtrl::fillTypes()
{
    fillIntercomTypes(detailView_);
}

void SetupDevicesIntercomsCtrl::readDetail(IntercomSettings& record)
{
    record.deviceName = detailView_.name();
    record.deviceType = detailView_.deviceType();
    record.ipAddress = detailView_.address();
    record.adminPassword = detailView_.password();
    record.port = details::deviceSetupNumber(detailView_.port());
    record.blockNumber = detailView_.blockNumber();
    const std::vector<std::unique_ptr<IntercomStation>> stations = detailView_.stations();
    IntercomStationList shown(false);
    for (const std::unique_ptr<IntercomStation>& station : stations) {
        shown.Add(station.get());
    }
    record.setStations(shown);
}

void SetupDevicesIntercomsCtrl::validateDetail()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("SetupDevicesIntercomsCtrl", text); };
    const bool portValid = intercomPortValid(detailView_.port());
    detailView_.setPortValid(portValid);

    const std::string address = detailView_.address();
    bool addressAcceptable = vms_common::kova_core::isValidIpAddress(address, false);
    if (addressAcceptable) {
        for (const IntercomSettings* record : *records_->items) {
            if (record != records_->current && record->ipAddress == address) {
                addressAcceptable = false;
                break;
            }
        }
    }
    detailView_.setAddressWarningVisible(!addressAcceptable);

    const bool blockValid = intercomBlockNumberValid(detailView_.blockNumber());
    // A device needs a type: one added with none chosen is refused until one is. A stored type the list does
    // not offer reads back empty; such a record stays as it was.
    const bool typeMissing =
        detailView_.deviceType().empty() && (records_->current == nullptr || records_->current->deviceType.empty());
    detailView_.setBlockNumberValid(blockValid);

    const bool taken = showReasons({
        {DeviceField::name, nameReason(detailView_.name())},
        {DeviceField::type, typeMissing ? tr("Type can't be empty: choose a type") : QString()},
        {DeviceField::address, addressAcceptable ? QString() : tr("Address is empty, not valid or not unique")},
        {DeviceField::port, portValid ? QString() : fieldNumberReason(tr("Port"), 0, kFieldPortMost)},
        {DeviceField::password, fieldTextRule(tr("Password"))(QString::fromStdString(detailView_.password()))},
        {DeviceField::blockNumber, blockValid ? QString() : tr("Block number must be two characters")},
    });

    // A new device already sent waits for the server's list before it can be changed again.
    setModified(taken && !currentWaiting() && detailView_.isUserEdited());
}
