#include "client/plugins/installed_plugins.h"

#include <QCoreApplication>

#include "common/marshalling/data_dict/data_dict_members.h"

namespace {

using vms_common::data_dict::reflect::ArrayMember;
using vms_common::data_dict::reflect::MemberMap;
using vms_common::data_dict::reflect::TypeMember;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

void InstalledPlugin::members(MemberMap& map)
{
    map.clear();
    map.emplace<TypeMember<int>>("id", &id, 0u);
    map.emplace<TypeMember<std::string>>("name", &name, 0u);
    map.emplace<TypeMember<std::string>>("caption", &caption, 0u);
    map.emplace<TypeMember<std::string>>("description", &description, 0u);
    map.emplace<TypeMember<bool>>("required", &required, 0u);
    map.emplace<TypeMember<bool>>("enabled", &enabled, 0u);
    map.emplace<TypeMember<std::string>>("version", &version, 0u);
}

void InstalledPluginList::members(MemberMap& map)
{
    map.clear();
    map.emplace<ArrayMember<InstalledPlugin>>("installedplugins", &installedplugins);
}

bool InstalledPluginsModel::hasRow(const QModelIndex& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

int InstalledPluginsModel::rowCount(const QModelIndex& parent) const
{
    // A row has no children: counting the plug-ins under one would make a tree view descend for ever.
    return parent.isValid() ? 0 : static_cast<int>(plugins_.installedplugins.size());
}

int InstalledPluginsModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 4;
}

QVariant InstalledPluginsModel::data(const QModelIndex& index, int role) const
{
    if (!hasRow(index)) {
        return {};
    }
    const InstalledPlugin& plugin = plugins_.installedplugins[static_cast<size_t>(index.row())];
    if (role == kPluginRole) {
        return QVariant::fromValue(static_cast<void*>(const_cast<InstalledPlugin*>(&plugin)));
    }
    if (role == Qt::CheckStateRole && index.column() == 0) {
        return plugin.enabled ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 1:
        return fromUtf8(plugin.name);
    case 2:
        return fromUtf8(translator_.translate("plugin", plugin.description));
    case 3:
        return fromUtf8(plugin.version);
    default:
        return {};
    }
}

bool InstalledPluginsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !hasRow(index)) {
        return false;
    }
    plugins_.installedplugins[static_cast<size_t>(index.row())].enabled = value.toInt() != Qt::Unchecked;
    emit dataChanged(index, index, {});
    return true;
}

QVariant InstalledPluginsModel::headerData(int section, Qt::Orientation /*orientation*/, int role) const
{
    static const char* const titles[] = {QT_TRANSLATE_NOOP("InstalledPluginsModel", "Active"),
                                         QT_TRANSLATE_NOOP("InstalledPluginsModel", "Plugin"),
                                         QT_TRANSLATE_NOOP("InstalledPluginsModel", "Description"),
                                         QT_TRANSLATE_NOOP("InstalledPluginsModel", "Version")};
    if (role != Qt::DisplayRole || section < 0 || section > 3) {
        return {};
    }
    return QCoreApplication::translate("InstalledPluginsModel", titles[section]);
}

Qt::ItemFlags InstalledPluginsModel::flags(const QModelIndex& index) const
{
    if (!hasRow(index)) {
        return Qt::NoItemFlags;
    }
    if (index.column() != 0) {
        return QAbstractTableModel::flags(index) | Qt::ItemNeverHasChildren;
    }
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
    if (!plugins_.installedplugins[static_cast<size_t>(index.row())].required) {
        result |= Qt::ItemIsEnabled;
    }
    return result;
}

void InstalledPluginsModel::setPlugins(const InstalledPluginList& list)
{
    clear();
    if (list.installedplugins.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(list.installedplugins.size()) - 1);
    plugins_ = list;
    endInsertRows();
}

void InstalledPluginsModel::clear()
{
    beginResetModel();
    plugins_.installedplugins.clear();
    endResetModel();
}
