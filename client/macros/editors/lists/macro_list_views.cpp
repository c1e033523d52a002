#include "client/macros/editors/lists/macro_list_views.h"

#include "client/macros/models/macro_models.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "client/widgets/lists/custom_list_widget.h"

#include "ui_macro_actions_list_view.h"
#include "ui_macro_signals_list_view.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

void callIfSet(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

// The model reports the destination before the move (row), the callback wants the row's place after it.
void connectMoveReport(QWidget* owner, QCustomDragListWidget* list, const std::function<void(int, int)>& moved)
{
    QObject::connect(list->model(), &QAbstractItemModel::rowsMoved, owner,
                     [&moved](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                         if (moved) {
                             moved(start, start < row ? row - 1 : row);
                         }
                     });
}

void markSelectedRow(QCustomDragListWidget* list, int selectedIndex)
{
    for (int row = 0; row < list->count(); ++row) {
        auto* form = qobject_cast<QCustomListWidgetItem*>(list->itemWidget(list->item(row)));
        if (form == nullptr) {
            continue;
        }
        form->setSelected(row == selectedIndex);
        form->update();
    }
}

void setButtons(const QCustomDragListWidget* list, QPushButton* deleteButton, QPushButton* copyButton)
{
    const bool rows = list->count() > 0;
    deleteButton->setEnabled(rows);
    copyButton->setEnabled(rows);
}

// Delete removes the selected row; every other key stays with this view.
void deleteKey(QKeyEvent* event, const QCustomDragListWidget* list, const std::function<void()>& deleteClicked)
{
    if (event != nullptr && list->count() > 0 && event->key() == Qt::Key_Delete) {
        callIfSet(deleteClicked);
    }
}

}  // namespace

MacroActionsListView::MacroActionsListView(QWidget* parent)
    : QCustomWidget(parent), ui(std::make_unique<Ui_MacroActionsListView>())
{
    ui->setupUi(this);
    connectMoveReport(this, ui->actionList, moved);
}

MacroActionsListView::~MacroActionsListView() = default;

int MacroActionsListView::currentRow() const
{
    return ui->actionList->currentItem() == nullptr ? -1 : ui->actionList->currentRow();
}

QCustomDragListWidget* MacroActionsListView::listWidget() const
{
    return ui->actionList;
}

void MacroActionsListView::updateButtons()
{
    setButtons(ui->actionList, ui->deleteAction, ui->copyAction);
}

void MacroActionsListView::update(const GenericModel* model)
{
    const auto* actions = dynamic_cast<const MacroActionsModel*>(model);
    if (actions == nullptr) {
        return;
    }
    markSelectedRow(ui->actionList, actions->selectedIndex);
    updateButtons();
}

void MacroActionsListView::keyPressEvent(QKeyEvent* event)
{
    deleteKey(event, ui->actionList, deleteClicked);
}

void MacroActionsListView::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->addAction->setToolTip(QCoreApplication::translate("MacroActionsListView", "Add action"));
        ui->deleteAction->setToolTip(QCoreApplication::translate("MacroActionsListView", "Delete selected action"));
        ui->copyAction->setToolTip(QCoreApplication::translate("MacroActionsListView", "Copy selected action"));
        ui->copyAction->setText(QString());
    }
}

void MacroActionsListView::on_actionList_itemClicked(QListWidgetItem* /*item*/)
{
    callIfSet(itemClicked);
}

void MacroActionsListView::on_addAction_clicked()
{
    callIfSet(addClicked);
    updateButtons();
}

void MacroActionsListView::on_deleteAction_clicked()
{
    callIfSet(deleteClicked);
    updateButtons();
}

void MacroActionsListView::on_copyAction_clicked()
{
    callIfSet(copyClicked);
    updateButtons();
}

MacroSignalsListView::MacroSignalsListView(QWidget* parent)
    : QCustomWidget(parent), ui(std::make_unique<Ui_MacroSignalsListView>())
{
    ui->setupUi(this);
    connectMoveReport(this, ui->signalList, moved);
}

MacroSignalsListView::~MacroSignalsListView() = default;

int MacroSignalsListView::currentRow() const
{
    return ui->signalList->currentItem() == nullptr ? -1 : ui->signalList->currentRow();
}

QCustomDragListWidget* MacroSignalsListView::listWidget() const
{
    return ui->signalList;
}

void MacroSignalsListView::updateButtons()
{
    setButtons(ui->signalList, ui->deleteSignal, ui->copySignal);
}

void MacroSignalsListView::update(const GenericModel* model)
{
    const auto* signalsModel = dynamic_cast<const MacroSignalsModel*>(model);
    if (signalsModel == nullptr) {
        return;
    }
    markSelectedRow(ui->signalList, signalsModel->selectedIndex);
    updateButtons();
}

void MacroSignalsListView::keyPressEvent(QKeyEvent* event)
{
    deleteKey(event, ui->signalList, deleteClicked);
}

void MacroSignalsListView::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->addSignal->setToolTip(QCoreApplication::translate("MacroSignalsListView", "Add signal"));
        ui->deleteSignal->setToolTip(QCoreApplication::translate("MacroSignalsListView", "Delete selected signal"));
        ui->copySignal->setToolTip(QCoreApplication::translate("MacroSignalsListView", "Copy selected signal"));
        ui->copySignal->setText(QString());
    }
}

void MacroSignalsListView::on_signalList_itemClicked(QListWidgetItem* /*item*/)
{
    callIfSet(itemClicked);
}

void MacroSignalsListView::on_addSignal_clicked()
{
    callIfSet(addClicked);
    updateButtons();
}

void MacroSignalsListView::on_deleteSignal_clicked()
{
    callIfSet(deleteClicked);
    updateButtons();
}

void MacroSignalsListView::on_copySignal_clicked()
{
    callIfSet(copyClicked);
    updateButtons();
}
