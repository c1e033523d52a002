// A configuration controller for tests of the generic views, the layout previews and the multi-layout
// model: the real AbstractBaseModel with one column per member of a test record, and the controller
// operations done on it as the controller base does them. add, remove and copy are also recorded. A
// registry scope installs both lookups (controllers by kind and their models) for its lifetime.
//
//   vexor::fakes::ModelConfigCtrl devices(3);
//   vexor::fakes::ConfigRegistryScope registry({{3, &devices}});
//   devices.append("uid-1", "Camera 1");
//   view.setConfigCtrl(&devices);
//
// UI thread only.
#pragma once

#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QSignalBlocker>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::fakes {

// Every member a test of these views reads, after the six common ones: "status", "LocationName",
// "Layouts", "Width", "Height", "Left", "Top", "thumbnail", "thumbnail_hover".
class ViewTestRecord : public vms_common::config::BaseConfig {
public:
    explicit ViewTestRecord(std::string typeName = "viewtest") : BaseConfig(std::move(typeName)) { appendOwn(); }
    ViewTestRecord(const ViewTestRecord& other)
        : BaseConfig(other), status(other.status), locationName(other.locationName), layouts(other.layouts),
          width(other.width), height(other.height), left(other.left), top(other.top), thumbnail(other.thumbnail),
          thumbnailHover(other.thumbnailHover)
    {
        appendOwn();
    }

    vms_common::config::String status{"status"};
    vms_common::config::String locationName{"LocationName"};
    vms_common::config::String layouts{"Layouts"};
    vms_common::config::Int width{"Width"};
    vms_common::config::Int height{"Height"};
    vms_common::config::Int left{"Left"};
    vms_common::config::Int top{"Top"};
    vms_common::config::Buffer thumbnail{"thumbnail"};
    vms_common::config::Buffer thumbnailHover{"thumbnail_hover"};

private:
    void appendOwn()
    {
        append(status);
        append(locationName);
        append(layouts);
        append(width);
        append(height);
        append(left);
        append(top);
        append(thumbnail);
        append(thumbnailHover);
    }
};

// A controller together with the record model it shows, as the registry scope hands them out.
class ConfigCtrlWithModel : public IConfigCtrl {
public:
    AbstractBaseModel model;
};

// TestRecord: a BaseConfig whose constructor takes the type name; its members are the model's columns.
template <typename TestRecord>
class BasicModelConfigCtrl : public ConfigCtrlWithModel {
public:
    explicit BasicModelConfigCtrl(int type = 0, std::string typeName = "viewtest")
        : type_(type), typeName_(std::move(typeName))
    {
        const TestRecord prototype(typeName_);
        int column = 0;
        for (const vms_common::config::Member* member : prototype.members()) {
            model.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
        }
        model.setTypeName(QString::fromStdString(typeName_));
        model.setColumnCount(static_cast<int>(prototype.members().size()));
    }

    std::shared_ptr<TestRecord> append(const std::string& uid, const std::string& name,
                                       const std::string& parentUid = std::string())
    {
        auto record = std::make_shared<TestRecord>(typeName_);
        record->uid.value = uid;
        record->name.value = name;
        record->parentUid.value = parentUid;
        model.append(record);
        return record;
    }

    int rowOf(const QString& uid) const
    {
        const int column = columnIndex(&model, QStringLiteral("Uid"));
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, column).data().toString() == uid) {
                return row;
            }
        }
        return -1;
    }

    QModelIndex cell(const QString& uid, const std::string& column) const
    {
        const int row = rowOf(uid);
        return row < 0 ? QModelIndex() : model.index(row, columnIndex(&model, column));
    }

    AbstractBaseModel* configurationModel() override { return &model; }
    int configurationType() const override { return type_; }

    void add(const QString& parentUid) override
    {
        added.push_back(parentUid);
        this->append(vms_common::config::randomUid(), "new", parentUid.toStdString());
    }

    void remove(const QString& uid, bool withChildren, bool fromBackend) override
    {
        removed.push_back(uid);
        removeFlags.emplace_back(withChildren, fromBackend);
        const int row = rowOf(uid);
        if (row >= 0) {
            model.remove(model.index(row, 0));
        }
    }

    void copy(const QString& uid, const QString& /*newParentUid*/, bool /*withChildren*/) override
    {
        copied.push_back(uid);
    }

    QVariant data(const QString& uid, const std::string& column, bool status) override
    {
        return status ? QVariant() : cell(uid, column).data(Qt::DisplayRole);
    }

    QVariant data(const QModelIndex& index, const std::string& column, bool status) override
    {
        return data(columnData(index, QStringLiteral("Uid")).toString(), column, status);
    }

    void setData(const QString& uid, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override
    {
        const QModelIndex target = status ? QModelIndex() : cell(uid, column);
        if (!target.isValid()) {
            return;
        }
        const QSignalBlocker blocker(blockSignals ? &model : nullptr);
        model.setData(target, value, Qt::EditRole);
    }

    void setData(const QModelIndex& index, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override
    {
        setData(columnData(index, QStringLiteral("Uid")).toString(), column, value, status, blockSignals);
    }

    QModelIndexList childIndexes(const QString& parentUid, bool /*status*/) override
    {
        QModelIndexList cells;
        const int uidColumn = columnIndex(&model, QStringLiteral("Uid"));
        const int parentColumn = columnIndex(&model, QStringLiteral("ParentUid"));
        for (int row = 0; row < model.rowCount(); ++row) {
            if (parentUid.isEmpty() || model.index(row, parentColumn).data().toString() == parentUid) {
                cells.append(model.index(row, uidColumn));
            }
        }
        return cells;
    }

    Record createConfig() override { return std::make_shared<TestRecord>(typeName_); }

    void setConfigs(const std::vector<Record>& records) override
    {
        ++setConfigsCalls;
        model.setItems(records);
    }

    std::vector<QString> added;
    std::vector<QString> removed;
    std::vector<std::pair<bool, bool>> removeFlags;
    std::vector<QString> copied;
    int setConfigsCalls = 0;

private:
    int type_;
    std::string typeName_;
};

using ModelConfigCtrl = BasicModelConfigCtrl<ViewTestRecord>;

// Installs the controller lookup and the model lookup of the given kinds for its lifetime.
class ConfigRegistryScope {
public:
    explicit ConfigRegistryScope(std::map<int, ConfigCtrlWithModel*> controllers) : controllers_(std::move(controllers))
    {
        setConfigCtrlLookup([this](int kind) -> IConfigCtrl* {
            const auto found = controllers_.find(kind);
            return found == controllers_.end() ? nullptr : found->second;
        });
        setConfigModelLookup([this](int kind) {
            const auto found = controllers_.find(kind);
            return found == controllers_.end() ? ConfigModels{} : ConfigModels{&found->second->model, nullptr};
        });
    }
    ~ConfigRegistryScope()
    {
        setConfigCtrlLookup(nullptr);
        setConfigModelLookup(nullptr);
    }
    ConfigRegistryScope(const ConfigRegistryScope&) = delete;
    ConfigRegistryScope& operator=(const ConfigRegistryScope&) = delete;

private:
    std::map<int, ConfigCtrlWithModel*> controllers_;
};

}  // namespace vexor::fakes
