// The base of controllers that react when configuration records change (the export controller, the
// settings bar, the blink-item controller). Wired to the models of one configuration type, it turns each
// model change into hook calls: one per changed record cell, one per changed status cell, one per
// insertion or removal of rows.
//
//   class BlinkItems : public BaseDataChangedNotifier {
//       void onSettingChanged(const QModelIndex& cell, const QString& type) override {
//           if (isColumn(cell, "BlinkDuration")) { ... }
//       }
//   };
//   blinkItems.connectConfigCtrl(11);   // map items
//
// UI thread only: the models emit there and the slots run directly.
#pragma once

#include <QObject>
#include <QString>

class QModelIndex;

class BaseDataChangedNotifier : public QObject {
    Q_OBJECT

public:
    BaseDataChangedNotifier();
    ~BaseDataChangedNotifier() override;

    // Connects the record model and the status model of the type's controller (1 layout, 2 panel, 3 device,
    // 5 device group, 8 multi-layout, 10 map image, 11 map item, 12 event clip); a type without a controller
    // connects nothing. Every call connects again, so connecting twice delivers every change twice.
    void connectConfigCtrl(int configType);

    // The cell lies in the column whose horizontal header is the name, in the cell's own model.
    static bool isColumn(const QModelIndex& index, const QString& columnName);

public slots:
    void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void rowsChanged(const QModelIndex& parent, int first, int last);
    void statusesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

protected:
    // One call per changed cell of a record, with the type name of its model.
    virtual void onSettingChanged(const QModelIndex& index, const QString& typeName);
    // One call per changed cell of a status record.
    virtual void onStatusChanged(const QModelIndex& index, const QString& typeName);
    // Rows were inserted or removed.
    virtual void onRowsChanged();

private:
    template <typename Hook>
    void forEachChangedCell(const QModelIndex& topLeft, const QModelIndex& bottomRight, const char* what, Hook hook);
};
