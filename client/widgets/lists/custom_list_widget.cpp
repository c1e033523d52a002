#include "client/widgets/lists/custom_list_widget.h"

#include "client/widgets/base/widget_style.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOption>

QCustomListWidgetItem::QCustomListWidgetItem(QWidget* parent) : QCustomWidget(parent)
{
    setAcceptMouseEvents(false);
}

void QCustomListWidgetItem::setSelected(bool value)
{
    selected_ = value;
    refreshStyle(this);
}

void QCustomListWidgetItem::setEvenRow(bool value)
{
    evenRow_ = value;
    refreshStyle(this);
}

void QCustomListWidgetItem::setEvenColumn(bool value)
{
    evenColumn_ = value;
    refreshStyle(this);
}

void QCustomListWidgetItem::setHovered(bool value)
{
    hovered_ = value;
    refreshStyle(this);
}

void QCustomListWidgetItem::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

QCustomListWidget::QCustomListWidget(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::currentItemChanged, this, &QCustomListWidget::onCurrentItemChanged);
    connect(this, &QListWidget::itemActivated, this, &QCustomListWidget::onItemActivated);
    connect(this, &QListWidget::itemChanged, this, &QCustomListWidget::onItemChanged);
    connect(this, &QListWidget::itemClicked, this, &QCustomListWidget::onItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &QCustomListWidget::onItemDoubleClicked);
    connect(this, &QListWidget::itemEntered, this, &QCustomListWidget::onItemEntered);
    connect(this, &QListWidget::itemPressed, this, &QCustomListWidget::onItemPressed);
}

QCustomListWidget::~QCustomListWidget()
{
    // Also the widgets of removed rows, which wait for their deferred deletion as children of the viewport.
    const QList<QCustomListWidgetItem*> widgets = findChildren<QCustomListWidgetItem*>();
    for (QCustomListWidgetItem* widget : widgets) {
        disconnect(widget, nullptr, this, nullptr);
    }
}

QCustomListWidgetItem* QCustomListWidget::currentItemWidget() const
{
    return itemWidget(currentItem());
}

QCustomListWidgetItem* QCustomListWidget::itemWidgetAt(int row) const
{
    return itemWidget(item(row));
}

QCustomListWidgetItem* QCustomListWidget::itemWidgetAt(const QPoint& position) const
{
    return itemWidget(itemAt(position));
}

QCustomListWidgetItem* QCustomListWidget::itemWidgetAt(int x, int y) const
{
    return itemWidget(itemAt(x, y));
}

QCustomListWidgetItem* QCustomListWidget::itemWidget(QListWidgetItem* item) const
{
    if (!item) {
        return nullptr;
    }
    return qobject_cast<QCustomListWidgetItem*>(QListWidget::itemWidget(item));
}

QListWidgetItem* QCustomListWidget::itemForWidget(const QCustomListWidgetItem* widget) const
{
    if (!widget) {
        return nullptr;
    }
    const int rows = count();
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem* rowItem = item(row);
        if (QListWidget::itemWidget(rowItem) == widget) {
            return rowItem;
        }
    }
    return nullptr;
}

int QCustomListWidget::rowOfItemWidget(const QCustomListWidgetItem* widget) const
{
    QListWidgetItem* found = itemForWidget(widget);
    return found ? row(found) : -1;
}

void QCustomListWidget::setCurrentItemWidget(const QCustomListWidgetItem* widget)
{
    setCurrentItem(itemForWidget(widget));
}

void QCustomListWidget::setCurrentItemWidget(const QCustomListWidgetItem* widget,
                                             QItemSelectionModel::SelectionFlags command)
{
    if (QListWidgetItem* found = itemForWidget(widget)) {
        setCurrentItem(found, command);
    }
}

void QCustomListWidget::removeItemWidget(QCustomListWidgetItem* widget)
{
    if (QListWidgetItem* found = itemForWidget(widget)) {
        disconnect(widget, nullptr, this, nullptr);
        QListWidget::removeItemWidget(found);
    }
}

QListWidgetItem* QCustomListWidget::newRowItem(QCustomListWidgetItem* widget) const
{
    auto* rowItem = new QListWidgetItem();
    const QSize hint = widget->sizeHint();
    rowItem->setData(Qt::SizeHintRole, hint.width() >= 0 && hint.height() >= 0 ? QVariant(hint) : QVariant());
    return rowItem;
}

void QCustomListWidget::addItemWidget(QCustomListWidgetItem* widget)
{
    if (!widget) {
        return;
    }
    connect(widget, &QCustomWidget::shown, this, &QCustomListWidget::itemWidgetShown);
    connect(widget, &QCustomWidget::hidden, this, &QCustomListWidget::itemWidgetHidden);
    QListWidgetItem* rowItem = newRowItem(widget);
    addItem(rowItem);
    setItemWidget(rowItem, widget);
    updateRowProperties(row(rowItem));
}

int QCustomListWidget::insertItemWidget(int row, QCustomListWidgetItem* widget)
{
    if (!widget) {
        return count();
    }
    QListWidgetItem* rowItem = newRowItem(widget);
    insertItem(row, rowItem);
    setItemWidget(rowItem, widget);
    const int rows = count();
    for (int r = 0; r < rows; ++r) {
        updateRowProperties(r);
    }
    return rows;
}

QCustomListWidgetItem* QCustomListWidget::takeItemWidget(int row)
{
    QListWidgetItem* rowItem = item(row);
    if (!rowItem) {
        return nullptr;
    }
    QCustomListWidgetItem* widget = itemWidget(rowItem);
    if (widget) {
        // The view releases a row's widget later (deleteLater) when it goes off its row; the caller takes it
        // instead, so that release is cancelled and the widget leaves the view.
        disconnect(widget, nullptr, this, nullptr);
        QListWidget::removeItemWidget(rowItem);
        QCoreApplication::removePostedEvents(widget, QEvent::DeferredDelete);
        widget->hide();
        widget->setParent(nullptr);
    }
    delete rowItem;
    return widget;
}

void QCustomListWidget::removeRow(int row)
{
    QListWidgetItem* rowItem = item(row);
    if (!rowItem) {
        return;
    }
    if (QWidget* widget = QListWidget::itemWidget(rowItem)) {
        disconnect(widget, nullptr, this, nullptr);
    }
    QListWidget::removeItemWidget(rowItem);
    delete rowItem;
}

QList<QCustomListWidgetItem*> QCustomListWidget::selectedItemWidgets() const
{
    QList<QCustomListWidgetItem*> widgets;
    const QList<QListWidgetItem*> items = selectedItems();
    for (QListWidgetItem* selectedItem : items) {
        if (QCustomListWidgetItem* widget = itemWidget(selectedItem)) {
            widgets.append(widget);
        }
    }
    return widgets;
}

void QCustomListWidget::updateRowProperties(int row)
{
    QListWidgetItem* rowItem = item(row);
    QCustomListWidgetItem* widget = itemWidget(rowItem);
    if (!widget) {
        return;
    }
    if (!widget->evenColumn()) {
        widget->setEvenColumn(true);
    }
    const bool even = row % 2 == 0;
    if (widget->evenRow() != even) {
        widget->setEvenRow(even);
    }
    const bool isSelected = rowItem->isSelected();
    if (widget->selected() != isSelected) {
        widget->setSelected(isSelected);
    }
}

void QCustomListWidget::setRowWidgetSelected(int row, bool selected)
{
    QCustomListWidgetItem* widget = itemWidgetAt(row);
    if (widget && widget->selected() != selected) {
        widget->setSelected(selected);
    }
}

void QCustomListWidget::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    int position = 0;
    const int rows = count();
    for (int r = 0; r < rows; ++r) {
        if (r >= start && r <= end) {
            continue;
        }
        if (QCustomListWidgetItem* widget = itemWidgetAt(r)) {
            const bool even = position % 2 == 0;
            if (widget->evenRow() != even) {
                widget->setEvenRow(even);
            }
            ++position;
        }
    }
    QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

void QCustomListWidget::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    for (const QItemSelectionRange& range : selected) {
        setRowWidgetSelected(range.top(), true);
    }
    for (const QItemSelectionRange& range : deselected) {
        setRowWidgetSelected(range.top(), false);
    }
    QListWidget::selectionChanged(selected, deselected);
}

void QCustomListWidget::followWidgetVisibility(bool visible)
{
    auto* widget = qobject_cast<QCustomListWidgetItem*>(sender());
    const int r = rowOfItemWidget(widget);
    if (r >= 0) {
        setRowHidden(r, !visible);
    }
}

void QCustomListWidget::itemWidgetShown()
{
    followWidgetVisibility(true);
}

void QCustomListWidget::itemWidgetHidden()
{
    followWidgetVisibility(false);
}

void QCustomListWidget::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    emit currentItemChanged(itemWidget(current), itemWidget(previous));
}

void QCustomListWidget::onItemActivated(QListWidgetItem* item)
{
    emit itemActivated(itemWidget(item));
}

void QCustomListWidget::onItemChanged(QListWidgetItem* item)
{
    emit itemChanged(itemWidget(item));
}

void QCustomListWidget::onItemClicked(QListWidgetItem* item)
{
    emit itemClicked(itemWidget(item));
}

void QCustomListWidget::onItemDoubleClicked(QListWidgetItem* item)
{
    emit itemDoubleClicked(itemWidget(item));
}

void QCustomListWidget::onItemEntered(QListWidgetItem* item)
{
    emit itemEntered(itemWidget(item));
}

void QCustomListWidget::onItemPressed(QListWidgetItem* item)
{
    emit itemPressed(itemWidget(item));
}
