// Paints one event clip of the clip-export popup list (rows 180 x 50): the clip's "description" above, and
// below it its state: grey "pending" (status 0), red "deleted" (3) or "failed" (4), or a progress bar
// filled to the clip's "progress" percentage for any other status. Columns are found by header name, so
// any model with them works; a missing column reads as empty or 0.
//
// UI thread only.
#pragma once

#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

class ExportEventClipDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ExportEventClipDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 180 x 50 for every row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QSize itemSize() { return QSize(180, 50); }

    // The areas of a row: the description above, the state below.
    static QRect descriptionArea(const QRect& row);
    static QRect statusArea(const QRect& row);
};
