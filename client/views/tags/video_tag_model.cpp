/*
 * Presents shared video tags as a four-column table and filters and sorts that table through a
 * proxy. The model keeps only the tag pointers and builds each cell's text when asked, calling the
 * owner's resolver for device names. The proxy reads cells back through the user role, finding
 * columns by header text, so the header words and the line break between start and end time are a
 * contract between the two classes. Changing a filter or the sort columns takes effect only when
 * the proxy filters or sorts again.
 */
#include "client/views/tags/video_tag_model.h"

#include "client/views/proxies/natural_order.h"
#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/media/tags/video_tag.h"

#include <QCoreApplication>

namespace {

constexpr int kVideoTagColumns = 4;

// Registered under the type's own name, which item delegates and drag code look up.
void videoTagRegisterMetaType()
{
    // The static makes the registration run once, however often edit data is asked for.
    static const int id = qRegisterMetaType<std::shared_ptr<vms_common::kova_storage::VideoTag>>(
        "std::shared_ptr<vms_common::kova_storage::VideoTag>");
    (void)id;
}

QString videoTagStatusText(int32_t status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Unknown");
    case 1:
        return QStringLiteral("Active");
    case 2:
        return QStringLiteral("Inactive");
    default:
        // The null text doubles as a mark for an unlisted status: data() then skips the
        // translation and the cell stays blank.
        return QString();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// VideoTagModel

VideoTagModel::VideoTagModel(QObject* parent) : QAbstractTableModel(parent)
{
}

VideoTagModel::~VideoTagModel() = default;

void VideoTagModel::clear()
{
    beginResetModel();
    tags_.clear();
    endResetModel();
}

void VideoTagModel::setVideoTags(const std::vector<Tag>& tags)
{
    // An empty list would announce a last row before the first, which beginInsertRows does not
    // allow.
    if (tags.empty()) {
        return;
    }
    // Three tags put into an empty model are announced as rows 0 to 2. The announcement has to
    // come before the vector changes, so that views and proxies can adjust their indexes.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(tags.size()) - 1);
    tags_.insert(tags_.end(), tags.begin(), tags.end());
    endInsertRows();
}

void VideoTagModel::setDeviceNameResolver(DeviceNameResolver resolver)
{
    // No change signal is sent, so texts already painted stay until the views ask for the cells
    // again.
    resolver_ = std::move(resolver);
}

int VideoTagModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : static_cast<int>(tags_.size());
}

int VideoTagModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : kVideoTagColumns;
}

QVariant VideoTagModel::headerData(int section, Qt::Orientation /*orientation*/, int role) const
{
    if (section < 0 || section >= kVideoTagColumns) {
        return QVariant();
    }
    // The range check above protects this access; the column count and the number of headers must
    // stay equal.
    const std::string& header = headers_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) {
        return QCoreApplication::translate("VideoTagLayout", header.c_str());
    }
    if (role == Qt::EditRole) {
        return QString::fromStdString(header);
    }
    return QVariant();
}

QString VideoTagModel::deviceText(const vms_common::kova_storage::VideoTag& tag) const
{
    // Both ids 0 stand for every device, and the resolver is not asked. A server id with device id
    // 0 gives the server text below, and a device id other than 0 gives the device name alone.
    if (tag.serverId == 0 && tag.deviceId == 0) {
        return QCoreApplication::translate("QObject", "All devices");
    }
    // Starts with empty names, so without a resolver a device's cell is blank and a server's text
    // lacks its name.
    VideoTagDeviceNames names;
    if (resolver_) {
        widgets::details::guardedCall("VideoTagModel device names",
                                      [&] { names = resolver_(tag.serverId, tag.deviceId); });
    }
    if (tag.deviceId != 0) {
        return QString::fromStdString(names.deviceName);
    }
    return QCoreApplication::translate("QObject", "Device from server %1")
        .arg(QString::fromStdString(names.serverName));
}

QVariant VideoTagModel::data(const QModelIndex& index, int role) const
{
    // A row outside the model is a question about nothing, not a failure.
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const Tag& tag = tags_[static_cast<size_t>(index.row())];
    // Answered before the null check, for every column, so a row holding a null pointer still
    // returns that pointer.
    if (role == Qt::EditRole) {
        videoTagRegisterMetaType();
        return QVariant::fromValue(tag);
    }
    if ((role != Qt::DisplayRole && role != Qt::UserRole) || !tag) {
        return QVariant();
    }
    switch (index.column()) {
    case 0:
        // The proxy splits this text at the line break to get the two times back.
        return QStringLiteral("%1\n%2").arg(QString::fromStdString(tag->startText),
                                            QString::fromStdString(tag->endText));
    case 1:
        return QString::fromStdString(tag->title);
    case 2: {
        const QString status = videoTagStatusText(tag->status);
        // Only the display role is translated; the user role keeps the English word, so the status
        // filter works in any interface language.
        if (role == Qt::DisplayRole && !status.isEmpty()) {
            return QCoreApplication::translate("Videotag", status.toLatin1().constData());
        }
        return status;
    }
    case 3:
        return deviceText(*tag);
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------------------------------------------------
// VideoTagProxyModel

VideoTagProxyModel::VideoTagProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

VideoTagProxyModel::~VideoTagProxyModel() = default;

void VideoTagProxyModel::setSourceModel(QAbstractItemModel* sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void VideoTagProxyModel::clearTextFilters()
{
    // The device list and the time bounds keep their values, and no row is filtered again until
    // invalidateFilter is called.
    titleFilter.clear();
    statusFilter.clear();
}

void VideoTagProxyModel::setSortColumns(const QStringList& columns)
{
    sortColumns_ = columns;
}

bool VideoTagProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // A row must pass every filter that is set; the first one it fails rejects it.
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr) {
        return true;
    }
    auto cell = [&](const char* header) {
        const int column = columnIndex(source, QString::fromLatin1(header));
        return source->index(sourceRow, column, sourceParent).data(Qt::UserRole).toString();
    };
    if (!titleFilter.isEmpty() && cell("Title").indexOf(titleFilter, 0, Qt::CaseInsensitive) < 0) {
        return false;
    }
    if (!statusFilter.isEmpty() && cell("Status") != statusFilter) {
        return false;
    }
    // The device text is translated in the user role too, so this list must hold texts in the
    // language shown.
    if (!deviceFilter.isEmpty() && !deviceFilter.contains(cell("Devices"), Qt::CaseSensitive)) {
        return false;
    }
    if (from.value() != 0 || to.value() != 0) {
        // Empty parts are kept so that the end time stays at position 1 even when the start text
        // is empty.
        const QStringList times = cell("Time").split(QLatin1Char('\n'), Qt::KeepEmptyParts);
        if (from.value() != 0) {
            const kova::TDateTime start(times.value(0).toStdString());
            // A start equal to the bound is rejected. With both bounds set, a tag must lie wholly
            // inside the range; overlapping it is not enough.
            if (!(start.value() > from.value())) {
                return false;
            }
        }
        if (to.value() != 0) {
            const kova::TDateTime end(times.value(1).toStdString());
            if (!(end.value() < to.value())) {
                return false;
            }
        }
    }
    return true;
}

bool VideoTagProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Without sort columns, the two cells of the column being sorted are compared as displayed.
    if (sortColumns_.isEmpty()) {
        return views::details::naturalLessText(left.data(Qt::DisplayRole).toString(),
                                               right.data(Qt::DisplayRole).toString());
    }
    // The indexes passed to lessThan belong to the source model, so their rows can be used on it
    // directly.
    return views::details::naturalLessByColumns(sourceModel(), left.row(), right.row(),
                                                views::details::sortColumnNumbers(sourceModel(), sortColumns_));
}
