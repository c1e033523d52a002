#include "common/repositories/repositories_table_model.h"

#include <QMimeData>

#include <algorithm>
#include <charconv>
#include <set>

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger_check.h"
#include "common/translator/translator.h"

namespace vms_common::repositories {

namespace {

using data_dict::reflect::IMember;
using data_dict::reflect::ITypeMember;
using data_dict::reflect::MemberMap;

// A whole-number cell takes only a decimal number in the int range, blanks around it allowed: the member
// itself would store 0 for anything else, and an edit that silently becomes 0 is lost data.
bool tableModelIsWholeNumber(const std::string& text)
{
    const std::string_view trimmed = kova::trim(std::string_view(text));
    if (trimmed.empty()) {
        return false;
    }
    int value = 0;
    const char* last = trimmed.data() + trimmed.size();
    const auto [end, error] = std::from_chars(trimmed.data(), last, value);
    return error == std::errc() && end == last;
}

std::string tableModelUtf8(const QVariant& value)
{
    return value.toString().toStdString();
}

}  // namespace

template <typename T>
TableModel<T>::TableModel() : QAbstractTableModel(nullptr)
{
    T record;
    MemberMap map;
    record.members(map);
    memberColumns_.reserve(map.size());
    for (const auto& entry : map) {
        memberColumns_.push_back(entry.first);
    }
}

template <typename T>
TableModel<T>::~TableModel()
{
    // Views and proxies still attached learn that the rows go before the model does.
    clear();
}

template <typename T>
int TableModel<T>::memberCount() const
{
    return static_cast<int>(memberColumns_.size());
}

template <typename T>
const std::string* TableModel<T>::columnName(int column) const
{
    if (column < 0) {
        return nullptr;
    }
    if (column < memberCount()) {
        return &memberColumns_[static_cast<size_t>(column)];
    }
    const size_t extra = static_cast<size_t>(column - memberCount());
    return extra < extraColumns_.size() ? &extraColumns_[extra] : nullptr;
}

template <typename T>
int TableModel<T>::findRow(const std::string& id) const
{
    for (size_t row = 0; row < records_.size(); ++row) {
        if (records_[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

template <typename T>
QModelIndex TableModel<T>::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    return createIndex(row, column, const_cast<T*>(&records_[static_cast<size_t>(row)]));
}

template <typename T>
int TableModel<T>::rowCount(const QModelIndex& parent) const
{
    // Items have no children: answering the record count under an item would make every row a parent
    // of the whole table to tree views and proxies.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

template <typename T>
int TableModel<T>::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : memberCount() + static_cast<int>(extraColumns_.size());
}

template <typename T>
QVariant TableModel<T>::memberValue(int row, int column, int role) const
{
    T& record = const_cast<T&>(records_[static_cast<size_t>(row)]);
    MemberMap map;
    record.members(map);
    auto* member = dynamic_cast<ITypeMember*>(map.find(memberColumns_[static_cast<size_t>(column)]));
    if (member == nullptr) {
        return QVariant();
    }
    if (member->isBool()) {
        return QVariant(member->boolValue());
    }
    if (member->isInt()) {
        return QVariant(member->intValue());
    }
    if (member->isDouble()) {
        return QVariant(member->doubleValue());
    }
    const std::string text = member->toString();
    if (role == Qt::DisplayRole) {
        return QVariant(QString::fromStdString(ryx::Translator().translate(name_, text)));
    }
    return QVariant(QString::fromStdString(text));
}

template <typename T>
QVariant TableModel<T>::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case kRoleCollectionName:
        return QVariant(QString::fromStdString(name_));
    case kRoleHasUrl:
        return QVariant(hasUrl());
    case kRoleUrl:
        return QVariant(QString::fromStdString(url_));
    default:
        break;
    }
    const int row = index.row();
    if (row < 0 || row >= count()) {
        return QVariant();
    }
    const auto& record = records_[static_cast<size_t>(row)];
    if (role == kRoleRecordId) {
        return QVariant(QString::fromStdString(record.id));
    }
    if (role == kRoleRecordPointer) {
        return QVariant::fromValue(static_cast<void*>(const_cast<T*>(&record)));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    const int column = index.column();
    if (column < 0) {
        return QVariant();
    }
    if (column < memberCount()) {
        return memberValue(row, column, role);
    }
    const size_t extra = static_cast<size_t>(column - memberCount());
    const auto& cells = extraCells_[static_cast<size_t>(row)];
    return extra < cells.size() ? cells[extra] : QVariant();
}

template <typename T>
bool TableModel<T>::setMemberText(const QModelIndex& index, const QVariant& value)
{
    T& record = records_[static_cast<size_t>(index.row())];
    MemberMap map;
    record.members(map);
    IMember* found = map.find(memberColumns_[static_cast<size_t>(index.column())]);
    if (found == nullptr || (found->flags() & data_dict::reflect::kFlagReadOnly) != 0) {
        return false;
    }
    auto* member = dynamic_cast<ITypeMember*>(found);
    if (member == nullptr) {
        return false;
    }
    const std::string text = tableModelUtf8(value);
    if (member->isInt() && !tableModelIsWholeNumber(text)) {
        return false;
    }
    // Compared as the member reads the text back, so "TRUE" on a set flag or " 5" on 5 changes nothing.
    const std::string before = member->toString();
    member->fromString(text);
    if (member->toString() == before) {
        return false;
    }
    emit dataChanged(index, index, {});
    return true;
}

template <typename T>
bool TableModel<T>::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.model() != this || index.row() >= count() || !value.isValid()) {
        return false;
    }
    if (role == kRoleEditableColumn) {
        const int column = value.toInt();
        if (std::find(editableColumns_.begin(), editableColumns_.end(), column) == editableColumns_.end()) {
            editableColumns_.push_back(column);
        }
        return false;
    }
    if (role != Qt::EditRole) {
        return false;
    }
    if (index.column() < memberCount()) {
        return setMemberText(index, value);
    }
    const size_t extra = static_cast<size_t>(index.column() - memberCount());
    auto& cells = extraCells_[static_cast<size_t>(index.row())];
    if (extra >= cells.size()) {
        return false;
    }
    cells[extra] = value;
    emit dataChanged(index, index, {});
    return true;
}

template <typename T>
QVariant TableModel<T>::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    const std::string* name = columnName(section);
    if (name == nullptr) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return QVariant(QString::fromStdString(ryx::Translator().translate(name_, *name)));
    }
    return QVariant(QString::fromStdString(*name));
}

template <typename T>
bool TableModel<T>::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    auto* name = const_cast<std::string*>(columnName(section));
    if (name == nullptr) {
        return false;
    }
    *name = tableModelUtf8(value);
    return true;
}

template <typename T>
QStringList TableModel<T>::mimeTypes() const
{
    return {QString::fromStdString(name_), QStringLiteral("application/json")};
}

template <typename T>
QMimeData* TableModel<T>::mimeData(const QModelIndexList& indexes) const
{
    // Several cells of one row drag one record; ordered for a stable text.
    std::set<QString> entries;
    const QString prefix = QString::fromStdString(name_) + QLatin1Char(';');
    for (const QModelIndex& index : indexes) {
        if (index.isValid()) {
            entries.insert(prefix + data(index, kRoleRecordId).toString());
        }
    }
    QString text;
    for (const QString& entry : entries) {
        if (!text.isEmpty()) {
            // Four characters, not a line break: the drop handlers split on exactly this.
            text += QStringLiteral("/n/r");
        }
        text += entry;
    }
    auto* mime = new QMimeData;
    mime->setText(text);
    return mime;
}

template <typename T>
bool TableModel<T>::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > this->count()) {
        return false;
    }
    if (count <= 0) {
        return true;
    }
    beginInsertRows(parent, row, row + count - 1);
    records_.insert(records_.begin() + row, static_cast<size_t>(count), T());
    extraCells_.insert(extraCells_.begin() + row, static_cast<size_t>(count),
                       std::vector<QVariant>(extraColumns_.size()));
    endInsertRows();
    return true;
}

template <typename T>
bool TableModel<T>::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || column != columnCount()) {
        return false;
    }
    if (count <= 0) {
        return true;
    }
    beginInsertColumns(parent, column, column + count - 1);
    extraColumns_.resize(extraColumns_.size() + static_cast<size_t>(count));
    for (auto& cells : extraCells_) {
        cells.resize(extraColumns_.size());
    }
    endInsertColumns();
    return true;
}

template <typename T>
bool TableModel<T>::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 0 || row > this->count() - count) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    beginRemoveRows(parent, row, row + count - 1);
    records_.erase(records_.begin() + row, records_.begin() + row + count);
    extraCells_.erase(extraCells_.begin() + row, extraCells_.begin() + row + count);
    endRemoveRows();
    return true;
}

template <typename T>
Qt::ItemFlags TableModel<T>::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    if (std::find(editableColumns_.begin(), editableColumns_.end(), index.column()) != editableColumns_.end()) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

template <typename T>
bool TableModel<T>::hasUrl() const
{
    return !url_.empty();
}

template <typename T>
void TableModel<T>::setUrl(std::string url)
{
    url_ = std::move(url);
}

template <typename T>
std::string TableModel<T>::url() const
{
    return url_;
}

template <typename T>
void TableModel<T>::setName(std::string name)
{
    name_ = std::move(name);
}

template <typename T>
const std::string& TableModel<T>::name() const
{
    return name_;
}

template <typename T>
void TableModel<T>::clear()
{
    beginResetModel();
    records_.clear();
    extraCells_.clear();
    endResetModel();
}

template <typename T>
int TableModel<T>::addAll(const std::vector<Record>& records)
{
    if (records.empty()) {
        return -1;
    }
    // Checked before anything is announced, so a bad entry leaves the model as it was.
    for (const Record& record : records) {
        VEXOR_CHECK_OR_RETURN(dynamic_cast<const T*>(record.get()) != nullptr, -1);
    }
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(records.size()) - 1);
    records_.reserve(records_.size() + records.size());
    for (const Record& record : records) {
        records_.push_back(static_cast<const T&>(*record));
        extraCells_.emplace_back(extraColumns_.size());
    }
    endInsertRows();
    return 0;
}

template <typename T>
int TableModel<T>::add(const Record& record)
{
    const auto* typed = dynamic_cast<const T*>(record.get());
    VEXOR_CHECK_OR_RETURN(typed != nullptr, -1);
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    records_.push_back(*typed);
    extraCells_.emplace_back(extraColumns_.size());
    endInsertRows();
    return 0;
}

template <typename T>
int TableModel<T>::update(const Record& record, const UpdatePredicate& predicate)
{
    const auto* typed = dynamic_cast<const T*>(record.get());
    VEXOR_CHECK_OR_RETURN(typed != nullptr, -1);
    const int row = findRow(typed->id);
    if (row < 0) {
        return -1;
    }
    VEXOR_CHECK_OR_RETURN(static_cast<bool>(predicate), -1);
    // Compared before the copy, as the cells show them now; only member cells whose text differs are
    // announced.
    T incoming = *typed;
    MemberMap incomingMap;
    incoming.members(incomingMap);
    std::vector<int> changed;
    for (int column = 0; column < memberCount(); ++column) {
        auto* member = dynamic_cast<ITypeMember*>(incomingMap.find(memberColumns_[static_cast<size_t>(column)]));
        if (member == nullptr) {
            continue;
        }
        // The stored text, not the translated one: a translated text would count as changed every time.
        if (tableModelUtf8(memberValue(row, column, Qt::EditRole)) != member->toString()) {
            changed.push_back(column);
        }
    }
    T& stored = records_[static_cast<size_t>(row)];
    if (!predicate(stored, *typed)) {
        return 0;
    }
    stored = *typed;
    for (int column : changed) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {});
    }
    return 0;
}

template <typename T>
int TableModel<T>::remove(const Record& record)
{
    VEXOR_CHECK_OR_RETURN(record != nullptr, -1);
    const int row = findRow(record->id);
    if (row < 0) {
        return -1;
    }
    beginRemoveRows(QModelIndex(), row, row);
    records_.erase(records_.begin() + row);
    extraCells_.erase(extraCells_.begin() + row);
    endRemoveRows();
    return 0;
}

template <typename T>
bool TableModel<T>::isUnique(const std::string& value, const std::string& member, bool caseSensitive) const
{
    const std::string wanted = caseSensitive ? value : kova::lowerCase(value);
    for (const T& constRecord : records_) {
        T& record = const_cast<T&>(constRecord);
        MemberMap map;
        record.members(map);
        auto* found = dynamic_cast<ITypeMember*>(map.find(member));
        if (found == nullptr) {
            continue;
        }
        const std::string text = found->toString();
        if ((caseSensitive ? text : kova::lowerCase(text)) == wanted) {
            return false;
        }
    }
    return true;
}

template <typename T>
int TableModel<T>::count() const
{
    return static_cast<int>(records_.size());
}

template <typename T>
void TableModel<T>::forEach(const std::function<bool(Object*)>& visitor)
{
    VEXOR_CHECK_OR_RETURN(static_cast<bool>(visitor), );
    for (T& record : records_) {
        if (visitor(&record)) {
            return;
        }
    }
}

template <typename T>
void TableModel<T>::forEach(const std::function<bool(const Object&)>& visitor) const
{
    VEXOR_CHECK_OR_RETURN(static_cast<bool>(visitor), );
    for (const T& record : records_) {
        if (visitor(record)) {
            return;
        }
    }
}

template <typename T>
std::shared_ptr<IDataModel::Object> TableModel<T>::create() const
{
    return std::make_shared<T>();
}

template class TableModel<data_dict::resources::EdgeDevices>;
template class TableModel<data_dict::resources::EdgeRequest>;
template class TableModel<data_dict::resources::EdgeServers>;
template class TableModel<data_dict::resources::OnvifAudioDevice>;

}  // namespace vms_common::repositories
