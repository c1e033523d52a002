// The tab widget whose tabs wrap into rows: every tab whole at any width, one tab chosen across the rows,
// a click on a tab of a lower row showing its page, and the rows made again when tabs come and go.
#include "client/widgets/controls/wrapping_tab_widget.h"

#include "tests/widgets/whole_tabs.h"
#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A role's tabs, as the user management page has them.
const std::vector<const char*> kWrappingTitles{"Details",       "Users",        "Servers",       "Device groups",
                                               "Multi Layouts", "Layouts",      "Fixed Layouts", "Functions",
                                               "Monitors",      "Viewer Macros"};

class WrappingTabs : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        tabs = std::make_unique<WrappingTabWidget>();
        for (const char* title : kWrappingTitles) {
            tabs->addTab(new QLabel(QString::fromUtf8(title)), QString::fromUtf8(title));
        }
    }
    void showAt(int width)
    {
        tabs->resize(width, 300);
        tabs->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    }
    // The rows showing a chosen tab (a row's hidden position 0 is "none here").
    int rowsChoosing() const
    {
        int choosing = 0;
        for (const QTabBar* row : tabs->rows()) {
            choosing += row->currentIndex() > 0 ? 1 : 0;
        }
        return choosing;
    }
    int rowsBottom() const
    {
        int bottom = 0;
        for (const QTabBar* row : tabs->rows()) {
            bottom = std::max(bottom, row->geometry().bottom());
        }
        return bottom;
    }

    std::unique_ptr<WrappingTabWidget> tabs;
};

struct WrappingWidthCase {
    int width;
    size_t fewestRows;
    size_t mostRows;
};

class WrappingTabsWidth : public WrappingTabs, public ::testing::WithParamInterface<WrappingWidthCase> {};

// Wide, one row; narrow (the page at scale 2), several; narrower still, more. Every tab stays whole and its
// page lies below the rows; a layout never makes the widget narrower than its widest tab.
TEST_P(WrappingTabsWidth, EveryTabIsWholeAndThePagesLieBelowTheRows)
{
    showAt(GetParam().width);
    EXPECT_EQ(widgets_test::cutTabs(*tabs), std::vector<std::string>{}) << "width " << GetParam().width;
    EXPECT_GE(tabs->rows().size(), GetParam().fewestRows);
    EXPECT_LE(tabs->rows().size(), GetParam().mostRows);
    size_t placed = 0;
    for (int index = 0; index < tabs->count(); ++index) {
        const auto [row, position] = tabs->placeOf(index);
        ASSERT_NE(row, nullptr) << index;
        EXPECT_EQ(row->tabText(position), tabs->tabText(index));
        ++placed;
    }
    EXPECT_EQ(placed, kWrappingTitles.size());
    EXPECT_GT(tabs->currentWidget()->mapTo(tabs.get(), QPoint(0, 0)).y(), rowsBottom());
    EXPECT_EQ(rowsChoosing(), 1);
    for (const QTabBar* row : tabs->rows()) {
        for (int position = 1; position < row->count(); ++position) {
            EXPECT_GE(tabs->minimumSizeHint().width(), row->tabRect(position).width());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, WrappingTabsWidth,
                         ::testing::Values(WrappingWidthCase{1600, 1, 1}, WrappingWidthCase{420, 2, 4},
                                           WrappingWidthCase{220, 4, kWrappingTitles.size()}));

// A click on a tab of the last row shows its page; that row alone shows a chosen tab, and choosing from the
// widget (as the keys or the program do) moves the choice back to the first row.
TEST_F(WrappingTabs, AClickOnALowerRowsTabShowsItsPageAndOneTabIsChosen)
{
    showAt(420);
    ASSERT_GE(tabs->rows().size(), 2u);
    const auto [row, position] = tabs->placeOf(tabs->count() - 1);
    ASSERT_EQ(row, tabs->rows().back());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->tabRect(position).center());
    EXPECT_EQ(tabs->currentIndex(), tabs->count() - 1);
    EXPECT_EQ(row->currentIndex(), position);
    EXPECT_EQ(tabs->rows().front()->currentIndex(), 0) << "the first row shows no chosen tab";
    EXPECT_EQ(rowsChoosing(), 1);
    EXPECT_TRUE(tabs->currentWidget()->isVisible());

    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->rows().front()->currentIndex(), tabs->placeOf(1).second);
    EXPECT_EQ(row->currentIndex(), 0);
    EXPECT_EQ(rowsChoosing(), 1);
}

// A tab inserted or removed while shown is placed at once, in order; a wider widget takes the rows up again.
TEST_F(WrappingTabs, InsertedAndRemovedTabsArePlacedAgainAndAWiderWidgetNeedsFewerRows)
{
    showAt(420);
    const size_t narrowRows = tabs->rows().size();
    tabs->insertTab(2, new QLabel("Thermal"), "Thermal");
    ASSERT_NE(tabs->placeOf(2).first, nullptr);
    EXPECT_EQ(tabs->placeOf(2).first->tabText(tabs->placeOf(2).second), "Thermal");
    EXPECT_EQ(tabs->placeOf(3).first->tabText(tabs->placeOf(3).second), "Servers");
    EXPECT_EQ(widgets_test::cutTabs(*tabs), std::vector<std::string>{});
    tabs->removeTab(2);
    EXPECT_EQ(tabs->placeOf(2).first->tabText(tabs->placeOf(2).second), "Servers");
    EXPECT_EQ(tabs->placeOf(tabs->count()).first, nullptr);

    tabs->resize(1600, 300);
    EXPECT_LT(tabs->rows().size(), narrowRows);
    EXPECT_EQ(tabs->rows().size(), 1u);
    EXPECT_EQ(widgets_test::cutTabs(*tabs), std::vector<std::string>{});
}

}  // namespace
