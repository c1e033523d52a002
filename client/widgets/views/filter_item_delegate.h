// The rows of the list views' filter and sort pop-ups: every row has the size its owner gives, whatever
// its text, and shows the text in the owner's font, elided in the middle to that width.
//
//   auto* rows = new FilterItemDelegate(QSize(popupWidth - 12, 25), font, popup);
//   list->setItemDelegate(rows);
//
// UI thread only.
#pragma once

#include <QFont>
#include <QSize>
#include <QStyledItemDelegate>

class FilterItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    FilterItemDelegate(const QSize& size, const QFont& font, QObject* parent = nullptr);
    ~FilterItemDelegate() override;

    // The stored size for every row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QSize size_;
    QFont font_;
};
