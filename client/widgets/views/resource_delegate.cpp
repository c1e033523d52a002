/*
 * Paints one list row at a time from model columns looked up by name. For each row, paint works
 * out the geometry from the row rectangle, then picks the picture: the hover image, the normal
 * image, or an icon drawn through the icon cache. The error mark and its tool tip come next, then
 * the title and the optional detail line. Selection or hover, and after them the error state,
 * decide the pen colour that both text lines use. The public fields are read again at every paint,
 * so a changed value shows at the next repaint.
 */
#include "client/widgets/views/resource_delegate.h"

#include "client/widgets/base/widgets_resources.h"
#include "client/widgets/helpers/bounded_image.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/views/resource_list_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace ryx::view {

namespace {

const QColor kRowHighlightColor(0xC2, 0xCD, 0x23);
const QColor kRowErrorColor(0x60, 0x60, 0x60);
const QString kRowStatusColumn = QStringLiteral("status");
const QString kRowStatusCodeColumn = QStringLiteral("statusCode");
const QString kRowNormalStatus = QStringLiteral("CameraNormal");
const char* const kRowTranslationContext = "ryx::view::ResourceDelegate";

// The middle part of the image with the area's shape: the image is cut on two sides to the area's aspect.
QRectF rowImageSource(const QSize& image, const QRect& area)
{
    const double imageAspect = double(image.width()) / image.height();
    const double areaAspect = double(area.width()) / area.height();
    // The smaller of the two ratios is used, so the part never reaches beyond the image. A 1920 x
    // 1080 image for a 50 x 30 area: 1.78 is not below 1.67, so the scale is 1080 / 30 = 36, the
    // part is 1800 x 1080, and 60 pixels are cut off on the left and on the right. Image and area
    // must not be empty, as both are divided by.
    const double scale =
        imageAspect < areaAspect ? double(image.width()) / area.width() : double(image.height()) / area.height();
    const QSizeF part(area.width() * scale, area.height() * scale);
    return QRectF(QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
}

}  // namespace

ResourceDelegate::ResourceDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // Comes before the load, which reads the picture through a ":/" resource path.
    widgets::ensureResources();
    errorImage.load(QStringLiteral(":/images/exclamation.png"));
}

QSize ResourceDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(248, 50);
}

void ResourceDelegate::paintRowIcon(QPainter* painter, const QString& file, const QRect& rect) const
{
    // One icon per file for the delegate's life: an icon made anew for each row parsed and drew its SVG
    // file again at every paint, the larger part of painting a row; a kept icon draws its cached picture.
    auto found = rowIcons_.find(file);
    // The key is the complete file name with its suffix, so the plain, highlighted and error
    // variants of an icon are separate entries.
    if (found == rowIcons_.end()) {
        QIcon icon;
        icon.addFile(file, QSize(24, 24));
        found = rowIcons_.insert(file, icon);
    }
    found->paint(painter, rect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

QString ResourceDelegate::detailText(const QModelIndex& index) const
{
    QString text;
    for (const QString& column : detailColumns) {
        const QString value = columnData(index, column).toString();
        // Skipped before the separator is added, so an empty value leaves no doubled or leading
        // separator: "A", "" and "B" with separator "|" give "A | B".
        if (value.isEmpty()) {
            continue;
        }
        if (!text.isEmpty()) {
            text += QLatin1Char(' ') + separator + QLatin1Char(' ');
        }
        text += value;
    }
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString ResourceDelegate::statusIconFile(bool highlighted, bool negativeStatusCode) const
{
    // A negative status code wins over highlighting: with the default suffixes "camera.svg"
    // becomes "camera_error.svg" even while the row is selected.
    const QString suffix = negativeStatusCode ? errorSuffix : (highlighted ? checkedSuffix : QString());
    const int dot = statusIcon.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        return statusIcon;
    }
    return statusIcon.left(dot) + suffix + statusIcon.mid(dot);
}

void ResourceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    const bool highlighted = opt.state & (QStyle::State_Selected | QStyle::State_MouseOver);

    // Clip, pen and font are changed below; the matching restore hands the painter back unchanged
    // for the rows painted after this one.
    painter->save();
    const QRect row = opt.rect;
    painter->setClipRect(row);
    const int x1 = row.left();
    const int y1 = row.top();
    const int x2 = row.right();
    // QRect::bottom() is top + height - 1, hence the added 1.
    const int height = row.bottom() - y1 + 1;

    // The image area has a 10 pixel margin and a 5:3 shape. In a 50 pixel high row it is 50 x 30,
    // and the text begins 69 pixels from the left edge.
    const int imageWidth = static_cast<int>((height - 20) * 1.6666666666666667);
    const QRect imageArea(x1 + 10, y1 + 10, imageWidth, height - 20);
    const int textLeft = x1 + 10 + imageWidth + 9;
    const int textRight = x2 - 21;
    const int middle = y1 + height / 2 - (detailColumns.isEmpty() ? 6 : 14);
    const QRect titleLine(QPoint(textLeft, middle), QPoint(textRight, middle + 13));
    const QRect detailLine(QPoint(textLeft, middle + 16), QPoint(textRight, middle + 29));

    const QString status = columnData(index, kRowStatusColumn).toString();
    // A missing or empty status counts as normal, so models without that column show no error
    // marks.
    const bool inError = showStatus && !status.isEmpty() && status != kRowNormalStatus;
    const QColor textColor = opt.palette.color(group, QPalette::Text);
    painter->setPen(highlighted ? kRowHighlightColor : (inError ? kRowErrorColor : textColor));

    QImage image;
    if (!imageColumn.isEmpty()) {
        if (highlighted) {
            image =
                widgets::decodeBoundedImage(columnData(index, imageColumn + QStringLiteral("_hover")).toByteArray());
        }
        // The hover picture is optional: without a usable one the row falls back to its normal
        // picture, and only when that fails too is a picture requested.
        if (image.isNull()) {
            image = widgets::decodeBoundedImage(columnData(index, imageColumn).toByteArray());
        }
        if (image.isNull()) {
            emit onRequestImage(index, imageArea.size());
        }
    }

    if (!image.isNull()) {
        // A row of 20 pixels or less leaves no image area, and rowImageSource would then divide by
        // zero.
        if (!imageArea.isEmpty()) {
            painter->drawImage(QRectF(imageArea), image, rowImageSource(image.size(), imageArea));
        }
        if (frameHighlighted && highlighted) {
            painter->drawRect(imageArea);
        }
    } else {
        const QRect iconRect(imageArea.left() + (imageWidth - 24) / 2, imageArea.top() + (imageArea.height() - 24) / 2,
                             24, 24);
        // Inside a ListView the view's own icon is drawn and statusIcon is ignored; a null widget
        // fails the cast and takes the other branch.
        if (const auto* listView = qobject_cast<const ListView*>(widget)) {
            paintRowIcon(painter,
                         listView->iconFolder + listView->iconName +
                             (highlighted ? QStringLiteral("Checked") : QString()) + listView->iconSuffix,
                         iconRect);
        } else if (!statusIcon.isEmpty()) {
            // A missing or non-numeric code leaves this false, so the error variant needs a real
            // negative number.
            bool isNumber = false;
            const int statusCode = columnData(index, kRowStatusCodeColumn).toInt(&isNumber);
            paintRowIcon(painter, statusIconFile(highlighted, isNumber && statusCode < 0), iconRect);
        }
    }

    if (inError) {
        painter->drawImage(QPoint(x2 + 1 - 15, y1 + 15), errorImage);
        // The tip opens only while none is showing, and only with the pointer in the strip of
        // about 25 pixels at the row's right end, around the mark.
        if (!QToolTip::isVisible()) {
            const QPoint global = QCursor::pos();
            const QPoint mouse = widget ? widget->mapFromGlobal(global) : global;
            if (mouse.x() >= x2 + 1 - 25 && mouse.x() <= x2 + 1 && mouse.y() >= y1 && mouse.y() <= y1 + height) {
                // The status comes from the server: shown as plain text, never interpreted as markup.
                const QString tip = QCoreApplication::translate(kRowTranslationContext, status.toUtf8().constData());
                QToolTip::showText(global, Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
            }
        }
    } else if (QToolTip::isVisible()) {
        // Asking the pointer's place is a round trip to the X server: only a shown tip needs hiding.
        QToolTip::showText(QCursor::pos(), QString());
    }

    QFont font = painter->font();
    font.setFamily(QStringLiteral("Avenir Book"));
    font.setKerning(true);
    font.setPixelSize(12);
    painter->setFont(font);
    const QString title =
        painter->fontMetrics().elidedText(columnData(index, nameColumn).toString(), Qt::ElideMiddle, titleLine.width());
    // NoRole makes the style keep the painter's current pen; a palette role here would replace the
    // highlight or error colour.
    style->drawItemText(painter, titleLine, static_cast<int>(opt.displayAlignment), opt.palette, true, title,
                        QPalette::NoRole);

    if (!detailColumns.isEmpty()) {
        painter->setPen(highlighted ? kRowHighlightColor : (inError ? kRowErrorColor : textColor));
        font.setWeight(QFont::Normal);
        painter->setFont(font);
        const QString detail =
            painter->fontMetrics().elidedText(detailText(index), Qt::ElideMiddle, detailLine.width());
        style->drawItemText(painter, detailLine, static_cast<int>(opt.displayAlignment), opt.palette, true, detail,
                            QPalette::NoRole);
    }

    painter->restore();
}

}  // namespace ryx::view
