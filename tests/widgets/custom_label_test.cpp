/*
 * Sends synthetic mouse and wheel events to one label and checks the order of its signals and
 * callbacks. The fixture connects the label's signals to a shared list, so a test compares whole
 * sequences and clears the list between steps. Two timers inside the label take part: one turns a
 * long press into a click, the other blocks the mouse after horizontal scrolling. The fixture
 * makes both intervals very long, and tests that need a timeout shorten them and wait for it.
 */
#include "client/widgets/controls/custom_label.h"

#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class CustomLabelTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    CustomLabelTest()
    {
        label_.resize(120, 40);
        // Long enough that the timers never run out while a test sends its events.
        label_.setSingleClickInterval(600000);
        label_.setHorizontalScrollBlockInterval(600000);
        // Makes a handler that takes no arguments. Qt lets a slot take fewer arguments than the
        // signal sends, so the same maker fits all these signals. Just the pointer to the name is
        // kept, which is enough for string literals.
        const auto add = [this](const char* name) { return [this, name] { calls_.push_back(name); }; };
        QObject::connect(&label_, &QCustomLabel::mouseDown, add("mouseDown"));
        QObject::connect(&label_, &QCustomLabel::pressed, add("pressed"));
        QObject::connect(&label_, &QCustomLabel::mouseUp, add("mouseUp"));
        QObject::connect(&label_, &QCustomLabel::released, add("released"));
        QObject::connect(&label_, &QCustomLabel::clicked, add("clicked"));
        QObject::connect(&label_, &QCustomLabel::doubleClicked, add("doubleClicked"));
        QObject::connect(&label_, &QCustomLabel::mouseMove, add("mouseMove"));
        // A callback member and not a signal. It gets its own entry, so the tests can see that it
        // runs after clicked.
        label_.onClick = [this](QCustomLabel*) { calls_.push_back("onClick"); };
    }

    // The label's single-click timer (its first QTimer child).
    QTimer* singleClickTimer() { return label_.findChildren<QTimer*>().value(0); }

    QCustomLabel label_;
    Calls calls_;
};

}  // namespace

TEST_F(CustomLabelTest, PressAndReleaseAtOneSpotClickOnceAndStopTheTimer)
{
    widgets_test::press(&label_, QPoint(5, 5));
    EXPECT_TRUE(singleClickTimer()->isActive());
    widgets_test::release(&label_, QPoint(5, 5));
    // The release has to stop the timer; left running, it would later report a second click for
    // the same press.
    EXPECT_FALSE(singleClickTimer()->isActive());
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseUp", "released", "clicked", "onClick"}));
}

TEST_F(CustomLabelTest, ReleaseAtTheLastMovePositionCounts)
{
    widgets_test::press(&label_, QPoint(5, 5));
    // The move shifts the position that the release is compared with from (5, 5) to (30, 8), so a
    // pointer dragged across the label still clicks.
    widgets_test::move(&label_, QPoint(30, 8), Qt::LeftButton);
    widgets_test::release(&label_, QPoint(30, 8));
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseMove", "mouseUp", "released", "clicked", "onClick"}));

    calls_.clear();
    widgets_test::press(&label_, QPoint(5, 5));
    // No move event came in between, so the release is compared with the press position, and one
    // pixel is enough to lose the click.
    widgets_test::release(&label_, QPoint(6, 5));
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseUp", "released"}));
}

TEST_F(CustomLabelTest, DoubleClickIsMarkedAndItsSecondReleaseDoesNotClick)
{
    // Qt's order for a double click: press, release, double-click, release.
    widgets_test::press(&label_, QPoint(5, 5));
    widgets_test::release(&label_, QPoint(5, 5));
    widgets_test::doubleClick(&label_, QPoint(5, 5));
    // The second press of a double click must not arm the timer, or holding it would add a single
    // click.
    EXPECT_FALSE(singleClickTimer()->isActive());
    widgets_test::release(&label_, QPoint(5, 5));
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseUp", "released", "clicked", "onClick", "doubleClicked",
                             "mouseUp", "released"}));
    // Qt's double-click handling passes the event on as a press, which uses up the mark: the next ordinary
    // click counts.
    calls_.clear();
    widgets_test::press(&label_, QPoint(5, 5));
    widgets_test::release(&label_, QPoint(5, 5));
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseUp", "released", "clicked", "onClick"}));
}

TEST_F(CustomLabelTest, PressHeldBeyondTheDoubleClickIntervalClicksFromTheTimerAndAgainOnRelease)
{
    // One millisecond lets the timer run out while the button is still held.
    label_.setSingleClickInterval(1);
    widgets_test::press(&label_, QPoint(5, 5));
    // Connecting after the press is early enough, as the timer cannot fire before wait() runs the
    // event loop.
    QSignalSpy timeout(singleClickTimer(), &QTimer::timeout);
    ASSERT_TRUE(timeout.wait(5000));
    widgets_test::release(&label_, QPoint(5, 5));
    // One long press gives two clicks here, one from the timeout and one from the release, each
    // followed by onClick. Receivers have to cope with both.
    EXPECT_EQ(calls_,
              (Calls{"mouseDown", "pressed", "clicked", "onClick", "mouseUp", "released", "clicked", "onClick"}));
}

TEST_F(CustomLabelTest, HorizontalWheelReportsTwentyPixelStepsAndBlocksTheMouseUntilItsTimerRunsOut)
{
    std::vector<std::pair<QPoint, QPoint>> steps;
    QObject::connect(&label_, &QCustomLabel::mouseWheelHorizontal,
                     [&](QPoint from, QPoint to) { steps.emplace_back(from, to); });
    QSignalSpy vertical(&label_, &QCustomLabel::mouseWheel);
    widgets_test::wheel(&label_, QPoint(10, 10), QPoint(120, 0));
    // The first step has already started the block, yet this one is still reported: horizontal
    // steps pass while the other mouse events are held back.
    widgets_test::wheel(&label_, QPoint(10, 10), QPoint(-120, 0));
    ASSERT_EQ(steps.size(), 2u);
    // The signal carries two points, and their difference is the step: 20 pixels to the right for
    // a delta of 120, 20 to the left for -120.
    EXPECT_EQ(steps[0].second - steps[0].first, QPoint(20, 0));
    EXPECT_EQ(steps[1].second - steps[1].first, QPoint(-20, 0));

    // While scrolling, presses, releases, moves and vertical steps are dropped entirely.
    widgets_test::press(&label_, QPoint(5, 5));
    widgets_test::move(&label_, QPoint(6, 5), Qt::LeftButton);
    widgets_test::release(&label_, QPoint(5, 5));
    widgets_test::wheel(&label_, QPoint(10, 10), QPoint(0, 120));
    EXPECT_TRUE(calls_.empty());
    // Vertical steps have their own spy because the fixture's list does not record mouseWheel.
    EXPECT_EQ(vertical.count(), 0);

    // The block ends when the timer runs out (shortened here; 200 ms in the program).
    QTimer* blockTimer = label_.findChildren<QTimer*>().value(1);
    // The timer is picked as the label's second QTimer child, so this test depends on the order in
    // which the label creates its timers.
    blockTimer->setInterval(1);
    // Starts the block afresh with the short interval instead of the ten minutes set by the
    // fixture.
    blockTimer->start();
    QSignalSpy timeout(blockTimer, &QTimer::timeout);
    ASSERT_TRUE(timeout.wait(5000));
    // The timer stays off after one timeout, and the click below shows that the mouse gets through
    // again.
    EXPECT_FALSE(blockTimer->isActive());
    widgets_test::press(&label_, QPoint(5, 5));
    widgets_test::release(&label_, QPoint(5, 5));
    EXPECT_EQ(calls_, (Calls{"mouseDown", "pressed", "mouseUp", "released", "clicked", "onClick"}));
}

TEST_F(CustomLabelTest, VerticalWheelTravelsOnToTheParentUnlessHandled)
{
    for (const bool handle : {false, true}) {
        QScrollArea area;
        area.resize(150, 150);
        auto* content = new QWidget;
        // Far taller than the area of 150 pixels, so the scroll bar has room to move.
        content->setMinimumSize(130, 3000);
        auto* layout = new QVBoxLayout(content);
        auto* label = new QCustomLabel;
        label->setMinimumSize(100, 100);
        // The layout makes the label a child of the content widget, which the scroll area then
        // owns, so deleting the area at the end of each pass frees them all.
        layout->addWidget(label);
        area.setWidget(content);
        area.show();
        QApplication::processEvents();
        QObject::connect(label, &QCustomLabel::mouseWheel,
                         [handle](Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = handle; });
        const int before = area.verticalScrollBar()->value();
        // The step goes down because the bar starts at the top, where an upward step could not
        // move it whether or not it arrived.
        widgets_test::wheel(label, QPoint(10, 10), QPoint(0, -120));
        // A moved bar proves that the event reached the scroll area; it must move exactly when the
        // handler left the step unhandled.
        EXPECT_EQ(area.verticalScrollBar()->value() != before, !handle) << handle;
    }
}

TEST_F(CustomLabelTest, SetColorReplacesTheStyleSheetAndDisabledStaysGrey)
{
    // Text goes into the style sheet as given, so the name red stays as it is, while QColor and
    // QRgb values are written as #rrggbb.
    label_.setColor(QStringLiteral("red"));
    EXPECT_EQ(label_.styleSheet(),
              QStringLiteral("QCustomLabel:disabled { color: #606060; } QCustomLabel { color: red; }"));
    // The new rule replaces the earlier one: the whole sheet is compared, so a leftover red would
    // fail the test.
    label_.setColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(label_.styleSheet(),
              QStringLiteral("QCustomLabel:disabled { color: #606060; } QCustomLabel { color: #123456; }"));
    label_.setColor(qRgb(0xab, 0xcd, 0xef));
    EXPECT_TRUE(label_.styleSheet().endsWith(QStringLiteral("QCustomLabel { color: #abcdef; }")));

    // Full block characters fill their cells, which gives areas of the pure text colour; thin
    // letters might leave just blended edge pixels that match neither colour.
    label_.setText(QStringLiteral("\u2588\u2588\u2588\u2588"));
    label_.setColor(QStringLiteral("#00ff00"));
    label_.setDisabled(true);
    const QImage picture = label_.grab().toImage();
    bool green = false;
    bool grey = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            green = green || c == QColor(0, 0xff, 0);
            grey = grey || c == QColor(0x60, 0x60, 0x60);
        }
    }
    // The green set above must not show while the label is disabled. The grey check below guards
    // against an empty picture, which would pass this one as well.
    EXPECT_FALSE(green);
    EXPECT_TRUE(grey);
}

TEST_F(CustomLabelTest, ThrowingCallbackIsLoggedAndTheLabelGoesOn)
{
    vexor::test::ScopedLogCapture log;
    // Thrown from inside Qt's event delivery, so the label itself has to catch it.
    label_.onMousePress = [](QCustomLabel*, int, int) { throw std::runtime_error("bad press"); };
    widgets_test::press(&label_, QPoint(5, 5));
    widgets_test::release(&label_, QPoint(5, 5));
    EXPECT_TRUE(log->contains("error", "QCustomLabel::onMousePress failed with exception: bad press"));
    // onClick as the last entry shows that the press was still registered after the exception and
    // that the release completed the click.
    EXPECT_EQ(calls_.back(), "onClick");
}
