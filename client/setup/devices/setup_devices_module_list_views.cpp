#include "client/setup/devices/setup_devices_module_list_views.h"

#include "client/setup/devices/setup_device_list_rows.h"
#include "common/base/text/text_conversions.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "ui_setup_devices_intercoms_list_view.h"
#include "ui_setup_devices_io_devices_list_view.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QSignalBlocker>

#include <string>

namespace {

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;
using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;

int moduleListRowId(const IntercomSettings& record)
{
    return kova::strToIntDef(record.id, 0);
}
int moduleListRowId(const AdamIOSettings& module)
{
    return module.getId();
}
std::string moduleListName(const IntercomSettings& record)
{
    return record.deviceName;
}
std::string moduleListName(const AdamIOSettings& module)
{
    return module.getDeviceName();
}
std::string moduleListInfo(const IntercomSettings& record)
{
    return record.ipAddress + " - " + record.deviceType;
}
std::string moduleListInfo(const AdamIOSettings& module)
{
    return module.getIpAddress() + " - " + module.getDeviceType();
}

template <typename Row, typename Record>
Row* moduleListFind(const QCustomListWidget& list, const Record* record)
{
    if (record == nullptr) {
        return nullptr;
    }
    const int id = moduleListRowId(*record);
    const std::string name = moduleListName(*record);
    for (int row = 0; row < list.count(); ++row) {
        auto* widget = dynamic_cast<Row*>(list.itemWidgetAt(row));
        if (widget != nullptr && widget->id == id && widget->getTitle() == name) {
            return widget;
        }
    }
    return nullptr;
}

// Rebuilds the rows unless only the current record changed, then selects the current record's row.
template <typename Row, typename List>
void moduleListRefresh(QCustomListWidget& list, const List& records, int code)
{
    // The controller hears only of the operator's picks, never of a rebuild.
    const QSignalBlocker blocker(list);
    if (code != kDeviceViewsCurrentChanged) {
        list.clear();
        for (const auto* record : *records.items) {
            if (record->hidden) {
                continue;
            }
            auto* row = new Row(&list);
            row->id = moduleListRowId(*record);
            row->setTitle(moduleListName(*record));
            row->setInfo(moduleListInfo(*record));
            list.addItemWidget(row);
            // The row widget paints the texts; its item tells a screen reader the same.
            if (QListWidgetItem* item = list.item(list.count() - 1)) {
                item->setData(Qt::AccessibleTextRole, QString::fromStdString(moduleListName(*record)));
                item->setData(Qt::AccessibleDescriptionRole, QString::fromStdString(moduleListInfo(*record)));
            }
        }
    }
    if (records.current != nullptr) {
        list.setCurrentItemWidget(moduleListFind<Row>(list, records.current));
    }
}

}  // namespace

DeviceModuleListView::DeviceModuleListView(QWidget* parent) : QCustomWidget(parent)
{
}

DeviceModuleListView::~DeviceModuleListView() = default;

void DeviceModuleListView::update(const GenericModel* /*model*/)
{
}

int DeviceModuleListView::currentRow() const
{
    return list_->currentRow();
}

void DeviceModuleListView::currentItemChanged()
{
    if (onCurrentItemChanged) {
        onCurrentItemChanged();
    }
}

void DeviceModuleListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
    }
    QCustomWidget::changeEvent(event);
}

// ---- Intercoms

TSetupDevicesIntercomsListView_::TSetupDevicesIntercomsListView_(QWidget* parent)
    : DeviceModuleListView(parent), form_(std::make_unique<Ui_SetupDevicesIntercomsListView_>())
{
    form_->setupUi(this);
    setList(form_->listWidget);
    setObjectName(QStringLiteral("SetupDevicesIntercomsListView_"));
}

TSetupDevicesIntercomsListView_::~TSetupDevicesIntercomsListView_() = default;

SetupIntercomDevicesListItem* TSetupDevicesIntercomsListView_::findItem(const IntercomSettings* record) const
{
    return moduleListFind<SetupIntercomDevicesListItem>(*form_->listWidget, record);
}

void TSetupDevicesIntercomsListView_::update(const GenericModel* model, int code)
{
    const auto* records = dynamic_cast<const IntercomSettingsList*>(model);
    // Hidden by the controller: another tab is shown.
    if (records == nullptr || isHidden()) {
        return;
    }
    moduleListRefresh<SetupIntercomDevicesListItem>(*form_->listWidget, *records, code);
}

void TSetupDevicesIntercomsListView_::on_listWidget_currentItemChanged(QListWidgetItem* /*current*/,
                                                                       QListWidgetItem* /*previous*/)
{
    currentItemChanged();
}

// ---- I/O modules

TSetupDevicesIODevicesListView_::TSetupDevicesIODevicesListView_(QWidget* parent)
    : DeviceModuleListView(parent), form_(std::make_unique<Ui_SetupDevicesIODevicesListView_>())
{
    form_->setupUi(this);
    setList(form_->listWidget);
    setObjectName(QStringLiteral("SetupDevicesIODevicesListView_"));
}

TSetupDevicesIODevicesListView_::~TSetupDevicesIODevicesListView_() = default;

SetupIODevicesListItem* TSetupDevicesIODevicesListView_::findItem(const AdamIOSettings* module) const
{
    return moduleListFind<SetupIODevicesListItem>(*form_->listWidget, module);
}

void TSetupDevicesIODevicesListView_::update(const GenericModel* model, int code)
{
    const auto* modules = dynamic_cast<const AdamIOSettingsList*>(model);
    if (modules == nullptr || isHidden()) {
        return;
    }
    moduleListRefresh<SetupIODevicesListItem>(*form_->listWidget, *modules, code);
}

void TSetupDevicesIODevicesListView_::on_listWidget_currentItemChanged(QListWidgetItem* /*current*/,
                                                                       QListWidgetItem* /*previous*/)
{
    currentItemChanged();
}
