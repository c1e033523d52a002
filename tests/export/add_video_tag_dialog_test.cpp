// The add-video-tag dialog: the range check against the present (warning, red fields, Save), the times
// converted once between UTC and the fields' local time, the title's bound, a pasted comment kept as plain
// text, the user's AM/PM marker in the fields, and a screenshot of both fields in red.
#include "client/export/tags/add_video_tag_dialog.h"

#include "client/widgets/controls/custom_date_time_edit.h"

#include "ui_add_video_tag_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

// A date value counts days, so one second is 1/86400 of a day; the helpers below add offsets in
// this unit.
constexpr double kSecond = 1.0 / 86400.0;

// Reads the clock anew on each call, so two calls with the same offset give slightly different
// instants, the later call the later one.
kova::TDateTime secondsFromNow(double seconds)
{
    return kova::TDateTime(kova::TDateTime::nowUtc().value() + seconds * kSecond);
}

// Runs the dialog and ends it from inside its loop with the given action.
int tagRun(TfoAddVideotagDlg& dialog, const std::function<void()>& inside)
{
    // Queued, so that the action waits for the event loop that exec starts. Called directly, it
    // would click before the loop runs, and exec would then wait for a user.
    QMetaObject::invokeMethod(&dialog, inside, Qt::QueuedConnection);
    return dialog.exec();
}

class AddVideoTagDialog : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        dialog.init();
        dialog.clear();
    }
    std::string warning() const { return dialog.form()->laDateTimeWarning->text().toStdString(); }
    // As a member it is built after the WithApp base and destroyed before it; a Qt widget needs
    // the application object to exist for its whole life.
    TfoAddVideotagDlg dialog;
};

TEST_F(AddVideoTagDialog, RangeCheckAgainstThePresent)
{
    struct RangeCase {
        const char* what;
        double start;  // seconds from now
        double end;
        std::string warning;
    };
    const std::string reversed = "enddate is before startdate";
    const std::string future = "Start or End time is larger than current time";
    // Where both faults apply, the future one is the one told: start +3600 with end +1800 is
    // reversed as well as ahead of the clock, and expects the second text.
    const RangeCase cases[] = {
        {"equal, in the past", -3600, -3600, ""},           {"forward, in the past", -3600, -60, ""},
        {"one second reversed", -3600, -3601, reversed},    {"end a minute ahead", -3600, 60, future},
        {"start ahead, end before it", 3600, 1800, future}, {"both ahead", 60, 120, future},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The end first, so that the start's change runs the check on the whole range.
        dialog.setEndDateTime(secondsFromNow(c.end));
        dialog.setStartDateTime(secondsFromNow(c.start));
        // Set again because the first end was read from the clock before the start was. In the
        // equal case that end could lie a moment before the start and count as reversed; this
        // reading cannot be earlier.
        dialog.setEndDateTime(secondsFromNow(c.end));
        EXPECT_EQ(warning(), c.warning);
        // Grey goes with an empty warning and red with either text. The style sheet is lowered
        // before the search, so the case of its hex digits does not matter.
        const char* colour = c.warning.empty() ? "#cccccc" : "#de0813";
        EXPECT_NE(dialog.form()->dtStartTime->styleSheet().toLower().indexOf(colour), -1)
            << dialog.form()->dtStartTime->styleSheet().toStdString();
        EXPECT_NE(dialog.form()->dtEndTime->styleSheet().toLower().indexOf(colour), -1);
        // Save is enabled exactly when there is no warning, so a range that was told as wrong
        // cannot be accepted.
        EXPECT_EQ(dialog.form()->btSaveNormal->isEnabled(), c.warning.empty());
    }
}

TEST_F(AddVideoTagDialog, CorrectingTheRangeClearsTheWarning)
{
    dialog.setStartDateTime(secondsFromNow(-600));
    // The end lies 100 seconds before the start and both are past, which leaves the reversed order
    // as the one fault.
    dialog.setEndDateTime(secondsFromNow(-700));
    ASSERT_EQ(warning(), "enddate is before startdate");
    ASSERT_FALSE(dialog.form()->btSaveNormal->isEnabled());
    // Moves the end alone, to 100 seconds after the start: the check must run on a change of
    // either field and also take its results back.
    dialog.setEndDateTime(secondsFromNow(-500));
    EXPECT_EQ(warning(), "");
    EXPECT_TRUE(dialog.form()->btSaveNormal->isEnabled());
    EXPECT_NE(dialog.form()->dtEndTime->styleSheet().toLower().indexOf("#cccccc"), -1);
    // clear leaves no warning text, without a check.
    dialog.setEndDateTime(secondsFromNow(-900));
    dialog.clear();
    EXPECT_EQ(warning(), "");
}

TEST_F(AddVideoTagDialog, TimesAreConvertedOnceEachWay)
{
    // The zone is the process's own (a separate run sets Europe/Berlin): the conversions read it once.
    const char* zone = std::getenv("TZ");
    // getenv gives null when the variable is unset, so the pointer is tested before a string is
    // made from it.
    const bool berlin = zone && std::string(zone) == "Europe/Berlin";
    kova::TDateTime start;
    // Milliseconds are zero because the texts compared at the end of the test stop at whole
    // seconds.
    start.encodeDateTime(2024, 5, 1, 8, 20, 30, 0);
    kova::TDateTime end;
    end.encodeDateTime(2024, 5, 1, 9, 0, 0, 0);
    dialog.setStartDateTime(start);
    dialog.setEndDateTime(end);
    // The setter takes UTC and the field shows local time. In a process running on UTC both hours
    // are equal, so the Berlin branch pins the absolute hour: 8 + 2 = 10.
    EXPECT_EQ(dialog.form()->dtStartTime->dateTime().time().hour(), start.utcToLocal().hour());
    if (berlin) {
        // Summer time: the field shows two hours ahead.
        EXPECT_EQ(dialog.form()->dtStartTime->dateTime().time().hour(), 10);
    }
    // A second conversion on either way would shift the result by the zone's offset; in Berlin
    // 08:20:30 goes to 10:20:30 in the field and must come back as 08:20:30.
    EXPECT_EQ(dialog.getStartDateTime().dateTimeString(), "2024-05-01 08:20:30");
    EXPECT_EQ(dialog.getEndDateTime().dateTimeString(), "2024-05-01 09:00:00");
}

TEST_F(AddVideoTagDialog, SaveReadsBackTextsAndCancelGivesZero)
{
    dialog.setStartDateTime(secondsFromNow(-600));
    dialog.setEndDateTime(secondsFromNow(-60));
    dialog.setCameraName("Gate 3");
    dialog.setServerName("Recorder North");
    const int saved = tagRun(dialog, [this] {
        // Four bytes of UTF-8 for three characters; the getter has to return the same bytes, not a
        // local 8-bit encoding.
        dialog.form()->edTitle->setText(QString::fromUtf8("T\xC3\xBCr"));
        dialog.form()->meComments->setPlainText(QStringLiteral("line 1\nline 2"));
        dialog.form()->cxIncludeBookmark->setChecked(true);
        dialog.form()->btSaveNormal->click();
    });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(dialog.getTitle(), "T\xC3\xBCr");
    EXPECT_EQ(dialog.getComment(), "line 1\nline 2");
    EXPECT_TRUE(dialog.includeBookmarks());
    EXPECT_EQ(dialog.form()->laCameraNameValue->text(), "Gate 3");

    // The same dialog runs a second and third time, so the results 1 and 0 must come from the
    // current run and not linger from the one before.
    EXPECT_EQ(tagRun(dialog, [this] { dialog.form()->btCancel->click(); }), 0);
    // Escape ends like Cancel; the texts stay until clear.
    EXPECT_EQ(tagRun(dialog, [this] { widgets_test::key(&dialog, true, Qt::Key_Escape); }), 0);
    EXPECT_EQ(dialog.getTitle(), "T\xC3\xBCr");
    dialog.clear();
    EXPECT_EQ(dialog.getTitle(), "");
    EXPECT_EQ(dialog.getComment(), "");
    EXPECT_FALSE(dialog.includeBookmarks());
    EXPECT_EQ(dialog.form()->laServerNameValue->text(), "");
}

TEST_F(AddVideoTagDialog, TitleIsCutAt255AndPastedCommentIsPlain)
{
    // insert takes the path of typed text, which obeys the field's maximum length. The letters are
    // ASCII, so 255 characters are also 255 bytes.
    dialog.form()->edTitle->insert(QString(300, QLatin1Char('t')));
    EXPECT_EQ(dialog.getTitle().size(), 255u);

    // The clipboard takes ownership of this object, so the test must not delete it.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>gate</b> <i>open</i>"));
    data->setText(QStringLiteral("gate open"));
    QApplication::clipboard()->setMimeData(data);
    dialog.form()->meComments->paste();
    // A rich paste would read back as the same plain text, so this line alone proves little; the
    // document's HTML is searched as well.
    EXPECT_EQ(dialog.getComment(), "gate open");
    EXPECT_EQ(dialog.form()->meComments->document()->toHtml().indexOf(QStringLiteral("font-weight:600")), -1)
        << dialog.form()->meComments->document()->toHtml().toStdString();
}

TEST_F(AddVideoTagDialog, FieldsShowTheUsersPatternWithAmPm)
{
    std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
    if (std::getenv("VEXOR_TEST_AMPM_LOCALE")) {
        // The process runs in a locale whose time pattern has the marker.
        ASSERT_NE(time.find("tt"), std::string::npos) << time;
    }
    // With either pattern unavailable the fields fall back to one fixed format, and the
    // comparisons below have nothing to compare with.
    if (date.empty() || time.empty() || date == "----" || time == "----") {
        EXPECT_EQ(dialog.form()->dtStartTime->displayFormat(), "dd/MM/yyyy HH:mm:ss");
        return;
    }
    const QString format = dialog.form()->dtStartTime->displayFormat();
    // The system pattern marks AM/PM with tt, Qt's display format with AP; a tt left over would
    // appear as plain letters in the field.
    EXPECT_EQ(format.indexOf(QStringLiteral("tt")), -1) << format.toStdString();
    EXPECT_EQ(format.contains(QStringLiteral("AP")), time.find("tt") != std::string::npos) << format.toStdString();
    EXPECT_EQ(dialog.form()->dtEndTime->displayFormat(), format);
    if (format.contains(QStringLiteral("AP"))) {
        kova::TDateTime afternoon;
        afternoon.encodeDateTime(2024, 5, 1, 15, 4, 5, 0);
        // The setter expects UTC, so the local 15:04:05 is converted first. The field then shows
        // the afternoon hour whatever zone the process runs in.
        dialog.setStartDateTime(afternoon.localToUtc());
        EXPECT_NE(dialog.form()->dtStartTime->text().indexOf(QStringLiteral("PM")), -1)
            << dialog.form()->dtStartTime->text().toStdString();
    }
}

class AddVideoTagDialogScreenshot : public ::testing::Test, public export_test::WithApp {};

TEST_F(AddVideoTagDialogScreenshot, WrongRangeColoursBothFieldsRed)
{
    TfoAddVideotagDlg dialog;
    dialog.init();
    dialog.clear();
    dialog.setCameraName("Gate 3");
    dialog.setServerName("Recorder North");
    dialog.setStartDateTime(secondsFromNow(-600));
    dialog.setEndDateTime(secondsFromNow(-700));
    ASSERT_TRUE(export_test::showAndWait(dialog));
    const QImage shot = export_test::windowPixels(dialog);
    ASSERT_FALSE(shot.isNull());
    export_test::saveScreenshot(shot, "add_video_tag_dialog");

    Ui_foAddVideotagDlg& ui = *dialog.form();
    // The same red as #de0813 in the style sheet checks, here looked for in the drawn pixels.
    const QColor red(0xDE, 0x08, 0x13);
    const double ratio = shot.devicePixelRatio();
    // A threshold of 20 logical pixels. It grows with the square of the ratio because both
    // directions are scaled: at a ratio of 2 it is 80.
    const int someText = static_cast<int>(20 * ratio * ratio);
    // The casts give both fields one common type; without them the braced list has no single
    // element type to deduce.
    for (const QWidget* field : {static_cast<QWidget*>(ui.dtStartTime), static_cast<QWidget*>(ui.dtEndTime)}) {
        EXPECT_GT(export_test::pixelsNear(shot, export_test::areaIn(dialog, *field), red, 40), someText)
            << field->objectName().toStdString();
    }
    // The warning's own text is red as well; the title field is not.
    EXPECT_GT(export_test::pixelsNear(shot, export_test::areaIn(dialog, *ui.laDateTimeWarning), red, 40), someText);
    EXPECT_EQ(export_test::pixelsNear(shot, export_test::areaIn(dialog, *ui.edTitle), red, 40), 0);

    // Corrected: neither field shows red any more.
    dialog.setEndDateTime(secondsFromNow(-60));
    // Paints the new style sheet and handles waiting events before the second picture is taken,
    // which could otherwise still show the old red.
    dialog.repaint();
    QApplication::processEvents();
    const QImage corrected = export_test::windowPixels(dialog);
    export_test::saveScreenshot(corrected, "add_video_tag_dialog_corrected");
    for (const QWidget* field : {static_cast<QWidget*>(ui.dtStartTime), static_cast<QWidget*>(ui.dtEndTime)}) {
        EXPECT_EQ(export_test::pixelsNear(corrected, export_test::areaIn(dialog, *field), red, 40), 0);
    }
    EXPECT_TRUE(ui.btSaveNormal->isEnabled());
}

}  // namespace
