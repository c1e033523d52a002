/*
 * Checks a list widget whose rows are form widgets carrying their own stripe, selection and hover
 * state. The tests add rows, then drive the list through its model, its selection or mouse events,
 * and compare the flags on the row widgets with the state of the list. They also settle who owns a
 * row widget: a removed row's widget is deleted, while a taken one passes to the caller. The
 * geometry and mouse tests need the list shown and its events processed first, which fill does.
 */
#include "client/widgets/lists/custom_list_widget.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row form of a fixed size.
class Row : public QCustomListWidgetItem {
public:
    explicit Row(QSize hint = QSize(100, 20)) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

class ListWidgetTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // A shown list of n rows.
    std::vector<Row*> fill(int n)
    {
        std::vector<Row*> rows;
        for (int i = 0; i < n; ++i) {
            // The list takes the widget over; the pointers returned are for looking only and
            // dangle once their row is removed.
            rows.push_back(new Row);
            list_.addItemWidget(rows.back());
        }
        // Tall enough for six rows of 20 pixels, so the rows the tests click are in view.
        list_.resize(200, 300);
        list_.show();
        QApplication::processEvents();
        return rows;
    }

    static std::vector<bool> evenRows(const std::vector<Row*>& rows)
    {
        std::vector<bool> flags;
        for (const Row* row : rows) {
            flags.push_back(row->evenRow());
        }
        return flags;
    }

    // Built after the WithApp base, since a widget needs the application to exist.
    QCustomListWidget list_;
};

}  // namespace

TEST_F(ListWidgetTest, RowsGetZebraAndColumnPropertiesAsTheyAreAdded)
{
    const auto rows = fill(3);
    EXPECT_EQ(evenRows(rows), (std::vector<bool>{true, false, true}));
    for (const Row* row : rows) {
        EXPECT_TRUE(row->evenColumn());
        EXPECT_FALSE(row->selected());
        EXPECT_FALSE(row->acceptMouseEvents());
        EXPECT_TRUE(row->property("evenColumn").toBool());
    }
    // An inserted row renumbers every row.
    auto* first = new Row;
    // The result matches the number of rows after the insertion, not the row index 0.
    EXPECT_EQ(list_.insertItemWidget(0, first), 4);
    EXPECT_TRUE(first->evenRow());
    // The old rows now stand at 1, 2 and 3, so each flag is the opposite of what it was.
    EXPECT_EQ(evenRows(rows), (std::vector<bool>{false, true, false}));
}

TEST_F(ListWidgetTest, RemovingRowOneOfFiveRestripesTheRemainingRowsBeforehand)
{
    auto rows = fill(5);
    std::vector<bool> seenDuringRemoval;
    QObject::connect(list_.model(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] {
        // Connected after the view: the view's handling has already run.
        seenDuringRemoval = evenRows({rows[0], rows[2], rows[3], rows[4]});
    });
    list_.removeRow(1);
    // These rows will stand at 0, 1, 2 and 3, and already carry those stripes while row 1 is still
    // in the model. With their old places the flags would be true, true, false, true.
    EXPECT_EQ(seenDuringRemoval, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(list_.count(), 4);
    EXPECT_EQ(list_.itemWidgetAt(1), rows[2]);
}

TEST_F(ListWidgetTest, SelectedRangeMarksOnlyItsTopRowWidget)
{
    const auto rows = fill(6);
    list_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A Shift range over rows 2 to 5 arriving as one selection range.
    list_.selectionModel()->select(QItemSelection(list_.model()->index(2, 0), list_.model()->index(5, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    // All four rows are selected in the list, though only the widget of row 2 is marked. Code that
    // needs the whole selection has to ask the list, as selectedItemWidgets does, and not the row
    // flags.
    ASSERT_EQ(list_.selectedItems().size(), 4);
    EXPECT_TRUE(rows[2]->selected());
    EXPECT_FALSE(rows[3]->selected());
    EXPECT_FALSE(rows[4]->selected());
    EXPECT_FALSE(rows[5]->selected());
    EXPECT_EQ(list_.selectedItemWidgets().size(), 4);

    list_.clearSelection();
    EXPECT_FALSE(rows[2]->selected());
}

TEST_F(ListWidgetTest, ClickedRowIsMarkedSelectedAndTheOneBeforeIsCleared)
{
    const auto rows = fill(3);
    // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and not
    // to the list.
    const QRect first = list_.visualItemRect(list_.item(0));
    const QRect third = list_.visualItemRect(list_.item(2));
    widgets_test::press(list_.viewport(), first.center());
    widgets_test::release(list_.viewport(), first.center());
    EXPECT_TRUE(rows[0]->selected());
    widgets_test::press(list_.viewport(), third.center());
    widgets_test::release(list_.viewport(), third.center());
    EXPECT_FALSE(rows[0]->selected());
    EXPECT_TRUE(rows[2]->selected());
    EXPECT_EQ(list_.currentItemWidget(), rows[2]);
}

TEST_F(ListWidgetTest, RowWidgetLookupsAndSignalsGiveNullForOtherWidgets)
{
    const auto rows = fill(2);
    auto* plainItem = new QListWidgetItem;
    list_.addItem(plainItem);
    // An ordinary QWidget in row 2: the row exists, but the lookups for row forms answer null for
    // it.
    list_.setItemWidget(plainItem, new QWidget);
    EXPECT_EQ(list_.itemWidgetAt(2), nullptr);
    EXPECT_EQ(list_.itemWidgetAt(1), rows[1]);
    EXPECT_EQ(list_.itemWidgetAt(list_.visualItemRect(list_.item(0)).center()), rows[0]);

    // Never added to the list, so it has no row.
    Row stranger;
    EXPECT_EQ(list_.rowOfItemWidget(&stranger), -1);
    EXPECT_EQ(list_.rowOfItemWidget(rows[1]), 1);
    list_.setCurrentItemWidget(rows[1]);
    EXPECT_EQ(list_.currentItemWidget(), rows[1]);
    list_.setCurrentItemWidget(&stranger, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(list_.currentRow(), 1);  // the flags form changes nothing for a stranger
    // Without flags a stranger clears the current item, unlike the call above that left row 1
    // current.
    list_.setCurrentItemWidget(&stranger);
    EXPECT_EQ(list_.currentItem(), nullptr);

    std::vector<QCustomListWidgetItem*> current;
    // The signal is overloaded, so qOverload picks the form that carries row widgets.
    QObject::connect(&list_,
                     qOverload<QCustomListWidgetItem*, QCustomListWidgetItem*>(&QCustomListWidget::currentItemChanged),
                     [&](QCustomListWidgetItem* now, QCustomListWidgetItem*) { current.push_back(now); });
    // Row 2 holds the ordinary widget, so the signal reports null although a current item exists.
    list_.setCurrentRow(2);
    list_.setCurrentRow(0);
    EXPECT_EQ(current, (std::vector<QCustomListWidgetItem*>{nullptr, rows[0]}));
}

TEST_F(ListWidgetTest, HidingAnAddedWidgetHidesItsRowButAnInsertedOneLeavesAnEmptyRow)
{
    const auto rows = fill(2);
    auto* inserted = new Row;
    // Position 2 is the end of the list, so this row differs from the others only in the call that
    // brought it in.
    list_.insertItemWidget(2, inserted);
    QApplication::processEvents();
    rows[1]->hide();
    EXPECT_TRUE(list_.isRowHidden(1));
    rows[1]->show();
    EXPECT_FALSE(list_.isRowHidden(1));
    inserted->hide();
    EXPECT_FALSE(list_.isRowHidden(2));
}

TEST_F(ListWidgetTest, InvalidSizeHintLeavesTheRowItsDefaultHeight)
{
    // An invalid hint is not stored on the item; storing it would override the default height.
    list_.addItemWidget(new Row(QSize(-1, -1)));
    list_.addItemWidget(new Row(QSize(80, 33)));
    EXPECT_FALSE(list_.item(0)->data(Qt::SizeHintRole).isValid());
    EXPECT_EQ(list_.item(1)->sizeHint(), QSize(80, 33));
}

TEST_F(ListWidgetTest, TakenWidgetBelongsToTheCallerAndOutlivesTheEventLoop)
{
    const auto rows = fill(3);
    // QPointer turns null when its object is deleted, so it catches a deletion that comes late.
    QPointer<QCustomListWidgetItem> taken = list_.takeItemWidget(1);
    ASSERT_EQ(taken.data(), rows[1]);
    EXPECT_EQ(list_.count(), 2);
    EXPECT_EQ(taken->parent(), nullptr);
    // Deletions asked for with deleteLater are delivered explicitly, since processEvents alone may
    // leave them pending here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_FALSE(taken.isNull());
    // Hiding it no longer touches the list.
    taken->show();
    // The former rows[2] now stands at row 1; a leftover link from the taken widget could hide
    // that row by mistake.
    taken->hide();
    EXPECT_FALSE(list_.isRowHidden(1));
    delete taken.data();

    QPointer<QCustomListWidgetItem> removed = rows[2];
    // After the take, row 1 is rows[2], the widget watched here.
    list_.removeRow(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
    // Only one row is left, so index 7 is out of range and gives null.
    EXPECT_EQ(list_.takeItemWidget(7), nullptr);
}

TEST_F(ListWidgetTest, PropertySettersRepolishAndResetsClear)
{
    Row row;
    // Setting by name has to reach the declared property; a merely dynamic one would leave
    // selected() false.
    row.setProperty("selected", true);
    EXPECT_TRUE(row.selected());
    row.setHovered(true);
    EXPECT_TRUE(row.property("hovered").toBool());
    const QMetaObject* meta = row.metaObject();
    const QMetaProperty selected = meta->property(meta->indexOfProperty("selected"));
    ASSERT_TRUE(selected.isResettable());
    selected.reset(&row);
    EXPECT_FALSE(row.selected());
}
