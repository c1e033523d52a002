/*
 * Implements a modal dialog whose frame is filled by its owner and whose result says whether to
 * keep the changes. edit runs it, the two button slots end it, and the owner enables Save in
 * between.
 */
#include "client/setup/analytics/vca/vca_edit_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_vca_edit_dialog.h"

#include <QCoreApplication>
#include <QEvent>

PelmarVcaDialog::PelmarVcaDialog(QWidget* parent) : QDialog(parent), form_(std::make_unique<Ui_PelmarVcaDialog>())
{
    form_->setupUi(this);
    setModal(true);
    // Without the frame the system's title bar is gone too, so the label has to serve as the drag
    // handle.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
}

// Defined here because the header only declares the form class, and unique_ptr needs the complete
// type to delete it.
PelmarVcaDialog::~PelmarVcaDialog() = default;

QFrame* PelmarVcaDialog::contentWidget() const
{
    return form_->frame;
}

void PelmarVcaDialog::setSaveEnabled(bool enabled)
{
    form_->btSave->setEnabled(enabled);
}

bool PelmarVcaDialog::edit()
{
    // The dialog can be run again, and the last run may have left Save enabled.
    form_->btSave->setEnabled(false);
    // Escape ends a QDialog through reject, so it counts as Cancel.
    return exec() == QDialog::Accepted;
}

void PelmarVcaDialog::on_btCancel_clicked()
{
    reject();
}

void PelmarVcaDialog::on_btSave_clicked()
{
    accept();
}

void PelmarVcaDialog::showEvent(QShowEvent* event)
{
#ifdef Q_OS_WIN
    // A frameless dialog shown modally over a native child window is otherwise not mapped on Windows.
    setAttribute(Qt::WA_Mapped);
#endif
    QDialog::showEvent(event);
}

void PelmarVcaDialog::setTexts()
{
    form_->laTitleBar->setText(QCoreApplication::translate("PelmarVcaDialog", "Edit vca"));
    form_->btCancel->setText(QCoreApplication::translate("PelmarVcaDialog", "Cancel"));
    form_->btSave->setText(QCoreApplication::translate("PelmarVcaDialog", "Save"));
}

void PelmarVcaDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setTexts();
    }
    QDialog::changeEvent(event);
}
