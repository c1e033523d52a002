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

MacroRowListView::MacroRowListView(QWidget* parent) : QCustomWidget(parent)
{
}

MacroRowListView::~MacroRowListView() = default;

void MacroRowListView::setListParts(QCustomDragListWidget* list, QPushButton* deleteButton, QPushButton* copyButton)
{
    list_ = list;
    deleteButton_ = deleteButton;
    copyButton_ = copyButton;
    // The model reports the destination before the move (row), the callback wants the row's place after it.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (moved) {
                    moved(start, start < row ? row - 1 : row);
                }
            });
}

int MacroRowListView::currentRow() const
{
    return list_->currentItem() == nullptr ? -1 : list_->currentRow();
}

void MacroRowListView::updateButtons()
{
    const bool rows = list_->count() > 0;
    deleteButton_->setEnabled(rows);
    copyButton_->setEnabled(rows);
}

void MacroRowListView::showSelected(int selectedIndex)
{
    for (int row = 0; row < list_->count(); ++row) {
        auto* form = qobject_cast<QCustomListWidgetItem*>(list_->itemWidget(list_->item(row)));
        if (form == nullptr) {
            continue;
        }
        form->setSelected(row == selectedIndex);
        form->update();
    }
    updateButtons();
}

void MacroRowListView::buttonClicked(const std::function<void()>& callback)
{
    callIfSet(callback);
    updateButtons();
}

void MacroRowListView::callIfSet(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

void MacroRowListView::keyPressEvent(QKeyEvent* event)
{
    if (event != nullptr && list_->count() > 0 && event->key() == Qt::Key_Delete) {
        callIfSet(deleteClicked);
    }
}

MacroActionsListView::MacroActionsListView(QWidget* parent)
    : MacroRowListView(parent), ui(std::make_unique<Ui_MacroActionsListView>())
{
    ui->setupUi(this);
    setListParts(ui->actionList, ui->deleteAction, ui->copyAction);
}

MacroActionsListView::~MacroActionsListView() = default;

void MacroActionsListView::update(const GenericModel* model)
{
    if (const auto* actions = dynamic_cast<const MacroActionsModel*>(model)) {
        showSelected(actions->selectedIndex);
    }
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
    buttonClicked(addClicked);
}

void MacroActionsListView::on_deleteAction_clicked()
{
    buttonClicked(deleteClicked);
}

void MacroActionsListView::on_copyAction_clicked()
{
    buttonClicked(copyClicked);
}

MacroSignalsListView::MacroSignalsListView(QWidget* parent)
    : MacroRowListView(parent), ui(std::make_unique<Ui_MacroSignalsListView>())
{
    ui->setupUi(this);
    setListParts(ui->signalList, ui->deleteSignal, ui->copySignal);
}

MacroSignalsListView::~MacroSignalsListView() = default;

void MacroSignalsListView::update(const GenericModel* model)
{
    if (const auto* signalsModel = dynamic_cast<const MacroSignalsModel*>(model)) {
        showSelected(signalsModel->selectedIndex);
    }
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
    buttonClicked(addClicked);
}

void MacroSignalsListView::on_deleteSignal_clicked()
{
    buttonClicked(deleteClicked);
}

void MacroSignalsListView::on_copySignal_clicked()
{
    buttonClicked(copyClicked);
}
