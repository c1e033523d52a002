// The rows of the list views' filter and sort pop-ups: one size for every row, the owner's font, long texts
// elided in the middle to the row's width.
#include "client/widgets/views/filter_item_delegate.h"

#include "tests/widgets/widgets_test_support.h"

#include <QFontMetrics>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Shows what the delegate hands to the style for an item.
class FilterRowsProbe : public FilterItemDelegate {
public:
    using FilterItemDelegate::FilterItemDelegate;

    QStyleOptionViewItem optionFor(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option;
    }
};

class FilterItemDelegateTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    FilterItemDelegateTest() : rows(QSize(120, 25), popupFont())
    {
        for (const QString& text :
             {QString(), QStringLiteral("Hall"), QStringLiteral("Building 7, second floor, east wing, loading bay")}) {
            model.appendRow(new QStandardItem(text));
        }
    }

    static QFont popupFont()
    {
        QFont font(QStringLiteral("Avenir Book"));
        font.setKerning(true);
        font.setPixelSize(12);
        return font;
    }

    QStandardItemModel model;
    FilterRowsProbe rows;
};

TEST_F(FilterItemDelegateTest, EveryRowHasTheStoredSizeWhateverItsText)
{
    QStyleOptionViewItem wide;
    wide.rect = QRect(0, 0, 600, 80);
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(rows.sizeHint(wide, model.index(row, 0)), QSize(120, 25)) << row;
    }
    EXPECT_EQ(rows.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(120, 25));
}

TEST_F(FilterItemDelegateTest, TextsShowInTheOwnersFontElidedInTheMiddleToTheRowWidth)
{
    const QStyleOptionViewItem shortRow = rows.optionFor(model.index(1, 0));
    EXPECT_EQ(shortRow.text, QStringLiteral("Hall"));
    EXPECT_EQ(shortRow.font.pixelSize(), 12);
    EXPECT_EQ(shortRow.font.family(), QStringLiteral("Avenir Book"));

    const QString longText = model.index(2, 0).data().toString();
    const QStyleOptionViewItem longRow = rows.optionFor(model.index(2, 0));
    EXPECT_EQ(longRow.textElideMode, Qt::ElideMiddle);
    EXPECT_NE(longRow.text, longText);
    EXPECT_LE(QFontMetrics(popupFont()).horizontalAdvance(longRow.text), 120);
    // Both ends of the text stay, the middle goes.
    EXPECT_TRUE(longRow.text.startsWith(QStringLiteral("Bu"))) << longRow.text.toStdString();
    EXPECT_TRUE(longRow.text.endsWith(QStringLiteral("ay"))) << longRow.text.toStdString();
}

}  // namespace
