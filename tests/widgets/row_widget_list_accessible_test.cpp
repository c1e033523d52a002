// A list whose rows are index widgets, as a screen reader reads it once marked: each row a list item named by
// the model, the row widget's check box inside it (named, checkable, ticked by the reader's action), rows
// scrolled out of view not on the screen, and rows that went no longer said.
#include "client/widgets/lists/row_widget_list_accessible.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSize>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <vector>

namespace {

class RowWidgetListTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    RowWidgetListTest()
    {
        // Marked before anything asks for its accessible object, as its page does.
        sayRowWidgets(&list);
        for (const char* name : {"Door alarm", "Gate", "Night"}) {
            auto* item = new QStandardItem(QString::fromLatin1(name));
            item->setEditable(false);
            item->setSizeHint(QSize(300, 40));
            model.appendRow(item);
        }
        list.setModel(&model);
        list.resize(400, 130);
        for (int row = 0; row < model.rowCount(); ++row) {
            auto* widget = new QWidget;
            auto* layout = new QHBoxLayout(widget);
            layout->addWidget(new QLabel(QStringLiteral("Active"), widget));
            auto* box = new QCheckBox(widget);
            box->setAccessibleName(QStringLiteral("Active"));
            box->setChecked(row != 1);
            layout->addWidget(box);
            boxes.push_back(box);
            list.setIndexWidget(model.index(row, 0), widget);
        }
        list.show();
        QApplication::processEvents();
    }

    QAccessibleInterface* listAccessible() { return QAccessible::queryAccessibleInterface(&list); }

    QStandardItemModel model;
    QListView list;
    std::vector<QCheckBox*> boxes;
};

TEST_F(RowWidgetListTest, EachRowIsAListItemWithItsCheckBoxInside)
{
    // Unmarked, Qt's own list says the rows but nothing on them.
    QListView plain;
    plain.setModel(&model);
    auto* row = new QWidget;
    new QCheckBox(row);
    plain.setIndexWidget(model.index(0, 0), row);
    QAccessibleInterface* plainList = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(plainList, nullptr);
    ASSERT_GT(plainList->childCount(), 0);
    EXPECT_EQ(plainList->child(0)->childCount(), 0) << "what a marked list mends";

    QAccessibleInterface* accessible = listAccessible();
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    ASSERT_EQ(accessible->childCount(), 3);
    const char* names[] = {"Door alarm", "Gate", "Night"};
    for (int at = 0; at < 3; ++at) {
        SCOPED_TRACE(names[at]);
        QAccessibleInterface* item = accessible->child(at);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(accessible->child(at), item) << "one object a row";
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), names[at]);
        EXPECT_EQ(item->parent(), accessible);
        EXPECT_EQ(accessible->indexOfChild(item), at);
        ASSERT_EQ(item->childCount(), 1) << "the label is said by the box's name, not as a child";
        QAccessibleInterface* box = item->child(0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->object(), boxes[static_cast<size_t>(at)]);
        EXPECT_EQ(box->role(), QAccessible::CheckBox);
        EXPECT_EQ(box->text(QAccessible::Name).toStdString(), "Active");
        EXPECT_TRUE(box->state().checkable);
        EXPECT_EQ(bool(box->state().checked), at != 1);
        EXPECT_EQ(item->indexOfChild(box), 0);
        EXPECT_TRUE(item->rect().contains(box->rect())) << "the box lies on its row";
        EXPECT_EQ(item->childAt(box->rect().center().x(), box->rect().center().y()), box);
        EXPECT_EQ(accessible->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }
}

TEST_F(RowWidgetListTest, AReaderTicksTheBoxWithItsAction)
{
    QAccessibleInterface* box = listAccessible()->child(1)->child(0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    QSignalSpy toggled(boxes[1], &QCheckBox::toggled);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(toggled.count() == 1 || toggled.wait(10000));
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(box->state().checked);
}

TEST_F(RowWidgetListTest, RowsOutOfViewAreNotShownAndGoneRowsAreNotSaid)
{
    list.resize(400, 60);
    QApplication::processEvents();
    QAccessibleInterface* accessible = listAccessible();
    EXPECT_FALSE(accessible->child(0)->state().invisible);
    EXPECT_TRUE(accessible->child(2)->state().invisible) << "below the list's view";

    QAccessibleInterface* last = accessible->child(2);
    const QAccessible::Id lastId = QAccessible::uniqueId(last);
    model.removeRow(2);
    EXPECT_EQ(accessible->childCount(), 2);
    EXPECT_FALSE(last->isValid()) << "the row that went";
    // Asking for the rows again lets the gone one leave Qt's cache.
    accessible->child(0);
    EXPECT_EQ(QAccessible::accessibleInterface(lastId), nullptr);
    EXPECT_EQ(accessible->child(2), nullptr);
}

}  // namespace
