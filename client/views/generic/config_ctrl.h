// What the generic views, the layout previews and the multi-layout model need of a configuration
// controller (the per-kind holder of configuration records and their statuses), and the lookup of a kind's
// controller (1 layout, 2 panel, 3 device, 5 device group, 8 multi-layout, 10 map image, 11 map item,
// 12 event clip). The controllers and their registry sit above this library: the controller base
// implements IConfigCtrl, and the registry installs the lookup once its controllers exist and clears it
// when they go:
//
//   setConfigCtrlLookup([&registry](int kind) -> IConfigCtrl* { return registry.controller(kind); });
//   view.setConfigCtrl(configCtrlOfKind(10));
//   ...
//   setConfigCtrlLookup(nullptr);
//
// A column is a record member's name, which is its header text in the controller's models ("Uid",
// "Name", "thumbnail"); columns are found by header text on every use. `status` picks the controller's
// status model instead of its record model; a controller without statuses answers such calls with
// invalid indexes and values and changes nothing.
//
// UI thread only.
#pragma once

#include <QModelIndexList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AbstractBaseModel;
class QModelIndex;

namespace vms_common::config {
class BaseConfig;
}

class IConfigCtrl {
public:
    using Record = std::shared_ptr<vms_common::config::BaseConfig>;

    virtual ~IConfigCtrl() = default;

    // The record model the views show. Owned by the controller, which outlives every view bound to it.
    virtual AbstractBaseModel* configurationModel() = 0;
    // The controller's configuration type number: 3 for devices, 0 for every other kind.
    virtual int configurationType() const = 0;

    // Appends a new record of the controller's kind with a new random uid and the given "ParentUid".
    virtual void add(const QString& parentUid) = 0;
    // Removes the record of the uid; with children, its child records go too; fromBackend tells the
    // controller's backend. An unknown uid changes nothing.
    virtual void remove(const QString& uid, bool withChildren, bool fromBackend) = 0;
    // Appends a copy of the record of the uid under the new parent (the record's own parent when empty);
    // kinds that cannot copy do nothing.
    virtual void copy(const QString& uid, const QString& newParentUid, bool withChildren) = 0;

    // The display value of the column in the record of the uid; invalid when the record or the column is
    // missing.
    virtual QVariant data(const QString& uid, const std::string& column, bool status) = 0;
    // The same for the record whose "Uid" is in the index's row (the index may come from any model with a
    // "Uid" column, a proxy for instance).
    virtual QVariant data(const QModelIndex& index, const std::string& column, bool status) = 0;
    // Writes the value into the column of the record of the uid with the edit role, the model's signals
    // blocked when blockSignals is set; nothing for a missing record or column.
    virtual void setData(const QString& uid, const std::string& column, const QVariant& value, bool status,
                         bool blockSignals) = 0;
    virtual void setData(const QModelIndex& index, const std::string& column, const QVariant& value, bool status,
                         bool blockSignals) = 0;
    // The "Uid" cells, in the record model, of the records whose "ParentUid" is the text (every record when
    // the text is empty), in row order.
    virtual QModelIndexList childIndexes(const QString& parentUid, bool status) = 0;

    // A new, unattached record of the controller's kind.
    virtual Record createConfig() = 0;
    // Replaces all records by the list, in its order (statuses rebuilt to match).
    virtual void setConfigs(const std::vector<Record>& records) = 0;
    // The same with the records the source makes; a controller may keep the source and make its records
    // only when they are first asked for. Here: at once.
    using RecordSource = std::function<std::vector<Record>()>;
    virtual void setConfigsWhenAsked(RecordSource source)
    {
        if (source) {
            setConfigs(source());
        }
    }
};

using ConfigCtrlLookup = std::function<IConfigCtrl*(int kind)>;

void setConfigCtrlLookup(ConfigCtrlLookup lookup);

// The controller of the kind; null when no lookup is installed, the kind has no controller or the lookup
// fails (logged).
IConfigCtrl* configCtrlOfKind(int kind);
