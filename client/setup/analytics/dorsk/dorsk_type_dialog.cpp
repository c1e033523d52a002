#include "client/setup/analytics/dorsk/dorsk_type_dialog.h"

#include "client/views/analytics/dorsk_type_model.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_dorsk_type_dialog.h"

#include <QItemSelectionModel>
#include <QShowEvent>
#include <QStringList>

DorskTypeDlg::DorskTypeDlg(QWidget* parent) : QDialog(parent), form_(std::make_unique<Ui_DorskTypeDlg>())
{
    form_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    types_ = new vms_common::kova_core_client::DorskTypeModel(this);
    form_->listView->setModel(types_);
}

DorskTypeDlg::~DorskTypeDlg() = default;

void DorskTypeDlg::selectTypes(const std::string& types)
{
    if (types.empty()) {
        return;
    }
    QItemSelectionModel* selection = form_->listView->selectionModel();
    for (const QString& key : QString::fromStdString(types).split(QLatin1Char(';'))) {
        const QModelIndex row = types_->findRow(key, true);
        if (row.isValid()) {
            selection->select(row, QItemSelectionModel::Select);
        }
    }
}

std::string DorskTypeDlg::selectedTypes() const
{
    QStringList keys;
    for (const QModelIndex& index : form_->listView->selectionModel()->selectedIndexes()) {
        keys << types_->data(index, Qt::ToolTipRole).toString();
    }
    return keys.join(QLatin1Char(';')).toStdString();
}

void DorskTypeDlg::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
}
