#include "client/setup/pos/pump_over_view.h"

#include <QEvent>
#include <QModelIndex>
#include <QTableWidgetItem>

#include "client/setup/pos/pump_models.h"
#include "ui_pump_over_view.h"

namespace {

QTableWidgetItem* overviewCell(const QString& text)
{
    return new QTableWidgetItem(text);
}

}  // namespace

PumpOverView::PumpOverView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui_PumpOverView>())
{
    form_->setupUi(this);
    form_->twPump->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

PumpOverView::~PumpOverView() = default;

void PumpOverView::update(const GenericModel* model)
{
    const auto* pumps = dynamic_cast<const PumpsModel*>(model);
    if (pumps == nullptr || !refreshEnabled_) {
        return;
    }
    form_->twPump->setRowCount(0);
    bool anyLink = false;
    for (const PumpsModel::Pump& pump : pumps->pumps) {
        for (const PumpDeviceModel& device : pump.devices.devices) {
            addRow(pump.id, pump.number, device);
            anyLink = true;
        }
    }
    if (!anyLink) {
        addNoSettingsRow();
    }
}

void PumpOverView::clear()
{
    form_->twPump->setRowCount(0);
}

void PumpOverView::addRow(int pumpId, int pumpNumber, const PumpDeviceModel& device)
{
    QTableWidget* table = form_->twPump;
    const int row = table->rowCount();
    table->setColumnCount(kColumns);
    table->insertRow(row);
    QTableWidgetItem* pump = overviewCell(QString::number(pumpNumber));
    pump->setData(Qt::UserRole, pumpId);
    table->setItem(row, 0, pump);
    QTableWidgetItem* name = overviewCell(QString::fromStdString(device.deviceName));
    name->setData(Qt::UserRole, device.deviceId);
    table->setItem(row, 1, name);
    table->setItem(row, 2, overviewCell(tr("Preset ") + QString::number(device.preset1)));
    table->setItem(row, 3, overviewCell(QString::number(device.grabImageTime)));
    table->setItem(row, 4, overviewCell(tr("Preset ") + QString::number(device.preset2)));
    table->setItem(row, 5, overviewCell(QString::number(device.timeToPreset2)));
    table->setItem(row, 6, overviewCell(QString::number(device.timeToHomePreset)));
}

void PumpOverView::addNoSettingsRow()
{
    QTableWidget* table = form_->twPump;
    table->insertRow(0);
    table->setSpan(0, 0, 1, kColumns);
    QTableWidgetItem* hint =
        overviewCell(tr("There are 0 POS Settings configured yet! Click here to add POS Settings."));
    hint->setTextAlignment(Qt::AlignCenter);
    table->setItem(0, 0, hint);
}

int PumpOverView::currentCellData(int column) const
{
    const QTableWidgetItem* item = form_->twPump->item(form_->twPump->currentRow(), column);
    return item != nullptr ? item->data(Qt::UserRole).toInt() : -1;
}

int PumpOverView::getSelectedPumpId() const
{
    return currentCellData(0);
}

int PumpOverView::getSelectedDeviceId() const
{
    return currentCellData(1);
}

void PumpOverView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

void PumpOverView::setRefreshEnabled(bool enabled)
{
    refreshEnabled_ = enabled;
}

void PumpOverView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void PumpOverView::on_twPump_doubleClicked(const QModelIndex& /*index*/)
{
    if (!readOnly_ && onDoubleClicked) {
        onDoubleClicked();
    }
}
