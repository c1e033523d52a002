#include "client/macros/models/macros_list_model.h"

#include "common/system/logger/logger.h"

#include <QVariant>

#include <cstdio>

MacrosAbstractListModel::MacrosAbstractListModel() : QAbstractListModel(nullptr)
{
    registerMacroModelMetaType();
}

MacrosAbstractListModel::~MacrosAbstractListModel() = default;

QModelIndex MacrosAbstractListModel::index(int row, int column, const QModelIndex& parent) const
{
    // A flat list: its rows have no children, or views would walk the same macros again below each row.
    if (parent.isValid() || !rowInRange(row)) {
        return {};
    }
    return createIndex(row, column, const_cast<MacroModel*>(&macros[size_t(row)]));
}

int MacrosAbstractListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(macros.size());
}

QVariant MacrosAbstractListModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || !rowInRange(index.row())) {
        return {};
    }
    const MacroModel& macro = macros[size_t(index.row())];
    if (index.column() == 0) {
        return QVariant::fromValue(macro);
    }
    if (index.column() == 1) {
        return QString::fromStdString(macro.name);
    }
    return {};
}

bool MacrosAbstractListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !rowInRange(index.row())) {
        return false;
    }
    MacroModel macro = value.value<MacroModel>();
    // A macro that matches no row would be stored nowhere: reporting it as stored would let the page mark
    // and rebuild a change that never happened.
    if (rowOfUuid(macro.uid) < 0) {
        return false;
    }
    updateMacro(macro);
    if (rowChanged) {
        rowChanged(macro);
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags MacrosAbstractListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid() && rowInRange(index.row())) {
        result |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    }
    return result;
}

void MacrosAbstractListModel::setMacros(const std::vector<MacroModel>& list)
{
    if (list.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(list.size()) - 1);
    macros = list;
    endInsertRows();
}

void MacrosAbstractListModel::clear()
{
    if (macros.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(macros.size()) - 1);
    macros.clear();
    endRemoveRows();
}

void MacrosAbstractListModel::addMacro(const MacroModel& macro)
{
    const int row = static_cast<int>(macros.size());
    beginInsertRows(QModelIndex(), row, row);
    macros.push_back(macro);
    endInsertRows();
}

void MacrosAbstractListModel::updateMacro(const MacroModel& macro)
{
    const int row = rowOfUuid(macro.uid);
    if (row < 0) {
        return;
    }
    macros[size_t(row)] = macro;
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed);
}

int MacrosAbstractListModel::removeMacro(const boost::uuids::uuid& uid)
{
    const int row = rowOfUuid(uid);
    if (row < 0) {
        return -1;
    }
    beginRemoveRows(QModelIndex(), row, row);
    macros.erase(macros.begin() + row);
    endRemoveRows();
    return row;
}

int MacrosAbstractListModel::rowOfUuid(const boost::uuids::uuid& uid) const
{
    for (size_t i = 0; i < macros.size(); ++i) {
        if (macros[i].uid == uid) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MacrosAbstractListModel::rowOfUid(const QString& uid) const
{
    const std::string text = uid.toStdString();
    for (size_t i = 0; i < macros.size(); ++i) {
        if (macros[i].uidText() == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MacrosAbstractListModel::rowOfName(const std::string& name) const
{
    for (size_t i = 0; i < macros.size(); ++i) {
        if (macros[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString MacrosAbstractListModel::uidOfName(const std::string& name) const
{
    const int row = rowOfName(name);
    return row < 0 ? QString() : QString::fromStdString(macros[size_t(row)].uidText());
}

bool MacrosAbstractListModel::getMacro(int row, MacroModel& out) const
{
    if (!rowInRange(row)) {
        vms_common::logger::Logger::instance().debugf(
            "MacroAbstractListModel::getMacro couldn't get a MacroModel for row number %d", row);
        return false;
    }
    out = macros[size_t(row)];
    return true;
}

bool MacrosAbstractListModel::getMacroById(int id, MacroModel& out) const
{
    char description[32];
    std::snprintf(description, sizeof description, "id %i", id);
    return findMacro(
        description, [id](const MacroModel& macro) { return macro.id == id; }, out);
}

bool MacrosAbstractListModel::getMacroByName(const std::string& name, MacroModel& out) const
{
    return findMacro(
        "name " + name, [&name](const MacroModel& macro) { return macro.name == name; }, out);
}

bool MacrosAbstractListModel::getMacroByUid(const QString& uid, MacroModel& out) const
{
    const std::string text = uid.toStdString();
    return findMacro(
        "uid " + text, [&text](const MacroModel& macro) { return macro.uidText() == text; }, out);
}

bool MacrosAbstractListModel::findMacro(const std::string& description,
                                        const std::function<bool(const MacroModel&)>& matches, MacroModel& out) const
{
    for (const MacroModel& macro : macros) {
        if (matches(macro)) {
            out = macro;
            return true;
        }
    }
    vms_common::logger::Logger::instance().debugf("%s Couldn't get a MacroModel for %s", "getMacro",
                                                  description.c_str());
    return false;
}
