#include "client/plugins/page/plugin_option_model.h"

#include <string>
#include <vector>

#include "client/views/plugins/plugin_records.h"
#include "common/base/text/text_conversions.h"

OptionModel::OptionModel(reflect::PluginSetting* setting, QObject* parent)
    : QAbstractTableModel(parent), setting_(setting)
{
    std::vector<std::string> pieces;
    kova::splitByChar(setting_->value, ',', pieces);
    for (const std::string& piece : pieces) {
        checkedSet_.insert(kova::strToIntDef(piece, 0));
    }
}

OptionModel::~OptionModel() = default;

int OptionModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(setting_->optionlist.size());
}

int OptionModel::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant OptionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return QVariant();
    }
    const reflect::PluginSettingOption& option = setting_->optionlist[static_cast<size_t>(index.row())];
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        return checkedSet_.count(option.id_) != 0 ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (index.column() == 1) {
        return option.id_;
    }
    if (index.column() == 2) {
        return QString::fromStdString(option.description);
    }
    return QVariant();
}

Qt::ItemFlags OptionModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid()) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

bool OptionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() < 0 || index.row() >= rowCount()) {
        return false;
    }
    const int32_t id = setting_->optionlist[static_cast<size_t>(index.row())].id_;
    if (value.toInt() == Qt::Checked) {
        checkedSet_.insert(id);
    } else {
        checkedSet_.erase(id);
    }
    std::string text;
    for (const int32_t checked : checkedSet_) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(checked);
    }
    setting_->value = text;
    emit dataChanged(index, index, {});
    return true;
}
