/*
 * Gives every row one fixed size and one font, and cuts the row's text in the middle to that
 * size's width.
 */
#include "client/widgets/views/filter_item_delegate.h"

#include <QFontMetrics>

FilterItemDelegate::FilterItemDelegate(const QSize& size, const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), size_(size), font_(font)
{
}

FilterItemDelegate::~FilterItemDelegate() = default;

QSize FilterItemDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return size_;
}

void FilterItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = font_;
    // The metrics must follow the font change, because the next step measures the text with them.
    option->fontMetrics = QFontMetrics(font_);
    option->textElideMode = Qt::ElideMiddle;
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideMiddle, size_.width());
}
