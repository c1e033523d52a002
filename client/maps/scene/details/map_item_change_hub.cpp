#include "client/maps/scene/details/map_item_change_hub.h"

#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/graphics/base_graphics_item.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QAbstractItemModel>
#include <QByteArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace maps::details {

MapItemChangeHub* MapItemChangeHub::of(QAbstractItemModel* model)
{
    if (model == nullptr) {
        return nullptr;
    }
    if (auto* hub = model->findChild<MapItemChangeHub*>(QString(), Qt::FindDirectChildrenOnly)) {
        return hub;
    }
    return new MapItemChangeHub(model);
}

MapItemChangeHub::MapItemChangeHub(QAbstractItemModel* model)
    : QObject(model), model_(model), records_(qobject_cast<const AbstractBaseModel*>(model)),
      uidColumn_(columnIndex(model, QStringLiteral("Uid")))
{
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { changed(topLeft, bottomRight); });
}

void MapItemChangeHub::add(const QString& uid, BaseGraphicsItem* item, QObject* guard)
{
    items_.emplace(uid.toUtf8().toStdString(), Entry{item, guard});
}

void MapItemChangeHub::remove(const BaseGraphicsItem* item)
{
    for (auto at = items_.begin(); at != items_.end();) {
        at = at->second.item == item ? items_.erase(at) : std::next(at);
    }
}

std::string MapItemChangeHub::rowUid(int row, const QModelIndex& parent) const
{
    if (records_ != nullptr && !parent.isValid()) {
        const auto& records = records_->items();
        return row >= 0 && row < static_cast<int>(records.size()) && records[static_cast<size_t>(row)]
                   ? records[static_cast<size_t>(row)]->uid.value
                   : std::string();
    }
    return model_->index(row, uidColumn_, parent).data().toString().toUtf8().toStdString();
}

void MapItemChangeHub::changed(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.model() != model_ || bottomRight.model() != model_ ||
        uidColumn_ < 0 || items_.empty()) {
        return;
    }
    const QModelIndex parent = topLeft.parent();
    const int top = std::min(topLeft.row(), bottomRight.row());
    const int bottom = std::max(topLeft.row(), bottomRight.row());
    const int left = std::min(topLeft.column(), bottomRight.column());
    const int right = std::max(topLeft.column(), bottomRight.column());
    for (int row = top; row <= bottom; ++row) {
        const std::string uid = rowUid(row, parent);
        // Taken first: an item may go, or another come, while the change is handed out.
        std::vector<Entry> targets;
        const auto range = items_.equal_range(uid);
        for (auto at = range.first; at != range.second; ++at) {
            targets.push_back(at->second);
        }
        for (const Entry& target : targets) {
            for (int column = left; column <= right; ++column) {
                if (target.guard.isNull()) {
                    break;
                }
                target.item->settingChanged(model_->index(row, column, parent));
            }
        }
    }
}

}  // namespace maps::details
