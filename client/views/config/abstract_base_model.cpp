#include "client/views/config/abstract_base_model.h"

#include "client/config/config_members.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"

#include <QByteArray>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <typeinfo>

using vms_common::config::BaseConfig;
using vms_common::config::Member;

namespace {

// The drag text's line separator: these four characters, not a line break. Drop targets split on it.
constexpr char kConfigDragSeparator[] = "/n/r";

// The member of the cell; null for a missing record or a column beyond the record's members.
Member* configCellMember(const std::vector<AbstractBaseModel::Record>& items, const QModelIndex& index)
{
    const BaseConfig* record = items[static_cast<size_t>(index.row())].get();
    if (record == nullptr) {
        return nullptr;
    }
    const std::vector<Member*>& members = record->members();
    if (static_cast<size_t>(index.column()) >= members.size()) {
        return nullptr;
    }
    return members[static_cast<size_t>(index.column())];
}

// The text as the proxies compare it, the UTF-8 of its display text: the stored text itself unless it holds
// bytes that are not UTF-8 (only those beyond ASCII are looked at again).
const std::string& configDisplayUtf8(const std::string& text, std::string& converted)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    converted = QString::fromStdString(text).toStdString();
    return converted;
}

QByteArray configBufferBytes(const TRyxMemoryStream& stream)
{
    if (stream.size() == 0 || stream.memory() == nullptr) {
        return QByteArray();
    }
    return QByteArray(stream.memory(), static_cast<int>(stream.size()));
}

template <typename Value>
bool configStoreIfChanged(Value& stored, const Value& value)
{
    if (stored == value) {
        return false;
    }
    stored = value;
    return true;
}

// Writes the value into the member by its kind; true when the member counts as changed.
bool configWriteMember(Member& member, const QVariant& value)
{
    namespace config = vms_common::config;
    if (auto* integer = dynamic_cast<config::Int*>(&member)) {
        return configStoreIfChanged(integer->value, static_cast<int32_t>(value.toInt()));
    }
    if (auto* real = dynamic_cast<config::Double*>(&member)) {
        // A NaN on either side never compares equal, so it always counts as a change.
        return configStoreIfChanged(real->value, value.toDouble());
    }
    if (auto* unsigned64 = dynamic_cast<config::Uint64*>(&member)) {
        return configStoreIfChanged(unsigned64->value, static_cast<uint64_t>(value.toULongLong()));
    }
    if (auto* text = dynamic_cast<config::String*>(&member)) {
        return configStoreIfChanged(text->value, value.toString().toStdString());
    }
    if (auto* flag = dynamic_cast<config::Bool*>(&member)) {
        return configStoreIfChanged(flag->value, value.toBool());
    }
    if (auto* buffer = dynamic_cast<config::Buffer*>(&member)) {
        const QByteArray bytes = value.toByteArray();
        TRyxMemoryStream& stream = buffer->value;
        const bool same = stream.size() == static_cast<uint64_t>(bytes.size()) &&
                          (bytes.isEmpty() || std::memcmp(stream.memory(), bytes.constData(), bytes.size()) == 0);
        if (!same) {
            stream.clear();
            stream.write(bytes.constData(), bytes.size());
        }
        // Buffers are compared by nobody downstream: every write counts as a change.
        return true;
    }
    return false;
}

}  // namespace

AbstractBaseModel::AbstractBaseModel(QObject* parent) : QAbstractTableModel(parent)
{
}

AbstractBaseModel::~AbstractBaseModel() = default;

int AbstractBaseModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int AbstractBaseModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : columns_;
}

QModelIndex AbstractBaseModel::index(int row, int column, const QModelIndex& parent) const
{
    // The table's own bounds, without asking rowCount and columnCount through their virtual calls: a sorting
    // proxy makes two indexes for each of the thousands of comparisons of a sort.
    if (parent.isValid() || row < 0 || column < 0 || static_cast<size_t>(row) >= items_.size() || column >= columns_) {
        return QModelIndex();
    }
    return createIndex(row, column);
}

QVariant AbstractBaseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= rowCount()) {
        return QVariant();
    }
    const Member* member = configCellMember(items_, index);
    if (member == nullptr) {
        return QVariant();
    }
    return memberValue(*member);
}

const std::string* AbstractBaseModel::storedText(int row, int column) const
{
    // The bounds data() keeps to, as index() checks them.
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= items_.size() || column >= columns_) {
        return nullptr;
    }
    const Member* member = configCellMember(items_, createIndex(row, column));
    if (member == nullptr || typeid(*member) != typeid(vms_common::config::String)) {
        return nullptr;
    }
    return &static_cast<const vms_common::config::String&>(*member).value;
}

QVariant AbstractBaseModel::memberValue(const Member& memberRef)
{
    namespace config = vms_common::config;
    // The member kinds are final classes, so a member is of a kind exactly when its type is that kind: one look
    // at the type rather than a cast that searches the class tree, for each kind tried, of every cell a filter,
    // a sort or a paint reads. Texts, the usual cells, are tried first.
    static_assert(std::is_final_v<config::String> && std::is_final_v<config::Int> && std::is_final_v<config::Bool> &&
                      std::is_final_v<config::Uint64> && std::is_final_v<config::Double> &&
                      std::is_final_v<config::Buffer>,
                  "a kind is told by its exact type");
    const std::type_info& type = typeid(memberRef);
    if (type == typeid(config::String)) {
        return QVariant(QString::fromStdString(static_cast<const config::String&>(memberRef).value));
    }
    if (type == typeid(config::Int)) {
        return QVariant(static_cast<int>(static_cast<const config::Int&>(memberRef).value));
    }
    if (type == typeid(config::Bool)) {
        return QVariant(static_cast<const config::Bool&>(memberRef).value);
    }
    if (type == typeid(config::Uint64)) {
        return QVariant(static_cast<qulonglong>(static_cast<const config::Uint64&>(memberRef).value));
    }
    if (type == typeid(config::Double)) {
        return QVariant(static_cast<const config::Double&>(memberRef).value);
    }
    if (type == typeid(config::Buffer)) {
        return QVariant(configBufferBytes(static_cast<const config::Buffer&>(memberRef).value));
    }
    return QVariant();
}

bool AbstractBaseModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) {
        return false;
    }
    // Counted before the comparison: a record changed in place and then written back counts as a change.
    countRewrite();
    Member* member = configCellMember(items_, index);
    if (member == nullptr || !configWriteMember(*member, value)) {
        return false;
    }
    if (nameOrdered_ && index.column() == nameColumn()) {
        nameOrdered_ = inOrderWithNeighbours(static_cast<size_t>(index.row()));
    }
    if (!signalsBlocked()) {
        emit dataChanged(index, index, {});
    }
    return true;
}

QVariant AbstractBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == -1) {
        return QVariant();
    }
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= headers_.size()) {
            return QVariant();
        }
        return headers_.at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AbstractBaseModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation == Qt::Horizontal) {
        // Announced once the text is in place, so listeners that read the header see the new one.
        headers_.append(value.toString());
        forgetNameColumn();
        emit headerDataChanged(orientation, section, section);
        return true;
    }
    // Row headers are Qt's own and do not change: nothing to announce.
    return QAbstractTableModel::setHeaderData(section, orientation, value, role);
}

QStringList AbstractBaseModel::mimeTypes() const
{
    if (items_.empty()) {
        return {QStringLiteral("model/unknown")};
    }
    return {QStringLiteral("model/%1").arg(typeName_)};
}

QMimeData* AbstractBaseModel::mimeData(const QModelIndexList& indexes) const
{
    // Several cells of one row give one line; the order of the lines is not kept.
    QSet<QString> lines;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid()) {
            continue;
        }
        const QString uid = columnData(index, QStringLiteral("Uid")).toString();
        const QString name = columnData(index, QStringLiteral("Name")).toString();
        const int subType = columnData(index, QStringLiteral("SubType")).toInt();
        lines.insert(typeName_ + QLatin1Char(';') + uid + QLatin1Char(';') + name + QLatin1Char(';') +
                     QString::number(subType));
    }
    auto* mime = new QMimeData;
    mime->setText(QStringList(lines.values()).join(QLatin1String(kConfigDragSeparator)));
    return mime;
}

Qt::ItemFlags AbstractBaseModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

AbstractBaseModel::Record AbstractBaseModel::find(const QString& uid) const
{
    const std::string wanted = uid.toStdString();
    for (const Record& record : items_) {
        if (record && record->uid.value == wanted) {
            return record;
        }
    }
    return nullptr;
}

AbstractBaseModel::Record AbstractBaseModel::find(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    return find(columnData(index, QStringLiteral("Uid")).toString());
}

void AbstractBaseModel::remove(const QModelIndex& index)
{
    const int row = index.row();
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(items_.begin() + row);
    countRewrite();
    endRemoveRows();
}

void AbstractBaseModel::clear()
{
    beginResetModel();
    items_.clear();
    nameOrdered_ = true;
    countRewrite();
    endResetModel();
}

void AbstractBaseModel::setItems(const std::vector<Record>& items)
{
    // A copy first: the caller may hand in this model's own items.
    std::vector<Record> incoming = items;
    beginResetModel();
    items_.clear();
    nameOrdered_ = true;
    countRewrite();
    endResetModel();
    if (incoming.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(incoming.size()) - 1);
    items_ = std::move(incoming);
    checkNaturalOrder();
    countRewrite();
    endInsertRows();
}

void AbstractBaseModel::append(const Record& record)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    items_.push_back(record);
    nameOrdered_ = nameOrdered_ && inOrderWithNeighbours(items_.size() - 1);
    countAppend();
    endInsertRows();
}

void AbstractBaseModel::insert(const Record& record, int row)
{
    row = std::clamp(row, 0, rowCount());
    beginInsertRows(QModelIndex(), row, row);
    const bool atTheEnd = row == rowCount();
    items_.insert(items_.begin() + row, record);
    nameOrdered_ = nameOrdered_ && inOrderWithNeighbours(static_cast<size_t>(row));
    if (atTheEnd) {
        countAppend();
    } else {
        countRewrite();
    }
    endInsertRows();
}

int AbstractBaseModel::nameColumn() const
{
    if (nameColumn_ == -2) {
        const int column = static_cast<int>(headers_.indexOf(QStringLiteral("Name")));
        nameColumn_ = column < columns_ ? column : -1;
    }
    return nameColumn_;
}

int AbstractBaseModel::naturalOrderColumn() const
{
    return nameOrdered_ ? nameColumn() : -1;
}

void AbstractBaseModel::checkNaturalOrder()
{
    // Each name looked at once: the one before is kept (and its converted text, in the other buffer).
    std::string converted[2];
    const std::string* before = nullptr;
    nameOrdered_ = true;
    for (size_t row = 0; row < items_.size() && nameOrdered_; ++row) {
        const std::string* name = orderName(row, converted[row % 2]);
        nameOrdered_ = name != nullptr && (before == nullptr || !kova::naturalLess(*name, *before));
        before = name;
    }
}

const std::string* AbstractBaseModel::orderName(size_t row, std::string& converted) const
{
    const BaseConfig* record = items_[row].get();
    const int column = nameColumn();
    if (record == nullptr || column < 0 || static_cast<size_t>(column) >= record->members().size() ||
        record->members()[static_cast<size_t>(column)] != &record->name) {
        return nullptr;
    }
    return &configDisplayUtf8(record->name.value, converted);
}

bool AbstractBaseModel::inOrder(size_t first, size_t second) const
{
    std::string convertedFirst;
    std::string convertedSecond;
    const std::string* firstName = orderName(first, convertedFirst);
    const std::string* secondName = orderName(second, convertedSecond);
    return firstName != nullptr && secondName != nullptr && !kova::naturalLess(*secondName, *firstName);
}

bool AbstractBaseModel::inOrderWithNeighbours(size_t row) const
{
    std::string converted;
    if (orderName(row, converted) == nullptr) {
        return false;
    }
    return (row == 0 || inOrder(row - 1, row)) && (row + 1 >= items_.size() || inOrder(row, row + 1));
}

void AbstractBaseModel::sortByName(std::vector<Record>& records)
{
    // The names as compared, by record: pointers into the records, or into converted for a text that is not
    // all ASCII; the records themselves are moved once, at the end.
    std::vector<std::string> converted(records.size());
    std::vector<const std::string*> names(records.size());
    static const std::string kNone;
    for (size_t i = 0; i < records.size(); ++i) {
        names[i] = records[i] ? &configDisplayUtf8(records[i]->name.value, converted[i]) : &kNone;
    }
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&names](size_t a, size_t b) { return kova::naturalLess(*names[a], *names[b]); });
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (const size_t i : order) {
        sorted.push_back(std::move(records[i]));
    }
    records = std::move(sorted);
}
