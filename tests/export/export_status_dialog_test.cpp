// The export status dialog: the step label and the bar as the progress channel's messages drive them (the
// export's steps and the backup's), the figures of a run, the two buttons, a language change, the form as
// uic builds it, and its picture on screen.
#include "client/export/status/export_status_dialog.h"

#include "ui_export_status_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

struct StatusMessage {
    int32_t step;
    int32_t code;
    int32_t value;
};

struct StatusCase {
    const char* name;
    std::vector<StatusMessage> messages;
    std::string label;  // the step label afterwards
    int32_t stepCount;
    int barMaximum;
    int barValue;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExportStatusMessages : public ::testing::TestWithParam<StatusCase>, public export_test::WithApp {};

TEST_P(ExportStatusMessages, DriveTheLabelAndTheBar)
{
    const StatusCase& c = GetParam();
    TfoExportStatus dialog;
    dialog.init();
    for (const StatusMessage& m : c.messages) {
        dialog.onExportMessage(m.step, m.code, m.value);
    }
    EXPECT_EQ(dialog.form()->stepStatus->text().toStdString(), c.label);
    EXPECT_EQ(dialog.stepCount(), c.stepCount);
    EXPECT_EQ(dialog.form()->progressBar->minimum(), 0);
    EXPECT_EQ(dialog.form()->progressBar->maximum(), c.barMaximum);
    EXPECT_EQ(dialog.form()->progressBar->value(), c.barValue);
}

INSTANTIATE_TEST_SUITE_P(
    Channel, ExportStatusMessages,
    ::testing::Values(
        // Before any message: the form's own state.
        StatusCase{"nothing_yet", {}, "", 0, 100, 24},
        StatusCase{
            "run_of_four_then_step_five_third", {{1, 18, 4}, {5, 17, 3}}, "Copy data to location (3/4) ", 4, 4, 0},
        StatusCase{"started_before_any_run_range", {{2, 17, 1}}, "Setup Location (1/0) ", 0, 100, 24},
        StatusCase{"every_export_step_text",
                   {{1, 18, 5}, {2, 17, 1}, {3, 17, 2}, {10, 17, 4}, {9, 17, 5}},
                   "Compressing data (5/5) ",
                   5,
                   5,
                   0},
        StatusCase{"player_step", {{1, 18, 3}, {3, 17, 2}}, "Exporting Player (2/3) ", 3, 3, 0},
        StatusCase{"pdf_step", {{1, 18, 3}, {10, 17, 3}}, "Creating pdf (3/3) ", 3, 3, 0},
        // A backup of twelve files on the same channel.
        StatusCase{"backup_of_twelve_files", {{7, 18, 12}, {8, 17, 3}}, "Copy data (3/12) ", 12, 12, 0},
        StatusCase{"backup_file_copy_progress",
                   {{7, 18, 12}, {8, 17, 3}, {0, 18, 1000}, {0, 20, 250}},
                   "Copy data (3/12) ",
                   12,
                   1000,
                   250},
        // Steps 0, 1, 7 and unknown ones leave the label.
        StatusCase{"whole_run_and_unknown_steps_leave_the_label",
                   {{1, 18, 4}, {5, 17, 3}, {1, 17, 1}, {7, 17, 2}, {0, 17, 9}, {11, 17, 4}, {4, 17, 1}},
                   "Copy data to location (3/4) ",
                   4,
                   4,
                   0},
        // A step's range resets the bar and leaves the step count.
        StatusCase{"step_range_keeps_the_count",
                   {{1, 18, 4}, {5, 17, 3}, {5, 18, 100}},
                   "Copy data to location (3/4) ",
                   4,
                   100,
                   0},
        StatusCase{"progress_inside_the_range", {{5, 18, 100}, {5, 20, 37}}, "", 0, 100, 37},
        StatusCase{"progress_outside_the_range_is_ignored", {{5, 18, 100}, {5, 20, 37}, {5, 20, 140}}, "", 0, 100, 37},
        StatusCase{"finished_fills_to_the_maximum", {{5, 18, 60}, {5, 20, 10}, {5, 21, 0}}, "", 0, 60, 60},
        StatusCase{"failed_empties", {{5, 18, 60}, {5, 20, 10}, {5, 22, 0}}, "", 0, 60, 0},
        StatusCase{"stopped_at_a_value_inside", {{5, 18, 100}, {1, 19, 100}}, "", 0, 100, 100},
        StatusCase{"stopped_at_a_value_outside", {{5, 18, 50}, {5, 20, 5}, {1, 19, 100}}, "", 0, 50, 5},
        StatusCase{"other_codes_change_nothing", {{5, 18, 50}, {5, 20, 5}, {5, 16, 40}, {5, 23, 40}}, "", 0, 50, 5}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

class ExportStatusDialog : public ::testing::Test, public export_test::WithApp {};

TEST_F(ExportStatusDialog, SizesShowWholeMebibytes)
{
    TfoExportStatus dialog;
    dialog.setTotalDataSize(1048575);
    dialog.setTotalSpace(1048576);
    dialog.setAvailableSpace(5368709120ull);
    dialog.setUsedSpace(18446744073709551615ull);
    EXPECT_EQ(dialog.form()->laTotalDatasizeValue->text(), "0");
    EXPECT_EQ(dialog.form()->laTotalDiskSizeValue->text(), "1");
    EXPECT_EQ(dialog.form()->laFreeSpaceValue->text(), "5120");
    EXPECT_EQ(dialog.form()->laUsedSpaceValue->text(), "17592186044415");
}

TEST_F(ExportStatusDialog, RangeInLocalTimeDestinationAndMedium)
{
    widgets_test::ScopedTimeZone berlin("Europe/Berlin");
    TfoExportStatus dialog;
    // 2024-05-01 08:20:30 UTC and one hour later; Berlin is two hours ahead in summer.
    const kova::TDateTime start(45413.0 + (8 * 3600 + 20 * 60 + 30) / 86400.0);
    const kova::TDateTime end(start.value() + 1.0 / 24.0);
    dialog.setExportRange(start, end);
    const std::string expected = start.utcToLocal().toString(0) + " - " + end.utcToLocal().toString(0);
    EXPECT_EQ(dialog.form()->laExportRangeValue->text().toStdString(), expected);
    EXPECT_EQ(start.utcToLocal().format("hh:nn:ss"), "10:20:30");
    dialog.setDestinationDrive("/media/stick/Exports");
    dialog.setMediumType("Removable Media");
    EXPECT_EQ(dialog.form()->laDestinationDriveValue->text(), "/media/stick/Exports");
    EXPECT_EQ(dialog.form()->laMediumTypeValue->text(), "Removable Media");
}

TEST_F(ExportStatusDialog, CancelCallsTheAbortHandlerAndStaysOpen)
{
    TfoExportStatus dialog;
    dialog.init();
    dialog.form()->btAbort->click();  // no handler: nothing happens
    int aborts = 0;
    dialog.abortHandler = [&] { ++aborts; };
    int result = -1;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.form()->btAbort->click();
        EXPECT_TRUE(dialog.isVisible()) << "the controller closes it, not the button";
        dialog.done(0);
    });
    result = dialog.exec();
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(result, 0);
}

TEST_F(ExportStatusDialog, RunInBackgroundClosesAndMessagesGoOnWhileHidden)
{
    TfoExportStatus dialog;
    dialog.init();
    dialog.onExportMessage(1, 18, 4);
    dialog.onExportMessage(2, 17, 1);
    QTimer::singleShot(0, &dialog, [&] { dialog.form()->btClose->click(); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
    // The run goes on while the dialog is closed; reopened it shows the latest.
    dialog.onExportMessage(3, 17, 2);
    dialog.onExportMessage(3, 18, 80);
    dialog.onExportMessage(3, 20, 40);
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.form()->stepStatus->text(), "Exporting Player (2/4) ");
        EXPECT_EQ(dialog.form()->progressBar->value(), 40);
        dialog.done(0);
    });
    dialog.exec();
}

TEST_F(ExportStatusDialog, FramelessAndDraggedByItsTitle)
{
    TfoExportStatus dialog;
    dialog.init();
    EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    const auto filters = dialog.findChildren<QObject*>();
    bool dragged = false;
    for (QObject* child : filters) {
        dragged = dragged || child->metaObject()->className() == std::string("DragEventFilter");
    }
    EXPECT_TRUE(dragged);
}

TEST_F(ExportStatusDialog, LanguageChangeKeepsTheStepLabelAndTheFigures)
{
    TfoExportStatus dialog;
    dialog.onExportMessage(1, 18, 4);
    dialog.onExportMessage(5, 17, 3);
    dialog.setTotalDataSize(5368709120ull);
    dialog.form()->laTitleBar->setText("changed");
    dialog.form()->btAbort->setText("changed");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(dialog.form()->laTitleBar->text(), "Export Status");
    EXPECT_EQ(dialog.form()->btAbort->text(), "Cancel Export");
    EXPECT_EQ(dialog.form()->stepStatus->text(), "Copy data to location (3/4) ");
    EXPECT_EQ(dialog.form()->laTotalDatasizeValue->text(), "5120");
}

TEST_F(ExportStatusDialog, FormAsUicBuildsIt)
{
    TfoExportStatus dialog;
    Ui_foExportStatus& ui = *dialog.form();
    EXPECT_EQ(dialog.objectName(), "foExportStatus");
    EXPECT_EQ(dialog.windowTitle(), "Export Status");
    EXPECT_EQ(dialog.size(), QSize(469, 326));
    EXPECT_EQ(ui.verticalLayout->spacing(), 0);
    EXPECT_EQ(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(ui.laTitleBar->minimumHeight(), 30);
    EXPECT_EQ(ui.laTitleBar->maximumHeight(), 30);
    EXPECT_EQ(ui.laTitleBar->alignment(), Qt::AlignCenter);
    EXPECT_EQ(ui.progressBar->minimumHeight(), 25);
    EXPECT_EQ(ui.progressBar->maximumHeight(), 25);
    EXPECT_EQ(ui.stepStatus->maximumHeight(), 25);
    EXPECT_EQ(ui.stepStatus->alignment(), Qt::AlignCenter);
    EXPECT_EQ(ui.verticalLayout_3->contentsMargins().left(), 18);
    EXPECT_EQ(ui.verticalLayout_3->contentsMargins().top(), 18);
    EXPECT_EQ(ui.verticalLayout_3->contentsMargins().right(), 18);
    EXPECT_EQ(ui.gridLayout->contentsMargins().left(), 18);
    EXPECT_EQ(ui.gridLayout->contentsMargins().right(), 18);
    EXPECT_EQ(ui.paBottomPanel->contentsMargins().left(), 9);
    EXPECT_EQ(ui.paBottomPanel->contentsMargins().right(), 9);
    EXPECT_EQ(ui.paBottomPanel->contentsMargins().bottom(), 9);
    EXPECT_EQ(ui.btClose->text(), "Run in background");
    EXPECT_EQ(ui.btAbort->text(), "Cancel Export");
    EXPECT_EQ(ui.btClose->minimumHeight(), 25);
    // "Run in background" on the left, "Cancel Export" on the right after the spacer.
    EXPECT_EQ(ui.paBottomPanel->indexOf(ui.btClose), 0);
    EXPECT_EQ(ui.paBottomPanel->indexOf(ui.btAbort), 2);
    EXPECT_EQ(ui.line->frameShape(), QFrame::HLine);
    EXPECT_EQ(ui.line->frameShadow(), QFrame::Sunken);
    const struct {
        QCustomLabel* label;
        const char* text;
        int row;
        int column;
        int columns;
    } figures[] = {{ui.laExportRange, "Export range", 0, 0, 1},
                   {ui.laExportRangeValue, nullptr, 0, 1, 2},
                   {ui.laDestinationDrive, "Destination drive", 1, 0, 1},
                   {ui.laDestinationDriveValue, nullptr, 1, 1, 2},
                   {ui.laTotalDataSize, "Total data size", 2, 0, 1},
                   {ui.laTotalDatasizeValue, nullptr, 2, 1, 1},
                   {ui.laMBTotalDatasize, "MB", 2, 2, 1},
                   {ui.laTotalSpace, "Total space", 3, 0, 1},
                   {ui.laTotalDiskSizeValue, nullptr, 3, 1, 1},
                   {ui.laMBTotalSpace, "MB", 3, 2, 1},
                   {ui.laFreeSpace, "Available space", 4, 0, 1},
                   {ui.laFreeSpaceValue, nullptr, 4, 1, 1},
                   {ui.laMBAvailableSpace, "MB", 4, 2, 1},
                   {ui.laUsedSpace, "Used space", 5, 0, 1},
                   {ui.laUsedSpaceValue, nullptr, 5, 1, 1},
                   {ui.laMBUsedSpace, "MB", 5, 2, 1},
                   {ui.laMediumType, "Medium type", 6, 0, 1},
                   {ui.laMediumTypeValue, nullptr, 6, 1, 2}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.label->objectName().toStdString());
        if (f.text != nullptr) {
            EXPECT_EQ(f.label->text(), f.text);
        }
        int row = -1;
        int column = -1;
        int rows = 0;
        int columns = 0;
        ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(f.label), &row, &column, &rows, &columns);
        EXPECT_EQ(row, f.row);
        EXPECT_EQ(column, f.column);
        EXPECT_EQ(columns, f.columns);
        EXPECT_TRUE(f.label->isEnabled());
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(f.label->palette().color(group, QPalette::WindowText), QColor(128, 128, 128));
        }
    }
}

// The dialog on screen during step 5 of a run of four, a quarter through: the bar's filled part and the step
// label, checked by their pixels.
TEST_F(ExportStatusDialog, ScreenshotShowsTheStepAndTheFilledBar)
{
    TfoExportStatus dialog;
    dialog.init();
    dialog.onExportMessage(1, 18, 4);
    dialog.onExportMessage(5, 17, 3);
    dialog.onExportMessage(5, 18, 100);
    dialog.onExportMessage(5, 20, 25);
    dialog.setTotalDataSize(5368709120ull);
    ASSERT_TRUE(export_test::showAndWait(dialog));
    const QImage picture = export_test::windowPixels(dialog);
    ASSERT_FALSE(picture.isNull());
    export_test::saveScreenshot(picture, "export_status_step_5");
    EXPECT_EQ(dialog.form()->stepStatus->text(), "Copy data to location (3/4) ");

    // The bar's chunk colour is the highlight the style gives it; the filled quarter shows it, the empty three
    // quarters do not.
    QProgressBar* bar = dialog.form()->progressBar;
    const QRect area = export_test::areaIn(dialog, *bar);
    const QColor chunk = export_test::colorAt(picture, area.topLeft() + QPoint(area.width() / 8, area.height() / 2));
    const QColor empty =
        export_test::colorAt(picture, area.topLeft() + QPoint(area.width() * 7 / 8, area.height() / 2));
    EXPECT_NE(chunk.rgb(), empty.rgb()) << chunk.name().toStdString();
    const QRect filledPart(area.left() + 3, area.top() + 3, area.width() / 4 - 8, area.height() - 6);
    const QRect emptyPart(area.left() + area.width() / 2, area.top() + 3, area.width() / 4, area.height() - 6);
    const int filledPixels = export_test::pixelsNear(picture, filledPart, QColor(0, 0, 0), 255);
    EXPECT_GT(export_test::pixelsNear(picture, filledPart, chunk, 8), filledPixels * 9 / 10);
    EXPECT_EQ(export_test::pixelsNear(picture, emptyPart, chunk, 8), 0);

    // The label's text is drawn: glyph pixels that differ from the background around them.
    QLabel* label = dialog.form()->stepStatus;
    const QRect labelArea = export_test::areaIn(dialog, *label).adjusted(0, 0, -1, -1);
    const QColor background = export_test::colorAt(picture, labelArea.topLeft() + QPoint(2, 2));
    const int all = export_test::pixelsNear(picture, labelArea, QColor(0, 0, 0), 255);
    const int glyphs = all - export_test::pixelsNear(picture, labelArea, background, 6);
    EXPECT_GT(glyphs, 100 * picture.devicePixelRatio());
}

}  // namespace
