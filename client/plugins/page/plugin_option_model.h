// The table behind a plug-in setting of type "list", whose value is a set of chosen option ids: one row
// per option with a check box (column 0), the option's id (column 1) and its description (column 2).
// Checking or unchecking a row rewrites the setting's value as the checked ids, ascending, joined by ","
// and announces the row with dataChanged:
//
//   OptionModel options(&setting);            // value "3,1": the rows of ids 1 and 3 are checked
//   options.setData(options.index(1, 0), Qt::Checked, Qt::CheckStateRole);   // id 2: value "1,2,3"
//
// The setting is not owned and outlives the model. UI thread only.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <set>

namespace reflect {
class PluginSetting;
}

class OptionModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Reads the checked ids from the setting's value: the pieces between "," as numbers, a piece that is
    // no number as 0; an empty value checks nothing.
    explicit OptionModel(reflect::PluginSetting* setting, QObject* parent = nullptr);
    ~OptionModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the check-state role, on any column: checks (Qt::Checked) or unchecks the row's id.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const std::set<int32_t>& checkedSet() const { return checkedSet_; }
    reflect::PluginSetting& setting() const { return *setting_; }

private:
    std::set<int32_t> checkedSet_;
    reflect::PluginSetting* setting_;  // Not owned.
};
