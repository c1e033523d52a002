// The member definitions of MarshallingTableModel<T>, for the source that compiles an instance. Includes
// nlohmann/json.hpp: keep it out of widely included headers.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/base/text/text_conversions.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <QMimeData>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

namespace views::rest::details {

// Drag data never carries credentials, at any depth of a record.
inline void eraseCredentials(nlohmann::json& value)
{
    static const char* const kCredentialKeys[] = {"password", "digest", "oldPasswords", "clientSecret"};
    if (value.is_object()) {
        for (const char* key : kCredentialKeys) {
            value.erase(key);
        }
        for (auto& member : value.items()) {
            eraseCredentials(member.value());
        }
    } else if (value.is_array()) {
        for (auto& element : value) {
            eraseCredentials(element);
        }
    }
}

// The first plain field named key, as TableCellVisitor converts it (value), or as the UTF-8 text of that
// value's QVariant::toString (text, with asText: bool "true" or "false", integers in decimal). Every cell
// read still presents the whole record, but only the asked field is converted: a display read of a record
// with many text fields would otherwise build a QString for each of them, and a text cell would go from
// UTF-8 to QString and back before its translation.
class FirstCellVisitor final : public vms_common::marshalling::NumberVisitor<FirstCellVisitor> {
public:
    FirstCellVisitor(const std::string& key, bool asText) : key_(key), asText_(asText) {}

    void visitString(const std::string& name, std::string& text,
                     const vms_common::marshalling::Attributes<std::string>&) override
    {
        if (!wanted(name)) {
            return;
        }
        if (asText_) {
            this->text = text;
        } else {
            value = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        }
    }
    void visitBool(const std::string& name, bool& flag, const vms_common::marshalling::Attributes<bool>&) override
    {
        if (!wanted(name)) {
            return;
        }
        if (asText_) {
            text = flag ? "true" : "false";
        } else {
            value = flag;
        }
    }
    template <typename Number>
    void visitNumber(const std::string& name, Number& number, const vms_common::marshalling::Attributes<Number>&)
    {
        if (!wanted(name)) {
            return;
        }
        if constexpr (std::is_floating_point_v<Number>) {
            value = number;
            if (asText_) {
                text = value.toString().toStdString();
            }
        } else if constexpr (sizeof(Number) == 8) {
            // Unsigned 64-bit values keep their bits in a signed 64-bit value, as TableCellVisitor keeps them.
            set(static_cast<qlonglong>(number));
        } else if constexpr (std::is_same_v<Number, uint32_t>) {
            set(static_cast<unsigned int>(number));
        } else {
            set(static_cast<int>(number));
        }
    }

    bool found() const { return found_; }
    QVariant value;
    std::string text;

private:
    bool wanted(const std::string& name)
    {
        if (found_ || name != key_) {
            return false;
        }
        found_ = true;
        return true;
    }
    template <typename Integer>
    void set(Integer number)
    {
        if (asText_) {
            text = std::to_string(number);
        } else {
            value = number;
        }
    }

    const std::string& key_;  // Not owned: outlives the visit.
    const bool asText_;
    bool found_ = false;
};

// The JSON value an edit offers to the record: Int and Bool keep their kind, everything else is text.
inline nlohmann::json editedValue(const QVariant& value)
{
    switch (static_cast<int>(value.type())) {
    case QVariant::Int:
        return value.toInt();
    case QVariant::Bool:
        return value.toBool();
    default:
        return value.toString().toStdString();
    }
}

}  // namespace views::rest::details

template <typename T>
MarshallingTableModel<T>::MarshallingTableModel(std::string name, FlagsFunction flags)
    : QAbstractTableModel(nullptr), name_(std::move(name)), flagsFunction_(std::move(flags))
{
    for (auto& cell : cellsOf(T())) {
        columnNames_.push_back(std::move(cell.first));
    }
}

template <typename T>
MarshallingTableModel<T>::~MarshallingTableModel() = default;

template <typename T>
std::vector<std::pair<std::string, QVariant>> MarshallingTableModel<T>::cellsOf(const T& record)
{
    TableCellVisitor cells;
    // accept is not const (readers write through it); this visitor only reads.
    vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
    cells.visit(wrapper);
    return std::move(cells.values);
}

template <typename T>
QVariant MarshallingTableModel<T>::cellOf(const T& record, const std::string& key)
{
    views::rest::details::FirstCellVisitor cell(key, false);
    vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
    cell.visit(wrapper);
    return std::move(cell.value);
}

template <typename T>
bool MarshallingTableModel<T>::cellTextOf(const T& record, const std::string& key, std::string& text)
{
    views::rest::details::FirstCellVisitor cell(key, true);
    vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
    cell.visit(wrapper);
    text = std::move(cell.text);
    return cell.found();
}

template <typename T>
std::vector<QVariant> MarshallingTableModel<T>::newExtraRow() const
{
    return std::vector<QVariant>(extraColumnNames_.size());
}

// ---- Reading

template <typename T>
QModelIndex MarshallingTableModel<T>::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    return createIndex(row, column, const_cast<T*>(&collection_.items[static_cast<size_t>(row)]));
}

template <typename T>
int MarshallingTableModel<T>::rowCount(const QModelIndex& parent) const
{
    // A table: items have no children.
    return parent.isValid() ? 0 : static_cast<int>(collection_.items.size());
}

template <typename T>
int MarshallingTableModel<T>::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columnNames_.size() + extraColumnNames_.size());
}

template <typename T>
int64_t MarshallingTableModel<T>::count() const
{
    return static_cast<int64_t>(collection_.items.size());
}

template <typename T>
QVariant MarshallingTableModel<T>::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || static_cast<size_t>(row) >= collection_.items.size()) {
        return QVariant();
    }
    const T& record = collection_.items[static_cast<size_t>(row)];
    if (role == views::rest::kRecordRole) {
        return QVariant::fromValue(static_cast<void*>(const_cast<T*>(&record)));
    }
    if (column < 0) {
        return QVariant();
    }
    const auto ordinary = static_cast<size_t>(column) < columnNames_.size();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (ordinary) {
            std::string cell;
            if (!cellTextOf(record, columnNames_[static_cast<size_t>(column)], cell)) {
                return QVariant();
            }
            return QString::fromStdString(translator_.translate(name_, cell));
        }
        const size_t extra = static_cast<size_t>(column) - columnNames_.size();
        if (extra < extraColumnNames_.size() && static_cast<size_t>(row) < extraValues_.size() &&
            extra < extraValues_[static_cast<size_t>(row)].size()) {
            return extraValues_[static_cast<size_t>(row)][extra];
        }
        return QVariant();
    }
    case Qt::FontRole:
        return ordinary && fontFunction_ ? fontFunction_(record) : QVariant();
    case Qt::BackgroundRole:
        return ordinary && backgroundFunction_ ? backgroundFunction_(record) : QVariant();
    case Qt::ForegroundRole:
        return ordinary && foregroundFunction_ ? foregroundFunction_(record) : QVariant();
    default:
        return QVariant();
    }
}

template <typename T>
QVariant MarshallingTableModel<T>::headerData(int section, Qt::Orientation, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || section < 0) {
        return QVariant();
    }
    const auto position = static_cast<size_t>(section);
    if (position < columnNames_.size()) {
        return QString::fromStdString(columnNames_[position]);
    }
    if (position - columnNames_.size() < extraColumnNames_.size()) {
        return QString::fromStdString(extraColumnNames_[position - columnNames_.size()]);
    }
    return QVariant();
}

template <typename T>
Qt::ItemFlags MarshallingTableModel<T>::flags(const QModelIndex& index) const
{
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
        return Qt::ItemIsDropEnabled;
    }
    if (flagsFunction_) {
        return flagsFunction_(index);
    }
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    if (std::find(editableColumns_.begin(), editableColumns_.end(), index.column()) != editableColumns_.end()) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

template <typename T>
QModelIndexList MarshallingTableModel<T>::match(const QModelIndex& start, int, const QVariant& value, int,
                                                Qt::MatchFlags) const
{
    QModelIndexList result;
    const int column = start.column();
    if (column < 0 || static_cast<size_t>(column) >= columnNames_.size()) {
        return result;
    }
    const std::string& key = columnNames_[static_cast<size_t>(column)];
    for (size_t row = 0; row < collection_.items.size(); ++row) {
        const QVariant cell = cellOf(collection_.items[row], key);
        if (cell.isValid() && cell == value) {
            result.append(index(static_cast<int>(row), column));
        }
    }
    return result;
}

template <typename T>
int MarshallingTableModel<T>::columnIndex(const std::string& key) const
{
    const auto it = std::find(columnNames_.begin(), columnNames_.end(), key);
    return it == columnNames_.end() ? -1 : static_cast<int>(it - columnNames_.begin());
}

template <typename T>
QStringList MarshallingTableModel<T>::mimeTypes() const
{
    return {QString::fromStdString(name_), QStringLiteral("application/json")};
}

template <typename T>
QMimeData* MarshallingTableModel<T>::mimeData(const QModelIndexList& indexes) const
{
    if (mimeType_.empty()) {
        return textMimeData(indexes);
    }
    if (mimeType_ == "application/json") {
        return jsonMimeData(indexes);
    }
    return new QMimeData();
}

template <typename T>
QMimeData* MarshallingTableModel<T>::textMimeData(const QModelIndexList& indexes) const
{
    std::set<std::string> entries;
    for (const QModelIndex& index : indexes) {
        if (index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
            continue;
        }
        entries.insert(name_ + ";" + index.data(Qt::UserRole + 1).toString().toStdString());
    }
    std::string text;
    for (const std::string& entry : entries) {
        if (!text.empty()) {
            text += "/n/r";
        }
        text += entry;
    }
    auto* mime = new QMimeData();
    mime->setText(QString::fromStdString(text));
    return mime;
}

template <typename T>
QMimeData* MarshallingTableModel<T>::jsonMimeData(const QModelIndexList& indexes) const
{
    nlohmann::json items = nlohmann::json::array();
    for (const QModelIndex& index : indexes) {
        // Only rows of this model are read; anything else is left out and not counted.
        if (index.model() != this || index.row() < 0 || static_cast<size_t>(index.row()) >= collection_.items.size()) {
            continue;
        }
        const T& record = collection_.items[static_cast<size_t>(index.row())];
        nlohmann::json item;
        vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
        vms_common::marshalling::json::Serializer serializer(item);
        serializer.visit(wrapper);
        views::rest::details::eraseCredentials(item);
        items.push_back(std::move(item));
    }
    nlohmann::json document = nlohmann::json::object();
    document["type"] = name_;
    document["count"] = items.size();
    document["items"] = std::move(items);
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto* mime = new QMimeData();
    mime->setData(QString::fromStdString(mimeType_), QByteArray(text.data(), static_cast<int>(text.size())));
    mime->setData(QString::fromStdString("vexor/" + name_), QByteArray(name_.data(), static_cast<int>(name_.size())));
    return mime;
}

// ---- Writing

template <typename T>
bool MarshallingTableModel<T>::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
        return false;
    }
    if (index.row() >= rowCount() || !value.isValid() || role != Qt::EditRole) {
        return false;
    }
    if (static_cast<size_t>(index.column()) >= columnNames_.size()) {
        return false;
    }
    const std::string& key = columnNames_[static_cast<size_t>(index.column())];
    T& record = collection_.items[static_cast<size_t>(index.row())];
    // A renamed column may name no field: then nothing could take the value.
    if (!cellOf(record, key).isValid()) {
        return false;
    }
    const nlohmann::json object = {{key, views::rest::details::editedValue(value)}};
    bool refused = false;
    vms_common::marshalling::json::deserialize(
        object, 0, [&refused](const std::string&) { refused = true; }, 0, record);
    if (refused) {
        return false;
    }
    emit dataChanged(index, index, {});
    return true;
}

template <typename T>
bool MarshallingTableModel<T>::setHeaderData(int section, Qt::Orientation, const QVariant& value, int)
{
    if (section < 0) {
        return false;
    }
    const auto position = static_cast<size_t>(section);
    std::string text = value.toString().toStdString();
    if (position < columnNames_.size()) {
        columnNames_[position] = std::move(text);
    } else if (position - columnNames_.size() < extraColumnNames_.size()) {
        extraColumnNames_[position - columnNames_.size()] = std::move(text);
    } else {
        return false;
    }
    // Views and the column look-ups by name keep header texts until they hear of a change.
    emit this->headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

template <typename T>
bool MarshallingTableModel<T>::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1) {
        return false;
    }
    beginInsertRows(parent, row, row + count - 1);
    const auto at = static_cast<std::ptrdiff_t>(row);
    collection_.items.insert(collection_.items.begin() + at, static_cast<size_t>(count),
                             views::rest::newTableRecord<T>());
    extraValues_.insert(extraValues_.begin() + at, static_cast<size_t>(count), newExtraRow());
    endInsertRows();
    return true;
}

template <typename T>
bool MarshallingTableModel<T>::insertColumns(int, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1) {
        return false;
    }
    // Added columns always go last, so the views are told of that position.
    const int first = columnCount();
    beginInsertColumns(parent, first, first + count - 1);
    extraColumnNames_.resize(extraColumnNames_.size() + static_cast<size_t>(count));
    for (auto& values : extraValues_) {
        values.resize(extraColumnNames_.size());
    }
    endInsertColumns();
    return true;
}

template <typename T>
bool MarshallingTableModel<T>::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row > rowCount() - count) {
        return false;
    }
    beginRemoveRows(parent, row, row + count - 1);
    const auto at = static_cast<std::ptrdiff_t>(row);
    collection_.items.erase(collection_.items.begin() + at, collection_.items.begin() + at + count);
    extraValues_.erase(extraValues_.begin() + at, extraValues_.begin() + at + count);
    endRemoveRows();
    return true;
}

// ---- IModel

template <typename T>
void MarshallingTableModel<T>::clear()
{
    beginResetModel();
    collection_.items.clear();
    extraValues_.clear();
    endResetModel();
}

template <typename T>
void MarshallingTableModel<T>::announceLoadedRows()
{
    // A loaded collection comes without added-column values: every row gets its own.
    extraValues_.resize(collection_.items.size(), newExtraRow());
    if (collection_.items.empty()) {
        return;
    }
    // The rows are in place already. Announced as an insertion after the fact, a sorting proxy that maps
    // the source at that moment would take each row twice; a reset makes every view read them anew.
    beginResetModel();
    endResetModel();
}

template <typename T>
bool MarshallingTableModel<T>::isUnique(const std::string& value, const std::string& field, bool caseSensitive) const
{
    std::string text;
    for (const T& record : collection_.items) {
        if (!cellTextOf(record, field, text)) {
            continue;
        }
        const bool equal = caseSensitive ? text == value : kova::sameText(text.c_str(), value.c_str());
        if (equal) {
            return false;
        }
    }
    return true;
}

// ---- The owner's access

template <typename T>
void MarshallingTableModel<T>::loadCollection(Collection&& loaded)
{
    if (!collection_.items.empty()) {
        clear();
    }
    const size_t rows = loaded.items.size();
    if (rows == 0) {
        collection_ = std::move(loaded);
        extraValues_.clear();
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows) - 1);
    collection_ = std::move(loaded);
    extraValues_.assign(rows, newExtraRow());
    endInsertRows();
}

template <typename T>
void MarshallingTableModel<T>::appendRecord(T record)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    collection_.items.push_back(std::move(record));
    extraValues_.push_back(newExtraRow());
    endInsertRows();
}

template <typename T>
void MarshallingTableModel<T>::replaceRecord(int row, T record)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    std::vector<int> changed;
    const auto newCells = cellsOf(record);
    for (size_t column = 0; column < columnNames_.size(); ++column) {
        const auto cell = std::find_if(newCells.begin(), newCells.end(),
                                       [&](const auto& pair) { return pair.first == columnNames_[column]; });
        if (cell == newCells.end()) {
            continue;
        }
        const QVariant shown = data(index(row, static_cast<int>(column)), Qt::DisplayRole);
        const QString newShown =
            QString::fromStdString(translator_.translate(name_, cell->second.toString().toStdString()));
        if (shown.toString() != newShown) {
            changed.push_back(static_cast<int>(column));
        }
    }
    collection_.items[static_cast<size_t>(row)] = std::move(record);
    for (const int column : changed) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {});
    }
}

template <typename T>
void MarshallingTableModel<T>::removeRecord(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    collection_.items.erase(collection_.items.begin() + row);
    if (static_cast<size_t>(row) < extraValues_.size()) {
        extraValues_.erase(extraValues_.begin() + row);
    }
    endRemoveRows();
}

template <typename T>
int MarshallingTableModel<T>::upsertRecord(T record)
{
    std::string id;
    if constexpr (vms_common::marshalling::details::HasIdMember<T>::value) {
        id = record.id;
    } else {
        id = vms_common::marshalling::ObjectWrapper<T>(record).id().value_or(std::string());
    }
    const int row = id.empty() ? -1 : rowOfId(id);
    if (row >= 0) {
        replaceRecord(row, std::move(record));
        return row;
    }
    appendRecord(std::move(record));
    return rowCount() - 1;
}

template <typename T>
void MarshallingTableModel<T>::removeRecordsOfId(const std::string& id)
{
    for (int row = rowOfId(id); row >= 0; row = rowOfId(id)) {
        removeRecord(row);
    }
}

template <typename T>
int MarshallingTableModel<T>::rowOfId(const std::string& id) const
{
    for (size_t row = 0; row < collection_.items.size(); ++row) {
        // Records with an id member are compared in place: each update of a notification looks its row up,
        // and a copy of every row's id made that cost most of an update on a large list.
        if constexpr (vms_common::marshalling::details::HasIdMember<T>::value) {
            if (collection_.items[row].id == id) {
                return static_cast<int>(row);
            }
        } else {
            vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(collection_.items[row]));
            if (wrapper.id().value_or(std::string()) == id) {
                return static_cast<int>(row);
            }
        }
    }
    return -1;
}
