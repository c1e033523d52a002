/*
 * Drives the custom controls with synthetic mouse, wheel and key events and checks which signals
 * come out, in which order and with which values. Where order matters, the handlers append names
 * to one vector that is compared as a whole; elsewhere a QSignalSpy counts the signals and keeps
 * their arguments. The colour dialog and timer tests depend on the event loop: work is queued
 * first and runs once a nested loop or a wait processes it. The remaining tests check values
 * directly, such as the date conversion and the pixmap helper.
 */
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/controls/custom_combobox.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_plain_text_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_slider.h"
#include "client/widgets/controls/custom_spin_box.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "client/widgets/controls/custom_timer.h"
#include "client/widgets/controls/pixmap_size.h"

#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class ControlsTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // Answers the colour dialog that the next press opens: sets the colour when given, then accepts or
    // cancels it.
    void answerColorDialog(std::vector<std::string>& calls, bool accept, QColor color = QColor())
    {
        // The zero timer fires once an event loop runs, here the one of the modal dialog. It must
        // therefore be queued before the press, because the press does not return until the dialog
        // has closed. The vector is captured by reference and has to outlive the timer.
        QTimer::singleShot(0, [&calls, accept, color] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                // A missing dialog is recorded, not asserted, so it shows up when the test
                // compares its list of calls.
                calls.push_back("no dialog");
                return;
            }
            calls.push_back("dialog");
            // A default QColor is invalid; the dialog then keeps the colour it was opened with.
            if (color.isValid()) {
                dialog->setCurrentColor(color);
            }
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    }
};

}  // namespace

TEST_F(ControlsTest, ColorButtonAnnouncesOnlyAChosenColourThatDiffersAndMouseDownComesAfterTheDialog)
{
    QCustomColorButton button;
    button.resize(40, 20);
    EXPECT_EQ(button.colorCode(), QStringLiteral("#2ecc71"));
    EXPECT_EQ(button.styleSheet(), QStringLiteral("border:1px solid #181818; background-color: #2ecc71"));
    std::vector<std::string> calls;
    QObject::connect(&button, &QCustomColorButton::colorChanged, [&](QColor) { calls.push_back("colorChanged"); });
    QObject::connect(&button, &QCustomColorButton::colorCodeChanged,
                     [&](const QString& code) { calls.push_back("colorCodeChanged " + code.toStdString()); });
    QObject::connect(&button, &QCustomPushButton::mouseDown, [&] { calls.push_back("mouseDown"); });

    // The colour is changed in the dialog and then cancelled, so neither colour signal may follow.
    answerColorDialog(calls, false, QColor(1, 2, 3));
    widgets_test::press(&button, QPoint(5, 5));
    widgets_test::release(&button, QPoint(5, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "mouseDown"}));

    calls.clear();
    answerColorDialog(calls, true);  // accepted with the current colour
    widgets_test::press(&button, QPoint(5, 5));
    widgets_test::release(&button, QPoint(5, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "mouseDown"}));

    calls.clear();
    answerColorDialog(calls, true, QColor(0x10, 0x20, 0x30, 0x40));  // transparency is dropped
    widgets_test::press(&button, QPoint(5, 5));
    widgets_test::release(&button, QPoint(5, 5));
    // Both colour signals come before mouseDown, so a mouseDown handler already sees the new
    // colour. The code has six digits, as the alpha of 0x40 is gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "colorChanged", "colorCodeChanged #102030", "mouseDown"}));
    EXPECT_EQ(button.color(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(button.color().alpha(), 255);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("border:1px solid #181818; background-color: #102030"));
}

TEST_F(ControlsTest, ColorButtonDestroyedWhileItsDialogIsOpenIsLeftAlone)
{
    // There is no delete in this test: deleteLater() below destroys the window, and the button
    // goes with it as its child.
    auto* window = new QWidget;
    auto* button = new QCustomColorButton(window);
    button->resize(40, 20);
    window->show();
    // QPointer turns null when the button is destroyed. After the press the raw pointer may
    // dangle, so the checks use this one.
    QPointer<QCustomColorButton> watched(button);
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        dialogSeen = qobject_cast<QColorDialog*>(QApplication::activeModalWidget()) != nullptr;
        // The deletion is requested inside the dialog's own event loop, so that loop carries it
        // out while the button's press handling is still on the call stack. Code after the dialog
        // in that handler must not touch the button's members.
        window->deleteLater();  // the window goes while the dialog runs
    });
    QSignalSpy changed(button, &QCustomColorButton::colorChanged);
    widgets_test::press(button, QPoint(5, 5));
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(watched.isNull());
    // The spy is a separate object and can still be read after its sender is gone.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ControlsTest, ColorButtonSettersChangeTheColourSilently)
{
    QCustomColorButton button;
    QSignalSpy changed(&button, &QCustomColorButton::colorChanged);
    QSignalSpy codeChanged(&button, &QCustomColorButton::colorCodeChanged);
    button.setColorCode(QStringLiteral("#ff0000"));
    EXPECT_EQ(button.colorCode(), QStringLiteral("#ff0000"));
    EXPECT_TRUE(button.styleSheet().endsWith(QStringLiteral("background-color: #ff0000")));
    button.setProperty("colorCode", QStringLiteral("#00ff00"));  // the user property forms write
    EXPECT_EQ(button.colorCode(), QStringLiteral("#00ff00"));
    button.setColor(Qt::blue);
    EXPECT_EQ(button.colorCode(), QStringLiteral("#0000ff"));
    // A cleared button turns grey; it does not return to the green #2ecc71 that a new button
    // starts with.
    button.clear();
    EXPECT_EQ(button.colorCode(), QStringLiteral("#bbbbbb"));
    // The counts cover all four ways of setting the colour above: by code, by property, by QColor
    // and by clear(). A form that loads its values therefore triggers no change handlers.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(codeChanged.count(), 0);
}

TEST_F(ControlsTest, SliderClickReportsTheValueAtTheClickedPosition)
{
    QCustomSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(200, 20);
    QSignalSpy clicked(&slider, &QCustomSlider::clicked);
    widgets_test::press(&slider, QPoint(50, 10));
    widgets_test::release(&slider, QPoint(50, 10));
    ASSERT_EQ(clicked.count(), 1);
    // 50 of 200 pixels is a quarter of the width, and a quarter of the range 0 to 100 is 25.
    EXPECT_DOUBLE_EQ(clicked[0][0].toDouble(), 25.0);
    // A release elsewhere is no click.
    widgets_test::press(&slider, QPoint(50, 10));
    widgets_test::release(&slider, QPoint(150, 10));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ControlsTest, SliderWheelAsksForOneStepWithoutMovingAndStopsAtTheEnds)
{
    QCustomSlider slider;
    slider.setRange(0, 10);
    slider.resize(200, 20);
    QSignalSpy activated(&slider, &QCustomSlider::activated);
    slider.setValue(10);
    // An angle delta of 120 is one notch of an ordinary wheel. Upwards it asks for the value plus
    // one, which does not exist at 10.
    widgets_test::wheel(&slider, QPoint(5, 5), QPoint(0, 120));
    EXPECT_EQ(activated.count(), 0);  // at the maximum
    widgets_test::wheel(&slider, QPoint(5, 5), QPoint(0, -120));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 9);
    // The signal carried 9 but the slider still stands at 10: the wheel reports a wish and leaves
    // the value alone.
    EXPECT_EQ(slider.value(), 10);
    // setValue() itself raises no activated here, as the count of 1 after the next wheel step
    // shows.
    slider.setValue(0);
    widgets_test::wheel(&slider, QPoint(5, 5), QPoint(0, -120));
    EXPECT_EQ(activated.count(), 1);  // at the minimum
    widgets_test::wheel(&slider, QPoint(5, 5), QPoint(0, 120));
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated[1][0].toInt(), 1);
}

TEST_F(ControlsTest, SliderKeysReportTheNewValueExceptHomeAndAutoRepeatedReleases)
{
    QCustomSlider slider;
    slider.setRange(0, 10);
    slider.setValue(5);
    QSignalSpy activated(&slider, &QCustomSlider::activated);
    QSignalSpy keyPress(&slider, &QCustomSlider::keyPress);
    QSignalSpy keyRelease(&slider, &QCustomSlider::keyRelease);
    widgets_test::key(&slider, true, Qt::Key_Right);
    ASSERT_EQ(keyPress.count(), 1);
    // The signal carries 6, not 5, so the key has already moved the slider when keyPress is
    // emitted.
    EXPECT_EQ(keyPress[0][0].toInt(), 6);
    EXPECT_EQ(activated.count(), 1);
    widgets_test::key(&slider, false, Qt::Key_Right, Qt::NoModifier, true);  // auto-repeat
    EXPECT_EQ(keyRelease.count(), 0);
    widgets_test::key(&slider, false, Qt::Key_Right);
    ASSERT_EQ(keyRelease.count(), 1);
    EXPECT_EQ(keyRelease[0][0].toInt(), 6);
    // Home moves the slider and raises activated, but no keyPress: that count stays at 1 while
    // activated goes from 1 to 2.
    widgets_test::key(&slider, true, Qt::Key_Home);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(keyPress.count(), 1);
    EXPECT_EQ(activated.count(), 2);

    // With this flag set, a plain setValue() raises activated as well. Code that sets the value
    // inside an activated handler has to keep that in mind.
    slider.emitActivatedOnChange = true;
    slider.setValue(3);
    EXPECT_EQ(activated.count(), 3);
}

TEST_F(ControlsTest, ComboBoxSelectsByUidColumnAndByUserData)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Uid")});
    for (int i = 1; i <= 3; ++i) {
        // The model takes ownership of the items, so they need no delete.
        model.appendRow(
            {new QStandardItem(QStringLiteral("Camera %1").arg(i)), new QStandardItem(QStringLiteral("u%1").arg(i))});
    }
    // Declared after the model, the combo box is destroyed first and does not outlive the model it
    // shows.
    QCustomCombobox combo;
    combo.setModel(&model);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.currentUid(), QStringLiteral("u2"));
    combo.setCurrentUid(QStringLiteral("u3"));
    EXPECT_EQ(combo.currentIndex(), 2);
    combo.setCurrentUid(QStringLiteral("U1"));  // no row has it: the selection stays
    EXPECT_EQ(combo.currentIndex(), 2);
    combo.setCurrentIndex(-1);
    // With no row selected there is no uid to read, and the result equals an empty string.
    EXPECT_EQ(combo.currentUid(), QString());

    QCustomCombobox plain;
    plain.addItem(QStringLiteral("One"), QStringLiteral("first"));
    plain.addItem(QStringLiteral("Two"), QStringLiteral("second"));
    EXPECT_EQ(plain.currentUid(), QString());  // its model has no "Uid" column
    // Setting the property by name goes through Qt's meta-object system, so this also checks that
    // currentData2 is declared as a writable property.
    plain.setProperty("currentData2", QStringLiteral("second"));
    EXPECT_EQ(plain.currentIndex(), 1);
    EXPECT_EQ(plain.currentData2().toString(), QStringLiteral("second"));
    plain.setCurrentData2(QStringLiteral("Second"));  // case matters; not found clears the selection
    // This differs from setCurrentUid() above: an unknown uid keeps the old selection, while
    // unknown user data sets the index to -1.
    EXPECT_EQ(plain.currentIndex(), -1);
}

TEST_F(ControlsTest, TableWidgetWithoutMouseHandlingStillSignalsButNoLongerSelects)
{
    for (const bool handle : {true, false}) {
        QCustomTableWidget table;
        table.setRowCount(3);
        table.setColumnCount(3);
        table.resize(300, 200);
        table.show();
        // Lets the table finish its layout, since the cell rectangle and the press position below
        // depend on it.
        QApplication::processEvents();
        table.handleMouseEvents = handle;
        QSignalSpy pressed(&table, &QCustomTableWidget::mousePress);
        // visualRect() is in viewport coordinates, and an item view gets its mouse events through
        // the viewport, so the events go there and not to the table itself.
        const QRect cell = table.visualRect(table.model()->index(1, 1));
        widgets_test::press(table.viewport(), cell.center());
        widgets_test::release(table.viewport(), cell.center());
        EXPECT_EQ(pressed.count(), 1);
        // The signal is expected in both passes; the selection follows the flag. Without handling,
        // the press does not reach the selection logic of the base class.
        EXPECT_EQ(table.selectionModel()->isSelected(table.model()->index(1, 1)), handle) << handle;
    }
}

TEST_F(ControlsTest, DateTimeRoundTripKeepsTheMillisecond)
{
    // The cases cover midnight, a leap day, the last millisecond of a year and dates on both sides
    // of 1970, with milliseconds from 0 to 999.
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 0)),        QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 789)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7, 1)),
        QDateTime(QDate(1900, 3, 1), QTime(6, 0, 0, 500)),
    };
    for (const QDateTime& local : cases) {
        const kova::TDateTime converted = toTDateTime(local);
        // Checked apart from the round trip, because two errors that cancel out would still return
        // the original time.
        EXPECT_EQ(converted.millisecond(), local.time().msec());
        EXPECT_EQ(toQDateTime(converted), local) << local.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST_F(ControlsTest, LineEditReportsEveryKeyReleaseAndSetsTextColours)
{
    QCustomLineEdit edit;
    std::vector<std::string> calls;
    QObject::connect(&edit, &QCustomLineEdit::keyDown, [&](int) { calls.push_back("keyDown"); });
    QObject::connect(&edit, &QCustomLineEdit::keyUp, [&](int) { calls.push_back("keyUp"); });
    QObject::connect(&edit, &QCustomLineEdit::keyPress, [&](int) { calls.push_back("keyPress"); });
    widgets_test::key(&edit, false, Qt::Key_A);  // a release without press still reports
    // keyPress belongs to the release here and comes right after keyUp; keyDown stays out because
    // no press was sent.
    EXPECT_EQ(calls, (std::vector<std::string>{"keyUp", "keyPress"}));
    // The named colour is resolved before it reaches the style sheet, which gets #ff0000 and not
    // the word red.
    edit.setTextColor(QStringLiteral("red"));
    EXPECT_EQ(edit.styleSheet(), QStringLiteral("color: #ff0000"));
    edit.setTextColor(qRgb(1, 2, 3));
    // Each channel keeps two digits: 1, 2, 3 becomes 010203.
    EXPECT_EQ(edit.styleSheet(), QStringLiteral("color: #010203"));
    QCustomDateTimeEdit dateEdit;
    dateEdit.setTextColor(QColor(0xaa, 0xbb, 0xcc));
    EXPECT_EQ(dateEdit.styleSheet(), QStringLiteral("color: #aabbcc"));
}

TEST_F(ControlsTest, SpinBoxWheelChangesTheValueOnlyWhenNotHandled)
{
    for (const bool handle : {false, true}) {
        QCustomSpinBox spin;
        spin.setRange(0, 100);
        spin.setValue(50);
        spin.resize(80, 25);
        // The last argument is a reference through which the receiver tells the spin box whether
        // it has dealt with the step.
        QObject::connect(&spin, &QCustomSpinBox::mouseWheel,
                         [handle](Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = handle; });
        widgets_test::wheel(&spin, QPoint(5, 5), QPoint(0, 120));
        // A handled step leaves the value at 50, an unhandled one must change it, so the
        // comparison has to equal the flag.
        EXPECT_EQ(spin.value() == 50, handle) << handle;
    }
    QCustomSpinBox spin;
    QSignalSpy keyPress(&spin, &QCustomSpinBox::keyPress);
    // The first release of Up comes after Down was pressed, the second directly after Up itself.
    // The two releases together give a single keyPress, so a key pair interrupted by another press
    // does not count.
    widgets_test::key(&spin, true, Qt::Key_Up);
    widgets_test::key(&spin, true, Qt::Key_Down);
    widgets_test::key(&spin, false, Qt::Key_Up);
    widgets_test::key(&spin, true, Qt::Key_Up);
    widgets_test::key(&spin, false, Qt::Key_Up);
    ASSERT_EQ(keyPress.count(), 1);
    EXPECT_EQ(keyPress[0][0].toInt(), int(Qt::Key_Up));
}

TEST_F(ControlsTest, FrameGraphicsViewAndTextEditPairClicks)
{
    QCustomFrame frame;
    frame.resize(50, 50);
    QSignalSpy frameClicked(&frame, &QCustomFrame::clicked);
    QSignalSpy enabled(&frame, &QCustomFrame::enabled);
    widgets_test::press(&frame, QPoint(5, 5));
    widgets_test::release(&frame, QPoint(5, 5));
    widgets_test::press(&frame, QPoint(5, 5));
    // Released four pixels away from the press, this pair is no click, which leaves the count at
    // 1.
    widgets_test::release(&frame, QPoint(9, 5));
    EXPECT_EQ(frameClicked.count(), 1);
    frame.setEnabled(false);
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_FALSE(enabled[0][0].toBool());
    // The signal does not replace the state change: the frame really is disabled too.
    EXPECT_FALSE(frame.isEnabled());

    QCustomPlainTextEdit text;
    text.resize(100, 100);
    QSignalSpy textClicked(&text, &QCustomPlainTextEdit::clicked);
    // A text edit is a scroll area as well, so its mouse events have to be sent to the viewport.
    widgets_test::press(text.viewport(), QPoint(7, 8));
    widgets_test::release(text.viewport(), QPoint(7, 8));
    ASSERT_EQ(textClicked.count(), 1);
    // The argument at index 1 is the x coordinate: 7 from the point (7, 8).
    EXPECT_EQ(textClicked[0][1].toInt(), 7);
}

TEST_F(ControlsTest, PushButtonMoveReportsTheHeldButtons)
{
    QCustomPushButton button;
    button.resize(60, 30);
    std::vector<std::string> moves;
    QObject::connect(&button, &QCustomPushButton::mouseMove,
                     [&](Qt::MouseButton b, Qt::MouseButtons held, int x, int y) {
                         moves.push_back(std::to_string(int(b)) + " " + std::to_string(int(held)) + " " +
                                         std::to_string(x) + "," + std::to_string(y));
                     });
    widgets_test::move(&button, QPoint(3, 4), Qt::LeftButton | Qt::RightButton);
    // A move event names no single button, hence the 0. The held buttons are a bit set: left 1
    // plus right 2 gives 3.
    EXPECT_EQ(moves, (std::vector<std::string>{"0 3 3,4"}));
}

TEST_F(ControlsTest, TimerCallsItsFunctionAndLogsWhatItThrows)
{
    vexor::test::ScopedLogCapture log;
    QCustomTimer timer;
    // With an interval of 0 a repeating timer could fire again during the wait; single shot keeps
    // the count at one.
    timer.setSingleShot(true);
    timer.setInterval(0);
    int calls = 0;
    timer.onTimeout = [&calls] {
        ++calls;
        // An exception must not travel through Qt's event loop, so the timer has to catch it and
        // turn it into a log entry.
        throw std::runtime_error("tick failed");
    };
    QSignalSpy timeout(&timer, &QTimer::timeout);
    timer.start();
    ASSERT_TRUE(timeout.wait(5000));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log->contains("error", "QCustomTimer::onTimeout failed with exception: tick failed"));
}

// The first timeout comes as soon as the event loop runs; the timer restarts then, so the next one is a
// whole interval later.
TEST_F(ControlsTest, TimerStartedAtOnceTimesOutOnTheFirstEventLoopPass)
{
    constexpr int kHour = 3600 * 1000;
    QCustomTimer timer;
    int calls = 0;
    timer.onTimeout = [&calls] { ++calls; };
    timer.startAtOnce(kHour);
    // startAtOnce() does not call the function itself; nothing runs until the event loop does.
    EXPECT_EQ(calls, 0);
    // The wait of 5 seconds is far shorter than the hour, so a call seen here can only be the
    // immediate one.
    ASSERT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 5000));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), kHour);
    // More than 59 of the 60 minutes must be left, which shows that a whole interval started anew.
    // The minute of slack covers a slow machine.
    EXPECT_GT(timer.remainingTime(), kHour - 60 * 1000);
}

// Stopped before the event loop runs (a start that changed its mind), the timer calls nothing: a call posted
// after the stop runs after the timer's own would have.
TEST_F(ControlsTest, TimerStartedAtOnceAndStoppedCallsNothing)
{
    QCustomTimer timer;
    int calls = 0;
    timer.onTimeout = [&calls] { ++calls; };
    // With an interval of 0 even the regular timeout would be due on the first pass, so a timer
    // that survived stop() would show up in the count.
    timer.startAtOnce(0);
    timer.stop();
    bool after = false;
    QTimer::singleShot(0, [&after] { after = true; });
    ASSERT_TRUE(QTest::qWaitFor([&after] { return after; }, 5000));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(ControlsTest, EnsurePixmapSizeReplacesOnlyAPixmapOfAnotherSize)
{
    QPixmap pixmap(10, 10);
    // The cache key identifies the pixmap's contents, so an equal key means that the pixmap was
    // neither replaced nor repainted.
    const qint64 key = pixmap.cacheKey();
    ensurePixmapSize(pixmap, 10, 10);
    EXPECT_EQ(pixmap.cacheKey(), key);
    ensurePixmapSize(pixmap, 20, 5);
    // Both dimensions are compared: 10 by 10 becomes 20 by 5.
    EXPECT_EQ(pixmap.size(), QSize(20, 5));
    EXPECT_NE(pixmap.cacheKey(), key);
}
