// A list whose rows the operator reorders by dragging them within the list (the macro editor's action and
// signal lists). Its own drop handling works out where the dragged rows land and moves them there with the
// model's moveRows, keeping their order; drops from elsewhere are ignored. UI thread only.
#pragma once

#include <QListWidget>
#include <QListWidgetItem>
#include <QSize>

// A row item that keeps its size hint outside the item's data, so clearing the data keeps the row's size.
// Without an accessible text of its own it is named by its row widget's accessible name.
class QCustomDragListWidgetItem : public QListWidgetItem {
public:
    QCustomDragListWidgetItem();

    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;

private:
    QSize sizeHint_;
};

class QCustomDragListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit QCustomDragListWidget(QWidget* parent = nullptr);

    // Takes a row's item and its widget out of the list (nothing to take when it is not in it) and deletes
    // the item; the widget stays its owner's.
    void removeRowItem(QListWidgetItem* item);

protected:
    // Accepted when rows were moved, ignored otherwise; the list is repainted either way.
    void dropEvent(QDropEvent* event) override;

private:
    struct DropTarget {
        int row = -1;
        int column = -1;
        QModelIndex parent;
    };
    bool dropTarget(QDropEvent* event, DropTarget& target) const;
    DropIndicatorPosition dropPosition(const QPoint& point, const QRect& rect, const QModelIndex& index) const;
    bool droppingOnItself(QDropEvent* event, const QModelIndex& index) const;
};
