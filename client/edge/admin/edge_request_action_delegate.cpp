/*
 * Turns a row's status into at most two words and uses the same rectangle functions to draw them
 * and to find the one under the mouse, so the clickable areas are the drawn ones. Nothing about
 * the words is stored: painting and hit-testing each read the status through the index again. A
 * left press becomes a log line and a signal, a move becomes a cursor shape. The event filter on
 * the parent view's viewport handles the places where the delegate's own mouse handler is not
 * called. The one piece of state is the view pointer.
 */
#include "client/edge/admin/edge_request_action_delegate.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/logger/logger.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kActionCellWidth = 180;
constexpr int kActionCellHeight = 50;

}  // namespace

EdgeRequestActionDelegate::EdgeRequestActionDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // Null for a parent that is no item view. Painting and signals still work then; only the
    // cursor handling is off.
    view_ = qobject_cast<QAbstractItemView*>(parent);
    if (view_ != nullptr) {
        // A move onto a cell of another column or off every cell reaches no delegate of ours: the viewport's
        // own events put the arrow back there.
        view_->viewport()->installEventFilter(this);
    }
}

QFont EdgeRequestActionDelegate::actionFont()
{
    QFont font(QStringLiteral("Avenir Book"));
    // paint() repeats this size of 12. The two must change together, or the words are drawn wider
    // or narrower than the rectangles measured here.
    font.setPixelSize(12);
    return font;
}

QRect EdgeRequestActionDelegate::firstActionRect(const QRect& cell, const QString& word)
{
    // With a cell starting at x = 100 and a word 30 pixels wide this covers x 115 to 144. It takes
    // the cell's full height, so a press above or below the letters counts as well.
    return QRect(cell.left() + kWordInset, cell.top(), QFontMetrics(actionFont()).horizontalAdvance(word),
                 cell.height());
}

QRect EdgeRequestActionDelegate::secondActionRect(const QRect& first, const QString& word)
{
    // QRect::right() is the last pixel inside, hence the + 1: a first word ending at 144 puts the
    // second at 160. The 15 pixels between belong to neither word.
    return QRect(first.right() + 1 + kWordInset, first.top(), QFontMetrics(actionFont()).horizontalAdvance(word),
                 first.height());
}

EdgeRequestActionDelegate::Words EdgeRequestActionDelegate::wordsFor(const QString& status)
{
    if (status == QLatin1String("PENDING") || status == QLatin1String("SYNCING")) {
        return {Action::Abort, Action::None};
    }
    if (status == QLatin1String("COMPLETED")) {
        return {Action::Remove, Action::None};
    }
    // Both words stay None: the cell is painted without words and no press in it finds an action.
    if (status == QLatin1String("DELETED")) {
        return {};
    }
    // Reached by FAILED, IDLE and ABORTED, but also by an empty or unknown status. The comparisons
    // above are case-sensitive.
    return {Action::Remove, Action::Sync};
}

QString EdgeRequestActionDelegate::wordOf(Action action)
{
    // Translated at each call, so the widths measured from the word follow the current language.
    switch (action) {
    case Action::Abort:
        return tr("Abort");
    case Action::Remove:
        return tr("Remove");
    case Action::Sync:
        return tr("Sync");
    case Action::None:
        break;
    }
    return QString();
}

EdgeRequestActionDelegate::Action EdgeRequestActionDelegate::actionAt(const QModelIndex& index, const QRect& cell,
                                                                      const QPoint& point)
{
    // The cell must be the rectangle paint() was given, and the point in the same viewport
    // coordinates.
    const Words words = wordsFor(columnData(index, QStringLiteral("status")).toString());
    if (words.first == Action::None) {
        return Action::None;
    }
    const QRect first = firstActionRect(cell, wordOf(words.first));
    if (first.contains(point)) {
        return words.first;
    }
    if (words.second != Action::None && secondActionRect(first, wordOf(words.second)).contains(point)) {
        return words.second;
    }
    return Action::None;
}

void EdgeRequestActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    painter->save();
    // In a column narrower than its words the text would otherwise run into the next cell.
    painter->setClipRect(item.rect);
    if (item.state & QStyle::State_Selected) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    }
    QFont font = painter->font();
    font.setFamily(actionFont().family());
    font.setPixelSize(12);
    font.setKerning(true);
    painter->setFont(font);
    const Words words = wordsFor(columnData(index, QStringLiteral("status")).toString());
    if (words.first != Action::None) {
        const QString firstWord = wordOf(words.first);
        const QRect first = firstActionRect(item.rect, firstWord);
        painter->setPen(QColor(Qt::red));
        // With NoRole the style keeps the painter's pen; a palette role here would replace the
        // red.
        style->drawItemText(painter, first, static_cast<int>(item.displayAlignment), item.palette, true, firstWord,
                            QPalette::NoRole);
        if (words.second != Action::None) {
            const QString secondWord = wordOf(words.second);
            painter->setPen(QColor::fromRgb(kSyncColor));
            style->drawItemText(painter, secondActionRect(first, secondWord), static_cast<int>(item.displayAlignment),
                                item.palette, true, secondWord, QPalette::NoRole);
        }
    }
    // The view goes on with the same painter for other cells, so clip, font and pen must not leak
    // out.
    painter->restore();
}

QSize EdgeRequestActionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kActionCellWidth, kActionCellHeight);
}

bool EdgeRequestActionDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                            const QModelIndex& index)
{
    // The second press of a double click arrives as MouseButtonDblClick and stops here, so a
    // double click emits its signal once.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->localPos().toPoint();
    const Action action = actionAt(index, option.rect, point);
    if (event->type() == QEvent::MouseMove) {
        setPointer(action != Action::None);
        return false;
    }
    if (mouse->button() != Qt::LeftButton || action == Action::None) {
        return false;
    }
    // The request's id and its device: the row's own record, whatever the table shows of it.
    const std::string id = index.data(vms_common::repositories::kRoleRecordId).toString().toStdString();
    const std::string device = columnData(index, QStringLiteral("deviceName")).toString().toStdString();
    auto& logger = vms_common::logger::Logger::instance();
    switch (action) {
    case Action::Abort:
        logger.infof("Abort edge request %s - %s", id.c_str(), device.c_str());
        // The index belongs to the view's model and is not persistent: a slot has to use it at
        // once, before rows change.
        emit abort(index);
        break;
    case Action::Remove:
        logger.infof("Remove edge request %s - %s", id.c_str(), device.c_str());
        emit remove(index);
        break;
    case Action::Sync:
        logger.infof("Sync edge request %s - %s", id.c_str(), device.c_str());
        emit sync(index);
        break;
    case Action::None:
        break;
    }
    return false;
}

void EdgeRequestActionDelegate::setPointer(bool overWord) const
{
    if (view_ == nullptr) {
        return;
    }
    if (overWord) {
        view_->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        view_->viewport()->setCursor(Qt::ArrowCursor);
    }
}

bool EdgeRequestActionDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (view_ != nullptr && watched == view_->viewport()) {
        if (event->type() == QEvent::Leave) {
            setPointer(false);
        } else if (event->type() == QEvent::MouseMove) {
            // The filter sees the move before the viewport does. Over a cell of this delegate it
            // leaves the cursor alone, because editorEvent decides there between hand and arrow.
            const QModelIndex index = view_->indexAt(static_cast<QMouseEvent*>(event)->pos());
            if (!index.isValid() || view_->itemDelegateForColumn(index.column()) != this) {
                setPointer(false);
            }
        }
        // The base treats what it filters as an editor (focus loss commits it): never the viewport.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
