// The clip-export status box of the monitor bar and its popup list's row painter.
#include "client/mainwindow/clips/export_event_clip_delegate.h"
#include "client/mainwindow/clips/total_clip_progress_view.h"
#include "client/widgets/controls/custom_frame.h"
#include "clip_test_record.h"
#include "mainwindow_test_support.h"
#include "tests/fakes/model_config_ctrl.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using mainwindow_test::ClipCtrl;
using mainwindow_test::ClipTestRecord;

// Supplies a clip controller registered under id 12, through which the views under test find their
// clips. Tests change the controller and watch what the view makes of it.
class ClipProgressTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    ClipProgressTest() : registry({{12, &clips}}) {}

    // Appends a clip with its status and progress.
    void addClip(const std::string& uid, int status, int progress)
    {
        auto record = std::make_shared<ClipTestRecord>("eventclip");
        record->uid.value = uid;
        record->status.value = status;
        record->progress.value = progress;
        record->description.value = "Clip " + uid;
        // The record is complete before it is appended, so a view that reacts to the new row
        // already finds its status and progress.
        clips.model.append(record);
    }

    // Declared before the registry, which stores this object's address: members are built in this
    // order and destroyed in reverse, so the registration never outlives the controller.
    ClipCtrl clips{12, "eventclip"};
    vexor::fakes::ConfigRegistryScope registry;
};

TEST_F(ClipProgressTest, PopupGrowsBy51PixelsPerClipUpTo302)
{
    TotalClipProgressView view;
    QSignalSpy shown(&view, &TotalClipProgressView::showClipView);
    // Each clip adds 51 pixels up to the limit: five give 5 * 51 = 255, while six would give 306
    // and are held at 302.
    const std::vector<std::pair<int, int>> heights = {{1, 51}, {2, 102}, {5, 255}, {6, 302}, {7, 302}, {10, 302}};
    int added = 0;
    for (const auto& [count, height] : heights) {
        // Only the missing clips are added, so one view grows step by step from 1 to 10 clips and
        // its popup has to follow each change.
        while (added < count) {
            addClip("c" + std::to_string(added++), 1, 10);
        }
        EXPECT_EQ(view.popupList().height(), height) << count << " clips";
        EXPECT_EQ(view.popupList().width(), 180);
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().at(0).toBool());
}

TEST_F(ClipProgressTest, WithoutClipsTheBoxAsksToBeHiddenAndThePopupStaysClosedOnTheNextClip)
{
    TotalClipProgressView view;
    view.show();
    QSignalSpy shown(&view, &TotalClipProgressView::showClipView);
    addClip("a", 1, 10);
    view.totalClipProgressViewClicked();
    EXPECT_TRUE(view.popupList().isVisible());
    EXPECT_TRUE(view.popupShown());

    // Removing the last clip does three things: it asks for the box to be hidden, closes the popup
    // and forgets that it was open. Without the last, the next clip would open the popup again by
    // itself.
    clips.remove(QStringLiteral("a"), false, false);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.last().at(0).toBool());
    EXPECT_FALSE(view.popupList().isVisible());
    EXPECT_FALSE(view.popupShown());

    addClip("b", 1, 10);
    EXPECT_TRUE(shown.last().at(0).toBool());
    EXPECT_FALSE(view.popupList().isVisible());
}

TEST_F(ClipProgressTest, StatusTextFollowsTheClipsStatuses)
{
    struct Case {
        std::vector<int> statuses;
        const char* text;
    };
    // Finished needs every clip at status 2 and pending needs every clip at 0. Any mixture counts
    // as in progress, and so does a 4 beside a 2.
    const std::vector<Case> cases = {
        {{2}, "Clip export: finished"},       {{2, 2, 2}, "Clip export: finished"}, {{0}, "Clip export: pending"},
        {{0, 0}, "Clip export: pending"},     {{0, 2}, "Clip export: in progress"}, {{1}, "Clip export: in progress"},
        {{4, 2}, "Clip export: in progress"},
    };
    for (const Case& c : cases) {
        // Each case gets its own controller, so no clips carry over. The view is declared last and
        // thus destroyed first, while its controller and the registration still exist.
        ClipCtrl own(12, "eventclip");
        vexor::fakes::ConfigRegistryScope scope({{12, &own}});
        TotalClipProgressView view;
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            own.append("u" + std::to_string(i), "clip");
        }
        // The text follows a change of any clip's status.
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            // The statuses are set after the clips were appended, so the text has to come from the
            // view's handling of changes and not from its first reading.
            own.setData(QString::fromStdString("u" + std::to_string(i)), "status", c.statuses[i], false, false);
        }
        EXPECT_EQ(view.form()->laClipStatusValue->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(ClipProgressTest, TheTotalBarShowsTheMeanOfTheClipsClampedToTheBarsRange)
{
    struct Case {
        std::vector<int> progress;
        int shown;
    };
    // A sum (70, 140...) would leave the bar's range from the second clip on; Qt then keeps the old value.
    const std::vector<Case> cases = {
        {{40}, 40}, {{30, 40}, 35}, {{60, 80}, 70}, {{100, 100, 100}, 100}, {{0, 0}, 0}, {{250}, 100}, {{-20, 40}, 20},
    };
    for (const Case& c : cases) {
        ClipCtrl own(12, "eventclip");
        vexor::fakes::ConfigRegistryScope scope({{12, &own}});
        TotalClipProgressView view;
        for (size_t i = 0; i < c.progress.size(); ++i) {
            own.append("u" + std::to_string(i), "clip");
            own.setData(QString::fromStdString("u" + std::to_string(i)), "status", 1, false, false);
        }
        for (size_t i = 0; i < c.progress.size(); ++i) {
            own.setData(QString::fromStdString("u" + std::to_string(i)), "progress", c.progress[i], false, false);
        }
        // Each clip is clamped before the mean is taken: -20 and 40 count as 0 and 40 and give 20,
        // where clamping the mean afterwards would give 10. A single 250 counts as 100.
        EXPECT_EQ(view.form()->pbClipProgress->value(), c.shown) << c.progress.size() << " clips";
    }
}

TEST_F(ClipProgressTest, PopupTogglesBelowTheBoxAndFollowsItWhenPlacedAgain)
{
    QWidget window;
    window.resize(400, 100);
    TotalClipProgressView view(&window);
    view.move(100, 20);
    window.show();
    addClip("a", 1, 50);

    // The box reacts to mouse events on its frame, so the press and the release are sent there and
    // not to the view around it.
    QTest::mousePress(view.form()->frProgressView, Qt::LeftButton);
    QTest::mouseRelease(view.form()->frProgressView, Qt::LeftButton);
    ASSERT_TRUE(view.popupList().isVisible());
    // The popup is a window of its own and is placed in screen coordinates: 5 pixels left of the
    // frame and 3 below its lower edge.
    const QPoint below =
        view.form()->frProgressView->mapToGlobal(QPoint(-5, view.form()->frProgressView->height() + 3));
    EXPECT_EQ(view.popupList().pos(), below);
    EXPECT_TRUE(view.popupList().windowFlags().testFlag(Qt::FramelessWindowHint));

    // Moving the window changes the frame's screen position, so the popup's place has to be worked
    // out again by placePopup.
    window.move(window.pos() + QPoint(30, 40));
    view.placePopup();
    EXPECT_EQ(view.popupList().pos(),
              view.form()->frProgressView->mapToGlobal(QPoint(-5, view.form()->frProgressView->height() + 3)));

    view.totalClipProgressViewClicked();
    EXPECT_FALSE(view.popupList().isVisible());
    EXPECT_FALSE(view.popupShown());
}

// ---- The row painter

QImage paintClipRow(int status, int progress, const QString& description = QStringLiteral("Clip"))
{
    // The delegate is handed only the index of column 0. Status and progress have to reach it
    // through that index's model, whose headers name the columns.
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("description"), QStringLiteral("status"), QStringLiteral("progress")});
    model.setData(model.index(0, 0), description);
    model.setData(model.index(0, 1), status);
    model.setData(model.index(0, 2), progress);
    ExportEventClipDelegate delegate;
    QImage image(180, 50, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled first. Black also keeps the background
    // out of the grey, red and white counts.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 180, 50);
    option.palette = QApplication::palette();
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// Pixels of the area whose colour lies within 40 per channel of the colour (text is antialiased onto the
// black background, so only its cores reach the pen's colour).
int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A distance of 40 keeps the tested colours apart: grey 0xBB is 187 and accepts 147 to
            // 227 in each channel, which leaves out both white at 255 and pure red.
            const bool near = std::abs(qRed(pixel) - qRed(colour)) <= 40 &&
                              std::abs(qGreen(pixel) - qGreen(colour)) <= 40 &&
                              std::abs(qBlue(pixel) - qBlue(colour)) <= 40;
            count += near ? 1 : 0;
        }
    }
    return count;
}

TEST(ClipDelegateTest, RowAreasOnA180By50Row)
{
    EXPECT_EQ(ExportEventClipDelegate::descriptionArea(QRect(0, 0, 180, 50)), QRect(10, 10, 154, 15));
    EXPECT_EQ(ExportEventClipDelegate::statusArea(QRect(0, 0, 180, 50)), QRect(10, 28, 154, 15));
    // The areas move with the row: the second row starts at y 50, so its status area starts at 50
    // + 28 = 78.
    EXPECT_EQ(ExportEventClipDelegate::statusArea(QRect(0, 50, 180, 50)), QRect(10, 78, 154, 15));
}

TEST(ClipDelegateTest, StatusShowsGreyPendingRedDeletedOrFailedOrAProgressBar)
{
    // This test does not use the fixture with the application, yet painting text needs one, so it
    // is requested before the first row is drawn.
    mainwindow_test::app();
    const QRect status = ExportEventClipDelegate::statusArea(QRect(0, 0, 180, 50));
    const QRect description = ExportEventClipDelegate::descriptionArea(QRect(0, 0, 180, 50));
    const QImage pending = paintClipRow(0, 0);
    EXPECT_GT(countColour(pending, status, qRgb(0xBB, 0xBB, 0xBB)), 0);
    for (int failed : {3, 4}) {
        const QImage row = paintClipRow(failed, 0);
        EXPECT_GT(countColour(row, status, qRgb(0xFF, 0, 0)), 0) << failed;
        // The red is confined to the status line, so a failed clip's description keeps its own
        // colour.
        EXPECT_EQ(countColour(row, description, qRgb(0xFF, 0, 0)), 0) << failed;
    }
    // The description is white in every row.
    EXPECT_GT(countColour(pending, description, qRgb(0xFF, 0xFF, 0xFF)), 0);
    // Any other status is a bar: full and empty bars differ inside the status area only.
    for (int busy : {1, 2, 5}) {
        // Only the progress differs between the two pictures, so a difference in the status area
        // must come from the bar.
        const QImage full = paintClipRow(busy, 100);
        const QImage empty = paintClipRow(busy, 0);
        EXPECT_NE(full.copy(status), empty.copy(status)) << busy;
        EXPECT_EQ(countColour(full, status, qRgb(0xFF, 0, 0)), 0);
        EXPECT_EQ(countColour(full, status, qRgb(0xBB, 0xBB, 0xBB)), 0);
    }
    mainwindow_test::saveScreenshot(paintClipRow(1, 60, QStringLiteral("A long clip description that is elided")),
                                    "clip_row_progress");
}

}  // namespace

namespace {

TEST_F(ClipProgressTest, TotalsStayRightWhenTheRowsAreReorderedAndRemoved)
{
    TotalClipProgressView view;
    addClip("b", 0, 10);
    addClip("a", 4, 20);
    addClip("c", 0, 30);
    EXPECT_EQ(view.form()->pbClipProgress->value(), 20);
    // The rows move: "a" first.
    view.sortBy("Uid");
    // After sorting, "a" stands in row 0 instead of row 1. The change has to be booked on that
    // clip, not on whichever clip held the row before.
    clips.setData(QStringLiteral("a"), "status", 2, false, false);
    clips.setData(QStringLiteral("a"), "progress", 90, false, false);
    EXPECT_EQ(view.form()->laClipStatusValue->text(), QStringLiteral("Clip export: in progress"));
    // The progress values are now 90, 10 and 30. Their sum of 130 divided by three is 43.3, shown
    // as 43.
    EXPECT_EQ(view.form()->pbClipProgress->value(), 43);
    // Removed clips have to leave the totals as well: with only "a" left, its status 2 alone means
    // finished and its 90 is the mean.
    clips.remove(QStringLiteral("b"), false, false);
    clips.remove(QStringLiteral("c"), false, false);
    EXPECT_EQ(view.form()->laClipStatusValue->text(), QStringLiteral("Clip export: finished"));
    EXPECT_EQ(view.form()->pbClipProgress->value(), 90);
    // The remaining clip is still followed after the sorting and both removals: back at status 0,
    // it turns the text to pending.
    clips.setData(QStringLiteral("a"), "status", 0, false, false);
    EXPECT_EQ(view.form()->laClipStatusValue->text(), QStringLiteral("Clip export: pending"));
}

}  // namespace
