#include "client/views/generic/client_view.h"

#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger_check.h"

#include <QItemSelection>
#include <QRegion>

namespace {

const QString kClientViewNoRecord = QStringLiteral("-");
const QString kClientViewUidColumn = QStringLiteral("Uid");
const QString kClientViewParentColumn = QStringLiteral("ParentUid");

}  // namespace

ClientView::ClientView(QWidget* parent)
    : QAbstractItemView(parent), currentUid_(kClientViewNoRecord), parentUid_(kClientViewNoRecord)
{
    connect(&proxyModel, &QAbstractItemModel::modelReset, this, [this] { handleModelReset(); });
    connect(&proxyModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int start, int end) { handleRowsInserted(parent, start, end); });
    connect(&proxyModel, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int start, int end) { handleRowsRemoved(parent, start, end); });
    connect(&proxyModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int start, int end) { handleRowsAboutToBeRemoved(parent, start, end); });
    connect(
        &proxyModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { settingsChanged(topLeft, bottomRight); });
}

ClientView::~ClientView()
{
    // The proxy is a member and goes before the base class: let the base drop its selection model over it
    // now rather than hold it past the proxy's end.
    disconnect(&proxyModel, nullptr, this, nullptr);
    QAbstractItemView::setModel(nullptr);
}

QRect ClientView::visualRect(const QModelIndex& /*index*/) const
{
    return QRect();
}

void ClientView::scrollTo(const QModelIndex& /*index*/, ScrollHint /*hint*/)
{
}

QModelIndex ClientView::indexAt(const QPoint& /*point*/) const
{
    return QModelIndex();
}

QModelIndex ClientView::moveCursor(CursorAction /*cursorAction*/, Qt::KeyboardModifiers /*modifiers*/)
{
    return QModelIndex();
}

int ClientView::horizontalOffset() const
{
    return 0;
}

int ClientView::verticalOffset() const
{
    return 0;
}

bool ClientView::isIndexHidden(const QModelIndex& /*index*/) const
{
    return false;
}

void ClientView::setSelection(const QRect& /*rect*/, QItemSelectionModel::SelectionFlags /*command*/)
{
}

QRegion ClientView::visualRegionForSelection(const QItemSelection& /*selection*/) const
{
    return QRegion();
}

void ClientView::init()
{
}

void ClientView::setSourceModel(QAbstractItemModel* model)
{
    proxyModel.setSourceModel(model);
    QAbstractItemView::setModel(&proxyModel);
}

void ClientView::filterByParentUid(const QString& uid)
{
    proxyModel.setTextFilter(columnIndex(proxyModel.sourceModel(), kClientViewParentColumn), uid, false);
}

void ClientView::applyParentFilter()
{
    if (filterByParent) {
        filterByParentUid(parentUid_);
    }
}

void ClientView::resetFilters()
{
    proxyModel.resetFilters();
}

void ClientView::refreshFilter()
{
    // Asked for after records changed in place: their texts are read again.
    proxyModel.invalidate();
}

void ClientView::setConfigCtrl(IConfigCtrl* controller)
{
    VEXOR_CHECK(controller != nullptr);
    configType = controller->configurationType();
    configCtrl = controller;
    setModel(controller->configurationModel());
    applyParentFilter();
}

QModelIndex ClientView::uidIndexAt(int row) const
{
    return proxyModel.index(row, columnIndex(&proxyModel, kClientViewUidColumn));
}

QString ClientView::uidAt(int row) const
{
    return uidIndexAt(row).data(Qt::DisplayRole).toString();
}

void ClientView::setCurrentUid(const QString& uid)
{
    if (uid == currentUid_) {
        return;
    }
    const QString previous = currentUid_;
    QModelIndex found;
    if (uid != kClientViewNoRecord) {
        const int rows = proxyModel.rowCount();
        for (int row = 0; row < rows; ++row) {
            if (uidAt(row) == uid) {
                found = uidIndexAt(row);
                break;
            }
        }
    }
    if (!found.isValid()) {
        clearCurrentUid();
    } else {
        currentUid_ = uid;
        setCurrentIndex(found);
    }
    currentUidChanged(previous, currentUid_);
}

void ClientView::setParentUid(const QString& uid)
{
    if (uid == parentUid_) {
        return;
    }
    const QString previous = parentUid_;
    parentUid_ = uid;
    parentUidChanged(previous, parentUid_);
}

void ClientView::clearParentUid()
{
    if (parentUid_ == kClientViewNoRecord) {
        return;
    }
    const QString previous = parentUid_;
    parentUid_ = kClientViewNoRecord;
    parentUidChanged(previous, parentUid_);
}

void ClientView::clearCurrentUid()
{
    if (currentUid_ == kClientViewNoRecord) {
        return;
    }
    const QString previous = currentUid_;
    currentUid_ = kClientViewNoRecord;
    setCurrentIndex(QModelIndex());
    currentUidChanged(previous, currentUid_);
}

void ClientView::clearCurrent()
{
    clearParentUid();
    clearCurrentUid();
}

void ClientView::sortBy(const std::string& header)
{
    proxyModel.sort(columnIndex(&proxyModel, header), Qt::AscendingOrder);
}

QModelIndex ClientView::firstUidIndex() const
{
    return proxyModel.rowCount() > 0 ? uidIndexAt(0) : QModelIndex();
}

QString ClientView::firstUid() const
{
    return proxyModel.rowCount() > 0 ? uidAt(0) : kClientViewNoRecord;
}

QModelIndex ClientView::lastUidIndex() const
{
    const int rows = proxyModel.rowCount();
    return rows > 0 ? uidIndexAt(rows - 1) : QModelIndex();
}

QString ClientView::lastUid() const
{
    const int rows = proxyModel.rowCount();
    return rows > 0 ? uidAt(rows - 1) : kClientViewNoRecord;
}

QModelIndex ClientView::neighbourUidIndex() const
{
    const int rows = proxyModel.rowCount();
    if (rows < 2) {
        return QModelIndex();
    }
    QModelIndex neighbour;
    // Every row is looked at: with several rows of the uid the last one decides.
    for (int row = 0; row < rows; ++row) {
        if (uidAt(row) == currentUid_) {
            neighbour = uidIndexAt(row == rows - 1 ? row - 1 : row + 1);
        }
    }
    return neighbour;
}

QString ClientView::neighbourUid() const
{
    if (proxyModel.rowCount() == 0) {
        return kClientViewNoRecord;
    }
    return neighbourUidIndex().data(Qt::DisplayRole).toString();
}

QVariant ClientView::currentValue(const std::string& member, bool status) const
{
    if (configCtrl == nullptr || currentUid_ == kClientViewNoRecord) {
        return QVariant();
    }
    return configCtrl->data(currentUid_, member, status);
}

void ClientView::setCurrentValue(const std::string& member, const QVariant& value, bool status)
{
    if (configCtrl == nullptr || currentUid_ == kClientViewNoRecord) {
        return;
    }
    configCtrl->setData(currentUid_, member, value, status, false);
}

QVariant ClientView::indexValue(const QModelIndex& index, const std::string& member, bool status) const
{
    if (configCtrl == nullptr || index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
        return QVariant();
    }
    return configCtrl->data(index, member, status);
}

void ClientView::handleModelReset()
{
    updateActions();
}

void ClientView::handleRowsInserted(const QModelIndex& /*parent*/, int /*start*/, int /*end*/)
{
    updateActions();
}

void ClientView::handleRowsRemoved(const QModelIndex& /*parent*/, int /*start*/, int /*end*/)
{
    updateActions();
}

void ClientView::handleRowsAboutToBeRemoved(const QModelIndex& /*parent*/, int /*start*/, int /*end*/)
{
}

void ClientView::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const QItemSelection range(topLeft, bottomRight);
    const QModelIndexList cells = range.indexes();
    for (const QModelIndex& cell : cells) {
        if (cell.row() >= 0 && cell.column() >= 0 && cell.model() != nullptr) {
            cellChanged(cell);
        }
    }
}

void ClientView::updateActions()
{
}

void ClientView::cellChanged(const QModelIndex& /*index*/)
{
}

void ClientView::currentUidChanged(const QString& /*previous*/, const QString& /*current*/)
{
    updateActions();
}

void ClientView::parentUidChanged(const QString& /*previous*/, const QString& current)
{
    if (filterByParent) {
        filterByParentUid(current);
    }
    updateActions();
}
