#include "client/views/devices/device_list_models.h"

#include "common/base/text/text_ascii.h"
#include "common/base/text/text_conversions.h"

#include <QMimeData>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <utility>

using vms_common::kova_core::TDeviceSettings;

namespace {

constexpr char kDeviceDragSeparator[] = "/n/r";
constexpr int kDeviceRowHeight = 34;

bool deviceListValidRow(const QModelIndex& index, int count)
{
    return index.isValid() && index.row() < count;
}

std::string deviceListDisplayName(const TDeviceSettings& device)
{
    std::string name = device.getDisplayName();
    if (!device.searchHint.empty()) {
        name = kova::format("%s (%s)", name.c_str(), device.searchHint.c_str());
    }
    return name;
}

// Folds ASCII letters only: device names are UTF-8, and a locale's case rules must not change their other
// bytes or make the filter depend on the operator's language.
std::string deviceListFolded(const std::string& text)
{
    std::string folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(), kova::toAsciiLower);
    return folded;
}

// Whether the text holds the (already folded) needle, ASCII letters compared without case.
bool deviceListContains(const std::string& text, const std::string& foldedNeedle)
{
    return std::search(text.begin(), text.end(), foldedNeedle.begin(), foldedNeedle.end(),
                       [](char a, char b) { return kova::toAsciiLower(a) == b; }) != text.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// ViewerPanelDeviceListModel

ViewerPanelDeviceListModel::ViewerPanelDeviceListModel(QObject* parent)
    : QAbstractListModel(parent), devices_(true, true)
{
}

ViewerPanelDeviceListModel::~ViewerPanelDeviceListModel() = default;

int ViewerPanelDeviceListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : devices_.count();
}

QVariant ViewerPanelDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!deviceListValidRow(index, devices_.count())) {
        return QVariant();
    }
    if (role == Qt::SizeHintRole) {
        return QSize(0, kDeviceRowHeight);
    }
    if (role == Qt::DisplayRole) {
        const TDeviceSettings* device = devices_.get(index.row());
        return device == nullptr ? QVariant() : QVariant(QString::fromStdString(deviceListDisplayName(*device)));
    }
    return QVariant();
}

QStringList ViewerPanelDeviceListModel::mimeTypes() const
{
    return {QStringLiteral("text/x-ryx-device")};
}

QMimeData* ViewerPanelDeviceListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList pieces;
    for (const QModelIndex& index : indexes) {
        if (!deviceListValidRow(index, devices_.count())) {
            continue;
        }
        const TDeviceSettings* device = devices_.get(index.row());
        if (device == nullptr) {
            continue;
        }
        pieces.append(QStringLiteral("Device;%1;%2;0")
                          .arg(QString::fromStdString(device->CameraUid->getText()),
                               QString::fromStdString(device->getDisplayName())));
    }
    auto* mime = new QMimeData;
    mime->setText(pieces.join(QLatin1String(kDeviceDragSeparator)));
    return mime;
}

Qt::ItemFlags ViewerPanelDeviceListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (deviceListValidRow(index, devices_.count())) {
        result |= Qt::ItemIsDragEnabled;
    }
    return result;
}

bool ViewerPanelDeviceListModel::addDevice(std::unique_ptr<TDeviceSettings> device)
{
    if (!device || !keys_.emplace(device->serverId, device->id->getValue()).second) {
        return false;
    }
    const int row = devices_.count();
    beginInsertRows(QModelIndex(), row, row);
    devices_.add(device.release());
    endInsertRows();
    return true;
}

void ViewerPanelDeviceListModel::refill(
    const std::function<void(vms_common::kova_core_client::TDeviceSettingsList&)>& fill)
{
    beginResetModel();
    // Views learn of the new rows even when the filler fails half way.
    const auto rebuildKeys = [this] {
        keys_.clear();
        for (int row = 0; row < devices_.count(); ++row) {
            const TDeviceSettings* device = devices_.get(row);
            if (device != nullptr) {
                keys_.emplace(device->serverId, device->id->getValue());
            }
        }
        endResetModel();
    };
    try {
        fill(devices_);
    } catch (...) {
        rebuildKeys();
        throw;
    }
    rebuildKeys();
}

kova::StringList ViewerPanelDeviceListModel::locations()
{
    return devices_.getLocations();
}

bool ViewerPanelDeviceListModel::removeDevice(const TDeviceSettings& device)
{
    const int row = devices_.indexOf(device.serverId, device.id->getValue());
    if (row < 0) {
        return false;
    }
    // The key is taken now: the given device may be the one removed.
    keys_.erase({device.serverId, device.id->getValue()});
    beginRemoveRows(QModelIndex(), row, row);
    devices_.remove(devices_.get(row));
    endRemoveRows();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// DeviceListPanelModel

DeviceListPanelModel::DeviceListPanelModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSourceModel(&list_);
}

DeviceListPanelModel::~DeviceListPanelModel()
{
    // The list goes before the base proxy: detach it while the proxy is whole.
    setSourceModel(nullptr);
}

void DeviceListPanelModel::setSearchText(const std::string& text)
{
    std::string folded = deviceListFolded(text);
    // Each keystroke of the panel sets both texts; an unchanged one costs no second pass over the list.
    if (folded == searchText_) {
        return;
    }
    searchText_ = std::move(folded);
    invalidate();
}

void DeviceListPanelModel::setLocationFilter(const std::string& text)
{
    std::string folded = deviceListFolded(text);
    if (folded == locationFilter_) {
        return;
    }
    locationFilter_ = std::move(folded);
    invalidate();
}

TDeviceSettings* DeviceListPanelModel::deviceAt(const QModelIndex& index) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid() || source.row() >= list_.devices().count()) {
        return nullptr;
    }
    return list_.devices().get(source.row());
}

bool DeviceListPanelModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
{
    const auto& devices = list_.devices();
    if (sourceRow >= devices.count()) {
        return true;
    }
    TDeviceSettings* device = devices.get(sourceRow);
    if (device == nullptr) {
        return false;
    }
    const auto contains = deviceListContains;
    if (!locationFilter_.empty()) {
        if (!contains(device->LocationName->getText(), locationFilter_)) {
            return false;
        }
        device->searchHint = locationFilter_;
        return true;
    }
    if (searchText_.empty()) {
        device->searchHint.clear();
        return true;
    }
    if (contains(device->getDisplayName(), searchText_)) {
        device->searchHint.clear();
        return true;
    }
    // The first other text that holds the search text is shown as the reason, in its own case.
    for (const std::string& text :
         {device->LocationName->getText(), device->CameraAddress->getText(), device->CameraType->getText()}) {
        if (contains(text, searchText_)) {
            device->searchHint = text;
            return true;
        }
    }
    device->searchHint.clear();
    return false;
}
