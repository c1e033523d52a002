#include "client/mainwindow/clips/export_event_clip_delegate.h"

#include "client/widgets/helpers/ui_helpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

namespace {

constexpr int kClipStatusPending = 0;
constexpr int kClipStatusDeleted = 3;
constexpr int kClipStatusFailed = 4;

void drawClipText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area, const QString& text)
{
    const QString elided = QFontMetrics(painter->font()).elidedText(text, Qt::ElideRight, area.width());
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawItemText(painter, area, static_cast<int>(option.displayAlignment), option.palette, true, elided);
}

}  // namespace

ExportEventClipDelegate::ExportEventClipDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

QSize ExportEventClipDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return itemSize();
}

QRect ExportEventClipDelegate::descriptionArea(const QRect& row)
{
    const int textWidth = row.width() - 26;
    const int halfHeight = (row.height() - 26) / 2;
    return QRect(row.x() + 10, row.y() + 10, textWidth, halfHeight + 3);
}

QRect ExportEventClipDelegate::statusArea(const QRect& row)
{
    const int textWidth = row.width() - 26;
    const int halfHeight = (row.height() - 26) / 2;
    return QRect(row.x() + 10, row.y() + 16 + halfHeight, textWidth, halfHeight + 3);
}

void ExportEventClipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    painter->setClipRect(row.rect, Qt::ReplaceClip);

    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setFamily(QStringLiteral("Avenir Book"));
    font.setKerning(true);
    font.setPixelSize(10);
    painter->setFont(font);

    drawClipText(painter, row, descriptionArea(row.rect), columnData(index, QStringLiteral("description")).toString());

    const QRect status = statusArea(row.rect);
    const int state = columnData(index, QStringLiteral("status")).toInt();
    switch (state) {
    case kClipStatusPending:
        painter->setPen(QColor(QStringLiteral("#BBBBBB")));
        drawClipText(painter, row, status, tr("pending"));
        break;
    case kClipStatusDeleted:
        painter->setPen(QColor(QStringLiteral("#FF0000")));
        drawClipText(painter, row, status, tr("deleted"));
        break;
    case kClipStatusFailed:
        painter->setPen(QColor(QStringLiteral("#FF0000")));
        drawClipText(painter, row, status, tr("failed"));
        break;
    default: {
        QProgressBar bar;
        bar.resize(status.size());
        bar.setRange(0, 100);
        bar.setTextVisible(false);
        bar.setValue(columnData(index, QStringLiteral("progress")).toInt());
        // render() moves the painter's origin to the target point and back.
        bar.render(painter, status.topLeft(), QRegion(),
                   QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
        break;
    }
    }
}
