/*
 * Binds form widgets to the current record through a mapper, and gives a separate button bar a
 * handler to call. In the view, setModel points the mapper at the proxy and then lets the subclass
 * map its widgets; each later change of the current uid moves the mapper to that row or empties
 * the widgets, and then refreshes the enabled state. The bar does not know the view: it reaches
 * the records only through its handler.
 */
#include "client/views/generic/client_detail_view.h"

#include "client/views/config/abstract_base_model.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "ui_client_save_revert_bar.h"

#include <QPushButton>

ClientDetailView::ClientDetailView(QWidget* parent) : ClientView(parent)
{
}

ClientDetailView::~ClientDetailView() = default;

void ClientDetailView::setModel(QAbstractItemModel* model)
{
    setSourceModel(qobject_cast<AbstractBaseModel*>(model));
    mapper.setModel(&proxyModel);
    // Comes last because overrides look up their columns in the proxy and add them to the mapper.
    setupMapping();
}

void ClientDetailView::setupMapping()
{
}

void ClientDetailView::currentItemChanged(const QModelIndex& /*index*/)
{
}

void ClientDetailView::updateActions()
{
    const int rows = proxyModel.rowCount();
    setEnabled(rows > 0);
    if (rows == 0) {
        mapper.clearWidgets();
    }
}

void ClientDetailView::currentUidChanged(const QString& /*previous*/, const QString& /*current*/)
{
    const QModelIndex index = currentIndex();
    // A default-constructed index has row and column -1 and no model, so it takes the branch that
    // empties the form.
    if (index.row() >= 0 && index.column() >= 0 && index.model() != nullptr) {
        mapper.setCurrentModelIndex(index);
        currentItemChanged(index);
    } else {
        mapper.clearWidgets();
    }
    updateActions();
}

ClientSaveRevertBar::ClientSaveRevertBar(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_ClientSaveRevertBar>())
{
    ui->setupUi(this);
}

ClientSaveRevertBar::~ClientSaveRevertBar() = default;

void ClientSaveRevertBar::on_revert_clicked()
{
    // Without a handler the method returns early, so both buttons keep their enabled state.
    if (handler == nullptr) {
        vms_common::logger::Logger::instance().debugf("%s: no handler", "ClientSaveRevertBar::on_revert_clicked");
        return;
    }
    vms_common::logger::guardedCall("ClientSaveRevertBar::on_revert_clicked", [this] { handler->revert(); });
    ui->revert->setEnabled(false);
    ui->save->setEnabled(false);
}

void ClientSaveRevertBar::on_save_clicked()
{
    if (handler == nullptr) {
        vms_common::logger::Logger::instance().debugf("%s: no handler", "ClientSaveRevertBar::on_save_clicked");
        return;
    }
    vms_common::logger::guardedCall("ClientSaveRevertBar::on_save_clicked", [this] { handler->save(); });
    ui->revert->setEnabled(false);
    ui->save->setEnabled(false);
}
