#include "client/views/inputs/draggable_widgets.h"

#include "client/views/inputs/device_list_box_item.h"
#include "client/widgets/base/drag_exec.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger_exception.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace {

bool draggableBeyondThreshold(const QPoint& from, const QPoint& to)
{
    return (to - from).manhattanLength() >= QApplication::startDragDistance();
}

// One item's description, appended to the text after a ";" when the text is not empty.
void draggableWriteItem(const QTreeWidgetItem& item, QString& text)
{
    if (!text.isEmpty()) {
        text += QLatin1Char(';');
    }
    const QString kind = item.data(0, Qt::UserRole).toString();
    if (kind == QLatin1String("Device")) {
        text += kind + QLatin1Char(';') + item.text(0) + QLatin1Char(';') +
                QString::number(item.data(1, Qt::UserRole).toInt()) + QLatin1Char(';') +
                QString::number(item.data(2, Qt::UserRole).toULongLong());
        return;
    }
    if (kind == QLatin1String("Camera sequence")) {
        text += kind + QLatin1Char(';') + item.text(0) + QLatin1Char(';') +
                QString::number(item.data(1, Qt::UserRole).toInt());
        return;
    }
    text += item.text(0);
    for (int column = 0; column < item.columnCount(); ++column) {
        const QVariant data = item.data(column, Qt::UserRole);
        if (!data.isValid()) {
            continue;
        }
        if (!text.isEmpty()) {
            text += QLatin1Char(';');
        }
        text += data.toString();
    }
}

// Every selected item below the item, depth first, children in order.
void draggableWriteSelectedBelow(const QTreeWidgetItem& item, QString& text)
{
    for (int i = 0; i < item.childCount(); ++i) {
        const QTreeWidgetItem& child = *item.child(i);
        if (child.isSelected()) {
            draggableWriteItem(child, text);
        }
        draggableWriteSelectedBelow(child, text);
    }
}

}  // namespace

DraggableListWidget::DraggableListWidget(QWidget* parent) : QListWidget(parent)
{
}

DraggableListWidget::~DraggableListWidget() = default;

void DraggableListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->pos();
    }
    pressedOnItem_ = itemAt(event->pos()) != nullptr;
    QAbstractItemView::mousePressEvent(event);
}

void DraggableListWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (emptyAreaDoubleClick && itemAt(event->pos()) == nullptr && emptyAreaCallback) {
        vms_common::logger::guardedCall("DraggableListWidget empty-area callback", emptyAreaCallback);
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void DraggableListWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || dragDropMode() == QAbstractItemView::NoDragDrop ||
        dragDropMode() == QAbstractItemView::DropOnly) {
        return;
    }
    if (!pressedOnItem_) {
        QListView::mouseMoveEvent(event);
        return;
    }
    if (!draggableBeyondThreshold(pressPosition_, event->pos())) {
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    if (mimeType == kDraggableDeviceMimeType) {
        QString text;
        const auto* row = qobject_cast<TfrDeviceListBoxItem*>(itemWidget(currentItem()));
        if (row != nullptr && row->deviceSettings != nullptr) {
            const vms_common::kova_core::TDeviceSettings& device = *row->deviceSettings;
            text = QString::fromStdString(device.getDisplayName()) + QLatin1Char(';') +
                   QString::number(device.id->getInteger()) + QLatin1Char(';') + QString::number(device.serverId);
        }
        mime->setText(text);
    } else {
        kova::StringList texts;
        for (const QListWidgetItem* item : selectedItems()) {
            texts.add(kova::stringReplace(item->data(Qt::UserRole).toString().toStdString(), ";", "%3B", true));
        }
        if (texts.count() > 0) {
            mime->setData(QString::fromLatin1(mimeType.c_str()), QByteArray::fromStdString(texts.join(";")));
        }
    }
    drag->setMimeData(mime);
    widgets::execDrag(drag, Qt::CopyAction);
}

DraggableTreeWidget::DraggableTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
}

DraggableTreeWidget::~DraggableTreeWidget() = default;

void DraggableTreeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->pos();
    }
    if (mimeType != kDraggableGroupDevicesMimeType) {
        setCurrentItem(itemAt(event->pos()));
    }
    QTreeView::mousePressEvent(event);
}

void DraggableTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QTreeWidgetItem* current = currentItem();
    if (!draggableBeyondThreshold(pressPosition_, event->pos()) || current == nullptr) {
        return;
    }
    current->setSelected(true);
    if (leavesOnly && current->childCount() > 0) {
        return;
    }
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (mimeType != kDraggableDeviceMimeType && mimeType != kDraggableGroupDevicesMimeType) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    mime->setData(QString::fromLatin1(mimeType.c_str()), selected.front()->text(0).toLocal8Bit());
    mime->setText(dragText());
    drag->setMimeData(mime);
    widgets::execDrag(drag, Qt::CopyAction);
    QTreeView::mouseMoveEvent(event);
}

QString DraggableTreeWidget::dragText() const
{
    QString text;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& top = *topLevelItem(i);
        if (top.isSelected() && top.childCount() > 0) {
            for (int c = 0; c < top.childCount(); ++c) {
                draggableWriteItem(*top.child(c), text);
            }
        }
        draggableWriteSelectedBelow(top, text);
    }
    return text;
}

void DraggableTreeWidget::enterEvent(QEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    QTreeWidget::enterEvent(event);
}
