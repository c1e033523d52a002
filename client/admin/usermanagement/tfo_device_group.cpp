#include "client/admin/usermanagement/tfo_device_group.h"

#include "client/admin/usermanagement/device_group_model_service.h"
#include "client/admin/usermanagement/um_resources.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/system/os/os_utilities.h"

#include "ui_fo_device_group.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <map>

namespace {

constexpr const char* kDeviceGroupContext = "TfoDeviceGroup";
constexpr const char* kDeviceGroupNotifications = "/usermanagement/v1/notifications";

vms_common::user_management_client::VexorDeviceGroup deviceGroupBranch(const std::string& name)
{
    vms_common::user_management_client::VexorDeviceGroup branch;
    branch.id = kova::createUuid();
    branch.name = name;
    branch.sequence = false;
    branch.interval = 1;
    return branch;
}

}  // namespace

std::string TfoDeviceGroup::deviceKey(uint64_t serverId, int32_t deviceId)
{
    return std::to_string(serverId) + ":" + std::to_string(deviceId);
}

TfoDeviceGroup::TfoDeviceGroup(QWidget*)
    : dropHandler([this](const std::string& path, const nlohmann::json& body) {
          if (const std::optional<std::string> target = umRecordPath(path)) {
              client_.post(*target, body, service, 0);
          }
      }),
      devices("device", &dropHandler)
{
    connectionSource = [] { return currentConnectionSettings(); };
    umEnsureResources();
    ui->setupUi(this);
    addClearSearchAction(ui->deviceGroupSearch);
    addClearSearchAction(ui->deviceGroupDeviceSearch);
    filter.setSourceModel(&devices);
    filter.setFilterKeyColumn(0);
    ui->tvDevices->setModel(&filter);
    nameField = ValidatorLineEdit(
        ui->deviceGroupName, ui->deviceGroupNameError, ui->deviceGroupNameOkay, true,
        [this](const std::string& text) { return service->isUnique("name", text, false); }, 1);
    nameField.setNameRule(QCoreApplication::translate("TfoDeviceGroup", "Device group name"));
    sequenceField =
        ValidatorCheckBox(ui->deviceGroupSequence, ui->deviceGroupSequenceError, ui->deviceGroupSequenceOkay);
    intervalField =
        ValidatorSpinBox(ui->deviceGroupInterval, ui->deviceGroupIntervalError, ui->devicegroupIntervalOkay);
    service->init({ui->deviceGroups, ui->deviceGroupAdd, ui->deviceGroupRemove, ui->deviceGroupSearch},
                  {{&nameField, &sequenceField, &intervalField}});
    QObject::connect(ui->deviceGroupDeviceSearch, &QLineEdit::textChanged, ui->deviceGroupDeviceSearch,
                     [this](const QString& text) { filter.setFilterText(text.toStdString()); });
    strip = std::make_unique<UmStatusStrip>(ui->connectionStatus, ui->logEntry, this, kDeviceGroupContext);
    loadDevices(nullptr);
}

TfoDeviceGroup::~TfoDeviceGroup()
{
    // The client's reports must find the page whole: it stops before anything else goes.
    client_.disconnect();
    ui->tvDevices->setModel(nullptr);
}

void TfoDeviceGroup::loadDevices(DeviceList* list)
{
    std::map<std::string, Record> branches;
    branches.emplace(kAllBranch, deviceGroupBranch(kAllBranch));
    DeviceGroupModelService::DeviceNames names;
    if (list != nullptr) {
        kova::TReadLocker reader(*list->lock);
        for (const vms_common::kova_core_types::TDeviceNameLookup* entry : *list) {
            if (entry == nullptr) {
                continue;
            }
            const auto deviceId = static_cast<int32_t>(entry->deviceId);
            const std::string branchName = entry->location.empty() ? std::string(kAllBranch) : entry->location;
            names[{entry->serverId, deviceId}] = entry->name;
            auto branch = branches.find(branchName);
            if (branch == branches.end()) {
                branch = branches.emplace(branchName, deviceGroupBranch(branchName)).first;
            }
            vms_common::user_management_client::DeviceGroupItem item;
            item.id = deviceKey(entry->serverId, deviceId);
            item.name = entry->name;
            item.serverId = std::to_string(entry->serverId);
            item.deviceId = deviceId;
            branch->second.devices.push_back(item);
            if (branchName != kAllBranch) {
                branches.at(kAllBranch).devices.push_back(std::move(item));
            }
        }
    }
    service->deviceNames = std::move(names);
    devices.collection = {};
    for (auto& [name, branch] : branches) {
        devices.collection.items.push_back(std::move(branch));
    }
    devices.announceLoadedRows();
    filter.sort(0, Qt::AscendingOrder);
}

void TfoDeviceGroup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        service->removeSelected();
    }
    // Every key stays on the page.
    event->accept();
}

void TfoDeviceGroup::showEvent(QShowEvent* event)
{
    strip->connecting(CurrentLogin::instance().get().host);
    client_.connect(kDeviceGroupNotifications);
    service->subscribe();
    QWidget::showEvent(event);
}
