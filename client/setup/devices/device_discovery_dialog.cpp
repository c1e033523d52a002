#include "client/setup/devices/device_discovery_dialog.h"

#include "client/setup/devices/device_list_row.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/base/strings/string_list.h"
#include "common/model/discovery/device_description.h"
#include "common/system/logger/logger_exception.h"
#include "ui_device_discovery_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QSizeGrip>
#include <QVBoxLayout>

using vms_common::kova_core::TDeviceDescription;

namespace {

QString deviceDiscoveryTr(const char* text)
{
    return QCoreApplication::translate("TfoDeviceList", text);
}

// The select-all box of a row's kind: 0 cameras, 1 intercom servers, 2 I/O modules; -1 none.
int deviceDiscoveryBoxOf(int32_t kind)
{
    switch (kind) {
    case TDeviceDescription::kindCamera:
        return 0;
    case TDeviceDescription::kindIntercom:
        return 1;
    case TDeviceDescription::kindIoDevice:
        return 2;
    default:
        return -1;
    }
}

}  // namespace

TfoDeviceList::TfoDeviceList(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui_foDeviceList>())
{
    form_->setupUi(this);
    QPalette palette = form_->laSearching->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    }
    form_->laSearching->setPalette(palette);
    new DragEventFilter(form_->laTitleBar, this);
}

TfoDeviceList::~TfoDeviceList() = default;

void TfoDeviceList::init()
{
    // Frameless, but a dialog: X11 window managers keep splash-screen windows from the focus.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(500, 500);
    form_->btOk->setEnabled(false);
    form_->btFind->setEnabled(false);
    auto* grip = new QVBoxLayout(form_->paResize);
    grip->setContentsMargins(0, 0, 0, 0);
    grip->setSpacing(0);
    grip->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    setHeaders();
}

bool TfoDeviceList::execSearch()
{
    clearRows();
    setSearching(true);
    return exec() == QDialog::Accepted;
}

void TfoDeviceList::clearRows()
{
    form_->lvDeviceList->setRowCount(0);
    // The rows of a reply come in one after another: the table is sorted once they are all in (at the
    // next setSearching), not once per row.
    form_->lvDeviceList->setSortingEnabled(false);
}

bool TfoDeviceList::accepted(const std::string& address) const
{
    bool ok = true;
    if (onCheckAddress) {
        vms_common::logger::guardedCall("TfoDeviceList::onCheckAddress",
                                        [this, &address, &ok] { onCheckAddress(address, ok, false); });
    }
    return ok;
}

void TfoDeviceList::addDevice(const TDeviceDescription* device)
{
    if (device == nullptr) {
        return;
    }
    const bool mayTick = accepted(device->getIpAddress());
    DeviceListRow items = DeviceListRow::fromDescription(*device);
    QTableWidget* table = form_->lvDeviceList;
    const bool blocked = table->blockSignals(true);
    // A sorted table would move the new row away between two of its items.
    const bool sorted = table->isSortingEnabled();
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < DeviceListRow::kColumns; ++column) {
        table->setItem(row, column, items.take(column));
    }
    if (!mayTick) {
        QTableWidgetItem* address = table->item(row, 0);
        address->setFlags(address->flags() & ~Qt::ItemIsEnabled);
    }
    table->setSortingEnabled(sorted);
    table->blockSignals(blocked);
}

TfoDeviceList::Counts TfoDeviceList::countRows() const
{
    Counts counts;
    const QTableWidget* table = form_->lvDeviceList;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* address = table->item(row, 0);
        if (address == nullptr) {
            continue;
        }
        const bool ticked = address->checkState() == Qt::Checked;
        counts.ticked += ticked ? 1 : 0;
        const int index = deviceDiscoveryBoxOf(address->data(Qt::UserRole).toInt());
        if (index < 0) {
            continue;
        }
        KindCount& kind = counts.kinds[static_cast<size_t>(index)];
        ++kind.rows;
        kind.ticked += ticked ? 1 : 0;
        kind.enabled += (address->flags() & Qt::ItemIsEnabled) != 0 ? 1 : 0;
    }
    return counts;
}

QCheckBox* TfoDeviceList::box(int index) const
{
    switch (index) {
    case 0:
        return form_->cxSelectAllCameras;
    case 1:
        return form_->cxSelectAllIntercoms;
    default:
        return form_->cxSelectAllIODevices;
    }
}

void TfoDeviceList::updateSelectAllStates(const Counts& counts, int clickedBox)
{
    for (int index = 0; index < kBoxKinds; ++index) {
        const KindCount& kind = counts.kinds[static_cast<size_t>(index)];
        QCheckBox* select = box(index);
        // The box just clicked stays checked over the rows the address check refused; otherwise it shows
        // whether every row of its kind that can be ticked is (a kind without rows: checked).
        const bool keep = index == clickedBox && select->isChecked() && kind.ticked > 0;
        const bool all = kind.ticked == kind.enabled && (kind.ticked > 0 || kind.rows == 0);
        select->setChecked(keep || all);
    }
}

void TfoDeviceList::setRowTicked(int row, bool ticked)
{
    QTableWidgetItem* address = form_->lvDeviceList->item(row, 0);
    if (address == nullptr) {
        return;
    }
    // A refused row stays unticked, whatever the address check answers now.
    const bool state = ticked && (address->flags() & Qt::ItemIsEnabled) != 0 && accepted(address->text().toStdString());
    const Qt::CheckState check = state ? Qt::Checked : Qt::Unchecked;
    if (address->checkState() != check) {
        address->setCheckState(check);
    }
}

void TfoDeviceList::tickRow(int row)
{
    const QTableWidgetItem* address = form_->lvDeviceList->item(row, 0);
    if (address == nullptr) {
        return;
    }
    setRowTicked(row, address->checkState() == Qt::Checked);
    const Counts counts = countRows();
    updateSelectAllStates(counts);
    form_->btOk->setEnabled(counts.ticked > 0);
}

void TfoDeviceList::selectAll(int32_t kind, bool checked)
{
    QTableWidget* table = form_->lvDeviceList;
    // One recount for the whole kind instead of one per ticked row.
    const bool blocked = table->blockSignals(true);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* address = table->item(row, 0);
        if (address != nullptr && address->data(Qt::UserRole).toInt() == kind) {
            setRowTicked(row, checked);
        }
    }
    table->blockSignals(blocked);
    const Counts counts = countRows();
    updateSelectAllStates(counts, deviceDiscoveryBoxOf(kind));
    form_->btOk->setEnabled(counts.ticked > 0);
}

void TfoDeviceList::setSearching(bool searching)
{
    const int rows = form_->lvDeviceList->rowCount();
    if (searching) {
        form_->laSearching->setText(deviceDiscoveryTr("Searching..."));
    } else if (rows == 1) {
        form_->laSearching->setText(deviceDiscoveryTr("1 Result"));
    } else {
        form_->laSearching->setText(QString("%1 %2").arg(rows).arg(deviceDiscoveryTr("Results")));
    }
    const Counts counts = countRows();
    updateSelectAllStates(counts);
    for (int index = 0; index < kBoxKinds; ++index) {
        box(index)->setEnabled(!searching && counts.kinds[static_cast<size_t>(index)].rows > 0);
    }
    form_->cxSelectAllCameras->setText(deviceDiscoveryTr("Select all cameras (%1)").arg(counts.kinds[0].rows));
    form_->cxSelectAllIntercoms->setText(deviceDiscoveryTr("Select all Intercoms (%1)").arg(counts.kinds[1].rows));
    form_->cxSelectAllIODevices->setText(deviceDiscoveryTr("Select all IO devices (%1)").arg(counts.kinds[2].rows));
    form_->btFind->setEnabled(!searching);
    // Rows stay in arrival order while results come in.
    form_->lvDeviceList->setSortingEnabled(!searching);
}

kova::StringList TfoDeviceList::selectedAddresses() const
{
    kova::StringList addresses;
    const QTableWidget* table = form_->lvDeviceList;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* address = table->item(row, 0);
        if (address != nullptr && address->checkState() == Qt::Checked) {
            addresses.add(address->text().toStdString());
        }
    }
    return addresses;
}

void TfoDeviceList::setHeaders()
{
    QTableWidget* table = form_->lvDeviceList;
    const QStringList headers = {deviceDiscoveryTr("Ip Address"),  deviceDiscoveryTr("Mac Address"),
                                 deviceDiscoveryTr("Device Type"), deviceDiscoveryTr("Brand"),
                                 deviceDiscoveryTr("Model"),       deviceDiscoveryTr("Driver")};
    table->setColumnCount(DeviceListRow::kColumns);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (isVisible()) {
        equalizeColumns();
    }
}

void TfoDeviceList::equalizeColumns()
{
    QTableWidget* table = form_->lvDeviceList;
    const int width = table->horizontalHeader()->width() / DeviceListRow::kColumns;
    for (int column = 0; column < DeviceListRow::kColumns; ++column) {
        table->setColumnWidth(column, width);
    }
}

void TfoDeviceList::resizeEvent(QResizeEvent* event)
{
    QCustomDialog::resizeEvent(event);
    if (isVisible()) {
        equalizeColumns();
    }
}

void TfoDeviceList::showEvent(QShowEvent* event)
{
    QCustomDialog::showEvent(event);
    equalizeColumns();
}

void TfoDeviceList::changeEvent(QEvent* event)
{
    QCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        setHeaders();
    }
}

void TfoDeviceList::on_btFind_clicked()
{
    if (onFind) {
        vms_common::logger::guardedCall("TfoDeviceList::onFind", [this] { onFind(); });
    }
}

void TfoDeviceList::on_btOk_clicked()
{
    done(QDialog::Accepted);
}

void TfoDeviceList::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoDeviceList::on_cxSelectAllCameras_clicked(bool checked)
{
    selectAll(TDeviceDescription::kindCamera, checked);
}

void TfoDeviceList::on_cxSelectAllIntercoms_clicked(bool checked)
{
    selectAll(TDeviceDescription::kindIntercom, checked);
}

void TfoDeviceList::on_cxSelectAllIODevices_clicked(bool checked)
{
    selectAll(TDeviceDescription::kindIoDevice, checked);
}

void TfoDeviceList::on_lvDeviceList_cellClicked(int row, int /*column*/)
{
    tickRow(row);
}

void TfoDeviceList::on_lvDeviceList_itemChanged(QTableWidgetItem* item)
{
    if (item != nullptr) {
        tickRow(item->row());
    }
}

DeviceDiscoveryView::DeviceDiscoveryView(QWidget* parent) : dialog_(std::make_unique<TfoDeviceList>(parent))
{
}

DeviceDiscoveryView::~DeviceDiscoveryView() = default;

void DeviceDiscoveryView::prepare()
{
    dialog_->init();
}

void DeviceDiscoveryView::setShown(bool shown)
{
    dialog_->setVisible(shown);
}

void DeviceDiscoveryView::setCallbacks(Callbacks callbacks)
{
    dialog_->onFind = std::move(callbacks.find);
    dialog_->onCheckAddress = std::move(callbacks.addressCheck);
}

int DeviceDiscoveryView::exec()
{
    return dialog_->execSearch() ? QDialog::Accepted : QDialog::Rejected;
}

bool DeviceDiscoveryView::isOpen() const
{
    return dialog_->isVisible();
}

void DeviceDiscoveryView::closeRejected()
{
    dialog_->done(QDialog::Rejected);
}

void DeviceDiscoveryView::clearRows()
{
    dialog_->clearRows();
}

void DeviceDiscoveryView::showSearching()
{
    dialog_->setSearching(true);
}

void DeviceDiscoveryView::addRow(const TDeviceDescription& device)
{
    dialog_->addDevice(&device);
}

void DeviceDiscoveryView::finishSearching()
{
    dialog_->setSearching(false);
}

std::vector<std::string> DeviceDiscoveryView::checkedAddresses() const
{
    return dialog_->selectedAddresses().lines;
}
