#include "client/views/inputs/device_list_box_item.h"

#include "ui_device_list_box_item.h"

TfrDeviceListBoxItem::TfrDeviceListBoxItem(QWidget* parent)
    : QCustomListWidgetItem(parent), ui_(new Ui::ufrDeviceListBoxItem)
{
    ui_->setupUi(this);
    // The form sets the name only when the widget has none; the style's selectors need exactly this one.
    setObjectName(QStringLiteral("ufrDeviceListBoxItem"));
}

TfrDeviceListBoxItem::~TfrDeviceListBoxItem()
{
    delete ui_;
}

void TfrDeviceListBoxItem::setDeviceName(const std::string& name)
{
    ui_->laDeviceName->setText(QString::fromStdString(name));
}

QString TfrDeviceListBoxItem::deviceName() const
{
    return ui_->laDeviceName->text();
}
