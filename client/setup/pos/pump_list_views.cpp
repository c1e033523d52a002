#include "client/setup/pos/pump_list_views.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QPalette>
#include <QSignalBlocker>

#include "client/setup/pos/pump_models.h"
#include "client/widgets/controls/custom_label.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "ui_pump_device_list_view.h"
#include "ui_pump_list_view.h"

namespace {

// The column titles: grey text (darker when disabled), the setup's yellow highlight, no background.
void pumpTitlePalette(QLabel* label)
{
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText,
                         group == QPalette::Disabled ? QColor(0x60, 0x60, 0x60) : QColor(0xa0, 0xa0, 0xa0));
        palette.setColor(group, QPalette::Highlight, QColor(0xc2, 0xcd, 0x23));
        palette.setColor(group, QPalette::HighlightedText, QColor(0x33, 0x33, 0x33));
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
            palette.setColor(group, role, Qt::transparent);
        }
    }
    label->setPalette(palette);
}

int pumpRowOf(const QListWidget* list, QListWidgetItem* item)
{
    return item != nullptr ? list->row(item) : -1;
}

}  // namespace

PumpListView::PumpListView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_PumpListView>())
{
    form_->setupUi(this);
    pumpTitlePalette(form_->laPumpList);
}

PumpListView::~PumpListView() = default;

void PumpListView::update(const GenericModel* model)
{
    const auto* pumps = dynamic_cast<const PumpsModel*>(model);
    if (pumps == nullptr) {
        return;
    }
    {
        const QSignalBlocker blocker(form_->lwPumpList);
        form_->lwPumpList->clear();
        for (const PumpsModel::Pump& pump : pumps->pumps) {
            auto* item = new QListWidgetItem(tr("Pump") + QString::asprintf(" %d", pump.number));
            item->setData(Qt::UserRole, pump.id);
            form_->lwPumpList->addItem(item);
        }
        form_->lwPumpList->setCurrentRow(pumps->hasValidSelection() ? pumps->selected : -1);
    }
    const int count = form_->lwPumpList->count();
    form_->btDeletePump->setEnabled(count > 0);
    form_->btAddPump->setEnabled(count < kMaxPumps);

    const QSignalBlocker blocker(form_->cbPump);
    form_->cbPump->clear();
    for (int number = 1; number <= kMaxPumps; ++number) {
        if (!pumps->containsNumber(number)) {
            form_->cbPump->addItem(tr("Pump") + QString::asprintf(" %d", number), number);
        }
    }
}

int PumpListView::getSelectedPumpNumber() const
{
    return form_->cbPump->count() > 0 ? form_->cbPump->currentData(Qt::UserRole).toInt() : 0;
}

void PumpListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void PumpListView::retranslate()
{
    form_->laPumpList->setText(tr("Pump list"));
    form_->laPumpList->setToolTip(QString());
}

void PumpListView::on_btAddPump_clicked()
{
    if (onAddPump) {
        onAddPump();
    }
}

void PumpListView::on_btDeletePump_clicked()
{
    if (onDeletePump) {
        onDeletePump();
    }
}

void PumpListView::on_lwPumpList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* /*previous*/)
{
    if (onCurrentRowChanged) {
        onCurrentRowChanged(pumpRowOf(form_->lwPumpList, current));
    }
}

PumpDeviceListView::PumpDeviceListView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_PumpDeviceListView>())
{
    form_->setupUi(this);
    pumpTitlePalette(form_->laPumpDevices);
}

PumpDeviceListView::~PumpDeviceListView() = default;

void PumpDeviceListView::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    devices_ = list;
}

void PumpDeviceListView::update(const GenericModel* model)
{
    const auto* linked = dynamic_cast<const PumpDevicesModel*>(model);
    if (linked == nullptr) {
        return;
    }
    {
        const QSignalBlocker blocker(form_->cbDeviceNames);
        form_->cbDeviceNames->clear();
        if (devices_ != nullptr) {
            devices_->lockShared();
            for (int32_t i = 0; i < devices_->count(); ++i) {
                const vms_common::kova_core::TDeviceSettings* device = devices_->get(i);
                if (device == nullptr) {
                    continue;
                }
                const int id = static_cast<int>(device->id->getValue());
                if (!linked->contains(id)) {
                    form_->cbDeviceNames->addItem(QString::fromStdString(device->getDisplayName()), id);
                }
            }
            devices_->unlockShared();
        }
    }
    form_->cbDeviceNames->setEnabled(form_->cbDeviceNames->count() > 0);
    {
        const QSignalBlocker blocker(form_->lwPumpDeviceList);
        form_->lwPumpDeviceList->clear();
        for (const PumpDeviceModel& device : linked->devices) {
            auto* item = new QListWidgetItem(QString::fromStdString(device.deviceName));
            item->setData(Qt::UserRole, device.deviceId);
            form_->lwPumpDeviceList->addItem(item);
        }
        form_->lwPumpDeviceList->setCurrentRow(linked->hasValidSelection() ? linked->selected : -1);
    }
    form_->btDeleteDevice->setEnabled(form_->lwPumpDeviceList->count() > 0);
    form_->btAddDevice->setEnabled(form_->cbDeviceNames->count() > 0);
}

int PumpDeviceListView::getSelectedDeviceId() const
{
    return form_->cbDeviceNames->count() > 0 ? form_->cbDeviceNames->currentData(Qt::UserRole).toInt() : 0;
}

void PumpDeviceListView::clear()
{
    {
        const QSignalBlocker blocker(form_->lwPumpDeviceList);
        form_->lwPumpDeviceList->clear();
    }
    form_->btDeleteDevice->setEnabled(false);
    form_->btAddDevice->setEnabled(false);
}

void PumpDeviceListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void PumpDeviceListView::retranslate()
{
    form_->laPumpDevices->setText(tr("Devices"));
    form_->laPumpDevices->setToolTip(QString());
    form_->cbDeviceNames->setToolTip(QString());
}

void PumpDeviceListView::on_btAddDevice_clicked()
{
    if (onAddDevice) {
        onAddDevice();
    }
}

void PumpDeviceListView::on_btDeleteDevice_clicked()
{
    if (onDeleteDevice) {
        onDeleteDevice();
    }
}

void PumpDeviceListView::on_lwPumpDeviceList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* /*previous*/)
{
    if (onCurrentRowChanged) {
        onCurrentRowChanged(pumpRowOf(form_->lwPumpDeviceList, current));
    }
}
