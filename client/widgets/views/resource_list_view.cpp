#include "client/widgets/views/resource_list_view.h"

#include "client/widgets/base/drag_exec.h"
#include "client/widgets/helpers/bounded_image.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QColor>
#include <QDrag>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

namespace ryx::view {

namespace {

constexpr int kListScrollReportMs = 300;
constexpr int kListDragThreshold = 9;
const QString kListThumbnailColumn = QStringLiteral("thumbnail");
// The drag picture fans out the first rows' thumbnails only; a drag of more rows shows their count on a
// badge. A picture per row would grow with the selection (2,000 rows: 20040 x 20020 pixels).
constexpr int kListDragThumbnails = 5;
const QColor kListDragBadgeColor(40, 40, 40);
constexpr int kListDragBadgePadding = 4;

// The number of dragged rows in white on a dark badge in the picture's bottom-right corner.
void listDrawCountBadge(QPainter& painter, const QSize& picture, int count)
{
    const QString text = QString::number(count);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int width = std::min(picture.width(), metrics.horizontalAdvance(text) + 2 * kListDragBadgePadding);
    const int height = std::min(picture.height(), metrics.height() + 2);
    const QRect badge(picture.width() - width, picture.height() - height, width, height);
    painter.fillRect(badge, kListDragBadgeColor);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

}  // namespace

ListView::ListView(QWidget* parent) : QListView(parent)
{
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListView::scrolled);
}

ListView::~ListView()
{
    // The scroll bar outlives this class's part of the view while the base classes tear it down.
    disconnect(verticalScrollBar(), nullptr, this, nullptr);
}

QString ListView::iconPath() const
{
    return QStringLiteral("%1%2%3").arg(iconFolder, iconName, iconSuffix);
}

QModelIndexList ListView::collectVisibleRows()
{
    visibleRows.clear();
    if (isVisible()) {
        const QRect area = viewport()->rect();
        QModelIndex index = indexAt(QPoint(0, 0));
        while (index.isValid()) {
            const int y = visualRect(index).bottom() + 2;
            if (!area.contains(QPoint(0, y))) {
                break;
            }
            visibleRows.append(index);
            const QModelIndex next = indexAt(QPoint(0, y));
            if (next == index) {
                break;
            }
            index = next;
        }
    }
    return visibleRows;
}

void ListView::timerStopped()
{
    emit scrollFinished(collectVisibleRows());
}

void ListView::scrolled()
{
    if (scrollTimer.isActive()) {
        scrollTimer.stop();
    }
    QTimer::singleShot(kListScrollReportMs, this, &ListView::timerStopped);
}

void ListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    emit scrollFinished(collectVisibleRows());
}

void ListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    emit scrollFinished(collectVisibleRows());
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed();
    QListView::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPos = event->localPos().toPoint();
    }
    QListView::mousePressEvent(event);
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton || dragDropMode() == NoDragDrop || dragDropMode() == DropOnly) {
        return;
    }
    if ((event->localPos().toPoint() - pressPos).manhattanLength() <= kListDragThreshold) {
        return;
    }
    if (selectionMode() != NoSelection) {
        const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList();
        if (!rows.isEmpty()) {
            startThumbnailDrag(rows);
        }
    } else {
        // The row the press was on: the first move the view sees may already lie over a neighbour (a quick
        // hand, or moves merged while the UI thread was busy), and the user drags what they pressed.
        const QModelIndex row = indexAt(pressPos);
        if (row.isValid()) {
            startThumbnailDrag({row});
        }
    }
    QListView::mouseMoveEvent(event);
}

void ListView::startThumbnailDrag(const QModelIndexList& rows)
{
    if (rows.isEmpty() || !rows.first().model()) {
        return;
    }
    const int drawn = std::min(static_cast<int>(rows.size()), kListDragThumbnails);
    const int fan = 10 * (drawn - 1);
    QPixmap picture(fan + 50, fan + 30);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QIcon rowIcon;
        rowIcon.addFile(iconPath(), QSize(50, 30));
        QRect rect(0, 0, 50, 30);
        for (int i = 0; i < drawn; ++i) {
            const QImage thumbnail =
                widgets::decodeBoundedImage(columnData(rows[i], kListThumbnailColumn).toByteArray());
            if (thumbnail.isNull()) {
                rowIcon.paint(&painter, rect, Qt::AlignCenter);
            } else {
                painter.drawImage(rect, thumbnail);
            }
            rect.translate(10, 10);
        }
        if (rows.size() > drawn) {
            listDrawCountBadge(painter, picture.size(), static_cast<int>(rows.size()));
        }
    }
    // The drag data names every row, however few are drawn.
    auto* drag = new QDrag(this);
    drag->setMimeData(rows.first().model()->mimeData(rows));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width(), picture.height()));
    emit dragStarted();
    const Qt::DropAction action = widgets::execDrag(drag, Qt::CopyAction);
    if (action == Qt::CopyAction || action == Qt::IgnoreAction) {
        emit dragFinished();
    }
}

}  // namespace ryx::view
