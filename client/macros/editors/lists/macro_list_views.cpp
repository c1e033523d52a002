/*
 * Passes clicks, row moves and the Delete key in a macro editor's list on to callbacks, and marks
 * the selected row's form when the model notifies. Each derived view sets up its form and then
 * gives the widgets to setListParts(); the shared base works on those from then on. In the other
 * direction update() accepts only the view's own model type and hands its selected index to
 * showSelected(). Adding, deleting and copying rows is left to the callbacks, so the button states
 * are worked out again after each of them.
 */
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

// To be called once, from the derived constructor after setupUi(). Before it list_ is null, and
// most methods use it unchecked; a second call with the same list would report each move twice.
void MacroRowListView::setListParts(const ListParts& parts)
{
    parts_ = parts;
    list_ = parts.list;
    // The model reports the destination before the move (row), the callback wants the row's place after it.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (moved) {
                    // Moving row 1 behind row 3 arrives as destination 4 and is reported as
                    // moved(1, 3). Moving row 3 up before row 1 arrives as 1 and needs no
                    // correction: moved(3, 1).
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
    parts_.deleteButton->setEnabled(rows);
    parts_.copyButton->setEnabled(rows);
}

// An index that matches no row, such as -1, leaves every form unmarked.
void MacroRowListView::showSelected(int selectedIndex)
{
    for (int row = 0; row < list_->count(); ++row) {
        auto* form = qobject_cast<QCustomListWidgetItem*>(list_->itemWidget(list_->item(row)));
        // A row without a form of the expected class is passed over, not treated as an error.
        if (form == nullptr) {
            continue;
        }
        form->setSelected(row == selectedIndex);
        form->update();
    }
    updateButtons();
}

// The buttons come second because the callback may change the number of rows: after the last row
// is deleted, delete and copy go disabled. The view must still exist when the callback returns.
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
    // On an empty list the key does nothing, in line with the disabled delete button.
    if (event != nullptr && list_->count() > 0 && event->key() == Qt::Key_Delete) {
        callIfSet(deleteClicked);
    }
}

void MacroRowListView::changeEvent(QEvent* event)
{
    // Before the form hands its parts over there is nothing to translate.
    if (event != nullptr && event->type() == QEvent::LanguageChange && parts_.addButton != nullptr) {
        // The stored tips are the untranslated source texts and are looked up anew on each
        // language change. The context has to equal the one in QT_TRANSLATE_NOOP, or the lookup
        // finds no translation.
        parts_.addButton->setToolTip(QCoreApplication::translate(parts_.context, parts_.addTip));
        parts_.deleteButton->setToolTip(QCoreApplication::translate(parts_.context, parts_.deleteTip));
        parts_.copyButton->setToolTip(QCoreApplication::translate(parts_.context, parts_.copyTip));
        parts_.copyButton->setText(QString());
    }
}

MacroActionsListView::MacroActionsListView(QWidget* parent)
    : MacroRowListView(parent), ui(std::make_unique<Ui_MacroActionsListView>())
{
    // The form comes first: until setupUi() has run, the widget pointers passed below do not point
    // to anything.
    ui->setupUi(this);
    setListParts({ui->actionList, ui->addAction, ui->deleteAction, ui->copyAction, "MacroActionsListView",
                  QT_TRANSLATE_NOOP("MacroActionsListView", "Add action"),
                  QT_TRANSLATE_NOOP("MacroActionsListView", "Delete selected action"),
                  QT_TRANSLATE_NOOP("MacroActionsListView", "Copy selected action")});
}

// Defined here and not in the header, because the unique_ptr needs the complete form class to
// delete it.
MacroActionsListView::~MacroActionsListView() = default;

void MacroActionsListView::update(const GenericModel* model)
{
    if (const auto* actions = dynamic_cast<const MacroActionsModel*>(model)) {
        showSelected(actions->selectedIndex);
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
    setListParts({ui->signalList, ui->addSignal, ui->deleteSignal, ui->copySignal, "MacroSignalsListView",
                  QT_TRANSLATE_NOOP("MacroSignalsListView", "Add signal"),
                  QT_TRANSLATE_NOOP("MacroSignalsListView", "Delete selected signal"),
                  QT_TRANSLATE_NOOP("MacroSignalsListView", "Copy selected signal")});
}

MacroSignalsListView::~MacroSignalsListView() = default;

void MacroSignalsListView::update(const GenericModel* model)
{
    if (const auto* signalsModel = dynamic_cast<const MacroSignalsModel*>(model)) {
        showSelected(signalsModel->selectedIndex);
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
