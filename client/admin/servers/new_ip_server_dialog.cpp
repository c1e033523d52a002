#include "client/admin/servers/new_ip_server_dialog.h"

#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/system/logger/logger_exception.h"
#include "ui_new_ip_server_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>

namespace {

QString newIpServerTr(const char* text)
{
    return QCoreApplication::translate("TfoNewIpServer", text);
}

void newIpServerGreyText(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, QColor(0xa3, 0xa0, 0x9d));
    }
    widget->setPalette(palette);
}

}  // namespace

TfoNewIpServer::TfoNewIpServer(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui::foNewIpServer>())
{
    form_->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    newIpServerGreyText(form_->laServerIp);
    newIpServerGreyText(form_->stMessage);
    new DragEventFilter(form_->laTitleBar, this);
    setWindowFlags(Qt::FramelessWindowHint);
}

TfoNewIpServer::~TfoNewIpServer() = default;

void TfoNewIpServer::prepare(const QString& address)
{
    form_->stMessage->clear();
    form_->leDomainName->clear();
    form_->leIPAddress->clear();
    setAddress(address);
    form_->laTitleBar->setText(address.isEmpty() ? newIpServerTr("Add new Server") : newIpServerTr("Edit Server"));
    // A server's own address is acceptable unchanged.
    form_->btOK->setEnabled(!address.isEmpty());
}

bool TfoNewIpServer::execWithAddress(const QString& address)
{
    prepare(address);
    // Over the window it is opened from, inside the screen at any scale.
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

QString TfoNewIpServer::address() const
{
    return form_->rbDomainName->isChecked() ? form_->leDomainName->text() : form_->leIPAddress->address();
}

void TfoNewIpServer::setAddress(const QString& text)
{
    initialAddress_ = text;
    const bool ip = text.split('.', Qt::KeepEmptyParts).size() == 4;
    const bool domain = !ip && !text.isEmpty();
    form_->rbDomainName->setChecked(domain);
    form_->rbIpAddress->setChecked(!domain);
    if (domain) {
        form_->leDomainName->setText(text);
    } else {
        form_->leIPAddress->setText(text);
    }
}

bool TfoNewIpServer::isAddressEmpty() const
{
    return form_->rbDomainName->isChecked() ? form_->leDomainName->text().isEmpty() : form_->leIPAddress->isEmpty();
}

int TfoNewIpServer::validateAddress() const
{
    const QString entered = address();
    if (entered == initialAddress_ && !isAddressEmpty()) {
        // The server keeps its own address: it is in the list already.
        return 0;
    }
    if (!checkAddress) {
        return 0;
    }
    int code = 0;
    vms_common::logger::guardedCall("TfoNewIpServer::checkAddress",
                                    [this, &entered, &code] { code = checkAddress(entered.toStdString()); });
    return code;
}

void TfoNewIpServer::showValidationMessage(int code)
{
    switch (code) {
    case 0:
    case 1:
        form_->stMessage->clear();
        break;
    case 2:
        form_->stMessage->setText(newIpServerTr("Address already exists"));
        break;
    case 3:
        form_->stMessage->setText(newIpServerTr("Address is an invalid domain name"));
        break;
    case 4:
    case 5:
        form_->stMessage->setText(newIpServerTr("IpAddress is not valid"));
        break;
    default:
        break;
    }
}

void TfoNewIpServer::revalidate()
{
    const int code = validateAddress();
    showValidationMessage(code);
    form_->btOK->setEnabled(code == 0);
}

void TfoNewIpServer::on_btOK_clicked()
{
    done(QDialog::Accepted);
}

void TfoNewIpServer::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoNewIpServer::on_rbIpAddress_toggled(bool /*checked*/)
{
    form_->stackedWidget->setCurrentWidget(form_->stIpAddress);
    revalidate();
}

void TfoNewIpServer::on_rbDomainName_toggled(bool /*checked*/)
{
    form_->stackedWidget->setCurrentWidget(form_->stDomainName);
    revalidate();
}

void TfoNewIpServer::on_leIPAddress_textChanged(const QString& /*text*/)
{
    if (form_->leIPAddress->isComplete()) {
        revalidate();
    } else {
        form_->stMessage->clear();
        form_->btOK->setEnabled(false);
    }
}

void TfoNewIpServer::on_leDomainName_editingFinished()
{
    revalidate();
}

void TfoNewIpServer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
}
