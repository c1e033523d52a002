#include "client/widgets/lists/custom_drag_list_widget.h"

#include "client/widgets/base/drag_exec.h"

#include <QAccessible>
#include <QDropEvent>
#include <QPersistentModelIndex>
#include <QtMath>

#include <algorithm>

QCustomDragListWidgetItem::QCustomDragListWidgetItem() : QListWidgetItem(nullptr, QListWidgetItem::Type)
{
}

QVariant QCustomDragListWidgetItem::data(int role) const
{
    if (role == Qt::SizeHintRole) {
        return sizeHint_;
    }
    QVariant value = QListWidgetItem::data(role);
    if (role == Qt::AccessibleTextRole && !value.isValid()) {
        // A row drawn by its widget has no text of its own; a screen reader says the widget's name, read at
        // each ask, so it is never one the row has left behind.
        if (QListWidget* list = listWidget()) {
            if (const QWidget* widget = list->itemWidget(const_cast<QCustomDragListWidgetItem*>(this))) {
                return widget->accessibleName();
            }
        }
    }
    return value;
}

void QCustomDragListWidgetItem::setData(int role, const QVariant& value)
{
    if (role == Qt::SizeHintRole) {
        sizeHint_ = value.toSize();
        return;
    }
    QListWidgetItem::setData(role, value);
}

QCustomDragListWidget::QCustomDragListWidget(QWidget* parent) : QListWidget(parent)
{
    // The list's accessible rows are kept by their place once asked for: after a move a place would go on
    // being said as the row that left it. The rows are made anew, and a listening screen reader is told.
    connect(model(), &QAbstractItemModel::rowsMoved, this, [this] {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        if (QAccessible::isActive()) {
            QAccessible::updateAccessibility(&event);
        } else if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
            if (QAccessibleTableInterface* table = list->tableInterface()) {
                table->modelChange(&event);
            }
        }
    });
}

void QCustomDragListWidget::removeRowItem(QListWidgetItem* item)
{
    const int at = row(item);
    if (at >= 0) {
        removeItemWidget(item);
        takeItem(at);
    }
    delete item;
}

QAbstractItemView::DropIndicatorPosition QCustomDragListWidget::dropPosition(const QPoint& point, const QRect& rect,
                                                                             const QModelIndex& index) const
{
    DropIndicatorPosition position = OnViewport;
    if (!dragDropOverwriteMode()) {
        const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
        if (point.y() - rect.top() < margin) {
            position = AboveItem;
        } else if (rect.bottom() - point.y() < margin) {
            position = BelowItem;
        } else if (rect.contains(point, true)) {
            position = OnItem;
        }
    } else {
        QRect touching = rect;
        touching.adjust(-1, -1, 1, 1);
        if (touching.contains(point, false)) {
            position = OnItem;
        }
    }
    if (position == OnItem && !(model()->flags(index) & Qt::ItemIsDropEnabled)) {
        position = point.y() < rect.center().y() ? AboveItem : BelowItem;
    }
    return position;
}

bool QCustomDragListWidget::droppingOnItself(QDropEvent* event, const QModelIndex& index) const
{
    const bool move = dragDropMode() == InternalMove || event->dropAction() == Qt::MoveAction;
    if (widgets::dropSource(event) != this || !(event->possibleActions() & Qt::MoveAction) || !move) {
        return false;
    }
    const QModelIndexList selected = selectedIndexes();
    const QModelIndex current = currentIndex();
    for (QModelIndex child = index; child.isValid() && child != current; child = child.parent()) {
        if (selected.contains(child)) {
            return true;
        }
    }
    return false;
}

bool QCustomDragListWidget::dropTarget(QDropEvent* event, DropTarget& target) const
{
    if (event->isAccepted()) {
        return false;
    }
    const QPoint point = event->pos();
    QModelIndex index;
    if (viewport()->rect().contains(point)) {
        index = indexAt(point);
        if (!index.isValid() || !visualRect(index).contains(point)) {
            index = currentIndex();
        }
    }
    if (!(model()->supportedDropActions() & event->dropAction())) {
        return false;
    }
    target = DropTarget();
    if (index != currentIndex()) {
        switch (dropPosition(point, visualRect(index), index)) {
        case AboveItem:
            target = {index.row(), index.column(), index.parent()};
            break;
        case BelowItem:
            target = {index.row() + 1, index.column(), index.parent()};
            break;
        case OnItem:
        case OnViewport:
            target.parent = index;
            break;
        }
    } else {
        target.parent = index;
    }
    return !droppingOnItself(event, target.parent);
}

void QCustomDragListWidget::dropEvent(QDropEvent* event)
{
    const auto refuse = [this, event] {
        event->ignore();
        update();
    };
    if (widgets::dropSource(event) != this ||
        (event->dropAction() != Qt::MoveAction && dragDropMode() != InternalMove)) {
        refuse();
        return;
    }
    DropTarget target;
    if (!dropTarget(event, target)) {
        refuse();
        return;
    }
    QList<QPersistentModelIndex> dragged;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index == target.parent) {
            refuse();
            return;
        }
        dragged.append(QPersistentModelIndex(index));
    }
    if (target.parent.isValid()) {
        refuse();
        return;
    }
    std::sort(dragged.begin(), dragged.end(), [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QAbstractItemModel* listModel = model();
    int destination = listModel->rowCount();
    if (target.row != -1) {
        const QModelIndex at = listModel->index(target.row, target.column, target.parent);
        destination = at.isValid() ? at.row() : target.row;
    }
    bool first = true;
    for (const QPersistentModelIndex& index : dragged) {
        if (index.row() != destination) {
            const bool moved = listModel->moveRows(QModelIndex(), index.row(), 1, QModelIndex(), destination);
            if (!moved && first) {
                refuse();
                return;
            }
        }
        first = false;
        destination = index.row() + 1;
    }
    event->accept();
    update();
}
