#include "client/views/rest/rest_record_forms.h"

#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/ui_helpers.h"

#include "ui_rest_add_dialog.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QItemDelegate>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>

namespace {

// The mapper's delegate takes Escape in a mapped input to put the model's value back, and keeps it from the
// dialog: an add form has no stored value, so Escape is left to close the dialog as Cancel does.
class AddFormDelegate : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
                return false;
            }
        }
        return QItemDelegate::eventFilter(editor, event);
    }
};

}  // namespace

RecordForm::RecordForm(QWidget* parent) : QWidget(parent)
{
}

int RecordForm::columnOf(const QString& header) const
{
    return columnIndex(mapper.model(), header);
}

AddView::AddView(QWidget* parent) : RecordForm(parent)
{
    mapper.setItemDelegate(new AddFormDelegate(this));
}

void AddView::setModel(QAbstractItemModel* model)
{
    if (model == nullptr) {
        mapper.clearMapping();
        return;
    }
    if (!model->insertRow(0)) {
        return;
    }
    mapper.setModel(model);
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.setCurrentModelIndex(model->index(0, 0));
    setupMapping();
    setupTabOrder();
    setupInputs();
    mapper.toFirst();
}

void AddView::submit()
{
    mapper.submit();
}

void AddView::showEvent(QShowEvent* event)
{
    focusFirstInput();
    RecordForm::showEvent(event);
}

EditView::EditView(QWidget* parent) : RecordForm(parent)
{
}

void EditView::setModel(QAbstractItemModel* model)
{
    if (model == nullptr) {
        return;
    }
    mapper.setModel(model);
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    setupMapping();
    setupTabOrder();
    setupInputs();
    mapper.toFirst();
}

void EditView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    if (selectionModel == nullptr) {
        return;
    }
    // A form follows one selection model at a time.
    for (const QMetaObject::Connection& connection : selectionConnections_) {
        disconnect(connection);
    }
    selectionConnections_.clear();
    mapper.setCurrentModelIndex(selectionModel->currentIndex());
    setEnabled(selectionModel->hasSelection());
    selectionConnections_.push_back(
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this, [this, selectionModel] {
            if (!selectionModel->hasSelection()) {
                selectionModel->clearCurrentIndex();
                clearInputs();
            }
            setEnabled(selectionModel->hasSelection());
        }));
    selectionConnections_.push_back(connect(selectionModel, &QItemSelectionModel::currentChanged, this,
                                            [this](const QModelIndex& current, const QModelIndex& previous) {
                                                clearInputs();
                                                currentChanged(current, previous);
                                                mapper.setCurrentModelIndex(current);
                                            }));
}

void EditView::commitField(bool valid)
{
    if (valid) {
        mapper.submit();
        emit isValid(true);
    } else {
        mapper.revert();
    }
}

void EditView::currentChanged(const QModelIndex&, const QModelIndex&)
{
}

void EditView::showEvent(QShowEvent*)
{
    focusFirstInput();
}

AddDialog::AddDialog(QWidget* parent) : QDialog(parent), ui_(new Ui::AddDialog)
{
    ui_->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    // A dialog to the window system too: only a dialog's transient parent reaches the window manager.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    // Above the form, in the border's first row, which the form leaves free.
    refusal_ = new QLabel(ui_->frameBorder);
    refusal_->setObjectName(QStringLiteral("laRefusal"));
    refusal_->setWordWrap(true);
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setProperty("type", QStringLiteral("error"));
    refusal_->hide();
    ui_->gridLayout->addWidget(refusal_, 0, 0);
}

AddDialog::~AddDialog()
{
    if (addView_ != nullptr) {
        addView_->setParent(nullptr);
    }
    delete ui_;
}

void AddDialog::setView(AddView* view)
{
    if (view == nullptr) {
        return;
    }
    addView_ = view;
    ui_->gridLayout_2->addWidget(view);
    ui_->laTitleBar->setText(view->title());
    connect(view, &AddView::isValid, ui_->btOk, &QPushButton::setEnabled, Qt::UniqueConnection);
}

int AddDialog::exec()
{
    refusal_->clear();
    refusal_->hide();
    ui_->btOk->setEnabled(false);
    return QDialog::exec();
}

void AddDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
        ui_->btOk->setText(tr("OK"));
        ui_->btCancel->setText(tr("Cancel"));
    }
    QDialog::changeEvent(event);
}

void AddDialog::on_btOk_clicked()
{
    if (addView_ != nullptr) {
        addView_->submit();
    }
    const QString refused = acceptCheck_ ? acceptCheck_() : QString();
    if (!refused.isEmpty()) {
        refusal_->setText(refused);
        refusal_->show();
        return;
    }
    done(QDialog::Accepted);
}

void AddDialog::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}
