// The object classes the object-counting editor offers for a counting rule: thirteen rows of a display
// name (translated in the context "Dorsk") and the class key that the rule's classes text holds.
//
//   DorskTypeModel types(nullptr);
//   list->setModel(&types);
//   QModelIndex car = types.findRow("car", true);     // row 2
//   types.data(car, Qt::ToolTipRole);                  // "car"
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <utility>
#include <vector>

namespace vms_common::kova_core_client {

class DorskTypeModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DorskTypeModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display name for the display role and the class key for the tool-tip role, whatever the column;
    // an invalid value for every other role.
    QVariant data(const QModelIndex& index, int role) const override;

    // Column 0 of the first row whose class key (byKey) or display name equals the text; invalid when none.
    QModelIndex findRow(const QString& text, bool byKey) const;

private:
    // (display name, class key) in the order the editor lists them.
    std::vector<std::pair<QString, QString>> types_;
};

}  // namespace vms_common::kova_core_client
