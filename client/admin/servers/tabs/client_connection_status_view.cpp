#include "client/admin/servers/tabs/client_connection_status_view.h"

#include "client/views/admin/client_connection_status_model.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "ui_client_connection_status_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTableWidgetItem>

#include <string>
#include <vector>

namespace {

QTableWidgetItem* connectionsCell(const std::string& text)
{
    // A table item shows its text as it is: nothing a server sends is read as markup.
    return new QTableWidgetItem(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

}  // namespace

ClientConnectionStatusView::ClientConnectionStatusView(QWidget* parent)
    : QCustomDialog(parent), form_(std::make_unique<Ui::ClientConnectionStatusView>())
{
    form_->setupUi(this);
    form_->laSummary->setTextFormat(Qt::PlainText);
    // Until the first refresh the summary says nothing, not the form's sample text.
    form_->laSummary->clear();
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
}

ClientConnectionStatusView::~ClientConnectionStatusView() = default;

void ClientConnectionStatusView::update(const GenericModel* model)
{
    QTableWidget& table = *form_->twClients;
    const auto* connections = dynamic_cast<const ClientConnectionStatusModel*>(model);
    if (connections == nullptr) {
        table.setRowCount(0);
        form_->laSummary->clear();
        return;
    }
    const std::vector<ClientConnectionStatusModel::Entry> rows = connections->connections;
    table.setRowCount(0);
    table.setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const ClientConnectionStatusModel::Entry& entry = rows[static_cast<size_t>(row)];
        table.setItem(row, 0, connectionsCell(entry.type));
        table.setItem(row, 1, connectionsCell(entry.address));
        table.setItem(row, 2, connectionsCell(entry.username));
        table.setItem(row, 3, connectionsCell(entry.kovaid));
    }
    form_->laSummary->setText(
        QCoreApplication::translate("ClientConnectionStatusView", "Total: %1, Native Vexor Clients: %2")
            .arg(static_cast<int>(rows.size()))
            .arg(connections->desktopClientCount));
}

bool ClientConnectionStatusView::runModal()
{
    return exec() == QDialog::Accepted;
}

void ClientConnectionStatusView::on_btClose_clicked()
{
    done(QDialog::Accepted);
}

void ClientConnectionStatusView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
