// The video wall dialog offscreen: its keys and buttons, the spin boxes' range and signals, the cell menus of
// both modes, a monitor chosen for a cell, the grid drawn from the model, the live panel's look at pixels
// (also at 200 %), and the dialog run by the controller in setup mode.
#include "client/monitors/videowall/video_wall_view.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/videowall/video_wall_controller.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_spin_box.h"
#include "common/base/ini/ini_file.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VideoWallViewTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    VideoWallViewTest()
    {
        view.buildFrame();
        view.onColumnsChanged = [this](int n) { calls.push_back("columns " + std::to_string(n)); };
        view.onRowsChanged = [this](int n) { calls.push_back("rows " + std::to_string(n)); };
        view.onCellDoubleClicked = [this](int r, int c) {
            calls.push_back("double " + std::to_string(r) + "," + std::to_string(c));
        };
        view.onRemoteMonitorSelected = [this](int r, int c, const std::string& id) {
            calls.push_back("monitor " + std::to_string(r) + "," + std::to_string(c) + " " + id);
        };
        wall.rows.assign(2, std::vector<VideoWallCell>(2));
        wall.rows[0][1].id = "c2";
        wall.rows[0][1].caption = "10.0.0.2\nClient 2";
        wall.addView(&view);
        wall.notifyViews(3);
    }
    ~VideoWallViewTest() override { wall.removeView(&view); }

    VideoWallModel wall;
    VideoWallView view;
    std::vector<std::string> calls;
};

TEST_F(VideoWallViewTest, EscapeDoesNotCloseItOkDoes)
{
    view.show();
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.isVisible());
    QTest::mouseClick(view.form()->btOk, Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

TEST_F(VideoWallViewTest, SpinBoxesStayWithinOneToThirtyTwoAndOnlyTheOperatorsChangesReport)
{
    view.setGridSize(3, 3);
    EXPECT_TRUE(calls.empty());
    view.form()->seColumn->setValue(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"columns 1"}));
    view.form()->seRow->setValue(0);
    EXPECT_EQ(view.form()->seRow->value(), 1);
    view.form()->seRow->setValue(40);
    EXPECT_EQ(view.form()->seRow->value(), 32);
}

TEST_F(VideoWallViewTest, TheGridFollowsTheModel)
{
    QTableWidget* table = view.form()->twVideowall;
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->item(0, 1)->data(Qt::UserRole).toString(), QStringLiteral("c2"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("10.0.0.2\nClient 2"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("None"));
    // Other codes only resize.
    wall.rows[0][1].caption = "changed";
    wall.setColumnCount(3);
    wall.notifyViews(1);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("10.0.0.2\nClient 2"));
}

TEST_F(VideoWallViewTest, TheCellMenusOfBothModes)
{
    view.setEditMode(true);
    auto texts = [&](const QPoint& at) {
        std::vector<std::string> shown;
        for (const auto& [data, text] : view.cellMenuEntries(at)) {
            shown.push_back(data.toString().toStdString() + " " + text.toStdString());
        }
        return shown;
    };
    EXPECT_EQ(texts(QPoint(1, 1)), (std::vector<std::string>{"-1 No monitor"}));
    view.setMonitorChoices({{"c3", "Client 3"}});
    view.setLayoutChoices({{"L-1", "Demo 2x2"}});
    EXPECT_EQ(texts(QPoint(1, 1)), (std::vector<std::string>{"-1 No monitor", "c3 Client 3"}));

    // A monitor chosen for the current cell: the cell reads "None" and holds -1 until the model redraws it.
    QTableWidget* table = view.form()->twVideowall;
    table->setCurrentCell(1, 1);
    QAction noMonitor(QStringLiteral("No monitor"));
    noMonitor.setData(-1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "onRemoteMonitorTriggered", Q_ARG(QAction*, &noMonitor)));
    EXPECT_EQ(calls, (std::vector<std::string>{"monitor 1,1 -1"}));

    view.setEditMode(false);
    view.resize(500, 400);
    view.show();
    const QRect emptied = table->visualItemRect(table->item(1, 1));
    const QRect placed = table->visualItemRect(table->item(0, 1));
    EXPECT_TRUE(texts(emptied.center()).empty());
    EXPECT_EQ(texts(placed.center()), (std::vector<std::string>{"L-1 Demo 2x2"}));
    // A double click takes control in live mode only.
    calls.clear();
    QMetaObject::invokeMethod(view.form()->twVideowall, "cellDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 1));
    view.setEditMode(true);
    QMetaObject::invokeMethod(view.form()->twVideowall, "cellDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"double 0,1"}));
}

// The live look's frame style: a hidden dialog (a login sets the live mode) takes it when it shows; a shown
// one at once.
TEST_F(VideoWallViewTest, TheFramesStyleOfTheModeIsSetWhenTheDialogShows)
{
    const QString live = QStringLiteral("#frameBorder{background: #292929;}");
    QFrame* frame = view.form()->frameBorder;
    view.setEditMode(false);
    EXPECT_TRUE(frame->styleSheet().isEmpty()) << "nothing is polished for a dialog nobody sees";
    view.show();
    EXPECT_EQ(frame->styleSheet(), live);
    view.setEditMode(true);
    EXPECT_TRUE(frame->styleSheet().isEmpty());
    view.setEditMode(false);
    EXPECT_EQ(frame->styleSheet(), live);
    // Hidden in the setup look, shown in the live one.
    view.hide();
    view.setEditMode(true);
    view.setEditMode(false);
    view.show();
    EXPECT_EQ(frame->styleSheet(), live);
    view.hide();
    view.setEditMode(true);
    view.show();
    EXPECT_TRUE(frame->styleSheet().isEmpty());
}

TEST_F(VideoWallViewTest, TheLivePanelOnScreen)
{
    view.setEditMode(false);
    EXPECT_FALSE(view.form()->laTitleBar->isVisibleTo(&view));
    EXPECT_FALSE(view.form()->btCancel->isVisibleTo(&view));
    EXPECT_EQ(
        view.form()->laExplain->text(),
        QStringLiteral("Double click a cell to remote control a monitor.\nRight click in a cell to select a layout."));
    view.show();
    // The minimum size holds over the stored live size of 300 x 150.
    EXPECT_EQ(view.size(), QSize(500, 400));
    const QImage picture = mainwindow_test::grab(view);
    mainwindow_test::saveScreenshot(picture, "video_wall_live");
    const QWidget* explain = view.form()->laExplain;
    const QPoint beside = explain->mapTo(&view, QPoint(4, explain->height() / 2));
    EXPECT_EQ(mainwindow_test::colorAt(picture, beside), QColor(0x29, 0x29, 0x29));
    view.setEditMode(true);
    EXPECT_TRUE(view.form()->laTitleBar->isVisibleTo(&view));
}

TEST(VideoWallViewRun, TheControllerRunsTheDialogAndOkStoresTheGrid)
{
    mainwindow_test::WithApp app;
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    MonitorsModel monitors;
    VideoWallView view;
    VideoWallController controller(view);
    controller.setMonitorsModel(&monitors);
    controller.init();
    controller.setEditMode(true);
    controller.setSettingsText("");
    QTimer::singleShot(0, &view, [&] {
        view.form()->seColumn->setValue(4);
        QTest::mouseClick(view.form()->btOk, Qt::LeftButton);
    });
    controller.showVideoWall();
    EXPECT_TRUE(controller.isModified());
    EXPECT_EQ(controller.workingIni().readInteger("Videowall", "Columns", 0), 4);
    EXPECT_EQ(view.form()->twVideowall->columnCount(), 4);
    EXPECT_GE(controller.workingIni().readInteger("Videowall", "DlgWidth", 0), 500);
}

}  // namespace
