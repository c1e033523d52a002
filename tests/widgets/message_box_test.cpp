/*
 * Drives the custom message box with posted clicks and drags and checks its titles, captions,
 * results, geometry and painted colours. Static calls such as question() block until a button is
 * clicked, so those tests queue the click first through the fixture's helper. The remaining tests
 * build the box on the stack; where they need geometry or pixels they show it without blocking and
 * let events run before measuring.
 */
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

class MessageBoxTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // Clicks a standard button of the modal box as soon as the box runs.
    static void clickWhenShown(QMessageBox::StandardButton which)
    {
        // A modal call blocks the test, so the click has to be queued beforehand: a zero timer
        // fires only when an event loop runs, here the loop of the box itself.
        QTimer::singleShot(0, [which] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The active modal widget is the outer dialog; the buttons belong to the QMessageBox
            // embedded in it, found by object name.
            auto* inner = box->findChild<QMessageBox*>(QStringLiteral("CustomMessageBox"));
            ASSERT_NE(inner, nullptr);
            QAbstractButton* button = inner->button(which);
            ASSERT_NE(button, nullptr);
            // A button counts as clicked only when press and release both land on it, so both use
            // the same point just inside its corner.
            widgets_test::press(button, QPoint(3, 3));
            widgets_test::release(button, QPoint(3, 3));
        });
    }
};

}  // namespace

TEST_F(MessageBoxTest, EmptyTitleBecomesTheIconsName)
{
    // NoIcon has no name to fall back on, so its title stays empty.
    const std::pair<QMessageBox::Icon, QString> cases[] = {
        {QMessageBox::Information, QStringLiteral("Information")},
        {QMessageBox::Warning, QStringLiteral("Warning")},
        {QMessageBox::Critical, QStringLiteral("Critical")},
        {QMessageBox::Question, QStringLiteral("Question")},
        {QMessageBox::NoIcon, QString()},
    };
    for (const auto& [icon, title] : cases) {
        QCustomMessageBox box(icon, QString(), QStringLiteral("text"), QMessageBox::Ok);
        EXPECT_EQ(box.windowTitle(), title);
        EXPECT_EQ(box.titleBar()->text(), title);
        EXPECT_EQ(box.titleBar()->accessibleName(), title);
    }
    // A title passed in wins over the icon's name: a Warning box titled "Disk" shows "Disk".
    QCustomMessageBox named(QMessageBox::Warning, QStringLiteral("Disk"), QStringLiteral("text"), QMessageBox::Ok);
    EXPECT_EQ(named.titleBar()->text(), QStringLiteral("Disk"));
}

TEST_F(MessageBoxTest, QuestionReturnsTheClickedStandardButton)
{
    // Each queued click answers exactly the next box, so it must come directly before the call it
    // is meant for.
    clickWhenShown(QMessageBox::Yes);
    EXPECT_EQ(QCustomMessageBox::question(QStringLiteral("Delete"), QStringLiteral("Delete the layout?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
              int(QMessageBox::Yes));
    // This call names no buttons, so the click finds its target only if the default set contains
    // No.
    clickWhenShown(QMessageBox::No);
    EXPECT_EQ(QCustomMessageBox::question(QStringLiteral("Delete"), QStringLiteral("Delete the layout?")),
              int(QMessageBox::No));
    // The result of warning() is not compared; that the call returns at all shows that Ok closed
    // the box.
    clickWhenShown(QMessageBox::Ok);
    QCustomMessageBox::warning(QStringLiteral(""), QStringLiteral("No disk space"));
}

TEST_F(MessageBoxTest, FramelessBoxWithObjectNamesCaptionsAndMinimumSize)
{
    QCustomMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Save?"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.objectName(), QStringLiteral("QCustomMessageBox"));
    EXPECT_EQ(box.messageBox()->objectName(), QStringLiteral("CustomMessageBox"));
    EXPECT_EQ(box.titleBar()->objectName(), QStringLiteral("laTitleBar"));
    // A QMessageBox is normally a window of its own; here it has to be a plain child inside the
    // frameless dialog.
    EXPECT_FALSE(box.messageBox()->isWindow());
    // Captions are compared as exact text, so "Ok" differs from the "OK" Qt commonly uses, and a
    // mnemonic ampersand would fail too.
    EXPECT_EQ(box.messageBox()->button(QMessageBox::Ok)->text(), QStringLiteral("Ok"));
    EXPECT_EQ(box.messageBox()->button(QMessageBox::Yes)->text(), QStringLiteral("Yes"));
    EXPECT_EQ(box.messageBox()->button(QMessageBox::No)->text(), QStringLiteral("No"));
    EXPECT_EQ(box.messageBox()->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
    EXPECT_NE(box.findChild<DragEventFilter*>(QStringLiteral("DragEventFilter")), nullptr);
    // Sizes mean something only after the layout has run, hence adjusting, showing and processing
    // events before the checks.
    box.adjustSize();
    box.show();
    QApplication::processEvents();
    EXPECT_GE(box.width(), 400);
    EXPECT_GE(box.messageBox()->width(), 400);
    EXPECT_GE(box.titleBar()->height(), 30);
    EXPECT_EQ(box.titleBar()->geometry().top(), 0);

    // A default-constructed box has neither title nor buttons.
    QCustomMessageBox empty;
    EXPECT_TRUE(empty.windowTitle().isEmpty());
    EXPECT_TRUE(empty.messageBox()->buttons().isEmpty());
}

TEST_F(MessageBoxTest, DraggingTheTitleMovesTheWindowByTheMouseDistanceWhereverThePressWas)
{
    // Near the top left corner, inside the bar, and the last pixel of a 400 by 30 title bar, the
    // smallest size the box may have.
    for (const QPoint start : {QPoint(5, 5), QPoint(200, 20), QPoint(399, 29)}) {
        QCustomMessageBox box(QMessageBox::Information, QString(), QStringLiteral("text"), QMessageBox::Ok);
        box.show();
        box.move(100, 100);
        QApplication::processEvents();
        QLabel* title = box.titleBar();
        widgets_test::press(title, start, Qt::LeftButton);
        // The window must follow the distance moved, not jump to the pointer: from x 200 a move of
        // 30 takes it from 100 to 130, whereas putting its corner under the pointer would give
        // about 330.
        widgets_test::move(title, start + QPoint(30, 0), Qt::LeftButton);
        widgets_test::release(title, start + QPoint(30, 0), Qt::LeftButton);
        EXPECT_EQ(box.pos(), QPoint(130, 100)) << start.x();
    }
}

TEST_F(MessageBoxTest, OtherChildrenAndADisabledFilterLeaveTheWindowWhereItIs)
{
    QCustomMessageBox box(QMessageBox::Information, QString(), QStringLiteral("text"), QMessageBox::Ok);
    box.show();
    box.move(100, 100);
    // The message area is no drag handle; if it were, this move by (40, 20) would put the window
    // at (140, 120).
    widgets_test::press(box.messageBox(), QPoint(5, 5));
    widgets_test::move(box.messageBox(), QPoint(45, 25), Qt::LeftButton);
    widgets_test::release(box.messageBox(), QPoint(45, 25));
    EXPECT_EQ(box.pos(), QPoint(100, 100));

    // The same gesture on the title bar normally drags the window, so staying at (100, 100) is due
    // to the flag alone.
    box.findChild<DragEventFilter*>()->enabled = false;
    widgets_test::press(box.titleBar(), QPoint(5, 5));
    widgets_test::move(box.titleBar(), QPoint(45, 25), Qt::LeftButton);
    widgets_test::release(box.titleBar(), QPoint(45, 25));
    EXPECT_EQ(box.pos(), QPoint(100, 100));
}

TEST_F(MessageBoxTest, ScreenshotShowsTitleBarAboveTheMessage)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("The export folder is full."),
                          QMessageBox::Yes | QMessageBox::No);
    // The application style sheet's rules for the title bar.
    box.setStyleSheet(QStringLiteral("QLabel#laTitleBar { background-color: #202020; color: #ffffff;"
                                     " border-bottom: 1px solid #c2cd23; qproperty-alignment: AlignCenter; }"));
    box.show();
    QApplication::processEvents();
    const QImage shot = box.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "message_box").empty());
    // Geometry and colours: a dark title band 30 pixels high with its green bottom line, then the message.
    const int titleHeight = box.titleBar()->height();
    EXPECT_GE(titleHeight, 30);
    // Close to the corner and away from the centred text, so the pixel is pure background. Widget
    // and image coordinates agree only at a device pixel ratio of 1.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x20, 0x20, 0x20));
    // The one-pixel border is the last row of the title bar: at a height of 30 that is row 29.
    EXPECT_EQ(shot.pixelColor(2, titleHeight - 1), QColor(0xc2, 0xcd, 0x23));
    EXPECT_NE(shot.pixelColor(2, titleHeight + 5), QColor(0x20, 0x20, 0x20));
    EXPECT_GE(shot.width(), 400);
}
