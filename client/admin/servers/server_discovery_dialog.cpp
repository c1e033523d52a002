/*
 * Keeps a table of discovered servers and decides which rows may be checked for adding.
 * startSearch() empties the table and turns sorting off, addServer() appends a row per result, and
 * setSearching(false) shows the count and allows sorting and a new search. The check box in column
 * 0 is the only record of the choice: setRowChecked() tests a row before the box stays checked,
 * updateRow() enables btOk from the number of checked rows, and selectedAddresses() reads the
 * boxes back.
 */
#include "client/admin/servers/server_discovery_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/model/discovery/device_description.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/system/logger/logger_exception.h"
#include "ui_server_discovery_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

QString serverDiscoveryTr(const char* text)
{
    return QCoreApplication::translate("TfoServerList", text);
}

void serverDiscoveryTextColour(QWidget* widget, const QColor& colour, bool allRoles)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        if (allRoles) {
            palette.setColor(group, QPalette::Text, colour);
            palette.setColor(group, QPalette::ButtonText, colour);
        }
    }
    widget->setPalette(palette);
}

constexpr int kDiscoveryColumns = 4;
constexpr int kDiscoveryAddressColumn = 1;
constexpr int kDiscoveryVersionColumn = 3;

}  // namespace

TfoServerList::TfoServerList(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui::foServerList>())
{
    // setupUi() also connects slots such as on_btFind_clicked by name, so renaming a slot or a
    // form object breaks the connection without a compile error.
    form_->setupUi(this);
    serverDiscoveryTextColour(form_->laServerCount, QColor(0xc2, 0xcd, 0x23), true);
    serverDiscoveryTextColour(form_->laSearching, QColor(0xc0, 0xc0, 0xc0), false);
    new DragEventFilter(form_->laTitleBar, this);
}

TfoServerList::~TfoServerList() = default;

void TfoServerList::init()
{
    // A frameless top-level dialog; X11 window managers keep splash-screen windows from the focus.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(500, 400);
    form_->btOk->setEnabled(false);
    form_->btFind->setEnabled(false);
    gripLayout_ = new QVBoxLayout(form_->paResize);
    gripLayout_->setContentsMargins(0, 0, 0, 0);
    gripLayout_->setSpacing(0);
    gripLayout_->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    setupHeader();
}

void TfoServerList::startSearch()
{
    form_->btOk->setEnabled(false);
    form_->btFind->setEnabled(false);
    // The rows must go first: setSearching() builds the count text from the rows it finds.
    clearResults();
    setSearching(true);
}

bool TfoServerList::execSearch()
{
    startSearch();
    // Over the window it is opened from, inside the screen at any scale.
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

void TfoServerList::setupHeader()
{
    QTableWidget* table = form_->lvServerList;
    // Each header is translated on its own: a translation may hold any character.
    const QStringList headers = {serverDiscoveryTr("Server Name"), serverDiscoveryTr("IP address"),
                                 serverDiscoveryTr("Type"), serverDiscoveryTr("Version")};
    table->setColumnCount(kDiscoveryColumns);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (isVisible()) {
        equalizeColumns();
    }
}

void TfoServerList::clearResults()
{
    form_->cxSelectAll->setChecked(false);
    // clear() drops the items and header labels but keeps the row count, so the rows are removed
    // separately and setupHeader() puts the labels back.
    form_->lvServerList->clear();
    form_->lvServerList->setRowCount(0);
    form_->btOk->setEnabled(false);
    setupHeader();
}

void TfoServerList::equalizeColumns()
{
    QTableWidget* table = form_->lvServerList;
    const int columns = table->columnCount();
    if (columns <= 0) {
        return;
    }
    // Whole pixels only: a width of 502 gives four columns of 125 and leaves 2 pixels over.
    const int width = table->width() / columns;
    for (int column = 0; column < columns; ++column) {
        table->setColumnWidth(column, width);
    }
}

bool TfoServerList::acceptable(const std::string& address) const
{
    if (!isAddressAcceptable) {
        return true;
    }
    // Starts as a refusal, so an address is accepted only when the callback got as far as
    // answering true.
    bool accepted = false;
    vms_common::logger::guardedCall("TfoServerList::isAddressAcceptable",
                                    [this, &address, &accepted] { accepted = isAddressAcceptable(address); });
    return accepted;
}

void TfoServerList::addServer(const vms_common::kova_core::TDeviceDescription& description)
{
    QTableWidget* table = form_->lvServerList;
    // Otherwise setItem() would emit itemChanged and run updateRow() on a row whose other cells
    // are still missing.
    const bool blocked = table->blockSignals(true);
    const bool mayAdd = acceptable(description.getIpAddress());
    const bool compatible = vms_common::kova_core_client::isCompatibleServerVersion(description.getVersion());
    // This row number must hold for the four setItem() calls, so sorting has to be off, as
    // setSearching(true) leaves it: a sorted table may move the row once its sort column is
    // filled.
    const int row = table->rowCount();
    table->insertRow(row);
    auto* name = new QTableWidgetItem(QString::fromStdString(description.getName()));
    name->setCheckState(Qt::Unchecked);
    // A disabled item keeps the user from toggling the box, but code can still check it;
    // setRowChecked() therefore tests the row again.
    if (!mayAdd || !compatible) {
        name->setFlags(name->flags() & ~Qt::ItemIsEnabled);
    }
    table->setItem(row, 0, name);
    table->setItem(row, kDiscoveryAddressColumn,
                   new QTableWidgetItem(QString::fromStdString(description.getIpAddress())));
    table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(description.getType())));
    auto* version = new QTableWidgetItem(QString::fromStdString(description.getVersion()));
    if (!compatible) {
        version->setForeground(Qt::red);
    }
    table->setItem(row, kDiscoveryVersionColumn, version);
    table->blockSignals(blocked);
}

// btOk is only ever turned off here; updateRow() turns it on.
void TfoServerList::setSearching(bool searching)
{
    form_->laSearching->setVisible(searching);
    form_->laServerCount->setVisible(!searching);
    form_->btFind->setEnabled(!searching);
    form_->cxSelectAll->setEnabled(!searching);
    if (searching) {
        form_->btOk->setEnabled(false);
    }
    // Rows stay in arrival order while results come in; the header's order applies when they are all in.
    form_->lvServerList->setSortingEnabled(!searching);
    const int rows = form_->lvServerList->rowCount();
    form_->laServerCount->setText(rows == 1 ? serverDiscoveryTr("1 Result")
                                            : QString("%1 %2").arg(rows).arg(serverDiscoveryTr("Results")));
}

// Takes checked as a wish: the row ends up checked only if its address is acceptable now and its
// version compatible, both read from the cells. Unchecking needs no test.
void TfoServerList::setRowChecked(int row, bool checked)
{
    QTableWidget* table = form_->lvServerList;
    QTableWidgetItem* name = table->item(row, 0);
    if (name == nullptr) {
        return;
    }
    bool result = false;
    if (checked) {
        const QTableWidgetItem* address = table->item(row, kDiscoveryAddressColumn);
        const QTableWidgetItem* version = table->item(row, kDiscoveryVersionColumn);
        result = address != nullptr && acceptable(address->text().toStdString()) && version != nullptr &&
                 vms_common::kova_core_client::isCompatibleServerVersion(version->text().toStdString());
    }
    const Qt::CheckState state = result ? Qt::Checked : Qt::Unchecked;
    // A change here emits itemChanged, which comes back through updateRow(). On that second pass
    // the state already matches, so the recursion ends.
    if (name->checkState() != state) {
        name->setCheckState(state);
    }
}

void TfoServerList::updateRow(int row)
{
    const QTableWidgetItem* name = form_->lvServerList->item(row, 0);
    if (name == nullptr) {
        return;
    }
    setRowChecked(row, name->checkState() == Qt::Checked);
    form_->btOk->setEnabled(checkedCount() > 0);
}

int TfoServerList::checkedCount() const
{
    int count = 0;
    for (int row = 0; row < form_->lvServerList->rowCount(); ++row) {
        const QTableWidgetItem* name = form_->lvServerList->item(row, 0);
        if (name != nullptr && name->checkState() == Qt::Checked) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> TfoServerList::selectedAddresses() const
{
    std::vector<std::string> addresses;
    for (int row = 0; row < form_->lvServerList->rowCount(); ++row) {
        const QTableWidgetItem* name = form_->lvServerList->item(row, 0);
        const QTableWidgetItem* address = form_->lvServerList->item(row, kDiscoveryAddressColumn);
        if (name != nullptr && address != nullptr && name->checkState() == Qt::Checked) {
            addresses.push_back(address->text().toStdString());
        }
    }
    return addresses;
}

void TfoServerList::resizeEvent(QResizeEvent* /*event*/)
{
    if (isVisible()) {
        equalizeColumns();
    }
}

void TfoServerList::showEvent(QShowEvent* event)
{
    QCustomDialog::showEvent(event);
    equalizeColumns();
}

void TfoServerList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        setupHeader();
    }
}

void TfoServerList::on_btFind_clicked()
{
    form_->btOk->setEnabled(false);
    form_->cxSelectAll->setChecked(false);
    clearResults();
    setSearching(true);
    // Called last, so results that arrive from inside onFind() meet an empty, unsorted table. Its
    // owner has to call setSearching(false) afterwards; the dialog does not leave the searching
    // state by itself.
    if (onFind) {
        vms_common::logger::guardedCall("TfoServerList::onFind", [this] { onFind(); });
    }
}

void TfoServerList::on_btOk_clicked()
{
    // Runs before the dialog closes and has no say in the result: execSearch() returns true after
    // it.
    if (onOk) {
        vms_common::logger::guardedCall("TfoServerList::onOk", [this] { onOk(); });
    }
    done(QDialog::Accepted);
}

void TfoServerList::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoServerList::on_cxSelectAll_clicked(bool checked)
{
    // btOk needs no update here: a box that changes emits itemChanged, and updateRow() recounts.
    // With 5 rows of which 2 are refused, 3 end up checked.
    for (int row = 0; row < form_->lvServerList->rowCount(); ++row) {
        setRowChecked(row, checked);
    }
}

void TfoServerList::on_lvServerList_itemChanged(QTableWidgetItem* item)
{
    if (item != nullptr) {
        updateRow(item->row());
    }
}

void TfoServerList::on_lvServerList_cellClicked(int row, int /*column*/)
{
    // A click does not toggle the box by itself; the row is tested again, so a checked server that
    // has become unacceptable since is unchecked.
    updateRow(row);
}
