#include "client/widgets/lists/custom_drag_list_widget.h"

#include "client/widgets/base/drag_exec.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The platform hands a drop to the list's dropEvent after a drag entered it; the tests do the same directly.
class DropList : public QCustomDragListWidget {
public:
    using QCustomDragListWidget::dropEvent;
};

class DragListTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    DragListTest()
    {
        for (int i = 0; i < 8; ++i) {
            list_.addItem(QString::number(i));
        }
        list_.setDragDropMode(QAbstractItemView::InternalMove);
        list_.setSelectionMode(QAbstractItemView::MultiSelection);
        list_.resize(200, 400);
        list_.show();
        QApplication::processEvents();
        // The current row counts as the drop target where no row is hit; keep it away from the rows the
        // tests drop on.
        list_.setCurrentRow(7, QItemSelectionModel::NoUpdate);
    }

    ~DragListTest() override { widgets::setDragRunner(nullptr); }

    void select(std::initializer_list<int> rows)
    {
        for (const int row : rows) {
            list_.selectionModel()->select(list_.model()->index(row, 0), QItemSelectionModel::Select);
        }
    }

    QStringList order() const
    {
        QStringList texts;
        for (int i = 0; i < list_.count(); ++i) {
            texts.append(list_.item(i)->text());
        }
        return texts;
    }

    // Drops at the viewport point during a drag started from `source`, as the platform would deliver it;
    // returns whether the drop was accepted.
    bool dropAt(QPoint point, QObject* source = nullptr, Qt::DropAction action = Qt::MoveAction)
    {
        bool accepted = false;
        widgets::setDragRunner([&](QDrag&, Qt::DropActions, Qt::DropAction) {
            QMimeData data;
            QDropEvent drop(QPointF(point), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            drop.setDropAction(action);
            list_.dropEvent(&drop);
            accepted = drop.isAccepted();
            return accepted ? action : Qt::IgnoreAction;
        });
        widgets::execDrag(new QDrag(source ? source : &list_), Qt::MoveAction);
        return accepted;
    }

    QPoint above(int row) const { return list_.visualItemRect(list_.item(row)).topLeft() + QPoint(5, 1); }
    QPoint below(int row) const { return list_.visualItemRect(list_.item(row)).bottomLeft() + QPoint(5, -1); }

    DropList list_;
};

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items) {
        list.append(QString::fromLatin1(item));
    }
    return list;
}

}  // namespace

TEST_F(DragListTest, RowsSixAndFourDroppedAboveRowOneBecomeRowsOneAndTwoInRowOrder)
{
    select({6, 4});
    EXPECT_TRUE(dropAt(above(1)));
    EXPECT_EQ(order(), texts({"0", "4", "6", "1", "2", "3", "5", "7"}));
}

TEST_F(DragListTest, RowsOneAndThreeDroppedBelowRowFiveLandDirectlyBelowIt)
{
    select({1, 3});
    EXPECT_TRUE(dropAt(below(5)));
    EXPECT_EQ(order(), texts({"0", "2", "4", "5", "1", "3", "6", "7"}));
}

TEST_F(DragListTest, RefusedFirstMoveIgnoresTheWholeDrop)
{
    // Row 2 lies directly above the destination row 3: the model refuses that move, so row 6 stays too.
    select({2, 6});
    EXPECT_FALSE(dropAt(above(3)));
    EXPECT_EQ(order(), texts({"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(DragListTest, DropFromAnotherWidgetOrAsACopyIsIgnored)
{
    select({5});
    QWidget other;
    EXPECT_FALSE(dropAt(above(0), &other));
    list_.setDragDropMode(QAbstractItemView::DragDrop);
    EXPECT_FALSE(dropAt(above(0), nullptr, Qt::CopyAction));
    EXPECT_EQ(order(), texts({"0", "1", "2", "3", "4", "5", "6", "7"}));
    // The same drop as a move is taken.
    EXPECT_TRUE(dropAt(above(0)));
    EXPECT_EQ(order().first(), QStringLiteral("5"));
}

TEST_F(DragListTest, DropBelowTheLastRowWithTheCurrentRowDraggedIsRefused)
{
    list_.resize(200, 600);
    list_.setCurrentRow(3, QItemSelectionModel::NoUpdate);
    select({3});
    const QPoint empty(5, list_.visualItemRect(list_.item(7)).bottom() + 40);
    EXPECT_FALSE(dropAt(empty));
    EXPECT_EQ(order(), texts({"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(DragListTest, SingleRowJustBelowItselfChangesNothing)
{
    select({4});
    EXPECT_FALSE(dropAt(below(4)));
    EXPECT_EQ(order(), texts({"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(DragListTest, OverwriteModeResolvesARowByItsVerticalCentre)
{
    list_.setDragDropOverwriteMode(true);
    select({7});
    const QRect row2 = list_.visualItemRect(list_.item(2));
    EXPECT_TRUE(dropAt(QPoint(5, row2.center().y() - 1)));  // upper half: above row 2
    EXPECT_EQ(order(), texts({"0", "1", "7", "2", "3", "4", "5", "6"}));
}

TEST_F(DragListTest, ItemKeepsItsSizeHintWhenItsDataIsCleared)
{
    auto* item = new QCustomDragListWidgetItem;
    item->setSizeHint(QSize(120, 44));
    item->setText(QStringLiteral("action"));
    list_.addItem(item);
    EXPECT_EQ(item->sizeHint(), QSize(120, 44));
    item->setData(Qt::DisplayRole, QVariant());
    item->setData(Qt::UserRole, QVariant());
    EXPECT_EQ(item->sizeHint(), QSize(120, 44));
    EXPECT_EQ(item->data(Qt::SizeHintRole).toSize(), QSize(120, 44));
    EXPECT_EQ(item->type(), int(QListWidgetItem::Type));
}
