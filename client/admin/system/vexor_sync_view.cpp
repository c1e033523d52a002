#include "client/admin/system/vexor_sync_view.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "ui_vexor_sync_view.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool vexorSyncConfirmDefault(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

VexorSyncView::VexorSyncView(QWidget* parent)
    : QWidget(parent), confirm(vexorSyncConfirmDefault), form_(std::make_unique<Ui::VexorSyncView>())
{
    form_->setupUi(this);
}

VexorSyncView::~VexorSyncView() = default;

void VexorSyncView::on_btVexorSync_clicked()
{
    const QString question =
        QCoreApplication::translate("VexorSyncCtrl", "Are you sure you want to sync all Vexor Clients?");
    if (confirm && confirm(question) && onSync) {
        onSync();
    }
}

void VexorSyncView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->title->setText(QCoreApplication::translate("VexorSyncView", "Sync Vexor Settings"));
        form_->btVexorSync->setText(QCoreApplication::translate("VexorSyncView", "Sync Vexor"));
        form_->laWarning->setToolTip(QString());
        form_->laWarning->setText(
            QCoreApplication::translate("VexorSyncView", "Warning: This option can affect other Vexor Clients"));
    }
    QWidget::changeEvent(event);
}
