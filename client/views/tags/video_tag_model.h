// The video-tag list of the live client: VideoTagModel holds the server's tags (marked stretches of
// recording kept from deletion) as rows of four columns, "Time", "Title", "Status" and "Devices";
// VideoTagProxyModel narrows them by title, status, device and time range and sorts them in natural order.
//
//   model.setDeviceNameResolver([&](uint64_t server, int32_t device) { return names(server, device); });
//   proxy.setSourceModel(&model);
//   model.clear(); model.setVideoTags(tags);
//   proxy.clearTextFilters(); proxy.titleFilter = "gate"; proxy.invalidateFilter();
//
// Roles: display gives the texts shown (the status translated in the context "Videotag"); the user role
// gives the same texts with the status untranslated, which the filter compares; the edit role gives the
// row's std::shared_ptr<VideoTag>, registered with Qt under that type's name.
//
// UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QMetaType>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_storage {
class VideoTag;
}

Q_DECLARE_METATYPE(std::shared_ptr<vms_common::kova_storage::VideoTag>)

// What the owner's resolver knows of a tag's server and device; empty names when it knows none.
struct VideoTagDeviceNames {
    uint64_t serverId = 0;
    std::string serverName;
    int32_t deviceId = 0;
    std::string deviceName;
};

class VideoTagModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Tag = std::shared_ptr<vms_common::kova_storage::VideoTag>;
    using DeviceNameResolver = std::function<VideoTagDeviceNames(uint64_t serverId, int32_t deviceId)>;

    explicit VideoTagModel(QObject* parent = nullptr);
    ~VideoTagModel() override;

    // A reset that releases every row.
    void clear();
    // The tags (shared, not copied) as rows 0 ... n-1 of an empty model: the owner clears it first.
    void setVideoTags(const std::vector<Tag>& tags);
    void setDeviceNameResolver(DeviceNameResolver resolver);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Sections 0-3 in either orientation: display the translated header ("VideoTagLayout"), edit the
    // untranslated one.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A row outside the model gives an invalid QVariant.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString deviceText(const vms_common::kova_storage::VideoTag& tag) const;

    std::vector<Tag> tags_;
    DeviceNameResolver resolver_;
    const std::vector<std::string> headers_{"Time", "Title", "Status", "Devices"};
};

class VideoTagProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit VideoTagProxyModel(QObject* parent = nullptr);
    ~VideoTagProxyModel() override;

    void setSourceModel(QAbstractItemModel* sourceModel) override;
    // Empties the title and the status filter.
    void clearTextFilters();
    // Header texts of the sort columns, highest priority first; used from the next sort on.
    virtual void setSortColumns(const QStringList& columns);

    // Filters every row again; the owner calls it after writing the filter fields.
    void invalidateFilter() { QSortFilterProxyModel::invalidateFilter(); }

    // The filters, written by the owner. Title: a case-insensitive substring of the title. Status: the
    // untranslated status text, exactly. Devices: the device texts shown (exact). From and to: the start
    // strictly later than from, the end strictly earlier than to; a value of 0 is no bound.
    QString titleFilter;
    QString statusFilter;
    QStringList deviceFilter;
    kova::TDateTime from;
    kova::TDateTime to;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QStringList sortColumns_;
};
