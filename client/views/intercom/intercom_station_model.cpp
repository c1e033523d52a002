#include "client/views/intercom/intercom_station_model.h"

#include "client/views/views_resources.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QPixmap>
#include <QSize>

using vms_common::kova_core::IntercomStation;

namespace {

constexpr int kStationRowHeight = 34;

QString stationText(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// IntercomStationModel

IntercomStationModel::IntercomStationModel(QObject* parent) : MultiDeviceModel(parent), stations_(true)
{
}

IntercomStationModel::~IntercomStationModel() = default;

int IntercomStationModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : stations_.Count();
}

int IntercomStationModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : 4;
}

const IntercomStation* IntercomStationModel::stationAt(int row) const
{
    if (row < 0 || row >= stations_.Count()) {
        return nullptr;
    }
    return stations_[static_cast<size_t>(row)];
}

QVariant IntercomStationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const IntercomStation* station = stationAt(index.row());
    if (station == nullptr) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return stationText(station->callNumber);
        case 1:
            return stationText(station->name);
        case 2:
            if (role == Qt::EditRole) {
                return stationText(station->cameraUid);
            }
            return stationText(devices_.displayNameOf(station->cameraServerId, station->cameraDeviceId));
        case 3:
            return stationText(station->rtpPort);
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (index.column() == deviceColumn()) {
            views::ensureResources();
            return QPixmap(QStringLiteral(":/images/Arrow_down.png"));
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (station->cameraUid.empty()) {
            return QVariant();
        }
        return QStringLiteral("%1:%2 - %3:%4")
            .arg(tr("Device id"), QString::number(station->cameraDeviceId), tr("Server id"),
                 QString::number(station->cameraServerId));
    case Qt::SizeHintRole:
        return QSize(0, kStationRowHeight);
    default:
        return QVariant();
    }
}

bool IntercomStationModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole) {
        return false;
    }
    IntercomStation* station = stations_[static_cast<size_t>(index.row())];
    if (station == nullptr) {
        return false;
    }
    if (index.column() == deviceColumn()) {
        // The delegate's "-" entry hands over an empty uid: no camera.
        const std::string uid = value.toString().toStdString();
        const DeviceChoice* camera = uid.empty() ? nullptr : devices_.findByUid(uid);
        if (camera != nullptr) {
            station->cameraUid = camera->uid;
            station->cameraDeviceId = camera->deviceId;
            station->cameraServerId = camera->serverId;
            station->cameraAddress = camera->address;
        } else {
            station->cameraUid.clear();
            station->cameraAddress.clear();
            station->cameraDeviceId = 0;
            station->cameraServerId = 0;
        }
        emit dataChanged(index, index, {});
        return true;
    }
    if (index.column() == 3) {
        const std::string port = value.toString().toStdString();
        if (port == station->rtpPort) {
            return false;
        }
        station->rtpPort = port;
        emit dataChanged(index, index, {});
        return true;
    }
    return false;
}

QVariant IntercomStationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case 0:
        return tr("callNumber");
    case 1:
        return tr("Name");
    case 2:
        return tr("Camera");
    case 3:
        return tr("RTP Port");
    default:
        return QVariant();
    }
}

Qt::ItemFlags IntercomStationModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = MultiDeviceModel::flags(index);
    if (index.isValid() && index.column() == 3 && index.row() < rowCount()) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

void IntercomStationModel::clear()
{
    beginResetModel();
    stations_.Clear();
    endResetModel();
}

void IntercomStationModel::setStations(const std::vector<IntercomStation*>& stations)
{
    if (stations.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(stations.size()) - 1);
    for (const IntercomStation* station : stations) {
        stations_.Add(station == nullptr ? nullptr : new IntercomStation(*station));
    }
    endInsertRows();
}

// ---------------------------------------------------------------------------------------------------------
// IntercomStationProxyModel

IntercomStationProxyModel::IntercomStationProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSourceModel(&model_);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &IntercomStationProxyModel::modelDataChanged);
}

IntercomStationProxyModel::~IntercomStationProxyModel()
{
    // The model goes before the base proxy: detach it while the proxy is whole.
    setSourceModel(nullptr);
}

void IntercomStationProxyModel::setFilterText(const std::string& text)
{
    filterText_ = toLowerUtf8(text);
    invalidate();
}

bool IntercomStationProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
{
    if (sourceRow >= model_.rowCount()) {
        return true;
    }
    const IntercomStation* station = model_.stationAt(sourceRow);
    if (station == nullptr) {
        return false;
    }
    if (filterText_.empty()) {
        return true;
    }
    for (const std::string* text :
         {&station->name, &station->callNumber, &station->macAddress, &station->cameraAddress, &station->rtpPort}) {
        if (toLowerUtf8(*text).find(filterText_) != std::string::npos) {
            return true;
        }
    }
    return false;
}
