// The dome tour editor offscreen: six tours numbered by position, points added with their defaults and up to
// preset 255, cells refused outside 1 to 255 (red, the message, OK disabled while any refused value shows),
// deletion, and its picture.
#include "client/viewer/controls/dome_tour_editor.h"

#include "ui_dome_tour_editor.h"

#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidgetItem>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace layouts_test;

namespace {

std::vector<std::vector<int>> tourEditorSteps(const DomeTour& tour)
{
    std::vector<std::vector<int>> steps;
    for (const DomeTourStep& step : tour.steps) {
        steps.push_back({step.preset, step.speed, step.dwell});
    }
    return steps;
}

class DomeTourEditorTest : public ::testing::Test, public WithApp {
protected:
    Ui_foEditDomeTour& ui() { return *editor.form(); }
    QTableWidget& table() { return *ui().pgDomeTour; }
    QString cell(int row, int column) { return table().item(row, column) ? table().item(row, column)->text() : "?"; }
    // An edit as the operator makes it: the cell's text changes.
    void type(int row, int column, const QString& text) { table().item(row, column)->setText(text); }
    std::vector<QString> row(int r) { return {cell(r, 0), cell(r, 1), cell(r, 2)}; }

    TfoEditDomeTour editor;
};

TEST_F(DomeTourEditorTest, NewDialogShowsTourOneAndAnEmptyTableOfThreeColumns)
{
    EXPECT_EQ(editor.objectName(), QStringLiteral("foEditDomeTour"));
    EXPECT_EQ(editor.size(), QSize(550, 550));
    EXPECT_TRUE(ui().rbTour1->isChecked());
    EXPECT_EQ(table().rowCount(), 0);
    ASSERT_EQ(table().columnCount(), 3);
    EXPECT_EQ(table().horizontalHeaderItem(0)->text(), QStringLiteral("Preset"));
    EXPECT_EQ(table().horizontalHeaderItem(1)->text(), QStringLiteral("Speed (1 ... 255)"));
    EXPECT_EQ(table().horizontalHeaderItem(2)->text(), QStringLiteral("Dwell (1 ... 255s)"));
    EXPECT_FALSE(table().verticalHeader()->isVisible());
    EXPECT_EQ(table().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (QRadioButton* button : {ui().rbTour1, ui().rbTour2, ui().rbTour3, ui().rbTour4, ui().rbTour5, ui().rbTour6}) {
        EXPECT_EQ(button->property("Tag").toString(), QStringLiteral("1")) << button->objectName().toStdString();
    }
    EXPECT_EQ(ui().btAdd->toolTip(), QStringLiteral("Add a tour point"));
    EXPECT_EQ(ui().btDelete->toolTip(), QStringLiteral("Delete selected tour point"));
    EXPECT_EQ(ui().laTitleBar->text(), QStringLiteral("Edit Dome Tour"));
}

TEST_F(DomeTourEditorTest, SixToursNumberedByPosition)
{
    std::vector<DomeTour> stored(2);
    stored[0].number = 2;
    stored[0].steps = {{4, 10, 5}};
    stored[1].number = 5;
    stored[1].steps = {{7, 50, 10}, {8, 60, 11}};
    editor.reset();
    editor.selectTour(2);
    editor.setTours(stored);
    ASSERT_EQ(editor.tours().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(editor.tours()[static_cast<size_t>(i)].number, i + 1);
    }
    EXPECT_TRUE(editor.tours()[2].steps.empty());
    EXPECT_TRUE(ui().rbTour2->isChecked());
    // The stored tour numbered 5 is the second one: tour 2 shows its points.
    ASSERT_EQ(table().rowCount(), 2);
    EXPECT_EQ(row(1), (std::vector<QString>{"8", "60", "11"}));
    EXPECT_TRUE(ui().btDelete->isEnabled());

    ui().rbTour1->click();
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(row(0), (std::vector<QString>{"4", "10", "5"}));
}

TEST_F(DomeTourEditorTest, SelectTourOutsideTwoToSixChecksTourOne)
{
    for (const auto& [asked, checked] : std::vector<std::pair<int, QRadioButton*>>{
             {4, ui().rbTour4}, {6, ui().rbTour6}, {1, ui().rbTour1}, {0, ui().rbTour1}, {7, ui().rbTour1}}) {
        editor.selectTour(3);
        editor.selectTour(asked);
        EXPECT_TRUE(checked->isChecked()) << asked;
    }
}

TEST_F(DomeTourEditorTest, AddGivesTheDefaultsThenTheLastPresetPlusOne)
{
    editor.reset();
    editor.setTours({});
    ui().btAdd->click();
    EXPECT_EQ(row(0), (std::vector<QString>{"1", "127", "3"}));
    type(0, 0, "7");
    type(0, 1, "50");
    type(0, 2, "10");
    ui().btAdd->click();
    EXPECT_EQ(row(1), (std::vector<QString>{"8", "50", "10"}));
    EXPECT_EQ(tourEditorSteps(editor.tours()[0]), (std::vector<std::vector<int>>{{7, 50, 10}, {8, 50, 10}}));
    EXPECT_TRUE(editor.tours()[0].changed);
    EXPECT_FALSE(editor.tours()[1].changed);
    EXPECT_TRUE(ui().btDelete->isEnabled());
}

TEST_F(DomeTourEditorTest, NoPointIsAddedAfterPreset255)
{
    std::vector<DomeTour> stored(1);
    stored[0].steps = {{254, 20, 4}};
    editor.reset();
    editor.setTours(stored);
    ui().btAdd->click();
    EXPECT_EQ(row(1), (std::vector<QString>{"255", "20", "4"}));
    ui().btAdd->click();
    EXPECT_EQ(table().rowCount(), 2) << "a dome knows no preset 256";
    EXPECT_EQ(editor.tours()[0].steps.size(), 2u);
    EXPECT_FALSE(editor.hasRefusedCell());
}

TEST_F(DomeTourEditorTest, ValuesOutsideOneTo255AreRefusedAndKeepOkDisabled)
{
    std::vector<DomeTour> stored(1);
    stored[0].steps = {{3, 10, 5}, {4, 20, 6}};
    editor.reset();
    editor.setTours(stored);
    ASSERT_TRUE(ui().btOk->isEnabled());
    for (const QString& refused : {QStringLiteral("0"), QStringLiteral("256"), QStringLiteral("abc"), QString()}) {
        type(0, 1, refused);
        EXPECT_EQ(table().item(0, 1)->foreground().color(), QColor(Qt::red)) << refused.toStdString();
        EXPECT_EQ(ui().laMessage->text(), QStringLiteral("Values should be between 1 and 255."));
        EXPECT_FALSE(ui().btOk->isEnabled());
        EXPECT_EQ(editor.tours()[0].steps[0].speed, 10) << "the tour keeps the last valid value";
    }
    // A valid value in another cell does not make the refused one acceptable.
    type(1, 2, "9");
    EXPECT_EQ(table().item(1, 2)->foreground().color(), QColor(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(editor.tours()[0].steps[1].dwell, 9);
    EXPECT_FALSE(ui().btOk->isEnabled());
    EXPECT_EQ(ui().laMessage->text(), QStringLiteral("Values should be between 1 and 255."));
    type(0, 1, "255");
    EXPECT_TRUE(ui().btOk->isEnabled());
    EXPECT_TRUE(ui().laMessage->text().isEmpty());
    EXPECT_EQ(editor.tours()[0].steps[0].speed, 255);
    type(0, 0, "1");
    EXPECT_EQ(editor.tours()[0].steps[0].preset, 1);
}

TEST_F(DomeTourEditorTest, DeletingTheLastRowSelectsTheOneBeforeAndTheOnlyRowDisablesDelete)
{
    std::vector<DomeTour> stored(1);
    stored[0].steps = {{1, 10, 5}, {2, 20, 6}, {3, 30, 7}};
    editor.reset();
    editor.setTours(stored);
    table().setCurrentCell(2, 0);
    ui().btDelete->click();
    EXPECT_EQ(table().rowCount(), 2);
    EXPECT_EQ(table().currentRow(), 1);
    EXPECT_EQ(tourEditorSteps(editor.tours()[0]), (std::vector<std::vector<int>>{{1, 10, 5}, {2, 20, 6}}));
    EXPECT_TRUE(editor.tours()[0].changed);
    table().setCurrentCell(0, 0);
    ui().btDelete->click();
    EXPECT_EQ(row(0), (std::vector<QString>{"2", "20", "6"}));
    EXPECT_EQ(table().currentRow(), 0);
    ui().btDelete->click();
    EXPECT_EQ(table().rowCount(), 0);
    EXPECT_FALSE(ui().btDelete->isEnabled());
    EXPECT_TRUE(editor.tours()[0].steps.empty());
}

TEST_F(DomeTourEditorTest, DeletingARefusedRowEnablesOkAgain)
{
    std::vector<DomeTour> stored(1);
    stored[0].steps = {{1, 10, 5}, {2, 20, 6}};
    editor.reset();
    editor.setTours(stored);
    type(1, 0, "300");
    ASSERT_FALSE(ui().btOk->isEnabled());
    table().setCurrentCell(1, 0);
    ui().btDelete->click();
    EXPECT_TRUE(ui().btOk->isEnabled());
    EXPECT_TRUE(ui().laMessage->text().isEmpty());
}

TEST_F(DomeTourEditorTest, RefusedCellIsDrawnRed)
{
    editor.setStyleSheet(panels_test::styleSheetText());
    std::vector<DomeTour> stored(1);
    stored[0].steps = {{1, 10, 5}, {2, 20, 6}};
    editor.reset();
    editor.setTours(stored);
    type(0, 0, "888");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRect cellRect = table().visualItemRect(table().item(0, 0));
    const QPoint origin = table().viewport()->mapTo(&editor, cellRect.topLeft());
    const auto redTextIn = [&](const QImage& picture, QPoint at, QSize size) {
        for (int y = at.y(); y < at.y() + size.height(); ++y) {
            for (int x = at.x(); x < at.x() + size.width(); ++x) {
                const QColor c = pixelAt(picture, x, y);
                if (c.red() > 0xc0 && c.green() < 0x50 && c.blue() < 0x50) {
                    return true;
                }
            }
        }
        return false;
    };
    QImage picture;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            picture = editor.grab().toImage();
            return redTextIn(picture, origin, cellRect.size());
        },
        20000));
    saveScreenshot(picture, "dome_tour_editor_refused_cell");
    const QPoint next = table().viewport()->mapTo(&editor, table().visualItemRect(table().item(1, 0)).topLeft());
    EXPECT_FALSE(redTextIn(picture, next, cellRect.size())) << "an accepted cell keeps its colour";
    editor.hide();
}

}  // namespace
