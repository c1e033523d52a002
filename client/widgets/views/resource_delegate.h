// Paints the rows of the client's resource lists (cameras, monitors, servers, layouts, profiles, edge
// recordings): a thumbnail or an icon on the left, a title line and a detail line on the right, hover and
// selection colours, and an error mark with a tool tip for devices whose status is not normal. Every value is
// found by column header name, so any model with the named columns works. Rows without a thumbnail ask for
// one through onRequestImage on every repaint until the model holds it; the owner fetches the picture and
// stores it in the image column. UI thread only.
#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QStyledItemDelegate>

namespace ryx::view {

class ResourceDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ResourceDelegate(QObject* parent = nullptr);

    QString imageColumn;  // encoded image bytes (PNG or JPEG); empty: rows have no image
    QString nameColumn = QStringLiteral("Name");  // the title line
    QString separator;  // put between detail values, with a blank on each side
    QStringList detailColumns;  // the detail line's values; empty: no detail line
    QString statusIcon;  // icon shown when a row has no image
    QString checkedSuffix = QStringLiteral("_checked");  // icon file suffix of selected or hovered rows
    QString errorSuffix = QStringLiteral("_error");  // icon file suffix of rows with a negative status code
    bool frameHighlighted = false;  // frame the image of a selected or hovered row
    bool showStatus = false;  // mark rows whose status is not normal and explain it in a tool tip
    QImage errorImage;  // the error mark, ":/images/exclamation.png"

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 248 x 50 for every row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The detail line of the row: the non-empty detail values, joined by " <separator> "; "-" when none.
    QString detailText(const QModelIndex& index) const;
    // The icon file of a row without image from statusIcon: the suffix is put before the name's first ".".
    QString statusIconFile(bool highlighted, bool negativeStatusCode) const;

signals:
    // The row should show an image but has none; size is the image area's.
    void onRequestImage(QModelIndex index, QSize size) const;

private:
    void paintRowIcon(QPainter* painter, const QString& file, const QRect& rect) const;

    // The row icons by file, made on first use.
    mutable QHash<QString, QIcon> rowIcons_;
};

}  // namespace ryx::view
