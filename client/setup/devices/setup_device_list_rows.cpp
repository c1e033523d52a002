#include "client/setup/devices/setup_device_list_rows.h"

#include "ui_setup_intercom_devices_list_item.h"
#include "ui_setup_io_devices_list_item.h"

namespace {

const QSize kDeviceListRowSize(314, 48);

}  // namespace

SetupIntercomDevicesListItem::SetupIntercomDevicesListItem(QWidget* parent)
    : QCustomListWidgetItem(parent), form_(std::make_unique<Ui_SetupIntercomDevicesListItem>())
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("SetupIntercomDevicesListItem"));
}

SetupIntercomDevicesListItem::~SetupIntercomDevicesListItem() = default;

void SetupIntercomDevicesListItem::setTitle(const std::string& title)
{
    form_->laTitle->setText(QString::fromStdString(title));
}

std::string SetupIntercomDevicesListItem::getTitle() const
{
    return form_->laTitle->text().toStdString();
}

void SetupIntercomDevicesListItem::setInfo(const std::string& info)
{
    form_->laInfo->setText(QString::fromStdString(info));
}

QSize SetupIntercomDevicesListItem::sizeHint() const
{
    return kDeviceListRowSize;
}

SetupIODevicesListItem::SetupIODevicesListItem(QWidget* parent)
    : QCustomListWidgetItem(parent), form_(std::make_unique<Ui_SetupIODevicesListItem>())
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("SetupIODevicesListItem"));
}

SetupIODevicesListItem::~SetupIODevicesListItem() = default;

void SetupIODevicesListItem::setTitle(const std::string& title)
{
    form_->laTitle->setText(QString::fromStdString(title));
}

std::string SetupIODevicesListItem::getTitle() const
{
    return form_->laTitle->text().toStdString();
}

void SetupIODevicesListItem::setInfo(const std::string& info)
{
    form_->laInfo->setText(QString::fromStdString(info));
}

QSize SetupIODevicesListItem::sizeHint() const
{
    return kDeviceListRowSize;
}
