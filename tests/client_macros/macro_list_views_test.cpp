// The action and signal lists of the macro editor, offscreen: their forms (names the views connect by, the
// fixed buttons), the buttons following the row count, Delete, clicks, the selection refresh from the list
// model and where a moved row is reported to land.
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/models/macro_models.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "client/widgets/lists/custom_list_widget.h"

#include "tests/client_macros/client_macros_test_support.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct ActionsListKind {
    using View = MacroActionsListView;
    using Model = MacroActionsModel;
    static constexpr const char* list = "actionList";
    static constexpr const char* add = "addAction";
    static constexpr const char* remove = "deleteAction";
    static constexpr const char* copy = "copyAction";
    static constexpr const char* addTip = "Add action";
    static constexpr const char* removeTip = "Delete selected action";
    static constexpr const char* copyTip = "Copy selected action";
};

struct SignalsListKind {
    using View = MacroSignalsListView;
    using Model = MacroSignalsModel;
    static constexpr const char* list = "signalList";
    static constexpr const char* add = "addSignal";
    static constexpr const char* remove = "deleteSignal";
    static constexpr const char* copy = "copySignal";
    static constexpr const char* addTip = "Add signal";
    static constexpr const char* removeTip = "Delete selected signal";
    static constexpr const char* copyTip = "Copy selected signal";
};

template <typename Kind>
class MacroListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        view = std::make_unique<typename Kind::View>();
        view->resize(400, 300);
        view->addClicked = [this] { calls.push_back("add"); };
        view->deleteClicked = [this] { calls.push_back("delete"); };
        view->copyClicked = [this] { calls.push_back("copy"); };
        view->itemClicked = [this] { calls.push_back("click " + std::to_string(view->currentRow())); };
        view->moved = [this](int from, int to) { moves.emplace_back(from, to); };
    }

    QPushButton* button(const char* name) const { return view->template findChild<QPushButton*>(name); }

    // Rows as the list controllers insert them: an item with a row form as its widget.
    std::vector<QCustomListWidgetItem*> addRows(int count)
    {
        std::vector<QCustomListWidgetItem*> forms;
        for (int i = 0; i < count; ++i) {
            auto* item = new QCustomDragListWidgetItem();
            item->setSizeHint(QSize(300, 40));
            view->listWidget()->addItem(item);
            auto* form = new QCustomListWidgetItem();
            view->listWidget()->setItemWidget(item, form);
            forms.push_back(form);
        }
        return forms;
    }

    void pressDelete()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
    }

    std::unique_ptr<typename Kind::View> view;
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> moves;
};

using ListKinds = ::testing::Types<ActionsListKind, SignalsListKind>;
TYPED_TEST_SUITE(MacroListViewTest, ListKinds);

TYPED_TEST(MacroListViewTest, FormHoldsTheNamedWidgetsWithFixedButtonsAndTips)
{
    auto* list = this->view->template findChild<QCustomDragListWidget*>(TypeParam::list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, this->view->listWidget());
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_TRUE(list->dragDropOverwriteMode());
    EXPECT_TRUE(list->alternatingRowColors());
    EXPECT_TRUE(list->hasMouseTracking());
    const std::vector<std::pair<const char*, const char*>> buttons = {{TypeParam::add, TypeParam::addTip},
                                                                      {TypeParam::remove, TypeParam::removeTip},
                                                                      {TypeParam::copy, TypeParam::copyTip}};
    for (int width : {120, 900}) {
        this->view->resize(width, 300);
        this->view->show();
        QCoreApplication::processEvents();
        for (const auto& [name, tip] : buttons) {
            SCOPED_TRACE(name);
            QPushButton* b = this->button(name);
            ASSERT_NE(b, nullptr);
            EXPECT_STREQ(b->metaObject()->className(), "QCustomPushButton");
            EXPECT_EQ(b->size(), QSize(25, 25));
            EXPECT_EQ(b->toolTip().toStdString(), tip);
            EXPECT_TRUE(b->text().isEmpty());
            EXPECT_FALSE(b->icon().isNull());
        }
    }
}

TYPED_TEST(MacroListViewTest, DeleteAndCopyFollowTheRowCount)
{
    typename TypeParam::Model model;
    model.addView(this->view.get());
    model.notifyViews();
    EXPECT_FALSE(this->button(TypeParam::remove)->isEnabled());
    EXPECT_FALSE(this->button(TypeParam::copy)->isEnabled());
    EXPECT_TRUE(this->button(TypeParam::add)->isEnabled());
    this->pressDelete();
    EXPECT_TRUE(this->calls.empty());

    // The controller adds the first row from inside the add callback.
    this->view->addClicked = [this] { this->addRows(1); };
    QTest::mouseClick(this->button(TypeParam::add), Qt::LeftButton);
    EXPECT_TRUE(this->button(TypeParam::remove)->isEnabled());
    EXPECT_TRUE(this->button(TypeParam::copy)->isEnabled());

    this->pressDelete();
    QTest::mouseClick(this->button(TypeParam::copy), Qt::LeftButton);
    EXPECT_EQ(this->calls, (std::vector<std::string>{"delete", "copy"}));

    // The controller removes the last row from inside the delete callback.
    this->view->deleteClicked = [this] { delete this->view->listWidget()->takeItem(0); };
    QTest::mouseClick(this->button(TypeParam::remove), Qt::LeftButton);
    EXPECT_FALSE(this->button(TypeParam::remove)->isEnabled());
    EXPECT_FALSE(this->button(TypeParam::copy)->isEnabled());
    model.removeView(this->view.get());
}

TYPED_TEST(MacroListViewTest, OtherKeysAreNotReported)
{
    this->addRows(2);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(this->view.get(), &press);
    EXPECT_TRUE(this->calls.empty());
}

TYPED_TEST(MacroListViewTest, ClickingARowReportsOnceWithItsPosition)
{
    this->addRows(3);
    EXPECT_EQ(this->view->currentRow(), -1);
    this->view->show();
    QCoreApplication::processEvents();
    auto* list = this->view->listWidget();
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(this->calls, (std::vector<std::string>{"click 1"}));
}

TYPED_TEST(MacroListViewTest, RefreshMarksOnlyTheSelectedRow)
{
    auto forms = this->addRows(3);
    typename TypeParam::Model model;
    model.items.resize(3);
    model.addView(this->view.get());
    model.selectedIndex = 1;
    model.notifyViews();
    EXPECT_EQ((std::vector<bool>{forms[0]->selected(), forms[1]->selected(), forms[2]->selected()}),
              (std::vector<bool>{false, true, false}));
    model.selectedIndex = -1;
    model.notifyViews();
    EXPECT_EQ((std::vector<bool>{forms[0]->selected(), forms[1]->selected(), forms[2]->selected()}),
              (std::vector<bool>{false, false, false}));
    model.removeView(this->view.get());
}

TYPED_TEST(MacroListViewTest, MovesAreReportedAsTheRowsPlaceAfterTheMove)
{
    struct Move {
        int source, destination;  // as the list model's moveRows takes them
        std::pair<int, int> reported;
    };
    for (const Move& move : {Move{0, 3, {0, 2}}, Move{2, 0, {2, 0}}, Move{0, 2, {0, 1}}, Move{1, 0, {1, 0}}}) {
        SCOPED_TRACE(move.source * 10 + move.destination);
        this->view->listWidget()->clear();
        this->moves.clear();
        auto forms = this->addRows(3);
        QAbstractItemModel* rows = this->view->listWidget()->model();
        ASSERT_TRUE(rows->moveRows(QModelIndex(), move.source, 1, QModelIndex(), move.destination));
        EXPECT_EQ(this->moves, (std::vector<std::pair<int, int>>{move.reported}));
        EXPECT_EQ(this->view->listWidget()->itemWidget(this->view->listWidget()->item(move.reported.second)),
                  forms[size_t(move.source)]);
    }
}

TYPED_TEST(MacroListViewTest, LanguageChangeSetsTheTipsAgain)
{
    for (const char* name : {TypeParam::add, TypeParam::remove, TypeParam::copy}) {
        this->button(name)->setToolTip("stale");
    }
    this->button(TypeParam::copy)->setText("x");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this->view.get(), &change);
    EXPECT_EQ(this->button(TypeParam::add)->toolTip().toStdString(), TypeParam::addTip);
    EXPECT_EQ(this->button(TypeParam::remove)->toolTip().toStdString(), TypeParam::removeTip);
    EXPECT_EQ(this->button(TypeParam::copy)->toolTip().toStdString(), TypeParam::copyTip);
    EXPECT_TRUE(this->button(TypeParam::copy)->text().isEmpty());
}

}  // namespace
