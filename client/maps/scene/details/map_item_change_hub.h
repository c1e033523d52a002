// The changes of a map item model, handed to the scene items of the changed rows only. Every map item of
// every shown map follows its own row; with one connection per item, each change would call every item of
// every map, and one server's state change (a colour written into each of its icons' rows) would cost the
// square of the icons. The hub of a model is connected once and finds an item by its row's "Uid".
//
//   MapItemChangeHub::of(model)->add(uid, this, this);   // when the item is made; its uid is read then
//   ...                                                  // each changed cell of a row with that uid:
//                                                        //   item->settingChanged(cell)
//   MapItemChangeHub::of(model)->remove(this);           // before the item goes
//
// UI thread only. An item removed or destroyed while a change is handed out gets no more of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <unordered_map>

class AbstractBaseModel;
class BaseGraphicsItem;
class QAbstractItemModel;
class QModelIndex;

namespace maps::details {

class MapItemChangeHub : public QObject {
    Q_OBJECT

public:
    // The model's hub, made on first use as a child of the model (it goes with the model).
    static MapItemChangeHub* of(QAbstractItemModel* model);

    // item is the same object as guard (a QObject and a BaseGraphicsItem), not owned; registered twice, it
    // hears every change twice.
    void add(const QString& uid, BaseGraphicsItem* item, QObject* guard);
    void remove(const BaseGraphicsItem* item);

private:
    explicit MapItemChangeHub(QAbstractItemModel* model);
    void changed(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // The "Uid" of the row, in UTF-8.
    std::string rowUid(int row, const QModelIndex& parent) const;

    struct Entry {
        BaseGraphicsItem* item;  // Not owned.
        QPointer<QObject> guard;
    };

    QAbstractItemModel* model_;  // Not owned: the parent.
    const AbstractBaseModel* records_;  // The model when it is a record model; null otherwise.
    int uidColumn_;
    std::unordered_multimap<std::string, Entry> items_;
};

}  // namespace maps::details
