#include "client/admin/system_warnings_dialog.h"

#include "client/admin/admin_callbacks.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/translator/translator.h"

#include "ui_system_warnings_dialog.h"

#include <QEvent>
#include <QTableWidgetItem>

#include <set>

namespace {

QString systemWarningsSignalText(const std::string& text)
{
    return QString::fromStdString(ryx::Translator().translate("Signal", text));
}

}  // namespace

TfoSystemWarnings::TfoSystemWarnings(QWidget* parent)
    : QCustomDialog(parent), form_(std::make_unique<Ui::foSystemWarnings>())
{
    form_->setupUi(this);
    new DragEventFilter(form_->laTitleBar, this);
}

TfoSystemWarnings::~TfoSystemWarnings() = default;

void TfoSystemWarnings::setParentWindow(QWidget* parent)
{
    setParent(parent);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

bool TfoSystemWarnings::showDialog()
{
    done(1);
    setVisible(true);
    return true;
}

void TfoSystemWarnings::setHeaderLabels()
{
    form_->lbWarnings->setColumnCount(3);
    form_->lbWarnings->setHorizontalHeaderLabels({tr("Event"), tr("Value"), tr("Timestamp")});
}

void TfoSystemWarnings::addWarning(const std::string& name, const std::string& value, const std::string& time)
{
    QTableWidget* table = form_->lbWarnings;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    table->setItem(row, 0, new QTableWidgetItem(systemWarningsSignalText(name)));
    table->setItem(row, 1, new QTableWidgetItem(systemWarningsSignalText(value)));
    table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(time)));
}

void TfoSystemWarnings::clearWarnings()
{
    form_->lbWarnings->setRowCount(0);
}

void TfoSystemWarnings::removeRow(int row)
{
    form_->lbWarnings->removeRow(row);
}

void TfoSystemWarnings::selectRow(int row)
{
    if (row >= 0) {
        form_->lbWarnings->selectRow(row);
    }
}

void TfoSystemWarnings::selectItem(QTableWidgetItem* item)
{
    if (item != nullptr) {
        item->setSelected(true);
    }
}

QTableWidgetItem* TfoSystemWarnings::firstSelectedItem() const
{
    const QList<QTableWidgetItem*> items = form_->lbWarnings->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

int TfoSystemWarnings::firstSelectedRow() const
{
    return rowOf(firstSelectedItem());
}

QTableWidgetItem* TfoSystemWarnings::nextSelectedItem(QTableWidgetItem* item) const
{
    if (item == nullptr) {
        return nullptr;
    }
    const QList<QTableWidgetItem*> items = form_->lbWarnings->selectedItems();
    const int row = rowOf(item);
    int last = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (rowOf(items[i]) == row) {
            last = i;
        }
    }
    return last >= 0 && last + 1 < items.size() ? items[last + 1] : nullptr;
}

int TfoSystemWarnings::rowOf(QTableWidgetItem* item)
{
    if (item == nullptr || item->tableWidget() == nullptr) {
        return -1;
    }
    return item->row();
}

int TfoSystemWarnings::selectedRowCount() const
{
    std::set<int> rows;
    for (QTableWidgetItem* item : form_->lbWarnings->selectedItems()) {
        rows.insert(item->row());
    }
    return static_cast<int>(rows.size());
}

void TfoSystemWarnings::setEventName(const std::string& text)
{
    form_->laName->setText(QString::fromStdString(text));
}

void TfoSystemWarnings::setEventValue(const std::string& text)
{
    form_->laSignalValue->setText(systemWarningsSignalText(text));
}

void TfoSystemWarnings::setServerName(const std::string& text)
{
    form_->laServerNameValue->setText(QString::fromStdString(text));
}

void TfoSystemWarnings::setFollowup(const std::string& text)
{
    form_->laFollowupValue->setText(QString::fromStdString(text));
}

void TfoSystemWarnings::setAcknowledgeEnabled(bool enabled)
{
    form_->btAcknowledge->setEnabled(enabled);
}

void TfoSystemWarnings::setDismissEnabled(bool enabled)
{
    form_->btDelete1->setEnabled(enabled);
}

void TfoSystemWarnings::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        setHeaderLabels();
    }
}

void TfoSystemWarnings::on_btClose_clicked()
{
    done(1);
}

void TfoSystemWarnings::on_btAcknowledge_clicked()
{
    runAdminCallback(__func__, onAcknowledge);
}

void TfoSystemWarnings::on_btDelete1_clicked()
{
    runAdminCallback(__func__, onDelete);
}

void TfoSystemWarnings::on_lbWarnings_itemSelectionChanged()
{
    runAdminCallback(__func__, onSelectionChanged);
}
