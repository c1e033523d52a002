/*
 * Checks where dialogs are placed and which signals QCustomDialog sends for keys, clicks and the
 * wheel. The placement arithmetic is tested on its own with literal rectangles; the tests with
 * real widgets then use the same function to compute the position they expect. The signal tests
 * send synthetic events and compare counts, arguments or the order of calls.
 */
#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/screen_centring.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CustomDialogTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, and the fixture is
    // built before the test body runs.
    CustomDialogTest() { widgets_test::app(); }

    static QPoint screenCentre(QSize size)
    {
        // Uses the full screen geometry, without subtracting task bars, so the expectations hold
        // for widgets placed on the primary screen.
        return centeredPosition(QGuiApplication::primaryScreen()->geometry(), size);
    }
};

struct CentringCase {
    QRect screen;
    QSize size;
    QPoint expected;
};

}  // namespace

TEST_F(CustomDialogTest, CentredPositionTruncatesEachHalfAndIsNeverClamped)
{
    // The screen and the widget are halved separately, each rounded down. The last row shows the
    // difference: -1280 + 640 - 250 is -890, while halving the gap of 779 in one go would give
    // -891.
    const CentringCase cases[] = {
        {QRect(0, 0, 1920, 1080), QSize(400, 300), QPoint(760, 390)},
        // Odd sizes on a second monitor: 1920 + 682 - 150, 0 + 383 - 100.
        {QRect(1920, 0, 1365, 767), QSize(301, 201), QPoint(2452, 283)},
        // Larger than the screen: above and left of its corner.
        {QRect(0, 0, 800, 600), QSize(1000, 700), QPoint(-100, -50)},
        {QRect(-1280, 0, 1280, 1024), QSize(501, 301), QPoint(-890, 362)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centeredPosition(c.screen, c.size), c.expected) << c.screen.x() << "," << c.size.width();
    }
}

TEST_F(CustomDialogTest, DialogIsCentredOnEveryShowAlsoAfterTheUserMovedIt)
{
    QCustomDialog dialog;
    dialog.resize(400, 300);
    std::vector<QPoint> positionsWhenShown;
    // Stores the position at the moment of the signal, so a dialog centred only after shown would
    // leave a wrong entry.
    QObject::connect(&dialog, &QCustomDialog::shown, [&](QShowEvent*) { positionsWhenShown.push_back(dialog.pos()); });
    dialog.show();
    EXPECT_EQ(dialog.pos(), screenCentre(QSize(400, 300)));
    // Stands in for a user dragging the dialog away; the next show must centre it again and forget
    // this position.
    dialog.move(7, 9);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.pos(), screenCentre(QSize(400, 300)));
    // shown comes after the move.
    EXPECT_EQ(positionsWhenShown, (std::vector<QPoint>{screenCentre(QSize(400, 300)), screenCentre(QSize(400, 300))}));
}

TEST_F(CustomDialogTest, CenterOnActiveScreenMovesAnyWidgetKeepingItsSize)
{
    QWidget widget;
    widget.resize(301, 201);
    centerOnActiveScreen(&widget);
    EXPECT_EQ(widget.pos(), screenCentre(QSize(301, 201)));
    EXPECT_EQ(widget.size(), QSize(301, 201));
    centerOnActiveScreen(nullptr);  // nothing to move
}

TEST_F(CustomDialogTest, EscapeKeepsItsDialogMeaningAfterTheSignals)
{
    QCustomDialog dialog;
    dialog.show();
    std::vector<std::string> calls;
    QObject::connect(&dialog, &QCustomDialog::keyDown, [&](int k) { calls.push_back("down " + std::to_string(k)); });
    QObject::connect(&dialog, &QCustomDialog::keyUp, [&](int k) { calls.push_back("up " + std::to_string(k)); });
    QObject::connect(&dialog, &QCustomDialog::keyPress, [&](int k) { calls.push_back("press " + std::to_string(k)); });
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // QDialog rejects on the press, so the release below reaches a dialog that is already closed.
    // It still has to report keyUp and then keyPress.
    widgets_test::key(&dialog, true, Qt::Key_Escape);
    widgets_test::key(&dialog, false, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"down " + std::to_string(Qt::Key_Escape),
                                               "up " + std::to_string(Qt::Key_Escape),
                                               "press " + std::to_string(Qt::Key_Escape)}));
}

TEST_F(CustomDialogTest, MouseSignalsPairClicksAndTheWheelIsPassedOn)
{
    QCustomDialog dialog;
    dialog.resize(200, 100);
    QSignalSpy down(&dialog, &QCustomDialog::mouseDown);
    QSignalSpy up(&dialog, &QCustomDialog::mouseUp);
    QSignalSpy clicked(&dialog, &QCustomDialog::clicked);
    QSignalSpy wheel(&dialog, &QCustomDialog::mouseWheel);
    widgets_test::press(&dialog, QPoint(20, 30));
    widgets_test::release(&dialog, QPoint(20, 30));
    // A release without a press of its own: it counts as mouseUp but gives no second click.
    widgets_test::release(&dialog, QPoint(20, 30));
    widgets_test::press(&dialog, QPoint(20, 30));
    // One pixel beside the press is already too far for a click, so of three releases just the
    // first one clicks.
    widgets_test::release(&dialog, QPoint(21, 30));
    EXPECT_EQ(down.count(), 2);
    EXPECT_EQ(up.count(), 3);
    ASSERT_EQ(clicked.count(), 1);
    // Arguments 1 and 2 are the x and y of the click.
    EXPECT_EQ(clicked[0][1].toInt(), 20);
    EXPECT_EQ(clicked[0][2].toInt(), 30);
    widgets_test::wheel(&dialog, QPoint(5, 5), QPoint(0, 120));
    EXPECT_EQ(wheel.count(), 1);
}
