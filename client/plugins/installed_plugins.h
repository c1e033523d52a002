// The plug-ins installed on the plug-in manager of the login host, as the manager's reply lists them, and
// the table model of the plugins page over that list (check box "Active", "Plugin", "Description",
// "Version").
//
//   InstalledPluginsModel model;
//   api.getInstalledPlugins([&](const InstalledPluginList& list) { model.setPlugins(list); });
//
// Role kPluginRole of any column gives the row's record (a void pointer, valid until the next setPlugins
// or clear). UI thread only.
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "client/views/plugins/plugin_notification.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/translator/translator.h"

class InstalledPlugin : public vms_common::data_dict::resources::Object {
public:
    void members(vms_common::data_dict::reflect::MemberMap& map) override;

    int id = 0;  // hides the base's text id
    std::string name;
    std::string caption;
    std::string description;
    bool required = false;
    bool enabled = false;
    std::string version;
    // Pushed notifications of this plug-in, oldest first; not part of the XML form.
    std::vector<reflect::Notification> notifications;
};

// The "result" element of the installed-plug-ins reply.
class InstalledPluginList : public vms_common::data_dict::resources::Object {
public:
    void members(vms_common::data_dict::reflect::MemberMap& map) override;

    std::vector<InstalledPlugin> installedplugins;
};

class InstalledPluginsModel : public QAbstractTableModel {
public:
    static constexpr int kPluginRole = Qt::UserRole + 13;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Only the check state of column 0 of an existing row: sets "enabled", emits dataChanged for that index.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces the rows by a copy of the list (a reset to empty first, then one insertion).
    void setPlugins(const InstalledPluginList& list);
    // Removes every row inside one reset.
    void clear();

private:
    bool hasRow(const QModelIndex& index) const;

    InstalledPluginList plugins_;
    ryx::Translator translator_;
};
