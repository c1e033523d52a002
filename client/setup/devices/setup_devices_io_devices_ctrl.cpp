#include "client/setup/devices/setup_devices_io_devices_ctrl.h"

#include "client/setup/devices/details/device_setup_list_ctrl_impl.h"
#include "common/model/functions/model_functions.h"
#include "common/model/iodevices/adam_io_settings.h"

#include <QCoreApplication>
#include <QObject>

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;

template class SetupDevicesListCtrl<SetupDevicesIODevicesCtrl, AdamIOSettings, AdamIOSettingsList, IIODeviceDetailView>;

namespace {

std::array<std::string, 3> moduleShownFields(const AdamIOSettings& module)
{
    return {module.getDeviceName(), module.getIpAddress(), module.getDeviceType()};
}

AdamIOSettings* newModule()
{
    auto* module = new AdamIOSettings();
    module->setDeviceName("New device");
    module->setIpAddress("0.0.0.0");
    return module;
}

void prepareModuleCopy(AdamIOSettings& copy)
{
    copy.hidden = false;
    copy.setId(0);
}

int32_t moduleId(const AdamIOSettings& module)
{
    return module.getId();
}

std::string moduleName(const AdamIOSettings& module)
{
    return module.getDeviceName();
}

void auditModuleAdd(const AdamIOSettings& module)
{
    vms_common::logger::Logger::instance().userf("%s;AddIODevice;Operator;Setup;deviceId=%d&serverId=%s",
                                                 details::deviceSetupOperator().c_str(), module.getId(),
                                                 std::to_string(module.getServerId()).c_str());
}

void auditModuleDelete(int32_t id)
{
    vms_common::logger::Logger::instance().userf("%s;DeleteIODevice;Operator;Setup:deviceId=%d",
                                                 details::deviceSetupOperator().c_str(), id);
}

constexpr DeviceSetupKind<AdamIOSettings> kModuleKind{SetupDevicesIODevicesCtrl::kDeviceKind,
                                                      "SetupDevicesIODevicesCtrl",
                                                      "module",
                                                      moduleShownFields,
                                                      newModule,
                                                      prepareModuleCopy,
                                                      moduleId,
                                                      moduleName,
                                                      auditModuleAdd,
                                                      auditModuleDelete};

}  // namespace

SetupDevicesIODevicesCtrl::SetupDevicesIODevicesCtrl(IDeviceSetupListView& list, IIODeviceDetailView& detail)
    : SetupDevicesListCtrl(kModuleKind, list, detail)
{
}

SetupDevicesIODevicesCtrl::~SetupDevicesIODevicesCtrl() = default;

void SetupDevicesIODevicesCtrl::fillTypes()
{
    fillIODeviceTypes(detailView_);
}

void SetupDevicesIODevicesCtrl::readDetail(AdamIOSettings& module)
{
    module.setDeviceName(detailView_.name());
    module.setLocationName(detailView_.location());
    module.setDeviceType(detailView_.deviceType());
    module.setIpAddress(detailView_.address());
    if (deviceLocationNotifier && module.getServerId() != 0 && module.getId() != 0) {
        const uint64_t serverId = module.getServerId();
        const int id = module.getId();
        const std::string location = module.getLocationName();
        vms_common::logger::guardedCall("SetupDevicesIODevicesCtrl::deviceLocationNotifier",
                                        [&] { deviceLocationNotifier(serverId, id, location, false); });
    }
}

void SetupDevicesIODevicesCtrl::validateDetail()
{
    const std::string address = detailView_.address();
    QString addressReason;
    if (!vms_common::kova_core::isValidIpAddress(address, false)) {
        addressReason = QObject::tr("Address is not valid");
    } else {
        for (const AdamIOSettings* module : *records_->items) {
            if (module != records_->current && module->getIpAddress() == address) {
                addressReason = QObject::tr("Address is not unique");
                break;
            }
        }
    }
    detailView_.setAddressWarning(addressReason.toStdString());
    const bool taken = showReasons({
        {DeviceField::name, nameReason(detailView_.name())},
        {DeviceField::address, addressReason},
        {DeviceField::location, fieldTextRule(QCoreApplication::translate("SetupDevicesIODevicesCtrl", "Location"))(
                                    QString::fromStdString(detailView_.location()))},
    });
    // A new module already sent waits for the server's list before it can be changed again.
    setModified(taken && !currentWaiting() && detailView_.isUserEdited());
}
