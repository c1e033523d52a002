#include "client/config/controllers/base_config_ctrl.h"

#include "client/config/config_members.h"
#include "client/config/controllers/details/config_name_index.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/marshalling/nvpacket_api/event_clip_result.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_check.h"

#include <QSignalBlocker>
#include <QThread>

#include <unordered_map>

using vms_common::config::BaseConfig;
using vms_common::config::Member;

namespace {

const std::string kUidColumn = "Uid";

// The first row of every uid in the records, found in one walk.
std::unordered_map<std::string, int> baseCtrlFirstRows(const std::vector<QBaseConfigCtrl::Record>& records)
{
    std::unordered_map<std::string, int> rows;
    rows.reserve(records.size());
    for (size_t row = 0; row < records.size(); ++row) {
        rows.emplace(records[row]->uid.value, int(row));
    }
    return rows;
}

void baseCtrlSetModelData(AbstractBaseModel* model, const QModelIndex& index, const QVariant& value, bool blockSignals)
{
    if (model == nullptr) {
        return;
    }
    const QSignalBlocker blocker(blockSignals ? model : nullptr);
    model->setData(index, value, Qt::EditRole);
}

void baseCtrlLogResult(const char* operation, const QBaseConfigCtrl::Record& record, int code)
{
    vms_common::logger::Logger::instance().debugf("%s: %s - %s", record->typeName().c_str(), operation,
                                                  vms_common::kova_core::event_clip::resultText(code).c_str());
}

}  // namespace

struct QBaseConfigCtrl::NameIndexes {
    std::unordered_map<int, config_ctrl_details::ConfigNameIndex> byColumn;
};

QBaseConfigCtrl::QBaseConfigCtrl(const BaseConfig& prototype) : configModel_(std::make_unique<AbstractBaseModel>())
{
    setHeaders(prototype, *configModel_);
}

QBaseConfigCtrl::QBaseConfigCtrl(const BaseConfig& prototype, const BaseConfig& statusPrototype)
    : QBaseConfigCtrl(prototype)
{
    statusModel_ = std::make_unique<AbstractBaseModel>();
    setHeaders(statusPrototype, *statusModel_);
}

QBaseConfigCtrl::~QBaseConfigCtrl() = default;

void QBaseConfigCtrl::setHeaders(const BaseConfig& prototype, AbstractBaseModel& model)
{
    const std::vector<Member*>& members = prototype.members();
    for (size_t column = 0; column < members.size(); ++column) {
        model.setHeaderData(int(column), Qt::Horizontal, QString::fromStdString(members[column]->name()), Qt::EditRole);
    }
    model.setTypeName(QString::fromStdString(prototype.typeName()));
    model.setColumnCount(int(members.size()));
}

void QBaseConfigCtrl::add(const QString& parentUid)
{
    makePendingConfigs();
    const Record record = createConfig();
    if (!record) {
        return;
    }
    record->uid.value = vms_common::config::randomUid();
    record->parentUid.value = parentUid.toStdString();
    configModel_->append(record);
    addStatus(record->uid.value);
    reportAdded(record);
}

std::string QBaseConfigCtrl::add(const Record& record)
{
    makePendingConfigs();
    if (!record) {
        return std::string();
    }
    if (record->uid.value.empty()) {
        record->uid.value = vms_common::config::randomUid();
    }
    configModel_->append(record);
    addStatus(record->uid.value);
    reportAdded(record);
    return record->uid.value;
}

void QBaseConfigCtrl::insert(int row, const QString& parentUid)
{
    makePendingConfigs();
    const Record record = createConfig();
    if (!record) {
        return;
    }
    record->uid.value = vms_common::config::randomUid();
    record->parentUid.value = parentUid.toStdString();
    configModel_->insert(record, row);
    insertStatus(record->uid.value, row);
    reportAdded(record);
}

void QBaseConfigCtrl::update(const Record& record, bool status, bool blockSignals)
{
    if (!record) {
        return;
    }
    const QString uid = QString::fromStdString(record->uid.value);
    for (const Member* member : record->members()) {
        setData(uid, member->name(), AbstractBaseModel::memberValue(*member), status, blockSignals);
    }
}

void QBaseConfigCtrl::remove(const QModelIndex& index, bool withChildren, bool fromBackend)
{
    makePendingConfigs();
    if (withChildren && !children_.empty()) {
        removeChildren(index);
    }
    const std::vector<Record>& records = configModel_->items();
    const bool named = index.isValid() && index.row() < int(records.size());
    if (fromBackend && client_ != nullptr && named) {
        const Record record = records[size_t(index.row())];
        const ConfigResult result = client_->removeConfig(record);
        onBackendResult(record->uid.value, result.code);
        baseCtrlLogResult("Remove", record, result.code);
    }
    removeStatus(index);
    if (index.isValid()) {
        configModel_->remove(index);
    }
}

void QBaseConfigCtrl::remove(const QString& uid, bool withChildren, bool fromBackend)
{
    remove(index(uid, kUidColumn, false), withChildren, fromBackend);
}

void QBaseConfigCtrl::setData(const QModelIndex& index, const std::string& column, const QVariant& value, bool status,
                              bool blockSignals)
{
    baseCtrlSetModelData(modelOf(status), this->index(index, column, status), value, blockSignals);
}

void QBaseConfigCtrl::setData(const QString& uid, const std::string& column, const QVariant& value, bool status,
                              bool blockSignals)
{
    baseCtrlSetModelData(modelOf(status), index(uid, column, status), value, blockSignals);
}

void QBaseConfigCtrl::setData(const QModelIndex& index, const QVariant& value, bool status, bool blockSignals)
{
    AbstractBaseModel* model = modelOf(status);
    // An index of another model would name some other record's cell here.
    if (model == nullptr || index.model() != model) {
        return;
    }
    baseCtrlSetModelData(model, index, value, blockSignals);
}

void QBaseConfigCtrl::copy(const QString& /*uid*/, const QString& /*newParentUid*/, bool /*withChildren*/)
{
}

std::vector<QBaseConfigCtrl::Record> QBaseConfigCtrl::query()
{
    std::vector<Record> records;
    if (client_ != nullptr) {
        client_->queryConfigs(records);
    }
    return records;
}

QModelIndexList QBaseConfigCtrl::childIndexes(const QString& parentUid, bool status)
{
    makePendingConfigs();
    QModelIndexList indexes;
    const int uidColumn = columnIndex(configModel_.get(), kUidColumn);
    if (!status || !statusModel_) {
        for (const int row : childRows(parentUid.toStdString())) {
            indexes.append(configModel_->index(row, uidColumn));
        }
        return indexes;
    }
    const std::unordered_map<std::string, int> firstRows = baseCtrlFirstRows(configModel_->items());
    const std::string parent = parentUid.toStdString();
    for (const Record& record : statusModel_->items()) {
        if (!parent.empty() && record->parentUid.value != parent) {
            continue;
        }
        const auto found = firstRows.find(record->uid.value);
        indexes.append(found == firstRows.end() ? QModelIndex() : configModel_->index(found->second, uidColumn));
    }
    return indexes;
}

QModelIndexList QBaseConfigCtrl::columnIndexes(const std::string& column)
{
    makePendingConfigs();
    QModelIndexList indexes;
    const int columnNumber = columnIndex(configModel_.get(), column);
    const int rows = configModel_->rowCount();
    indexes.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        indexes.append(configModel_->index(row, columnNumber));
    }
    return indexes;
}

QVariant QBaseConfigCtrl::data(const QModelIndex& index, const std::string& column, bool status)
{
    const QModelIndex cell = this->index(index, column, status);
    return cell.isValid() ? cell.data(Qt::DisplayRole) : QVariant();
}

QVariant QBaseConfigCtrl::data(const QString& uid, const std::string& column, bool status)
{
    const QModelIndex cell = index(uid, column, status);
    return cell.isValid() ? cell.data(Qt::DisplayRole) : QVariant();
}

QModelIndex QBaseConfigCtrl::index(const QModelIndex& index, const std::string& column, bool status)
{
    // Without a row there is no uid to look for (an empty one could match a record without uid).
    if (!index.isValid()) {
        return QModelIndex();
    }
    // An index of the model asked about names its own row: records without a uid of their own (panels of
    // a layouts text without tags) all share the empty uid, and a look-up would find the first of them.
    AbstractBaseModel* model = modelOf(status);
    if (model != nullptr && index.model() == model) {
        const int columnNumber = columnIndex(model, column);
        return columnNumber < 0 ? QModelIndex() : model->index(index.row(), columnNumber);
    }
    return this->index(columnData(index, kUidColumn).toString(), column, status);
}

QModelIndex QBaseConfigCtrl::index(const QString& uid, const std::string& column, bool status)
{
    AbstractBaseModel* model = modelOf(status);
    if (model == nullptr || columnIndex(model, kUidColumn) < 0) {
        return QModelIndex();
    }
    const int columnNumber = columnIndex(model, column);
    if (columnNumber < 0) {
        return QModelIndex();
    }
    // The "Uid" header is the base record's uid member, the same in every kind.
    const std::string wanted = uid.toStdString();
    const std::vector<Record>& records = model->items();
    for (size_t row = 0; row < records.size(); ++row) {
        if (records[row]->uid.value == wanted) {
            return model->index(int(row), columnNumber);
        }
    }
    return QModelIndex();
}

QBaseConfigCtrl::Record QBaseConfigCtrl::createConfig()
{
    return nullptr;
}

void QBaseConfigCtrl::setConfigs(const std::vector<Record>& records)
{
    pendingConfigs_ = nullptr;
    configModel_->setItems(records);
    if (statusModel_) {
        rebuildStatuses();
    }
}

void QBaseConfigCtrl::setConfigsWhenAsked(RecordSource source)
{
    if (!source) {
        return;
    }
    if (configsAsked_) {
        setConfigs(source());
        return;
    }
    pendingConfigs_ = std::move(source);
}

AbstractBaseModel* QBaseConfigCtrl::configurationModel()
{
    makePendingConfigs();
    return configModel_.get();
}

AbstractBaseModel* QBaseConfigCtrl::configModel() const
{
    makePendingConfigs();
    return configModel_.get();
}

AbstractBaseModel* QBaseConfigCtrl::statusModel() const
{
    makePendingConfigs();
    return statusModel_.get();
}

QObject* QBaseConfigCtrl::recordModelObject() const
{
    return configModel_.get();
}

void QBaseConfigCtrl::makePendingConfigs() const
{
    configsAsked_ = true;
    if (!pendingConfigs_) {
        return;
    }
    VEXOR_CHECK(QThread::currentThread() == configModel_->thread());
    // Taken first: the models' signals reach views that may call back into this controller.
    const RecordSource source = std::move(pendingConfigs_);
    pendingConfigs_ = nullptr;
    const_cast<QBaseConfigCtrl*>(this)->setConfigs(source());
}

void QBaseConfigCtrl::loadUserSettings(const QString& /*settings*/)
{
}

QBaseConfigCtrl::Record QBaseConfigCtrl::createStatus(const std::string& /*uid*/)
{
    return nullptr;
}

void QBaseConfigCtrl::onBackendResult(const std::string& /*uid*/, int /*code*/)
{
}

void QBaseConfigCtrl::addConfig(const std::string& uid, const std::string& parentUid, int subType)
{
    makePendingConfigs();
    const Record record = createConfig();
    if (!record) {
        return;
    }
    record->uid.value = uid;
    record->subType.value = subType;
    record->parentUid.value = parentUid;
    configModel_->append(record);
    addStatus(uid);
    reportAdded(record);
}

void QBaseConfigCtrl::addConfigs(const std::vector<Record>& records)
{
    makePendingConfigs();
    for (const Record& record : records) {
        if (record->uid.value.empty()) {
            record->uid.value = vms_common::config::randomUid();
        }
        configModel_->append(record);
        addStatus(record->uid.value);
    }
    for (const Record& record : records) {
        reportAdded(record);
    }
}

void QBaseConfigCtrl::addStatus(const std::string& uid)
{
    makePendingConfigs();
    if (!statusModel_) {
        return;
    }
    if (const Record status = createStatus(uid)) {
        statusModel_->append(status);
    }
}

void QBaseConfigCtrl::insertStatus(const std::string& uid, int row)
{
    makePendingConfigs();
    if (!statusModel_) {
        return;
    }
    if (const Record status = createStatus(uid)) {
        statusModel_->insert(status, row);
    }
}

void QBaseConfigCtrl::removeStatus(const QModelIndex& index)
{
    if (!statusModel_) {
        return;
    }
    const QModelIndex statusIndex = this->index(index, kUidColumn, true);
    if (statusIndex.isValid()) {
        statusModel_->remove(statusIndex);
    }
}

void QBaseConfigCtrl::reportAdded(const Record& record)
{
    if (client_ == nullptr || !record) {
        return;
    }
    const ConfigResult result = client_->addConfig(record);
    onBackendResult(record->uid.value, result.code);
    baseCtrlLogResult("Add", record, result.code);
}

std::vector<QBaseConfigCtrl::Record> QBaseConfigCtrl::items(bool status) const
{
    return modelOfItems(status)->items();
}

QBaseConfigCtrl::Record QBaseConfigCtrl::find(const QModelIndex& index, bool status) const
{
    return modelOfItems(status)->find(index);
}

QBaseConfigCtrl::Record QBaseConfigCtrl::find(const QString& uid, bool status) const
{
    return modelOfItems(status)->find(uid);
}

void QBaseConfigCtrl::clear()
{
    pendingConfigs_ = nullptr;
    configModel_->clear();
    if (statusModel_) {
        statusModel_->clear();
    }
}

void QBaseConfigCtrl::rebuildStatuses()
{
    makePendingConfigs();
    if (!statusModel_) {
        return;
    }
    std::vector<Record> remaining = statusModel_->items();
    // Rows of the remaining statuses by uid, in row order; a record takes the last one that is left.
    std::unordered_map<std::string, std::vector<size_t>> rowsByUid;
    for (size_t row = 0; row < remaining.size(); ++row) {
        rowsByUid[remaining[row]->uid.value].push_back(row);
    }
    std::vector<Record> rebuilt;
    rebuilt.reserve(configModel_->items().size());
    for (const Record& record : configModel_->items()) {
        const auto found = rowsByUid.find(record->uid.value);
        if (found != rowsByUid.end() && !found->second.empty()) {
            rebuilt.push_back(std::move(remaining[found->second.back()]));
            found->second.pop_back();
        } else if (Record status = createStatus(record->uid.value)) {
            rebuilt.push_back(std::move(status));
        }
    }
    statusModel_->setItems(rebuilt);
}

void QBaseConfigCtrl::removeChildren(const QModelIndex& index)
{
    const std::string uid = columnData(index, kUidColumn).toString().toStdString();
    for (QBaseConfigCtrl* child : children_) {
        AbstractBaseModel* model = child->configModel();
        if (model == nullptr) {
            continue;
        }
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            // A child's removal may take more than its own row with it.
            if (row < model->rowCount() && model->items()[size_t(row)]->parentUid.value == uid) {
                child->remove(model->index(row, 0), true, true);
            }
        }
    }
}

void QBaseConfigCtrl::copyChildren(const QString& oldParentUid, const QString& newParentUid)
{
    const std::string oldParent = oldParentUid.toStdString();
    for (QBaseConfigCtrl* child : children_) {
        AbstractBaseModel* model = child->configModel();
        if (model == nullptr) {
            continue;
        }
        // Copies are appended below the rows counted here and are not copied again.
        const int rows = model->rowCount();
        for (int row = 0; row < rows && row < model->rowCount(); ++row) {
            const Record record = model->items()[size_t(row)];
            if (record->parentUid.value == oldParent) {
                child->copy(QString::fromStdString(record->uid.value), newParentUid, true);
            }
        }
    }
}

void QBaseConfigCtrl::copyConfig(const Record& copy, const QString& oldUid, const QString& newParentUid,
                                 bool withChildren)
{
    makePendingConfigs();
    if (!copy) {
        return;
    }
    copy->uid.value = vms_common::config::randomUid();
    copy->name.value = uniqueName(QString::fromStdString(copy->name.value), QStringLiteral("_copy"), "Name",
                                  QString::fromStdString(copy->parentUid.value))
                           .toStdString();
    if (!newParentUid.isEmpty()) {
        copy->parentUid.value = newParentUid.toStdString();
    }
    if (withChildren && !children_.empty()) {
        copyChildren(oldUid, QString::fromStdString(copy->uid.value));
    }
    configModel_->append(copy);
    addStatus(copy->uid.value);
}

QString QBaseConfigCtrl::uniqueName(const QString& base, const QString& suffix, const std::string& column,
                                    const QString& parentUid)
{
    makePendingConfigs();
    const QString plain = base + suffix;
    // Appended rather than formatted: a "%2" in the name's own text is no place for the counter.
    const auto numbered = [&plain](int counter) {
        return plain + QLatin1Char('(') + QString::number(counter) + QLatin1Char(')');
    };
    const int columnNumber = columnIndex(configModel_.get(), column);
    int counter = -1;
    if (columnNumber >= 0) {
        if (!nameIndexes_) {
            nameIndexes_ = std::make_unique<NameIndexes>();
        }
        config_ctrl_details::ConfigNameIndex& names = nameIndexes_->byColumn[columnNumber];
        names.sync(*configModel_, columnNumber);
        counter = names.freeCounter(plain.toStdString(), parentUid.toStdString());
    }
    if (counter < 0) {
        // Not a column of texts: the cells as the model shows them, one candidate at a time.
        QString candidate = plain;
        for (int next = 2; isTaken(candidate, column, parentUid); ++next) {
            candidate = numbered(next);
        }
        return candidate;
    }
    return counter == 0 ? plain : numbered(counter);
}

bool QBaseConfigCtrl::isTaken(const QVariant& value, const std::string& column, const QString& parentUid)
{
    makePendingConfigs();
    const int columnNumber = columnIndex(configModel_.get(), column);
    for (const int row : childRows(parentUid.toStdString())) {
        const QVariant cell = columnNumber < 0 ? QVariant() : configModel_->index(row, columnNumber).data();
        if (cell == value) {
            return true;
        }
    }
    return false;
}

AbstractBaseModel* QBaseConfigCtrl::modelOf(bool status) const
{
    makePendingConfigs();
    return status ? statusModel_.get() : configModel_.get();
}

AbstractBaseModel* QBaseConfigCtrl::modelOfItems(bool status) const
{
    makePendingConfigs();
    return status && statusModel_ ? statusModel_.get() : configModel_.get();
}

std::vector<int> QBaseConfigCtrl::childRows(const std::string& parentUid) const
{
    makePendingConfigs();
    const std::vector<Record>& records = configModel_->items();
    std::unordered_map<std::string, int> firstRows;
    firstRows.reserve(records.size());
    std::vector<int> rows;
    for (size_t row = 0; row < records.size(); ++row) {
        const std::string& uid = records[row]->uid.value;
        // A record without a uid (a panel of a layouts text without tags) is only itself.
        const int first = uid.empty() ? int(row) : firstRows.emplace(uid, int(row)).first->second;
        if (parentUid.empty() || records[row]->parentUid.value == parentUid) {
            rows.push_back(first);
        }
    }
    return rows;
}
