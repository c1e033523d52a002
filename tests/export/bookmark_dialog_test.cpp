// The bookmark dialog: the comment's bound from the operator's name (in bytes, never below zero), the
// local time with milliseconds, Save and Cancel, and a screenshot of the picture in its preview frame.
#include "client/export/bookmark/bookmark_dialog.h"

#include "client/widgets/pictures/database_image_viewer.h"

#include "ui_bookmark_dialog.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "common/model/analytics/images/database_image.h"
#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

// Runs the dialog and ends it from inside its loop with Save or Cancel.
bool bookmarkRun(TfoBookmarkDlg& dialog, bool save, const QString& typed = QString())
{
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog, save, typed] {
            if (!typed.isEmpty()) {
                dialog.form()->edComment->insert(typed);
            }
            (save ? dialog.form()->btSave : dialog.form()->btCancel)->click();
        },
        Qt::QueuedConnection);
    return dialog.execute();
}

class BookmarkDialog : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override { dialog.init(); }
    TfoBookmarkDlg dialog;
};

TEST_F(BookmarkDialog, CommentLimitFollowsTheOperatorName)
{
    struct LimitCase {
        std::string name;
        int limit;
    };
    const LimitCase cases[] = {
        {"", 253},
        {"op", 251},
        {"J\xC3\xBCrgen", 246},  // 7 bytes, 6 characters
        {std::string(253, 'n'), 0},
        {std::string(300, 'n'), 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(TfoBookmarkDlg::commentLimit(c.name), c.limit);
        dialog.setOperatorName(c.name);
        dialog.clear();
        EXPECT_FALSE(bookmarkRun(dialog, false));
        EXPECT_EQ(dialog.form()->edComment->maxLength(), c.limit);
    }
    // With nothing left for the comment, typing adds nothing.
    EXPECT_TRUE(bookmarkRun(dialog, true, QStringLiteral("gate open")));
    EXPECT_EQ(dialog.getComment(), "");
}

TEST_F(BookmarkDialog, SaveReadsBackOperatorCommentAndTime)
{
    widgets_test::ScopedTimeZone zone("Europe/Berlin");
    kova::TDateTime utc;
    utc.encodeDateTime(2024, 5, 1, 8, 5, 9, 250);
    dialog.clear();
    dialog.setDateTime(utc);
    dialog.setOperatorName("op1");
    dialog.setCameraName("Gate 3");
    dialog.setServerName("Recorder North");
    EXPECT_TRUE(bookmarkRun(dialog, true, QString::fromUtf8("T\xC3\xBCr offen")));
    EXPECT_EQ(dialog.getOperatorName(), "op1");
    EXPECT_EQ(dialog.getComment(), "T\xC3\xBCr offen");
    // Summer time: two hours ahead of UTC, and back again exactly.
    EXPECT_EQ(dialog.bookmarkTime.hour(), 10);
    EXPECT_EQ(dialog.bookmarkTime.localToUtc().dateTimeStringMs(), "2024-05-01 08:05:09.250");
    EXPECT_NE(dialog.form()->laTimeValue->text().indexOf(QStringLiteral("09.250")), -1)
        << dialog.form()->laTimeValue->text().toStdString();
}

TEST_F(BookmarkDialog, CancelKeepsTheCommentUntilClear)
{
    dialog.setOperatorName("op1");
    EXPECT_FALSE(bookmarkRun(dialog, false, QStringLiteral("draft")));
    EXPECT_EQ(dialog.getComment(), "draft");
    dialog.clear();
    EXPECT_EQ(dialog.getComment(), "");
    EXPECT_EQ(dialog.form()->laCameraNameValue->text(), "");
    // The operator name stays across uses.
    EXPECT_EQ(TfoBookmarkDlg::commentLimit("op1"), dialog.form()->edComment->maxLength());
}

TEST_F(BookmarkDialog, NameSetDuringARunCountsFromTheNextRun)
{
    dialog.setOperatorName("");
    QMetaObject::invokeMethod(
        &dialog,
        [this] {
            dialog.setOperatorName(std::string(100, 'x'));
            dialog.form()->btSave->click();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.form()->edComment->maxLength(), 253);
    EXPECT_TRUE(bookmarkRun(dialog, true));
    EXPECT_EQ(dialog.form()->edComment->maxLength(), 153);
}

class BookmarkDialogScreenshot : public ::testing::Test, public export_test::WithApp {};

TEST_F(BookmarkDialogScreenshot, PictureFillsThePreviewFrame)
{
    TfoBookmarkDlg dialog;
    dialog.init();
    dialog.clear();
    // The preview frame's own shape: 504 x 311 shows a picture of that aspect edge to edge.
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(1008, 622, QColor(30, 160, 70)), "JPEG");
    vms_common::kova_core::TDatabaseImage image;
    image.setJpegData(jpeg.constData(), jpeg.size());
    dialog.setImage(image);
    dialog.setCameraName("Gate 3");
    dialog.setOperatorName("op1");
    ASSERT_TRUE(export_test::showAndWait(dialog));
    const QImage shot = export_test::windowPixels(dialog);
    ASSERT_FALSE(shot.isNull());
    export_test::saveScreenshot(shot, "bookmark_dialog");

    Ui_foBookmarkDlg& ui = *dialog.form();
    EXPECT_EQ(ui.paPreview->size(), QSize(504, 311));
    const QRect frame = export_test::areaIn(dialog, *ui.paPreview);
    const QRect middle(frame.center() - QPoint(100, 60), QSize(200, 120));
    const double ratio = shot.devicePixelRatio();
    EXPECT_GT(export_test::pixelsNear(shot, middle, QColor(30, 160, 70), 20),
              static_cast<int>(200 * 120 * ratio * ratio * 0.95));
    // Below the frame the form's rows, not the picture.
    const QRect below(frame.bottomLeft() + QPoint(0, 20), QSize(frame.width(), 60));
    EXPECT_LT(export_test::pixelsNear(shot, below, QColor(30, 160, 70), 20), static_cast<int>(50 * ratio * ratio));
    // Hidden after clear: the frame no longer shows it.
    dialog.clear();
    dialog.repaint();
    QApplication::processEvents();
    const QImage cleared = export_test::windowPixels(dialog);
    EXPECT_LT(export_test::pixelsNear(cleared, middle, QColor(30, 160, 70), 20), static_cast<int>(100 * ratio * ratio));
}

}  // namespace
